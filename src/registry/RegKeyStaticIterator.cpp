/*
 * Two single-key links that open one fixed subkey each time they are opened: one below the parent
 * link's current key, the other below a predefined root that is opened again on each open.
 */
#include "registry/RegKeyStaticIterator.h"
#include "registry/RegRoots.h"
#include "base/Text.h"

CRegKeyStaticIterator::CRegKeyStaticIterator(IKeyIterator* parent, bool ownsParent, LogBatchPtr batch,
                                             std::wstring_view name, ACCESS_MASK access)
    : CBaseSingleKeyIterator(parent, ownsParent, std::move(batch), access)
{
    m_name = StripBackslashes(name);
}

int CRegKeyStaticIterator::OpenCurrent()
{
    return OpenItem(static_cast<IKeyIterator*>(m_parent)->GetCurrent());
}

CRegKeyStaticIteratorWithRoot::CRegKeyStaticIteratorWithRoot(HKEY root, std::wstring_view subKey,
                                                             const CWhiteListFilter* filter, LogBatchPtr batch,
                                                             ACCESS_MASK access)
    : CBaseSingleKeyIterator(nullptr, false, std::move(batch), access), m_root(root),
      m_subKey(StripBackslashes(subKey))
{
    // Name joins the root's full name and the subkey with a backslash, so logs show the whole
    // path.
    m_name = RootFullName(root) + L"\\" + m_subKey;
    if (filter)
        m_filter = filter->Clone();
}

int CRegKeyStaticIteratorWithRoot::OpenCurrent()
{
    // The root key lives only for this call; OpenItem opens the subkey relative to it.
    CNtRegKey root;
    try {
        root = OpenRootKey(m_root);
    } catch (const CErrorCodeException& e) {
        // The root itself cannot be opened (no user SID, no rights): this
        // key is skipped like any key that cannot be opened.
        m_key.Close();
        // The error is recorded and logged with this link's own path before the key is given up.
        SetLastResult(e.Code(), e.Kind());
        std::wstring path;
        OwnPath(path);
        LogFailureText(FormatText(L"Error opening key: %ls (%ls)", path.c_str(),
                                  SystemErrorText(e.Code(), e.Kind()).c_str()));
        // kStepAgain, the same result as for any key that fails to open.
        return kStepAgain;
    }
    // OpenRootKey returns an empty key for a root without a native object, and that empty key is
    // what OpenItem gets here.
    return OpenItem(root, m_subKey);
}
