/*
 * Builds the classes view from two rootless static links, each opening SOFTWARE\Classes below its
 * own predefined root; the order of the AddIterator calls sets the order of the visits.
 */
#include "registry/RegKeyClassesRoot.h"

CRegKeyClassesRoot::CRegKeyClassesRoot(const CWhiteListFilter* filter, LogBatchPtr batch, ACCESS_MASK access)
    : TMultiIterator<CNtRegKey>(nullptr, false, batch)
{
    // Both links get the same filter, batch and access.
    AddIterator(std::make_unique<CRegKeyStaticIteratorWithRoot>(HKEY_CURRENT_USER, L"SOFTWARE\\Classes", filter,
                                                                batch, access));
    AddIterator(std::make_unique<CRegKeyStaticIteratorWithRoot>(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes", filter,
                                                                batch, access));
}
