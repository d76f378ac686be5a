/*
 * Keeps the process-wide exclusion lists in one function-local Lists object. LoadExclusionLists
 * fills K, M and V from the arrays below and from every "*.wls" of the program folder, takes the
 * user's entries from "ignore.wls" of the data folder and the failed repairs from the registry
 * subkey "blocked". It then registers four whitelist sources whose handlers read that state each
 * time a whitelist is built. The add and remove calls change only memory and set a change flag,
 * and SaveExclusionLists writes only the lists whose flag is set, clearing it on success.
 * SetExclusionListFolders must come before a load for its folders to be used.
 */
#include "exclusions/ExclusionLists.h"
#include "config/Installation.h"
#include "config/Settings.h"
#include "base/FileSystem.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "config/DataFolders.h"
#include "exclusions/WhiteList.h"
#include "logs/Statistics.h"
#include <array>

namespace {

// Buffer limits for the value enumeration in ReadFailedList: name characters without the
// terminator, and data bytes.
constexpr DWORD kMaxValueNameChars = 1024;
constexpr DWORD kMaxValueDataBytes = 2048;

// In every one of K, M and V.
const wchar_t* const kCommon[] = {
    L"Office", L"viavoice", L"network magic", L"pure networks", L"purenetworks", L"norton", L"symantec",
    L"InstallSource", L"{06DD38D3-D187-11CF-A80D-00C04FD74AD8}", L"{520DC67A-752E-11D3-8D56-00C04F680B2B}",
    L"{6BC09692-0CE6-11D1-BAAE-00C04FC2E20D}", L"{727CDF4F-3BA0-11D3-8738-00C04F79ED0D}",
    L"{89E30300-764D-11d0-B282-00A0C90F56FC}", L"{98D9A6F1-4696-4B5E-A2E8-36B3F9C1E12C}",
    L"{b5f8350b-0548-48b1-a6ee-88bd00b4a5e7}", L"{C523F39F-9C83-11D3-9094-00104BD0D535}",
    L"{CC2C83A6-9BE4-11D0-98E7-00C04FC2CAF5}", L"{DE43C480-3D61-480E-8DB9-CC22422A878D}",
    L"{0729A372-1480-4749-B126-B9357926FEBA}", L"{24881A40-5261-421E-A9D8-290DFF1C4C0F}",
    L"{36124697-19BB-4a77-964F-AC2D44BE7D01}", L"{37CA5841-74CC-41A3-959B-F22B182A49C1}",
    L"{4746C79A-2042-4332-8650-48966E44ABA8}", L"{721B8BC2-0857-4053-A66C-D56BA16F9236}",
    L"{75993FB3-2496-40CA-ACCD-8152FE0B7EFF}", L"{8FACEB4E-3644-41e2-BDA8-5F348C217C4E}",
    L"{B9FA1A8D-50A8-4A11-85A1-F687288E8CC0}", L"{E992BEE7-16D3-494F-801B-A27E2AB364C5}",
    L"{F7404E17-C927-43a6-AAB1-57AB3595C584}", L"{799ED9EA-FB5E-11D1-B7D6-00C04FC2AAE2}",
    L"{36CFF953-FB06-45AD-896F-94A0259AB3DD}", L"{17492023-C23A-453E-A040-C7C580BBF700}",
    L"{32be5ed2-5c86-480f-a914-0ff8885a1b3f}", L"rdpencax.ocx", L"UsrDict", L"AF031033", L"AI031033",
    L"AM031033", L"L1033", L"L2057", L"IMESC", L"{A373F27E-7B87-11D3-B1C1-00C04F68155C}",
    L"{10935444-7CC4-483B-9FDB-37560F5F3BBF2}", L"RSSearch", L"{9E175BB4-F52A-11D8-B9A5-505054503030}",
    L"Windows Search", L"{0A9B27F1-F902-43a1-8663-BFF940E2F280}", L"{0E3F1A07-DA76-4168-BA0F-4AFA3007CEFF}",
    L"{4CE3F02C-E146-4C4F-A35D-16C9DA764CC2}", L"{70AE37AD-5507-4fe0-9691-563A55D71F18}",
    L"{94F5EA4D-7E59-4388-9B8D-151501CF480B}", L"{D578D806-C260-4321-9AE0-3B181B39538C}",
    L"{E4B7322B-83E2-4715-80E5-85ACD95AE7DE}", L"{F5C2CD90-ECE8-4BF8-9C76-36A09732F222}",
    L"McProxyVer.ProxyVer.1", L"McProxy", L"LEGACY_MCPROXY", L"mcafee", L"siteadvisor",
};

// Appended to K only, after the common texts. Like every built-in text it is trimmed and has A to
// Z lowered, so "Symantec" here and "symantec" in kCommon yield the same text.
const wchar_t* const kOnlyK[] = {
    L"AAAnix", L"Microsoft Reference", L"Infineon", L"{30c3f6cd-98b5-11cf-bb82-00aa00bdce0b}",
    L"{ADA715A0-A2E7-41DE-AD35-1F09C801F764}", L"Yahoo!", L"KVREG", L"Symantec", L"Microsoft\\Office",
    L"SYSTEM\\ControlSet001\\Services\\RpcSs", L"SYSTEM\\ControlSet001\\Services",
    L"SYSTEM\\ControlSet002\\Services", L"SYSTEM\\CurrentControlSet\\Services", L"Hewlett-Packard",
    L"Hewlett-Packard\\DigitalImaging\\CtxMgr\\Strings", L"widcomm\\bttray", L"Classes\\Mime\\Database",
};

// Appended to M only, after the common texts.
const wchar_t* const kOnlyM[] = {
    L"flash", L"Kelvane", L"PrintSubsystemPluginsDir", L"PrintAppSpecsDir", L"EditorPluginsDir",
};

// Appended to V only, after the common texts.
const wchar_t* const kOnlyV[] = {
    L"flash",
    L"Microsoft Reference",
    L"{30c3f6cd-98b5-11cf-bb82-00aa00bdce0b}",
    L"Yahoo!",
    L".msi",
    L"Kelvane",
    L"HP\\Digital Imaging\\data\\editorplugins",
    L"HP\\Digital Imaging\\data\\printappspecs",
    L"HP\\Digital Imaging\\data\\printsubsystemplugins",
};

// The whole state behind this file's functions; its single instance lives in State().
struct Lists {
    std::vector<ExclusionEntry> builtin;
    std::vector<ExclusionEntry> user;
    std::vector<ExclusionEntry> failed;
    std::vector<std::wstring> k, m, v;
    // Set by every add or remove of a user entry and cleared by a load or a successful save;
    // failedChanged does the same for the failed-repairs list.
    bool userChanged = false;
    bool failedChanged = false;
    std::wstring programFolder;
    std::wstring dataFolder;
    // Once true, ProgramFolder and DataFolder return the two folders above instead of the
    // installation's.
    bool foldersSet = false;
};

// Created on first call as a function-local static, so every caller gets the same object.
Lists& State()
{
    static Lists lists;
    return lists;
}

std::wstring ProgramFolder()
{
    Lists& s = State();
    return s.foldersSet ? s.programFolder : Installation().ProgramFolder;
}

std::wstring DataFolder()
{
    Lists& s = State();
    return s.foldersSet ? s.dataFolder : InstalledDataFolder();
}


// Trims each text and lowers its letters A to Z before appending it, in array order.
template <size_t N>
void AppendBuiltin(std::vector<std::wstring>& list, const wchar_t* const (&texts)[N])
{
    for (const wchar_t* text : texts)
        list.push_back(LowerAsciiLetters(Trim(text)));
}

// Clears K, M and V and rebuilds each as kCommon followed by its own array, so calling it again
// does not double the texts.
void RebuildBuiltinLists(Lists& s)
{
    s.k.clear();
    s.m.clear();
    s.v.clear();
    for (auto* list : {&s.k, &s.m, &s.v})
        AppendBuiltin(*list, kCommon);
    AppendBuiltin(s.k, kOnlyK);
    AppendBuiltin(s.m, kOnlyM);
    AppendBuiltin(s.v, kOnlyV);
}

// Appends the content of each "*.wls" of the program folder, in the order the find calls return
// them; directories and unreadable files are skipped, and no match leaves the lists unchanged.
// Parsing with builtin true lets the K, M and V selectors add to those lists.
void ReadBuiltinListFiles(Lists& s)
{
    const std::wstring folder = ProgramFolder();
    WIN32_FIND_DATAW found{};
    UniqueFind search(::FindFirstFileW((folder + L"\\*.wls").c_str(), &found));
    if (!search)
        return;
    do {
        std::string bytes;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            !ReadWholeFile(folder + L"\\" + found.cFileName, bytes))
            continue;
        ExclusionListFileContent content;
        ParseExclusionListFile(bytes, true, content);
        s.builtin.insert(s.builtin.end(), content.entries.begin(), content.entries.end());
        s.k.insert(s.k.end(), content.k.begin(), content.k.end());
        s.m.insert(s.m.end(), content.m.begin(), content.m.end());
        s.v.insert(s.v.end(), content.v.begin(), content.v.end());
    } while (::FindNextFileW(search.get(), &found));
}

