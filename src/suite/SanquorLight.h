#pragma once
// SanquorLight.dll: update checks, downloads, file synchronisation and brand
// web pages. Every text is UTF-16; calls are synchronous and block the
// calling thread; no exception leaves the library.
//
// The library reads the brand from "Sanquor.cts" beside itself and two
// machine values under HKLM\SOFTWARE\<brand>\KVREG: UpdateURL (the service's
// base address; without it no call makes any traffic) and UpdateTimeout
// (seconds without progress before a request fails, 30 by default).
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// Results: 0 success, else one code per kind of failure.
enum SQ_RESULT {
    SQ_OK = 0,
    SQ_E_INVALID_ARGUMENT = 1,  // unknown instance, null or malformed argument
    SQ_E_NO_URL = 2,            // no UpdateURL: nothing was sent
    SQ_E_INSECURE_URL = 3,      // not https, and not http to this machine
    SQ_E_CONNECT = 4,           // no connection (refused, name not found)
    SQ_E_TLS = 5,               // the server's certificate was refused
    SQ_E_TIMEOUT = 6,           // no answer, a stalled or too slow transfer
    SQ_E_HTTP_STATUS = 7,       // the server answered other than 200
    SQ_E_REDIRECT = 8,          // the server redirected: never followed
    SQ_E_MANIFEST_FORMAT = 9,   // the manifest or its signature file is malformed
    SQ_E_MANIFEST_SIZE = 10,    // the manifest or its signature file is too large
    SQ_E_NO_KEY = 11,           // the library was built without a public key
    SQ_E_SIGNATURE = 12,        // the manifest's signature does not verify
    SQ_E_NOT_LISTED = 13,       // the manifest lists no such product or file
    SQ_E_SIZE_MISMATCH = 14,    // the body is shorter or longer than listed
    SQ_E_HASH_MISMATCH = 15,    // the body's SHA-256 is not the listed one
    SQ_E_UNSAFE_NAME = 16,      // a name, product or path that is refused
    SQ_E_CANCELLED = 17,        // the progress callback asked to stop
    SQ_E_FILE = 18,             // the local file could not be written or replaced
    SQ_E_NO_UPDATE = 19,        // download asked without an available update
    SQ_E_NETWORK = 20,          // any other transfer failure
    SQ_E_INTERNAL = 21,         // out of memory or an unexpected fault
};

// Progress of a transfer: bytes received so far and the total (0 when not
// known); reserved is 0. A non-zero return cancels the transfer.
typedef int(WINAPI* SQ_PROGRESS_CALLBACK)(void* context, ULONGLONG received, ULONGLONG reserved, ULONGLONG total);

// A new instance (0 when none could be made). Release every instance.
INT_PTR WINAPI SQ_createUpdateInstance(void);
// Reads the signed manifest and looks up product's update entry. reserved:
// empty or null.
DWORD WINAPI SQ_checkForUpdate(INT_PTR instance, const wchar_t* product, const wchar_t* currentVersion,
                               const wchar_t* reserved);
// The version the last successful check found ("" when none). The text
// belongs to the instance and stays valid until its next check or release.
const wchar_t* WINAPI SQ_getAvailableVersion(INT_PTR instance);
// Downloads the update the last check found into target (replacing it only
// when size and hash match). context is handed to the callback.
DWORD WINAPI SQ_downloadUpdate(INT_PTR instance, const wchar_t* target, SQ_PROGRESS_CALLBACK progress, void* context);
void WINAPI SQ_releaseUpdateInstance(INT_PTR instance);
// Brings localPath up to the manifest's "file <product> <remoteName>"
// entry; 0 without traffic beyond the manifest when it already matches.
DWORD WINAPI SQ_syncFile(INT_PTR instance, const wchar_t* localPath, const wchar_t* product, const wchar_t* remoteName,
                         const wchar_t* reserved, SQ_PROGRESS_CALLBACK progress, void* context);
// Opens <base>/pages/<pageKey>?lang=&product=&partner= in the default
// browser. pageKey: letters, digits and '_'. TRUE when the page was opened.
BOOL WINAPI SQ_openUrl(const wchar_t* language, const wchar_t* product, const wchar_t* partner,
                       const wchar_t* reserved1, const wchar_t* reserved2, const wchar_t* pageKey);

#ifdef __cplusplus
}
#endif
