#pragma once
// Whether the user runs a high-contrast scheme: then brand backgrounds,
// button pictures and theme colours give way to the system colours. Wine
// cannot switch the scheme on, so tests replace the query.
#include "base/Windows.h"

bool IsHighContrast();

using HighContrastQuery = bool (*)();
// Replaces the query for the life of the object (tests).
class ScopedHighContrastQuery {
public:
    explicit ScopedHighContrastQuery(HighContrastQuery query);
    ~ScopedHighContrastQuery();
    ScopedHighContrastQuery(const ScopedHighContrastQuery&) = delete;
    ScopedHighContrastQuery& operator=(const ScopedHighContrastQuery&) = delete;

private:
    HighContrastQuery m_previous;
};
