#pragma once
// The REG_MULTI_SZ values of the parent's key, split into their strings.
#include "registry/BaseValueIterator.h"
#include <span>
#include <vector>

class CRegStringArrayIterator : public CBaseValueIterator {
public:
    CRegStringArrayIterator(IKeyIterator* parent, bool ownsParent, LogBatchPtr batch,
                            TRefPtr<IFlatIteratorCtrl> controller = nullptr);

    // The strings of the current value: the data split at each NUL, the
    // final terminators ignored (empty strings in between are kept).
    std::span<const std::wstring> GetStrings() const noexcept { return {m_strings.data(), m_count}; }

protected:
    int AcceptValue(ULONG type, ULONG dataSize) override;

private:
    // Kept between values so that their storage is reused.
    std::vector<std::wstring> m_strings;
    size_t m_count = 0;
};
