#pragma once
// Every value of the parent's key as the whole native record.
#include "registry/BaseValueIterator.h"

class CNtRegValueIterator : public CBaseValueIterator {
public:
    CNtRegValueIterator(IKeyIterator* parent, bool ownsParent, LogBatchPtr batch,
                        TRefPtr<IFlatIteratorCtrl> controller = nullptr);

    // Full layout when enumerated, partial when named by the controller's list.
    const CNtRegValue& GetValue() const noexcept { return m_value; }

protected:
    int AcceptValue(ULONG, ULONG) override { return kStepItem; }
};
