#pragma once
// Small file-system helpers shared by backup, compaction, logs and start-up.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Drops the last character when it is a single '\' ending the path
// ("C:\dir\" -> "C:\dir"; "\\" stays).
void RemoveTrailingBackslash(std::wstring& path);

// The folders CreateDirectoryPath makes sure of, outermost first: every
// prefix ending before a '\' after the root, and the whole path. The root
// ("C:\", or "\\server\share\" of a network path, which cannot be created)
// is never among them.
std::vector<std::wstring> DirectoryPathLevels(std::wstring_view path);

// Creates every missing folder of path. False when a creation failed (the
// remaining levels are still tried).
bool CreateDirectoryPath(std::wstring_view path);

// A name in the temp folder ("NHV" and a number, ".TMP") that no file has
// yet; the file is not created. Throws CErrorCodeException when a system call
// fails and CMessageException when every number is taken.
std::wstring MakeUniqueTempFileName();

// The whole content of a file. False when it cannot be opened or read, or
// is larger than a string read in one call can hold (about 2 GB).
bool ReadWholeFile(const std::wstring& path, std::string& bytes);

// Replaces a file's content through a temporary file beside it
// ("<path>.tmp"), so that a failed write leaves the old content; the
// temporary is removed when writing it fails. False when anything failed.
bool ReplaceFileContent(const std::wstring& path, std::string_view bytes);

// "1.50MB", "12.00KB", "512B": the largest unit the magnitude reaches.
std::wstring FormatByteSize(int64_t bytes);
