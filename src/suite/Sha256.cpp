/*
 * Wraps a CNG SHA-256 hash object: construct, call Update any number of times, then Finish once.
 * Of runs all three for one buffer, and every CNG failure throws SQ_E_INTERNAL.
 */
#include "suite/Sha256.h"
#include "suite/SuiteError.h"

CSha256::CSha256()
{
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(m_algorithm.put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
        !BCRYPT_SUCCESS(::BCryptCreateHash(m_algorithm.get(), m_hash.put(), nullptr, 0, nullptr, 0, 0)))
        Fail(SQ_E_INTERNAL);
}

void CSha256::Update(const void* data, size_t size)
{
    // The API takes a non-const pointer; the data is only read.
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    while (size > 0) {
        // BCryptHashData takes a ULONG length, so large buffers go in pieces of at most 2^30
        // bytes: 3 GiB becomes three 1 GiB calls.
        const ULONG piece = static_cast<ULONG>(std::min<size_t>(size, 1u << 30));
        if (!BCRYPT_SUCCESS(::BCryptHashData(m_hash.get(), bytes, piece, 0)))
            Fail(SQ_E_INTERNAL);
        bytes += piece;
        size -= piece;
    }
}

Sha256Digest CSha256::Finish()
{
    Sha256Digest digest{};
    if (!BCRYPT_SUCCESS(::BCryptFinishHash(m_hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0)))
        Fail(SQ_E_INTERNAL);
    return digest;
}

Sha256Digest CSha256::Of(std::string_view bytes)
{
    CSha256 hash;
    hash.Update(bytes.data(), bytes.size());
    return hash.Finish();
}
