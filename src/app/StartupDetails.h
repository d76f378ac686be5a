#pragma once
// What the user is shown about the program a startup entry runs.
#include "base/Windows.h"
#include <string>
#include <string_view>

class CFilePathEvaluator;

struct StartupDetails {
    // The program file taken from the command; the command itself when no
    // existing file is named.
    std::wstring program;
    // False when the command names a file or folder that is gone.
    bool programExists = false;
    // From the program's version resource; empty when it has none.
    std::wstring company;
    std::wstring description;
};

// The program is the first drive-rooted path of the command that the
// evaluator found to be an existing file and that is not the rundll host
// (whose own details say nothing about the entry).
StartupDetails ReadStartupDetails(std::wstring_view command, const CFilePathEvaluator& evaluator);

// CompanyName and FileDescription of a file's version resource, from its
// first translation, else US English in Unicode, else in the Western code
// page, as the shell shows them; false when the file has no such strings.
bool ReadVersionStrings(const std::wstring& path, std::wstring& company, std::wstring& description);
