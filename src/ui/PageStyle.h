#pragma once
// What the pages share: a language text with an insert, the program's label
// face, a language text that may be missing, the look of a page's header.
#include <string>
#include <string_view>

// The language text used as a message pattern with `insert` as %1 ("BACK"
// with "<<" reads "<< Back"); the pattern itself when it cannot be formatted.
std::wstring TextWithInsert(std::wstring_view id, const wchar_t* insert);
// The face of string resource 129 ("Arial" when the program has none).
std::wstring LabelFaceName();
// The language text, or empty when no language file nor the built-in table
// has it.
std::wstring OptionalText(std::wstring_view id);

class CLabel;
// A page's header label: the label face, bold, 12 points, navy, over the
// page's picture.
void StylePageHeader(CLabel& header);
