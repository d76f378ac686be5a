#pragma once
// One whitelist exclusion: a text matched anywhere inside a subject, for the
// categories in its mask.
#include "base/Windows.h"
#include <string>
#include <string_view>

// Bit n stands for scan category n; all fifteen categories.
constexpr DWORD kWhiteListAllCategories = 0x7FFF;
constexpr int kWhiteListCategoryCount = 15;

// The category names whitelist XML uses ("ComActiveX" ... "TypeLibs"), by bit.
const wchar_t* WhiteListCategoryName(int category);
// The category of a name (case ignored), or -1.
int FindWhiteListCategory(std::wstring_view name);
// The mask of a "scan" attribute: names separated by commas and semicolons,
// each trimmed; unknown names add nothing. 0 when no name is known.
DWORD ParseWhiteListScan(std::wstring_view value);

// The match form of a text: letters a-z in upper case, other characters as
// they are, as UTF-8 (lone surrogates become U+FFFD).
std::string WhiteListMatchKey(std::wstring_view text);

class CWhiteListItem {
public:
    // The text is trimmed of leading and trailing white space.
    CWhiteListItem(std::wstring_view text, DWORD mask);

    DWORD Mask() const noexcept { return m_mask; }
    void SetMask(DWORD mask) noexcept { m_mask = mask; }
    const std::wstring& Text() const noexcept { return m_text; }
    const std::string& Key() const noexcept { return m_key; }

    // Receives one <item scan="..."> element of whitelist XML and adds it to
    // the sifter given as the parse's caller value.
    class CXmlReceiver;

private:
    DWORD m_mask;
    std::wstring m_text;
    std::string m_key;
};

// Feeds the match form of text, byte by byte, to sink(byte) until it returns
// true; a high surrogate left at the end of text is kept in pending for the
// next call. Returns true when the sink stopped the walk.
template <class Sink>
bool ForEachWhiteListByte(std::wstring_view text, wchar_t& pending, Sink&& sink)
{
    auto emit = [&sink](char32_t c) -> bool {
        if (c >= U'a' && c <= U'z')
            c -= 0x20;
        if (c < 0x80)
            return sink(static_cast<unsigned char>(c));
        if (c < 0x800)
            return sink(static_cast<unsigned char>(0xC0 | (c >> 6))) ||
                   sink(static_cast<unsigned char>(0x80 | (c & 0x3F)));
        if (c < 0x10000)
            return sink(static_cast<unsigned char>(0xE0 | (c >> 12))) ||
                   sink(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F))) ||
                   sink(static_cast<unsigned char>(0x80 | (c & 0x3F)));
        return sink(static_cast<unsigned char>(0xF0 | (c >> 18))) ||
               sink(static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F))) ||
               sink(static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F))) ||
               sink(static_cast<unsigned char>(0x80 | (c & 0x3F)));
    };
    for (wchar_t w : text) {
        char32_t c = w;
        if (pending) {
            wchar_t high = pending;
            pending = 0;
            if (w >= 0xDC00 && w <= 0xDFFF) {
                if (emit(0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(w) - 0xDC00)))
                    return true;
                continue;
            }
            if (emit(0xFFFD))
                return true;
        }
        if (w >= 0xD800 && w <= 0xDBFF) {
            pending = w;
            continue;
        }
        if (w >= 0xDC00 && w <= 0xDFFF)
            c = 0xFFFD;
        if (emit(c))
            return true;
    }
    return false;
}
