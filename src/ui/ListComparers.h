#pragma once
// Orders two rows of a sortable list by one column's key. Comparers are
// stateless and shared by every list: one instance each, never destroyed.
#include "base/Windows.h"
#include <cstdint>
#include <string>

// One row's sort key, read from the list once per sort.
struct ListSortContext {
    static constexpr size_t kTextCapacity = 260; // characters, terminator included
    ListSortContext() { Text.reserve(kTextCapacity); }
    std::wstring Text; // the row's text in the sorted column (empty when it has none)
    LPARAM Data = 0;   // the row's item data
    int Index = -1;    // the row's position when the key was read
};

// The item data of a time column points at one of these: seconds since 1970.
using ListTimeValue = std::int64_t;

template <class T>
class Singleton {
public:
    static T& Instance()
    {
        static T* instance = new T; // lives as long as the process: lists never own comparers
        return *instance;
    }
};

class IComparer {
public:
    virtual ~IComparer() = default;
    // Negative when a is to come first, 0 when equal, positive when b is.
    virtual int Compare(HWND list, const ListSortContext& a, const ListSortContext& b) const = 0;
};

class BaseTextComparer : public IComparer {
public:
    int Compare(HWND, const ListSortContext& a, const ListSortContext& b) const override
    {
        return CompareValues(a.Text, b.Text);
    }
    virtual int CompareValues(const std::wstring& x, const std::wstring& y) const = 0;
};

template <class T>
class BaseDataComparer : public IComparer {
public:
    int Compare(HWND, const ListSortContext& a, const ListSortContext& b) const override
    {
        return CompareValues(Key(a.Data), Key(b.Data));
    }
    virtual int CompareValues(T x, T y) const = 0;

protected:
    virtual T Key(LPARAM data) const = 0;
};

// Without regard to case.
class TextComparerCI : public BaseTextComparer, public Singleton<TextComparerCI> {
public:
    int CompareValues(const std::wstring& x, const std::wstring& y) const override;
};

// Larger first: an ascending time column lists the newest row first. A row
// without a time comes last.
class TimeComparer : public BaseDataComparer<ListTimeValue>, public Singleton<TimeComparer> {
public:
    int CompareValues(ListTimeValue x, ListTimeValue y) const override;

protected:
    ListTimeValue Key(LPARAM data) const override;
};

// The item data as a signed 32-bit number, larger first.
class NumericComparer : public BaseDataComparer<std::int32_t>, public Singleton<NumericComparer> {
public:
    int CompareValues(std::int32_t x, std::int32_t y) const override;

protected:
    std::int32_t Key(LPARAM data) const override;
};
