#pragma once
// Counts every allocation made through the global operator new of a test
// program that uses it (calling AllocationCount links the counting operators in).
#include <cstddef>

size_t AllocationCount() noexcept;
