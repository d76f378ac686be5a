#pragma once
// The folders the exclusion lists and backups live in.
#include <string>

// The folder of the running program (the built-in list files lie there).
std::wstring InstalledProgramFolder();
// The data folder of the installation.
std::wstring InstalledDataFolder();
