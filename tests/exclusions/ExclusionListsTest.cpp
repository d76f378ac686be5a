/*
 * Tests the exclusion lists: how list files are parsed into category and text records, the hash
 * that names failed-repair values, and loading from the program and data folders. It also covers
 * saving the user's list, and the round trip of failed repairs through subkeys of the settings
 * key. The fixture points settings at a scratch brand and the list folders at two scratch
 * directories, then loads before each test. Teardown sets a fixed brand and unregisters every
 * whitelist source.
 */
#include "exclusions/ExclusionLists.h"
#include "config/Settings.h"
#include "backup/KeyPaths.h"
#include "backup/BackupSet.h"
#include "backup/RegFileReader.h"
#include "base/Clock.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "exclusions/WhiteList.h"
#include "scan/NewRegProblem.h"
#include "common/Scratch.h"
#include "common/TestFiles.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace {

// Prefixes the UTF-8 byte order mark; a file without it is read as well, as the last check of the
// parsing test shows.
std::string Utf8File(const std::wstring& text)
{
    return "\xEF\xBB\xBF" + ToUtf8(text);
}

bool Contains(const std::vector<std::wstring>& list, const std::wstring& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Reduces entries to category and text pairs so they can be compared as plain values.
std::vector<std::pair<int, std::wstring>> Pairs(const std::vector<ExclusionEntry>& entries)
{
    std::vector<std::pair<int, std::wstring>> out;
    for (const auto& e : entries)
        out.emplace_back(e.category, e.text);
    return out;
}

using PairList = std::vector<std::pair<int, std::wstring>>;

class ExclusionListsTest : public ::testing::Test {
protected:
    // Brand and folders are set before loading, so the load reads only the scratch locations.
    void SetUp() override
    {
        SetSettingsBrand(L"KelvaneTests\\Exclusions");
        SetExclusionListFolders(program.Path(), data.Path());
        LoadExclusionLists();
    }
    void TearDown() override
    {
        SetSettingsBrand(L"Velmark");
        // Unregisters every source so that none registered during one test carries into the next.
        for (int source = 0; source < static_cast<int>(WhiteListSource::Count); ++source)
            RegisterWhiteListSource(static_cast<WhiteListSource>(source), nullptr);
    }

    std::wstring BlockedPath() const { return SettingsKeyPath() + L"blocked"; }

    std::unique_ptr<CNewRegProblem> Problem(REGPROBLEM_TYPE category, const std::wstring& key,
                                            const std::wstring& value, const std::wstring& data)
    {
        return std::make_unique<CNewRegProblem>(nullptr, nullptr, key, value, data, category, 0);
    }

    ScratchDir program{L"ExclusionsProgram"};
    ScratchDir data{L"ExclusionsData"};
    ScratchKey settings{L"Exclusions", HKEY_LOCAL_MACHINE};
};

} // namespace

