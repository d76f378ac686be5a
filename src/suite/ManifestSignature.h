#pragma once
// The manifest is trusted only when "manifest.sig" holds an ECDSA P-256
// signature (r and s, 32 bytes each, as 128 hex digits) of its exact bytes
// by the key built into the library.
#include <string_view>
#include "base/Windows.h"

// The built-in key's X and Y from base64 SubjectPublicKeyInfo text; false
// when the text is empty or not a P-256 key.
bool DecodeP256PublicKey(std::string_view base64, unsigned char (&xy)[64]);

// SQ_OK, or SQ_E_NO_KEY, SQ_E_MANIFEST_FORMAT (signature file malformed),
// SQ_E_SIGNATURE. keyBase64: the built-in key unless a test names another.
DWORD VerifyManifestSignature(std::string_view manifest, std::string_view signatureFile,
                              std::string_view keyBase64);
