#pragma once
// A structural check of a whole document before the XML reader sees it.
// XmlLite as Wine ships it accepts some broken documents (it closes elements
// left open at the end, takes bytes that are not UTF-8) and cannot cope with
// others (text running to the end makes it return the same node forever; a
// declaration with nothing after it aborts the process). Documents that end
// inside markup or text, leave elements open, have no element at all, or are
// not valid UTF-8 (when not UTF-16) are refused here.
#include "base/Windows.h"
#include <string_view>

// S_OK, or MX_E_INPUTEND (incomplete) or MX_E_ENCODING (not valid UTF-8).
HRESULT CheckXmlInput(std::string_view bytes);
