/*
 * Three-way comparisons for list sorting: text without regard to case, and time and number keys
 * with the larger value first.
 */
#include "ui/ListComparers.h"
#include <cwchar>
#include <limits>

namespace {
// Three-way without subtraction: a difference can overflow and flip the sign.
template <class T>
int LargerFirst(T x, T y)
{
    // For x 5 and y 3 this is 0 - 1 = -1, so the larger x comes first.
    return (y > x) - (y < x);
}
} // namespace

int TextComparerCI::CompareValues(const std::wstring& x, const std::wstring& y) const
{
    const int r = _wcsicmp(x.c_str(), y.c_str());
    return (r > 0) - (r < 0);
}

int TimeComparer::CompareValues(ListTimeValue x, ListTimeValue y) const
{
    return LargerFirst(x, y);
}

ListTimeValue TimeComparer::Key(LPARAM data) const
{
    // A null item data gets the smallest time, so a row without a time sorts after every other.
    return data ? *reinterpret_cast<const ListTimeValue*>(data) : std::numeric_limits<ListTimeValue>::min();
}

int NumericComparer::CompareValues(std::int32_t x, std::int32_t y) const
{
    return LargerFirst(x, y);
}

std::int32_t NumericComparer::Key(LPARAM data) const
{
    return static_cast<std::int32_t>(data);
}