TEST(ExclusionListFile, RecordsAreReadAsTheFormatSays)
{
    struct Case {
        const char* what;
        std::wstring text;
        bool builtin;
        PairList entries;
        std::vector<std::wstring> k;
    };
    // Text is trimmed and only ASCII letters are lowered: "Vendor ÄB" becomes "vendor Äb". "14abc"
    // reads as 14; 15, -1 and the unknown letter X are skipped together with their text. K in a
    // built-in file feeds list K instead of giving an entry.
    const Case cases[] = {
        {"a category and a key text, trimmed and in lower case", L" 3 \r\n  HKLM\\Software\\Vendor ÄB \r\n", false,
         {{3, L"hklm\\software\\vendor Äb"}}, {}},
        {"the letter K in a built-in file extends list K", L"K\r\nAcme Vendor\r\n", true, {}, {L"acme vendor"}},
        {"the letter K in the user's file is category 0", L"K\r\nAcme Vendor\r\n", false, {{0, L"acme vendor"}}, {}},
        {"a last record without its text ends the file", L"1\nfirst\n2\n", false, {{1, L"first"}}, {}},
        {"numbers outside 0 to 14 and unknown letters are skipped", L"15\na\n-1\nb\nX\nc\n0\nd\n14abc\ne\n", true,
         {{0, L"d"}, {14, L"e"}}, {}},
        {"an empty selector is category 0 in the user's file only", L"\nuser\n", false, {{0, L"user"}}, {}},
        {"an empty selector is skipped in a built-in file", L"\nuser\n", true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExclusionListFileContent content;
        ParseExclusionListFile(Utf8File(c.text), c.builtin, content);
        EXPECT_EQ(Pairs(content.entries), c.entries);
        EXPECT_EQ(content.k, c.k);
    }
    ExclusionListFileContent noMark;
    ParseExclusionListFile("2\r\nText\r\n", false, noMark);
    EXPECT_EQ(Pairs(noMark.entries), (PairList{{2, L"text"}}));
}

// Each character adds to the running value times 33, starting from 0 and kept to 32 bits as a
// signed number: "ab" gives 97 × 33 + 98 = 3299.
TEST(ExclusionListFile, FailedEntryHashesAreSigned32BitNumbers)
{
    EXPECT_EQ(FailedEntryHash(L""), 0);
    EXPECT_EQ(FailedEntryHash(L"a"), 97);
    EXPECT_EQ(FailedEntryHash(L"ab"), 97 * 33 + 98);
    // Long enough to wrap: compare with the same sum done in 64 bits.
    std::wstring text = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{00000000-0000}\\|C:\\x.dll";
    uint64_t wide = 0;
    for (wchar_t c : text)
        wide = (wide * 33 + c) & 0xFFFFFFFFu;
    EXPECT_EQ(FailedEntryHash(text), static_cast<int32_t>(static_cast<uint32_t>(wide)));
    EXPECT_LT(FailedEntryHash(L"zzzzzzzzzz"), 0); // this one wraps negative
}

// Every list file in the program folder is read as built-in, while ignore.wls in the data folder
// is the user's file, where K is just category 0. The lists also carry compiled-in entries, some
// shared by all three and some not.
TEST_F(ExclusionListsTest, LoadReadsBuiltinFilesTheUsersFileAndTheBuiltinLists)
{
    program.CreateFile(L"vendors.wls", Utf8File(L"K\r\nAcme Vendor\r\nv\r\nSome.Product\r\n4\r\nAppPaths\\X\r\n"));
    program.CreateFile(L"more.wls", Utf8File(L"0\r\nZero\r\n"));
    data.CreateFile(L"ignore.wls", Utf8File(L"3\r\nHKLM\\Shared\\A.DLL\r\nK\r\nnot a letter here\r\n"));
    LoadExclusionLists();

    PairList builtin = Pairs(BuiltinIgnoreEntries());
    std::sort(builtin.begin(), builtin.end());
    EXPECT_EQ(builtin, (PairList{{0, L"zero"}, {4, L"apppaths\\x"}}));
    EXPECT_EQ(Pairs(UserIgnoreList()), (PairList{{3, L"hklm\\shared\\a.dll"}, {0, L"not a letter here"}}));
    EXPECT_TRUE(Contains(ExclusionListK(), L"acme vendor"));
    EXPECT_TRUE(Contains(ExclusionListV(), L"some.product"));
    EXPECT_FALSE(Contains(ExclusionListM(), L"acme vendor"));
    for (const auto* list : {&ExclusionListK(), &ExclusionListM(), &ExclusionListV()}) {
        EXPECT_TRUE(Contains(*list, L"{06dd38d3-d187-11cf-a80d-00c04fd74ad8}"));
        EXPECT_TRUE(Contains(*list, L"siteadvisor"));
    }
    EXPECT_TRUE(Contains(ExclusionListK(), L"microsoft\\office"));
    EXPECT_TRUE(Contains(ExclusionListM(), L"kelvane"));
    EXPECT_TRUE(Contains(ExclusionListV(), L"kelvane"));
    EXPECT_FALSE(Contains(ExclusionListK(), L"kelvane"));


    // A whitelist built now takes every list in, each with its categories.
    CWhiteListSifter master;
    master.LoadWhitelist();
    for (int category : {0, 3, 9}) {
        SCOPED_TRACE(category);
        auto sifter = master.CreateCategorySifter(category);
        EXPECT_TRUE(sifter->SiftProblem(L"HKEY_LOCAL_MACHINE\\Software\\ACME VENDOR", L"", L""));
        EXPECT_EQ(sifter->SiftProblem(L"HKLM\\Shared", L"a.dll", L"") != nullptr, category == 3);
        EXPECT_EQ(sifter->SiftProblem(L"HKCU\\x", L"", L"Zero") != nullptr, category == 0);
    }
}

// Saving writes the text as given; after a reload it is lower case. Removal ignores case, and
// removing the last entry deletes the file.
TEST_F(ExclusionListsTest, TheUsersListIsSavedAndTheLastDeletionRemovesTheFile)
{
    const std::wstring file = data.Path() + L"\\ignore.wls";
    // The stored text is the key, a backslash, the value, a bar, then the data.
    auto problem = Problem(REGPROBLEM_FONT, L"HKEY_LOCAL_MACHINE\\Fonts", L"Arial (TrueType)", L"arial.ttf");
    AddToIgnoreList(*problem);
    AddToIgnoreList(REGPROBLEM_SHARED_DLL, L"HKEY_CURRENT_USER\\Typed\\Path|");
    EXPECT_TRUE(UserIgnoreListChanged());
    SaveExclusionLists();
    EXPECT_FALSE(UserIgnoreListChanged());
    EXPECT_EQ(ReadFileBytes(file), Utf8File(L"2\r\nHKEY_LOCAL_MACHINE\\Fonts\\Arial (TrueType)|arial.ttf\r\n"
                                        L"3\r\nHKEY_CURRENT_USER\\Typed\\Path|\r\n"));
    LoadExclusionLists();
    EXPECT_EQ(Pairs(UserIgnoreList()), (PairList{{2, L"hkey_local_machine\\fonts\\arial (truetype)|arial.ttf"},
                                                 {3, L"hkey_current_user\\typed\\path|"}}));

    EXPECT_FALSE(RemoveFromIgnoreList(L"not there"));
    EXPECT_TRUE(RemoveFromIgnoreList(L"HKEY_CURRENT_USER\\TYPED\\PATH|"));
    SaveExclusionLists();
    EXPECT_EQ(ReadFileBytes(file), Utf8File(L"2\r\nhkey_local_machine\\fonts\\arial (truetype)|arial.ttf\r\n"));
    EXPECT_TRUE(RemoveFromIgnoreList(L"hkey_local_machine\\fonts\\arial (truetype)|arial.ttf"));
    SaveExclusionLists();
    EXPECT_EQ(::GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A failed write leaves the list marked changed, so the next successful save still writes it.
TEST_F(ExclusionListsTest, AListThatCannotBeWrittenIsReportedAndStaysChanged)
{
    SetExclusionListFolders(program.Path(), data.Path() + L"\\missing folder");
    AddToIgnoreList(REGPROBLEM_FONT, L"hkey_local_machine\\fonts\\x|");
    EXPECT_FALSE(SaveExclusionLists());
    EXPECT_TRUE(UserIgnoreListChanged());
    EXPECT_FALSE(FailedListChanged());

    SetExclusionListFolders(program.Path(), data.Path());
    EXPECT_TRUE(SaveExclusionLists()); // the next save writes it
    EXPECT_FALSE(UserIgnoreListChanged());
    EXPECT_EQ(ReadFileBytes(data.Path() + L"\\ignore.wls"), Utf8File(L"2\r\nhkey_local_machine\\fonts\\x|\r\n"));
}

// Failed repairs go under blocked, one subkey per category. Each value is named by the text's hash
// and holds the text. While a backup is open, each entry also adds two records to it: its key,
// then the deletion of its value.
TEST_F(ExclusionListsTest, TheFailedListRoundTripsThroughTheRegistry)
{
    auto font = Problem(REGPROBLEM_FONT, L"HKEY_LOCAL_MACHINE\\Fonts", L"Gone", L"gone.ttf");
    auto wraps = Problem(REGPROBLEM_TYPELIB, L"HKEY_CLASSES_ROOT\\TypeLib\\{X}", L"", L"zzzzzzzzzz");
    std::wstring backupName;
    {
        // Each failed repair is also queued for removal in the current backup.
        SetClockForTesting([] {
            SYSTEMTIME t{};
            t.wYear = 2024, t.wMonth = 1, t.wDay = 2, t.wHour = 3;
            return t;
        });
        BackupSet set(data.Path() + L"\\Backup");
        ASSERT_TRUE(set.BeginBackup());
        AddToFailedList(*font);
        AddToFailedList(*wraps);
        EXPECT_TRUE(FailedListChanged());
        SaveExclusionLists();
        EXPECT_FALSE(FailedListChanged());
        set.EndBackup();
        SetClockForTesting(nullptr);

        auto records = CRegFileReader::ReadFile(set.RegFilePath());
        ASSERT_EQ(records.size(), 4u);
        // The backup names each key as the registry spells it.
        const std::wstring blocked = StoredKeyPath(L"HKEY_LOCAL_MACHINE\\" + BlockedPath());
        EXPECT_EQ(records[0].keyPath, blocked + L"\\FontErrors");
        EXPECT_EQ(records[1].name, std::to_wstring(FailedEntryHash(L"HKEY_LOCAL_MACHINE\\Fonts\\Gone|gone.ttf")));
        EXPECT_EQ(records[2].keyPath, blocked + L"\\TypeLibrariesErrors");
        EXPECT_EQ(records[3].kind, RegFileRecord::ValueDeletion);
    }

    const std::wstring wrapsText = L"HKEY_CLASSES_ROOT\\TypeLib\\{X}\\|zzzzzzzzzz";
    const std::wstring wrapsName = std::to_wstring(FailedEntryHash(wrapsText));
    // A hash that wraps negative keeps its minus sign in the value name.
    ASSERT_EQ(wrapsName[0], L'-');
    UniqueRegKey key;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (BlockedPath() + L"\\TypeLibrariesErrors").c_str(), 0, KEY_READ,
                              key.put()),
              ERROR_SUCCESS);
    wchar_t stored[256] = {};
    DWORD bytes = sizeof stored;
    ASSERT_EQ(::RegQueryValueExW(key.get(), wrapsName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(stored),
                                 &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(stored), wrapsText);

    LoadExclusionLists();
    // TYPELIB entries read back as category 14, and an empty value name leaves "\|" in the text.
    EXPECT_EQ(Pairs(FailedRepairsList()),
              (PairList{{2, L"HKEY_LOCAL_MACHINE\\Fonts\\Gone|gone.ttf"}, {14, wrapsText}}));

    // Saving again rewrites "blocked" from the list: a stray subkey goes.
    settings.SetString(L"KVREG\\blocked\\Stray", L"1", L"x");
    AddToFailedList(*font); // the same text shares its value
    SaveExclusionLists();
    ReloadFailedList();
    EXPECT_EQ(FailedRepairsList().size(), 2u);
    UniqueRegKey stray;
    EXPECT_NE(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (BlockedPath() + L"\\Stray").c_str(), 0, KEY_READ, stray.put()),
              ERROR_SUCCESS);
}

// In ComErrors the 2202-byte value ends the read, so "after" is lost too. FontErrors is still
// read, and its zero-byte value gives no entry.
TEST_F(ExclusionListsTest, LongNamesAndDataEndTheEnumerationOfTheirSubkey)
{
    settings.SetString(L"KVREG\\blocked\\ComErrors", L"1", L"kept");
    settings.SetString(L"KVREG\\blocked\\ComErrors", L"2", std::wstring(1100, L'x')); // 2202 bytes
    settings.SetString(L"KVREG\\blocked\\ComErrors", L"3", L"after");
    settings.SetString(L"KVREG\\blocked\\FontErrors", L"1", L"next category");
    settings.SetRaw(L"KVREG\\blocked\\FontErrors", L"empty", REG_SZ, nullptr, 0);
    ReloadFailedList();
    EXPECT_EQ(Pairs(FailedRepairsList()), (PairList{{0, L"kept"}, {2, L"next category"}}));
}
