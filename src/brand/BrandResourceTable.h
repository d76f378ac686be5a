#pragma once
// The named images (and the theme) a brand can replace: each name with the
// file pattern searched in the brand folder and the id of the program's own
// image (0: none built in).
#include "base/Windows.h"
#include <span>
#include <string_view>

struct BrandResourceRow {
    WORD id;
    const wchar_t* name;
    const wchar_t* pattern;
};

std::span<const BrandResourceRow> BrandResourceTable();
// The row of a name (exact comparison), or nullptr.
const BrandResourceRow* FindBrandResource(std::wstring_view name);
