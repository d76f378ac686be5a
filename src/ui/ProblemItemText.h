#pragma once
// The marked-up text of one problem row of the results list. Language texts
// stay markup; every piece of registry data is escaped.
#include "scan/NewRegProblem.h"
#include <string>
#include <string_view>

// The key as the list shows it: parts joined by "/", with a blank before a
// part once the text has grown past each further 70 characters, so that the
// list can break a long key. Raw text: escape it before it goes into markup.
std::wstring ProblemDisplayKey(std::wstring_view keyPath);

// The row text: a bold red heading, the details, "Key: ..." and the value.
std::wstring ProblemItemText(const CNewRegProblem& problem);
