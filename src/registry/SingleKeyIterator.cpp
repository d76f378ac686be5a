/*
 * Presents one known key as a single-step key iterator: either a key the caller opened together
 * with its path, or whatever key another iterator currently stands on. Each OpenCurrent opens a
 * fresh read handle relative to that key and takes the name from the source iterator when there is
 * one. Path and filter state also come from the source.
 */
#include "registry/SingleKeyIterator.h"
#include "base/Text.h"

CSingleKeyIterator::CSingleKeyIterator(const CNtRegKey& key, std::wstring_view path, LogBatchPtr batch)
    : CBaseSingleKeyIterator(nullptr, false, std::move(batch), KEY_READ), m_sourceKey(&key)
{
    m_name = path;
    // Trailing backslashes are trimmed, so "A\B\\" gives the name "A\B".
    while (!m_name.empty() && m_name.back() == L'\\')
        m_name.pop_back();
}

CSingleKeyIterator::CSingleKeyIterator(const IKeyIterator& source, LogBatchPtr batch)
    : CBaseSingleKeyIterator(nullptr, false, std::move(batch), KEY_READ), m_source(&source)
{
}

void CSingleKeyIterator::GetPath(std::wstring& path) const
{
    if (m_source)
        m_source->GetPath(path);
    else
        OwnPath(path);
}

void CSingleKeyIterator::RefreshFilter()
{
    if (!m_source)
        return;
    const CWhiteListFilter* source = m_source->GetFilter();
    // The filter is cloned, so feeding this link's filter never moves the source's; it is null
    // when the source has none.
    m_filter = source ? source->Clone() : nullptr;
}

bool CSingleKeyIterator::IsExcluded()
{
    // Refreshed here so the filter follows the source's current position before the walk uses it.
    RefreshFilter();
    return false;
}

int CSingleKeyIterator::OpenCurrent()
{
    const CNtRegKey& key = m_source ? m_source->GetCurrent() : *m_sourceKey;
    if (m_source)
        m_name = m_source->GetName();
    // An empty name relative to the key opens a new handle to the key itself.
    m_key.Close();
    NTSTATUS status = m_key.Open(key.Handle(), L"", m_access);
    SetLastResult(static_cast<DWORD>(status), ERRKIND_NTSTATUS);
    // Success yields the key as an item. A failure logs the full path and status text and returns
    // kStepAgain.
    if (status == STATUS_SUCCESS)
        return kStepItem;
    std::wstring path;
    GetPath(path);
    LogFailureText(FormatText(L"Error opening key: %ls (%ls)", path.c_str(), StatusText(status).c_str()));
    return kStepAgain;
}
