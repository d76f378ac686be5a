#pragma once
// The exclusion lists that feed the whitelist besides its XML files: the
// built-in ignore entries ("*.wls" in the program folder), the user's ignore
// list ("ignore.wls" in the data folder), the failed-repairs list (the
// machine settings key's subkey "blocked") and the built-in lists K, M and V.
// Process-wide; used from the interface thread, read by the scan thread while
// it builds its whitelist, appended to by the repair thread.
#include "exclusions/ExclusionListFile.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where the list files are. Until set, both come from the installation.
void SetExclusionListFolders(std::wstring programFolder, std::wstring dataFolder);
// "ignore.wls" in the data folder.
std::wstring UserIgnoreListPath();

// Rebuilds every list from its source and clears both change flags. From
// then on every whitelist built takes the lists in (sources 1 to 4 of the
// whitelist).
void LoadExclusionLists();
// Writes what changed: "ignore.wls" (deleted when the list is empty) and the
// registry subkey "blocked". False when a list could not be written (it then
// stays changed).
bool SaveExclusionLists();
// Reads the failed-repairs list again from the registry (after a restore).
void ReloadFailedList();

// "%s\%s|%s" with a problem's key path, value name and data.
std::wstring ExclusionEntryText(std::wstring_view keyPath, std::wstring_view valueName, std::wstring_view data);
// The text is cut before its first line break (the file is line-based).
void AddToIgnoreList(int category, std::wstring text);
// Removes the first entry of the user's list whose text equals text without
// regard to case; false when there is none.
bool RemoveFromIgnoreList(std::wstring_view text);
// The same within one category only: equal texts of other categories stay.
bool RemoveFromIgnoreList(int category, std::wstring_view text);
// Appends an entry to the failed-repairs list (stored under
// FailedListKeyPath(category) in a value named FailedEntryHash(text)).
void AddToFailedList(int category, std::wstring text);

const std::vector<ExclusionEntry>& BuiltinIgnoreEntries();
const std::vector<ExclusionEntry>& UserIgnoreList();
const std::vector<ExclusionEntry>& FailedRepairsList();
const std::vector<std::wstring>& ExclusionListK();
const std::vector<std::wstring>& ExclusionListM();
const std::vector<std::wstring>& ExclusionListV();
bool UserIgnoreListChanged();
bool FailedListChanged();

// "HKEY_LOCAL_MACHINE\<settings key>\blocked\<category name>".
std::wstring FailedListKeyPath(int category);
