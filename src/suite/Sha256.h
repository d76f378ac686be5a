#pragma once
// SHA-256 over data handed in pieces.
#include "suite/SuiteHandles.h"
#include <array>
#include <cstdint>
#include <string_view>

using Sha256Digest = std::array<uint8_t, 32>;

class CSha256 {
public:
    // Throws CSuiteError(SQ_E_INTERNAL) when the provider is missing.
    CSha256();
    void Update(const void* data, size_t size);
    Sha256Digest Finish();

    static Sha256Digest Of(std::string_view bytes);

private:
    UniqueBCryptAlgorithm m_algorithm;
    UniqueBCryptHash m_hash;
};
