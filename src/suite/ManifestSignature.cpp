/*
 * Checks the manifest's ECDSA P-256 signature with Windows CNG. The key arrives as base64 DER
 * SubjectPublicKeyInfo, is cut down to its raw X and Y, and is imported as a BCRYPT_ECCKEY_BLOB.
 * The signature file's hex r and s are then verified against the SHA-256 of the exact manifest
 * bytes. Failures come back as result codes, except where CSha256 throws.
 */
#include "suite/ManifestSignature.h"
#include "suite/Sha256.h"
#include "suite/SuiteError.h"
#include <cstring>
#include <vector>

namespace {

// Standard base64 alphabet only; '-' and '_' are not accepted.
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Bits collect six at a time and a byte is emitted once eight are held: four characters give 24
// bits, three bytes. Padding is counted, not checked against the length, and any character after
// '=' is refused.
bool DecodeBase64(std::string_view text, std::vector<unsigned char>& out)
{
    unsigned bits = 0;
    int count = 0;
    size_t padding = 0;
    for (char c : text) {
        if (c == '=') {
            ++padding;
            continue;
        }
        const int v = Base64Value(c);
        if (v < 0 || padding)
            return false;
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<unsigned char>(bits >> count));
            // Keeps only the bits not yet emitted, so bits never grows past 13 bits.
            bits &= (1u << count) - 1;
        }
    }
    return padding <= 2;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The DER header of a SubjectPublicKeyInfo for an uncompressed P-256 point:
// algorithm id-ecPublicKey with the prime256v1 curve, then the bit string.
constexpr unsigned char kP256InfoPrefix[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01,
                                             0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00,
                                             0x04};

} // namespace

bool DecodeP256PublicKey(std::string_view base64, unsigned char (&xy)[64])
{
    std::vector<unsigned char> der;
    // The decoded DER must be exactly the fixed prefix plus 64 bytes of X and Y, so any other key
    // type, curve or encoding fails.
    if (base64.empty() || !DecodeBase64(base64, der) || der.size() != sizeof kP256InfoPrefix + 64 ||
        std::memcmp(der.data(), kP256InfoPrefix, sizeof kP256InfoPrefix) != 0)
        return false;
    std::memcpy(xy, der.data() + sizeof kP256InfoPrefix, 64);
    return true;
}

DWORD VerifyManifestSignature(std::string_view manifest, std::string_view signatureFile, std::string_view keyBase64)
{
    struct {
        BCRYPT_ECCKEY_BLOB header;
        unsigned char xy[64];
    } blob{{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32}, {}};
    // The key is checked before the signature file, so a missing or bad key is reported as
    // SQ_E_NO_KEY whatever the file holds.
    if (!DecodeP256PublicKey(keyBase64, blob.xy))
        return SQ_E_NO_KEY;

    // One trailing newline is allowed; a second one, or "\r\n", leaves a length other than 128 and
    // fails.
    if (signatureFile.ends_with('\n'))
        signatureFile.remove_suffix(1);
    if (signatureFile.size() != 128)
        return SQ_E_MANIFEST_FORMAT;
    unsigned char signature[64];
    // HexValue accepts either case here, unlike manifest digests. Pairs of digits fill r, then s,
    // the 64 raw bytes BCryptVerifySignature takes.
    for (size_t i = 0; i < 64; ++i) {
        const int high = HexValue(signatureFile[2 * i]);
        const int low = HexValue(signatureFile[2 * i + 1]);
        if (high < 0 || low < 0)
            return SQ_E_MANIFEST_FORMAT;
        signature[i] = static_cast<unsigned char>(high * 16 + low);
    }

    UniqueBCryptAlgorithm algorithm;
    // Declared after algorithm, so the key is destroyed before the provider it came from.
    UniqueBCryptKey key;
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(algorithm.put(), BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0)))
        return SQ_E_INTERNAL;
    // A point that is not on the curve is no key at all.
    if (!BCRYPT_SUCCESS(::BCryptImportKeyPair(algorithm.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, key.put(),
                                              reinterpret_cast<PUCHAR>(&blob), sizeof blob, 0)))
        return SQ_E_NO_KEY;
    Sha256Digest digest = CSha256::Of(manifest);
    const NTSTATUS status = ::BCryptVerifySignature(key.get(), nullptr, digest.data(), static_cast<ULONG>(digest.size()),
                                                    signature, sizeof signature, 0);
    return BCRYPT_SUCCESS(status) ? SQ_OK : SQ_E_SIGNATURE;
}
