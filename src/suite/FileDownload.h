#pragma once
// A listed file brought to a local path: streamed into a new temporary file
// in the target's folder and hashed on the way; only after the size and the
// SHA-256 match does MoveFileExW put it in the target's place. Any failure
// deletes the temporary file and leaves the target as it was.
#include "suite/HttpTransfer.h"
#include "suite/Manifest.h"

// True when path names an existing file of entry's size and hash.
bool LocalFileMatches(const std::wstring& path, const ManifestEntry& entry);

// SQ_OK or the failure's code. target must be a full path.
DWORD DownloadListedFile(const CServiceUrl& url, DWORD stallTimeoutMs, const ManifestEntry& entry,
                         const std::wstring& target, const TransferProgress& progress);

// A full local path ("C:\..." or "\\server\..."), without "." or ".."
// segments.
bool IsSafeLocalPath(const std::wstring& path);
