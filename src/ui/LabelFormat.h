#pragma once
// How a label lays out its text: the DrawTextW format that follows from the
// static control's style.
#include "base/Windows.h"
#include <string_view>

// The DrawTextW format of a label that is not baseline-centred: the static
// style's alignment (style & SS_TYPEMASK), tabs expanded when the text has
// one, SS_CENTERIMAGE centring (on one line unless the text holds "\r\n"),
// SS_NOPREFIX and SS_PATHELLIPSIS; DT_WORDBREAK is always part of it.
UINT LabelTextFormat(DWORD style, std::wstring_view text);