// Replaces the user's entries with those of "ignore.wls". When the file cannot be read the list
// stays as it is, which after the clear in LoadExclusionLists means empty.
void ReadUserListFile(Lists& s)
{
    std::string bytes;
    if (!ReadWholeFile(UserIgnoreListPath(), bytes))
        return;
    ExclusionListFileContent content;
    ParseExclusionListFile(bytes, false, content);
    s.user = std::move(content.entries);
}

std::wstring BlockedKeyPath()
{
    return SettingsKeyPath() + L"blocked";
}

// Appends one entry per value under "blocked\<category name>" for each category from 0 below
// kProblemCategoryCount. A missing "blocked" key or category subkey adds nothing.
void ReadFailedList(Lists& s)
{
    UniqueRegKey blocked;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, BlockedKeyPath().c_str(), 0, KEY_READ, blocked.put()) != ERROR_SUCCESS)
        return;
    for (int category = 0; category < kProblemCategoryCount; ++category) {
        UniqueRegKey key;
        if (::RegOpenKeyExW(blocked.get(), StatisticsCategoryName(category), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
            continue;
        // Any status but success, including the end of the values, ends the enumeration of this
        // category.
        for (DWORD index = 0;; ++index) {
            wchar_t name[kMaxValueNameChars + 1];
            DWORD nameChars = kMaxValueNameChars + 1;
            // The zeroed wchar_t beyond the data limit guarantees a terminator, so wcslen below
            // stops inside the buffer even for data without one.
            alignas(wchar_t) BYTE data[kMaxValueDataBytes + sizeof(wchar_t)] = {};
            DWORD dataBytes = kMaxValueDataBytes;
            DWORD type = 0;
            if (::RegEnumValueW(key.get(), index, name, &nameChars, nullptr, &type, data, &dataBytes) != ERROR_SUCCESS)
                break;
            // A value with no data adds no entry.
            if (dataBytes == 0)
                continue;
            std::wstring text(reinterpret_cast<const wchar_t*>(data), dataBytes / sizeof(wchar_t));
            // Cuts the text at its first null, dropping the terminator stored with the value and
            // anything after it.
            text.resize(std::wcslen(text.c_str()));
            s.failed.push_back(ExclusionEntry{category, std::move(text)});
        }
    }
}

// An empty list deletes the file, and a file that is already absent counts as success.
bool WriteUserListFile(const std::vector<ExclusionEntry>& entries)
{
    const std::wstring path = UserIgnoreListPath();
    if (entries.empty())
        return ::DeleteFileW(path.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
    // Through a temporary file: a failed write leaves the old list intact.
    return ReplaceFileContent(path, FormatUserExclusionListFile(entries));
}

// Replaces the whole stored list. Every subkey of "blocked" is deleted first, then a subkey is
// created for each category that has entries, holding one value per entry.
bool WriteFailedList(const std::vector<ExclusionEntry>& entries)
{
    UniqueRegKey blocked;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, BlockedKeyPath().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          blocked.put(), nullptr) != ERROR_SUCCESS)
        return false;
    bool written = true;
    // The index advances only past a subkey that stays, because each deletion shifts the following
    // subkeys down by one.
    for (DWORD index = 0;;) {
        wchar_t name[256];
        DWORD chars = 256;
        if (::RegEnumKeyExW(blocked.get(), index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (::RegDeleteKeyExW(blocked.get(), name, 0, 0) != ERROR_SUCCESS)
            ++index; // move past a subkey that cannot be deleted
    }
    std::array<UniqueRegKey, kProblemCategoryCount> subKeys;
    // Creation is tried once per category. When it fails the handle stays empty, and each entry of
    // that category makes the result false without another attempt.
    std::array<bool, kProblemCategoryCount> tried{};
    for (const ExclusionEntry& e : entries) {
        // Entries outside the category range are left out and do not affect the result.
        if (e.category < 0 || e.category >= kProblemCategoryCount)
            continue;
        if (!tried[e.category]) {
            tried[e.category] = true;
            ::RegCreateKeyExW(blocked.get(), StatisticsCategoryName(e.category), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, subKeys[e.category].put(), nullptr);
        }
        if (!subKeys[e.category]) {
            written = false;
            continue;
        }
        std::wstring name = std::to_wstring(FailedEntryHash(e.text));
        // The size counts the text's null terminator, hence size + 1 characters. The call comes
        // before "&& written" so every entry is still attempted after an earlier failure.
        written = ::RegSetValueExW(subKeys[e.category].get(), name.c_str(), 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(e.text.c_str()),
                                   static_cast<DWORD>((e.text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS &&
                  written;
    }
    return written;
}

// Adds each entry with only its category's bit as mask; category 3, for example, gives 0x8.
// Entries outside 0 to kProblemCategoryCount - 1 are skipped.
void AddEntries(CWhiteListSifter& master, const std::vector<ExclusionEntry>& entries)
{
    for (const ExclusionEntry& e : entries)
        if (e.category >= 0 && e.category < kProblemCategoryCount)
            master.AddItem(e.text, 1u << e.category);
}

// The lists feed every whitelist built after they are loaded.
void RegisterWhiteListSources()
{
    // Each handler reads State() when it is called, so a whitelist built later sees the entries
    // added or removed since the load.
    RegisterWhiteListSource(WhiteListSource::BuiltInIgnoreEntries,
                            [](CWhiteListSifter& master) { AddEntries(master, State().builtin); });
    RegisterWhiteListSource(WhiteListSource::UserIgnoreList,
                            [](CWhiteListSifter& master) { AddEntries(master, State().user); });
    RegisterWhiteListSource(WhiteListSource::FailedRepairs,
                            [](CWhiteListSifter& master) { AddEntries(master, State().failed); });
    // Every text of K, M and V is added with kAllCategoriesMask, whichever list it comes from.
    RegisterWhiteListSource(WhiteListSource::ExclusionLists, [](CWhiteListSifter& master) {
        Lists& s = State();
        for (const auto* list : {&s.k, &s.m, &s.v})
            for (const std::wstring& text : *list)
                master.AddItem(text, kAllCategoriesMask);
    });
}

} // namespace

// Uses the folder given to SetExclusionListFolders once set, otherwise the installation's data
// folder.
std::wstring UserIgnoreListPath()
{
    return DataFolder() + L"\\ignore.wls";
}

void SetExclusionListFolders(std::wstring programFolder, std::wstring dataFolder)
{
    Lists& s = State();
    s.programFolder = std::move(programFolder);
    s.dataFolder = std::move(dataFolder);
    s.foldersSet = true;
}

// Clears the entry lists and resets K, M and V before reading, so a second call rebuilds instead
// of appending. The flags are cleared after reading, since freshly read lists have nothing to
// save. Registration comes last and replaces any handlers already set for these sources.
void LoadExclusionLists()
{
    Lists& s = State();
    s.builtin.clear();
    s.user.clear();
    s.failed.clear();
    RebuildBuiltinLists(s);
    ReadBuiltinListFiles(s);
    ReadUserListFile(s);
    ReadFailedList(s);
    s.userChanged = false;
    s.failedChanged = false;
    RegisterWhiteListSources();
}

bool SaveExclusionLists()
{
    Lists& s = State();
    // A list that could not be written stays changed: the next save tries again.
    if (s.userChanged && WriteUserListFile(s.user))
        s.userChanged = false;
    if (s.failedChanged && WriteFailedList(s.failed))
        s.failedChanged = false;
    // True only when neither list has unsaved changes, which includes the case where nothing had
    // changed.
    return !s.userChanged && !s.failedChanged;
}

// Replaces the failed-repairs entries with what the registry holds now; failedChanged keeps its
// value.
void ReloadFailedList()
{
    Lists& s = State();
    s.failed.clear();
    ReadFailedList(s);
}

// Joins with a backslash and a bar, the form SiftProblem feeds: key path "A\B", value "X" and data
// "1" give "A\B\X|1".
std::wstring ExclusionEntryText(std::wstring_view keyPath, std::wstring_view valueName, std::wstring_view data)
{
    std::wstring text(keyPath);
    text += L'\\';
    text += valueName;
    text += L'|';
    text += data;
    return text;
}

void AddToIgnoreList(int category, std::wstring text)
{
    // "ignore.wls" holds an entry per line: a line break would start a record
    // of its own. The part before it still matches, as a prefix of the text.
    const size_t lineBreak = text.find_first_of(L"\r\n");
    // For "a\r\nb" the first break is at index 1, leaving "a"; a text that starts with a break
    // becomes empty.
    if (lineBreak != std::wstring::npos)
        text.resize(lineBreak);
    // Neither duplicates nor the category's range are checked here; AddEntries skips out-of-range
    // categories when a whitelist is built.
    Lists& s = State();
    s.user.push_back(ExclusionEntry{category, std::move(text)});
    s.userChanged = true;
}

bool RemoveFromIgnoreList(std::wstring_view text)
{
    Lists& s = State();
    // Erasing invalidates it, so the function returns right after the erase.
    for (auto it = s.user.begin(); it != s.user.end(); ++it) {
        if (EqualsNoCase(it->text, text)) {
            s.user.erase(it);
            s.userChanged = true;
            return true;
        }
    }
    return false;
}

bool RemoveFromIgnoreList(int category, std::wstring_view text)
{
    Lists& s = State();
    for (auto it = s.user.begin(); it != s.user.end(); ++it) {
        if (it->category == category && EqualsNoCase(it->text, text)) {
            s.user.erase(it);
            s.userChanged = true;
            return true;
        }
    }
    return false;
}

// Begins with the root key's name, unlike BlockedKeyPath, which is opened relative to
// HKEY_LOCAL_MACHINE.
std::wstring FailedListKeyPath(int category)
{
    return L"HKEY_LOCAL_MACHINE\\" + BlockedKeyPath() + L"\\" + StatisticsCategoryName(category);
}

// Held in memory only until SaveExclusionLists, which rewrites the whole registry list. The text
// is kept as given, without the line-break cut of AddToIgnoreList.
void AddToFailedList(int category, std::wstring text)
{
    Lists& s = State();
    s.failed.push_back(ExclusionEntry{category, std::move(text)});
    s.failedChanged = true;
}

// References to the process-wide vectors themselves; their contents change with every load,
// reload, add and remove.
const std::vector<ExclusionEntry>& BuiltinIgnoreEntries() { return State().builtin; }
const std::vector<ExclusionEntry>& UserIgnoreList() { return State().user; }
const std::vector<ExclusionEntry>& FailedRepairsList() { return State().failed; }
const std::vector<std::wstring>& ExclusionListK() { return State().k; }
const std::vector<std::wstring>& ExclusionListM() { return State().m; }
const std::vector<std::wstring>& ExclusionListV() { return State().v; }
bool UserIgnoreListChanged() { return State().userChanged; }
bool FailedListChanged() { return State().failedChanged; }
