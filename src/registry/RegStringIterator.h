#pragma once
// The REG_SZ and REG_EXPAND_SZ values of the parent's key, as text.
#include "registry/BaseValueIterator.h"

class CRegStringIterator : public CBaseValueIterator {
public:
    CRegStringIterator(IKeyIterator* parent, bool ownsParent, LogBatchPtr batch,
                       TRefPtr<IFlatIteratorCtrl> controller = nullptr);

    // The current value's text: trailing NULs removed; embedded ones kept.
    const std::wstring& GetText() const noexcept { return m_text; }
    ULONG GetType() const noexcept { return m_type; }

protected:
    int AcceptValue(ULONG type, ULONG dataSize) override;

    std::wstring m_text;
    ULONG m_type = REG_NONE;
    bool m_keepTrailingNuls = false;
};

// As CRegStringIterator, but the text keeps every stored character,
// trailing NULs included.
class CRegStringIterator_nullfriendly : public CRegStringIterator {
public:
    CRegStringIterator_nullfriendly(IKeyIterator* parent, bool ownsParent, LogBatchPtr batch,
                                    TRefPtr<IFlatIteratorCtrl> controller = nullptr);
};
