#pragma once
// The data folder as the exclusion lists and backups use it.
#include <string>

// The installation's data folder; the program folder while the installation
// is not loaded (as when the common folder cannot be found).
std::wstring InstalledDataFolder();
