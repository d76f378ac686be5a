/*
 * Accepts REG_SZ and REG_EXPAND_SZ values and copies their stored text into m_text along with the
 * type; other types return kStepDone. The null-friendly subclass differs only in keeping trailing
 * NULs.
 */
#include "registry/RegStringIterator.h"

CRegStringIterator::CRegStringIterator(IKeyIterator* parent, bool ownsParent, LogBatchPtr batch,
                                       TRefPtr<IFlatIteratorCtrl> controller)
    : CBaseValueIterator(parent, ownsParent, std::move(batch), std::move(controller))
{
}

int CRegStringIterator::AcceptValue(ULONG type, ULONG)
{
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return kStepDone;
    std::wstring_view text = StoredText();
    // Example: stored "abc\0\0" gives "abc"; with m_keepTrailingNuls set, all five characters are
    // kept.
    if (!m_keepTrailingNuls)
        while (!text.empty() && text.back() == L'\0')
            text.remove_suffix(1);
    m_text.assign(text); // reuses the text's storage
    m_type = type;
    return kStepItem;
}

CRegStringIterator_nullfriendly::CRegStringIterator_nullfriendly(IKeyIterator* parent, bool ownsParent,
                                                                 LogBatchPtr batch,
                                                                 TRefPtr<IFlatIteratorCtrl> controller)
    : CRegStringIterator(parent, ownsParent, std::move(batch), std::move(controller))
{
    // Set in the constructor body, before any value is read.
    m_keepTrailingNuls = true;
}
