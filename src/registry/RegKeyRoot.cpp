/*
 * A predefined root's first link, named and opened in the constructor, so a failure to open throws
 * from construction.
 */
#include "registry/RegKeyRoot.h"
#include "registry/RegRoots.h"

CRegKeyRoot::CRegKeyRoot(HKEY root, const CWhiteListFilter* filter, LogBatchPtr batch)
    : CBaseSingleKeyIterator(nullptr, false, std::move(batch), KEY_ALL_ACCESS)
{
    m_name = RootFullName(root);
    m_key = OpenRootKey(root);
    if (filter)
        m_filter = filter->Clone();
}
