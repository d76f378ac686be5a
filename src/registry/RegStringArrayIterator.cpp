/*
 * Accepts only REG_MULTI_SZ values and splits their stored text at each NUL into m_strings, which
 * GetStrings exposes up to m_count.
 */
#include "registry/RegStringArrayIterator.h"

CRegStringArrayIterator::CRegStringArrayIterator(IKeyIterator* parent, bool ownsParent, LogBatchPtr batch,
                                                 TRefPtr<IFlatIteratorCtrl> controller)
    : CBaseValueIterator(parent, ownsParent, std::move(batch), std::move(controller))
{
}

int CRegStringArrayIterator::AcceptValue(ULONG type, ULONG)
{
    if (type != REG_MULTI_SZ)
        return kStepDone;
    std::wstring_view data = StoredText();
    // Every trailing NUL goes, so the list terminator adds no empty string; data made only of NULs
    // yields no strings.
    while (!data.empty() && data.back() == L'\0')
        data.remove_suffix(1);
    m_count = 0;
    if (!data.empty()) {
        for (size_t start = 0;;) {
            size_t end = data.find(L'\0', start);
            // Example: "a\0\0b" gives "a", "" and "b".
            std::wstring_view piece = data.substr(start, end == std::wstring_view::npos ? end : end - start);
            // The vector grows only past its largest earlier size; older slots are overwritten in
            // place.
            if (m_count == m_strings.size())
                m_strings.emplace_back();
            m_strings[m_count++].assign(piece);
            if (end == std::wstring_view::npos)
                break;
            start = end + 1;
        }
    }
    return kStepItem;
}
