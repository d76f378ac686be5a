#include "ui/LabelFormat.h"

UINT LabelTextFormat(DWORD style, std::wstring_view text)
{
    UINT format = 0;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER:
        format = DT_CENTER | DT_WORDBREAK;
        break;
    case SS_RIGHT:
        format = DT_RIGHT | DT_WORDBREAK;
        break;
    case SS_LEFTNOWORDWRAP:
        format = 0;
        break;
    default:
        format = DT_WORDBREAK;
        break;
    }
    if (text.find(L'\t') != std::wstring_view::npos)
        format |= DT_EXPANDTABS;
    if (style & SS_CENTERIMAGE) {
        // A label with explicit line breaks cannot be centred on one line.
        format = text.find(L"\r\n") != std::wstring_view::npos ? DT_CENTER : DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    }
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    if (style & SS_PATHELLIPSIS)
        format = (format & ~DT_WORDBREAK) | DT_PATH_ELLIPSIS | DT_SINGLELINE;
    // Every label wraps at word boundaries where it is allowed more than one line.
    return format | DT_WORDBREAK;
}
