#pragma once
// A small markup for list and label texts: b/strong, i/em, u, sup, sub, br, p
// and font color=#RRGGBB, laid out word by word and wrapped at spaces.
// Registry data never becomes markup: it goes through EscapeHtmlText first.
#include "base/Windows.h"
#include <string>
#include <string_view>

// Writes &, <, > as entities and control characters as their visible
// pictures (U+2400...), so that data shows as typed and cannot style, hide
// or break the text around it.
std::wstring EscapeHtmlText(std::wstring_view text);

// Decodes &lt; &gt; &amp; &quot; in one pass ("&amp;lt;" gives "&lt;");
// any other '&' stays as it is.
std::wstring DecodeHtmlEntities(std::wstring_view text);

// Markup whitespace: what separates words (space, tab, CR, LF, FF, VT).
inline bool IsMarkupSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f' || c == L'\v';
}

// Draws (or with DT_CALCRECT measures) text in the font selected into dc,
// from rect's top left corner (without a rect: from the current position to
// the device's width). Flags as DrawTextW: DT_WORDBREAK wraps at spaces,
// DT_SINGLELINE ignores br/p and wrapping, DT_CALCRECT writes the size back
// into rect. A word is never broken: a wider word widens the text. length -1:
// up to the terminator. Returns the height of the lines above the last one.
// Keeps nothing between calls: "</font>" with no colour pushed goes back to
// the colour the call began with.
int DrawHtmlText(HDC dc, const wchar_t* text, int length, RECT* rect, UINT format);
