#pragma once
// An iterator link whose items are of type T: open keys (CNtRegKey) for key
// links, paths (std::wstring) for directory links.
#include "registry/BaseIterator.h"

template <class T>
class IScanIterator : public CBaseIterator {
public:
    // The current item (valid until the link steps again).
    virtual const T& GetCurrent() const = 0;

protected:
    using CBaseIterator::CBaseIterator;
};
