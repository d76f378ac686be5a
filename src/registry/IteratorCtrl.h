#pragma once
// Controllers tell a chained iterator which children to present and where
// to descend; flat controllers tell a value iterator which names to take.
#include "base/UnknownFoundation.h"
#include <string>
#include <string_view>

// Answer flags of IIteratorCtrl (0: ignore the child).
enum : int {
    CTRL_DESCEND = 1, // walk below the child with the returned child controller
    CTRL_PRESENT = 2, // present the child as an item
};

// A fixed list of names to open directly instead of enumerating.
class ISubsetIterator : public IUnknown {
public:
    // Moves to the next name (the first on the first call); false at the end.
    virtual bool Next() = 0;
    virtual const std::wstring& Current() const = 0;
};

class IIteratorCtrl : public IUnknown {
public:
    // A fixed name list, or none (every child is enumerated and matched).
    virtual TRefPtr<ISubsetIterator> GetSubset() { return nullptr; }
    // The answer for a name of the subset (no name test).
    virtual int GetResult(TRefPtr<IIteratorCtrl>& child)
    {
        child.reset();
        return 0;
    }
    // The answer for an enumerated name; child receives the controller for
    // the level below when CTRL_DESCEND is set.
    virtual int Match(std::wstring_view name, TRefPtr<IIteratorCtrl>& child) = 0;
};

class IFlatIteratorCtrl : public IUnknown {
public:
    virtual TRefPtr<ISubsetIterator> GetSubset() { return nullptr; }
    virtual bool Match(std::wstring_view name) = 0;
};

// A name test shared by the pattern controllers.
class IIterationSubCtrl {
public:
    virtual ~IIterationSubCtrl() = default;
    virtual bool Matches(std::wstring_view name) const = 0;
};
