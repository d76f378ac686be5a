#pragma once
// A large synthetic registry in the places the scanners walk, with the files
// its references name: the same content for the same seed.
#include <cstdint>

struct GeneratorSummary {
    unsigned keys = 0;
    unsigned values = 0;
    unsigned files = 0;
    unsigned references = 0;        // string values that name a file or folder
    unsigned missingReferences = 0; // of those, how many name nothing
};

// scale 1.0 writes about 190,000 keys.
GeneratorSummary GenerateRegistry(uint64_t seed, double scale);
