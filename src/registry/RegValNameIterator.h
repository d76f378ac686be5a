#pragma once
// Every value of the parent's key, whatever its type; the item is its name.
#include "registry/BaseValueIterator.h"

class CRegValNameIterator : public CBaseValueIterator {
public:
    CRegValNameIterator(IKeyIterator* parent, bool ownsParent, LogBatchPtr batch,
                        TRefPtr<IFlatIteratorCtrl> controller = nullptr);

protected:
    int AcceptValue(ULONG, ULONG) override { return kStepItem; }
};
