#pragma once
// Runs the installed console program as a separate process and captures
// what it wrote.
#include "common/BuildTree.h"
#include <string>
#include <vector>

// The installable folder of this build (dist/), copied to a folder of the
// prefix's drive C: so that the program runs from a drive path as when
// installed. Copied once per test program; returns the copy's folder.
const std::wstring& InstalledFolder();
// A fresh copy of the installable folder at `to` (a folder of drive C:);
// false when something could not be copied.
bool InstallCopy(const std::wstring& to);
std::wstring InstalledProgram();

struct CliRun {
    unsigned long exitCode = 0;
    std::string out; // UTF-8, as written
    std::string err;
};

// Runs program with args (quoted as the C runtime expects) and waits for it.
CliRun RunProgram(const std::wstring& program, const std::vector<std::wstring>& args);
// The installed KelvaneCmd.
CliRun RunCli(const std::vector<std::wstring>& args);

// A folder tree copy (files and folders).
bool CopyTree(const std::wstring& from, const std::wstring& to);
