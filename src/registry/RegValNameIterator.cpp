/*
 * A value link that forwards everything to its base and, through AcceptValue, takes values of
 * every type.
 */
#include "registry/RegValNameIterator.h"

CRegValNameIterator::CRegValNameIterator(IKeyIterator* parent, bool ownsParent, LogBatchPtr batch,
                                         TRefPtr<IFlatIteratorCtrl> controller)
    : CBaseValueIterator(parent, ownsParent, std::move(batch), std::move(controller))
{
}
