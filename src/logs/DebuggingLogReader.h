#pragma once
// Turns a debugging-log file into readable text: the header properties, then
// an indented tree of batches and their messages in the order written.
#include <objidl.h>
#include <string>

// Never throws for a bad file: what could be read is shown, followed by a
// line that says why reading stopped.
std::wstring FormatDebuggingLog(IStream* stream);
// Opens the file; throws CErrorCodeException when it cannot be opened.
std::wstring FormatDebuggingLogFile(const std::wstring& path);
