#pragma once
#include <cstdint>

struct FloorCounts {
    uint64_t keys = 0;
    uint64_t values = 0;
    uint64_t stringValues = 0;
    uint64_t pathLike = 0;   // string values that start like a path
    uint64_t fileChecks = 0; // GetFileAttributesW calls made
    uint64_t missing = 0;    // of those, how many found nothing
    double seconds = 0;
};

// Walks HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER completely.
FloorCounts WalkFloor(bool checkFiles);
