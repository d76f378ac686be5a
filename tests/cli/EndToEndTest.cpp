// Runs the shipped KelvaneCmd.exe (the installable folder, copied onto the
// prefix's drive C:) against broken entries planted where the scanners look.
// Planted names and paths avoid the product's name, which the built-in
// exclusion lists hide from every scan.
#include "CliProcess.h"
#include "JsonValue.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "common/RegistryDump.h"
#include "common/Scratch.h"
#include "registry/NtRegistryApi.h"
#include <gtest/gtest.h>
#include <shlobj.h>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace {

// All planted file paths lie below this folder, which SetUp and TearDown delete. missing is never
// created, and present holds the files SetUp writes.
const std::wstring kFiles = L"C:\\CliE2E\\Files";
const std::wstring kMissing = kFiles + L"\\missing";
const std::wstring kPresent = kFiles + L"\\present";
// In every planted name (or GUID); problems are compared on them.
const std::wstring kMarker = L"clie2e";
// Planted GUIDs start with this text, so COM entries whose key and data carry no name marker are
// still recognized. It is compared in lower case.
const std::wstring kGuidMarker = L"{c11e2e00-";

// The places the scanners look, given relative to the root that each planted entry names.
constexpr wchar_t kAppPaths[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";
constexpr wchar_t kUninstall[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kSharedDlls[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
constexpr wchar_t kFonts[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
constexpr wchar_t kHelp[] = L"SOFTWARE\\Microsoft\\Windows\\HELP";
constexpr wchar_t kSoundApps[] = L"AppEvents\\Schemes\\Apps";
constexpr wchar_t kClasses[] = L"Software\\Classes";
// The settings key that the tests read to check the statistics the program records.
constexpr wchar_t kSettings[] = L"SOFTWARE\\Velmark\\KVREG";
// The data folder; the repair's backup file is looked for in its Backup folder.
constexpr wchar_t kDataFolder[] = L"C:\\ProgramData\\Velmark\\Kelvane";

// Only the two roots used here are mapped, so any other root would be named HKEY_CURRENT_USER.
const wchar_t* RootName(HKEY root)
{
    return root == HKEY_LOCAL_MACHINE ? L"HKEY_LOCAL_MACHINE" : L"HKEY_CURRENT_USER";
}

// Keys and values written into the scanners' places, removed again at the end.
class Planted {
public:
    // Values are deleted first. Then come the keys made here, with the latest made removed first.
    ~Planted()
    {
        // A value whose key is already gone fails to open and is skipped.
        for (const auto& [root, path, name] : m_values) {
            UniqueRegKey key;
            if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_SET_VALUE, key.put()) == ERROR_SUCCESS)
                ::RegDeleteValueW(key.get(), name.c_str());
        }
        // RegDeleteTreeW removes everything below the key, and RegDeleteKeyW then removes the key
        // itself.
        for (const auto& [root, path] : m_keys) {
            ::RegDeleteTreeW(root, path.c_str());
            ::RegDeleteKeyW(root, path.c_str());
        }
    }

    // A value in a key; the key is removed at the end when it was made here.
    void Value(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& data,
               DWORD type = REG_SZ)
    {
        UniqueRegKey key = Create(root, path);
        // The size is in bytes and counts the terminating null; for example, 4 characters take (4
        // + 1) * 2 = 10 bytes.
        ASSERT_EQ(::RegSetValueExW(key.get(), name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        // Every value is recorded for deletion, including values in keys that already existed.
        m_values.emplace_back(root, path, name);
    }

    void Dword(HKEY root, const std::wstring& path, const std::wstring& name, DWORD data)
    {
        UniqueRegKey key = Create(root, path);
        // Writes the four bytes of the DWORD, and records the value for deletion just as Value
        // does.
        ASSERT_EQ(::RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                                   sizeof data),
                  ERROR_SUCCESS);
        m_values.emplace_back(root, path, name);
    }

private:
    // Makes the key with any parents missing; the outermost key made here
    // goes at the end with everything below it (an empty parent left behind
    // would be an empty registration for the tests that run next).
    UniqueRegKey Create(HKEY root, const std::wstring& path)
    {
        std::wstring outermost;
        // Tries each prefix at a backslash, shortest first. For A\B\C it opens A, then A\B, then
        // A\B\C, and stops at the first one that cannot be opened. The last try uses npos, and
        // substr then gives the whole path.
        for (size_t end = path.find(L'\\');; end = path.find(L'\\', end + 1)) {
            UniqueRegKey existing;
            std::wstring prefix = path.substr(0, end);
            if (::RegOpenKeyExW(root, prefix.c_str(), 0, KEY_READ, existing.put()) != ERROR_SUCCESS) {
                outermost = prefix;
                break;
            }
            // The whole path opened, so nothing is made here and outermost stays empty.
            if (end == std::wstring::npos)
                break;
        }
        UniqueRegKey key;
        // RegCreateKeyExW makes every missing level at once.
        EXPECT_EQ(::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr),
                  ERROR_SUCCESS);
        if (!outermost.empty())
            m_keys.emplace(m_keys.begin(), root, outermost);
        return key;
    }

    std::vector<std::tuple<HKEY, std::wstring, std::wstring>> m_values;
    std::vector<std::pair<HKEY, std::wstring>> m_keys;
};

bool KeyExists(HKEY root, const std::wstring& path)
{
    UniqueRegKey key;
    return ::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

// RRF_RT_ANY with no buffers only tests whether the value exists, whatever its type.
bool ValueExists(HKEY root, const std::wstring& path, const std::wstring& name)
{
    return ::RegGetValueW(root, path.c_str(), name.c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Reads REG_SZ values only. A missing value, a value of another type, or one longer than the
// 1024-character buffer gives the marker "(absent)".
std::wstring ReadString(HKEY root, const std::wstring& path, const wchar_t* name)
{
    wchar_t text[1024] = L"";
    DWORD size = sizeof text;
    if (::RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return L"(absent)";
    return text;
}

// What the planted problems touch, comparable before and after.
std::wstring DumpScannedPlaces()
{
    // The trees are dumped in a fixed order, so the dumps taken before and after the run can be
    // compared as plain strings.
    std::wstring out;
    DumpRegistryTree(HKEY_LOCAL_MACHINE, kAppPaths, out);
    DumpRegistryTree(HKEY_LOCAL_MACHINE, kUninstall, out);
    DumpRegistryTree(HKEY_LOCAL_MACHINE, kRun, out);
    DumpRegistryTree(HKEY_CURRENT_USER, kRun, out);
    DumpRegistryTree(HKEY_LOCAL_MACHINE, kSharedDlls, out);
    DumpRegistryTree(HKEY_LOCAL_MACHINE, kFonts, out);
    DumpRegistryTree(HKEY_LOCAL_MACHINE, kHelp, out);
    DumpRegistryTree(HKEY_CURRENT_USER, kSoundApps, out);
    DumpRegistryTree(HKEY_LOCAL_MACHINE, kClasses, out);
    DumpRegistryTree(HKEY_CURRENT_USER, kClasses, out);
    return out;
}

// One problem as the comparisons see it.
struct Found {
    int category;
    std::wstring key; // lower case: key paths are compared without regard to case
    std::wstring value;
    std::wstring data;
    std::wstring code;
    // The defaulted comparison compares the fields in declaration order. That lets Found be stored
    // in a std::set and sets be compared with ==.
    auto operator<=>(const Found&) const = default;
};

// gtest finds this overload by argument-dependent lookup and uses it to print a Found in failure
// messages.
void PrintTo(const Found& f, std::ostream* os)
{
    *os << f.category << " " << ToUtf8(f.key) << " [" << ToUtf8(f.value) << "] = " << ToUtf8(f.data) << " "
        << ToUtf8(f.code);
}

// Planted GUIDs differ only in their last twelve digits; for example, 3 gives
// {C11E2E00-0000-4000-8000-000000000003}. Lower-cased, every one of them starts with kGuidMarker.
std::wstring Guid(int n)
{
    return FormatText(L"{C11E2E00-0000-4000-8000-%012d}", n);
}

Found Expect(int category, HKEY root, const std::wstring& key, const std::wstring& value, const std::wstring& data,
             const wchar_t* code)
{
    // Joins the full root name and the relative path and lower-cases the result, as
    // PlantedProblems does with reported keys. Value, data and code keep their case.
    return Found{category, ToLower(std::wstring(RootName(root)) + L"\\" + key), value, data, code};
}

std::set<Found> PlantedProblems(const JsonValue& scan)
{
    std::set<Found> found;
    for (const JsonValue& p : scan["problems"].items) {
        // Builds the problem's key\value|data text in lower case and keeps only problems whose
        // text holds one of the markers, so entries already on the machine are left out.
        const std::wstring text = ToLower(p["key"].string + L"\\" + p["value"].string + L"|" + p["data"].string);
        if (text.find(kMarker) == std::wstring::npos && text.find(kGuidMarker) == std::wstring::npos)
            continue;
        // Only the key is lower-cased, as in Expect.
        found.insert(Found{p["category"].Int(), ToLower(p["key"].string), p["value"].string, p["data"].string,
                           p["code"].string});
    }
    return found;
}

JsonValue ParseOutput(const CliRun& run)
{
    // Empty output is a failure in itself; err is printed to explain it.
    EXPECT_FALSE(run.out.empty()) << run.err;
    try {
        return ParseJson(run.out);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what() << "\n" << run.out;
        // Returns an empty JsonValue after recording the parse failure, so the test carries on.
        return {};
    }
}

void WriteFile(const std::wstring& path)
{
    ::SHCreateDirectoryExW(nullptr, path.substr(0, path.find_last_of(L'\\')).c_str(), nullptr);
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // A failed ASSERT ends only this helper, and SetUp carries on.
    ASSERT_TRUE(file) << ToUtf8(path);
}

class KelvaneCmdEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first use makes the one-time copy, and a failed copy is reported by InstalledFolder
        // itself.
        ASSERT_FALSE(InstalledFolder().empty());
        DeleteTree(kFiles);
        // The files the sound entries point at, so those entries are not reported.
        WriteFile(kPresent + L"\\here.exe");
        WriteFile(kPresent + L"\\here.dll");
        WriteFile(kPresent + L"\\here.ttf");
    }
    void TearDown() override { DeleteTree(kFiles); }

    // Broken entries of every category with a scanner, and one sound entry of
    // each kind that must not be reported. Returns what the scan must find.
    std::set<Found> PlantBrokenEntries()
    {
        // Most categories get an entry pointing below missing and a twin pointing below present
        // that must not be reported.
        const std::wstring appKey = std::wstring(kAppPaths) + L"\\clie2e_gone.exe";
        planted.Value(HKEY_LOCAL_MACHINE, appKey, L"", kMissing + L"\\gone.exe");
        planted.Value(HKEY_LOCAL_MACHINE, std::wstring(kAppPaths) + L"\\clie2e_here.exe", L"", kPresent + L"\\here.exe");

        const std::wstring uninstallKey = std::wstring(kUninstall) + L"\\CliE2E_Gone";
        planted.Value(HKEY_LOCAL_MACHINE, uninstallKey, L"DisplayName", L"CliE2E Gone");
        // The uninstall command line carries an argument after the program path.
        planted.Value(HKEY_LOCAL_MACHINE, uninstallKey, L"UninstallString", kMissing + L"\\Uninst.exe /S");
        planted.Value(HKEY_LOCAL_MACHINE, std::wstring(kUninstall) + L"\\CliE2E_Here", L"UninstallString",
                      kPresent + L"\\here.exe /S");

        planted.Value(HKEY_CURRENT_USER, kRun, L"CliE2EGoneUser", kMissing + L"\\tray.exe /min");
        // A quoted path with no arguments, while the user entry has an unquoted path followed by
        // an argument.
        planted.Value(HKEY_LOCAL_MACHINE, kRun, L"CliE2EGoneMachine", L"\"" + kMissing + L"\\agent.exe\"");
        planted.Value(HKEY_CURRENT_USER, kRun, L"CliE2EHere", kPresent + L"\\here.exe /min");

        // SharedDLLs entries are named by the file path and hold a DWORD count as data.
        planted.Dword(HKEY_LOCAL_MACHINE, kSharedDlls, kMissing + L"\\shared.dll", 1);
        planted.Dword(HKEY_LOCAL_MACHINE, kSharedDlls, kPresent + L"\\here.dll", 1);

        planted.Value(HKEY_LOCAL_MACHINE, kFonts, L"CliE2E Gone (TrueType)", kMissing + L"\\gone.ttf");
        planted.Value(HKEY_LOCAL_MACHINE, kFonts, L"CliE2E Here (TrueType)", kPresent + L"\\here.ttf");

        planted.Value(HKEY_LOCAL_MACHINE, kHelp, L"clie2e.hlp", kMissing + L"\\help");
        // The sound help entry points at the present folder itself.
        planted.Value(HKEY_LOCAL_MACHINE, kHelp, L"clie2e_here.hlp", kPresent);

        // Stored in lower case, as some hives hold them: the scanner names
        // them ".Current" and ".Default", the restore must not.
        const std::wstring soundKey = std::wstring(kSoundApps) + L"\\CliE2EApp\\CliE2EEvent\\.current";
        planted.Value(HKEY_CURRENT_USER, soundKey, L"", kMissing + L"\\ding.wav");
        // The empty .default entry must not be reported.
        planted.Value(HKEY_CURRENT_USER, std::wstring(kSoundApps) + L"\\CliE2EApp\\CliE2EEvent\\.default", L"",
                      L"");

        // COM: a class whose server is gone, a type library whose file is
        // gone, a ProgId naming a class that does not exist, an interface
        // naming a type library that does not exist.
        const std::wstring deadClass = std::wstring(kClasses) + L"\\CLSID\\" + ToLower(Guid(1));
        planted.Value(HKEY_LOCAL_MACHINE, deadClass, L"", L"CliE2E dead class");
        planted.Value(HKEY_LOCAL_MACHINE, deadClass + L"\\InprocServer32", L"", kMissing + L"\\server.dll");
        const std::wstring deadLibrary = std::wstring(kClasses) + L"\\TypeLib\\" + Guid(2);
        planted.Value(HKEY_LOCAL_MACHINE, deadLibrary + L"\\1.0", L"", L"CliE2E dead library");
        planted.Value(HKEY_LOCAL_MACHINE, deadLibrary + L"\\1.0\\0\\win32", L"", kMissing + L"\\types.tlb");
        const std::wstring progId = std::wstring(kClasses) + L"\\CliE2E.Gone";
        planted.Value(HKEY_LOCAL_MACHINE, progId, L"", L"CliE2E object");
        planted.Value(HKEY_LOCAL_MACHINE, progId + L"\\CLSID", L"", Guid(3));
        const std::wstring deadInterface = std::wstring(kClasses) + L"\\Interface\\" + Guid(4);
        planted.Value(HKEY_LOCAL_MACHINE, deadInterface, L"", L"ICliE2E");
        planted.Value(HKEY_LOCAL_MACHINE, deadInterface + L"\\typelib", L"", Guid(5));

        // Expected in any order, since they go into a set. Shared DLLs are reported with the path
        // as the value and empty data. The type library is reported on its key with empty value
        // and data. The uninstall data is expected in lower case.
        return {
            Expect(5, HKEY_LOCAL_MACHINE, kHelp, L"clie2e.hlp", kMissing + L"\\help", L"0x00000000"),
            Expect(13, HKEY_CURRENT_USER, soundKey, L"", kMissing + L"\\ding.wav", L"0x8E000111"),
            Expect(12, HKEY_LOCAL_MACHINE, deadClass, L"InprocServer32", kMissing + L"\\server.dll", L"0x05000221"),
            Expect(14, HKEY_LOCAL_MACHINE, deadLibrary, L"", L"", L"0x03000031"),
            Expect(10, HKEY_LOCAL_MACHINE, progId, L"CLSID", Guid(3), L"0x01000220"),
            Expect(14, HKEY_LOCAL_MACHINE, deadInterface, L"typelib", Guid(5), L"0x04000121"),
            Expect(4, HKEY_LOCAL_MACHINE, appKey, L"", kMissing + L"\\gone.exe", L"0x85000111"),
            Expect(1, HKEY_LOCAL_MACHINE, uninstallKey, L"UninstallString", ToLower(kMissing + L"\\Uninst.exe /S"),
                   L"0x82000011"),
            Expect(6, HKEY_CURRENT_USER, kRun, L"CliE2EGoneUser", kMissing + L"\\tray.exe /min", L"0x87000110"),
            Expect(6, HKEY_LOCAL_MACHINE, kRun, L"CliE2EGoneMachine", L"\"" + kMissing + L"\\agent.exe\"",
                   L"0x87000110"),
            Expect(3, HKEY_LOCAL_MACHINE, kSharedDlls, kMissing + L"\\shared.dll", L"", L"0x84000112"),
            Expect(2, HKEY_LOCAL_MACHINE, kFonts, L"CliE2E Gone (TrueType)", kMissing + L"\\gone.ttf", L"0x83000112"),
        };
    }

    // Every category but the catch-all (7), shortcuts (8) and empty keys (9),
    // which would judge the whole prefix, and shared folders (11), whose
    // key lies below "SYSTEM\CurrentControlSet\Services", a text of the
    // built-in exclusion list K.
    static constexpr const wchar_t* kCategories =
        L"AppPaths,Uninstall,Statups,SharedDlls,Fonts,HelpInfo,SoundApps,ComActiveX,FileAssociations,"
        L"InvalidClassKeys,TypeLibs";
    // Owns every planted entry. Its destructor clears them when the fixture is destroyed, after
    // TearDown.
    Planted planted;
};

TEST_F(KelvaneCmdEndToEnd, ScanRepairRescanAndRestore)
{
    // The dump is taken after planting, so after repair and restore the registry must match the
    // planted state.
    const std::set<Found> expected = PlantBrokenEntries();
    const std::wstring before = DumpScannedPlaces();

    CliRun scan = RunCli({L"scan", L"--json", L"--category", kCategories});
    // Exit code 1 means problems were found; the rescan below exits 0 when there are none.
    ASSERT_EQ(scan.exitCode, 1u) << scan.err;
    JsonValue found = ParseOutput(scan);
    // Compares only the planted problems, since PlantedProblems filters out whatever else the
    // machine holds.
    EXPECT_EQ(PlantedProblems(found), expected);
    EXPECT_EQ(found["product"].string, L"Kelvane");
    EXPECT_FALSE(found["stopped"].boolean);
    std::vector<int> categories;
    for (const JsonValue& c : found["categories"].items)
        categories.push_back(c.Int());
    // The categories come back by id in ascending order, not in the order they are named in
    // kCategories.
    EXPECT_EQ(categories, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 10, 12, 13, 14}));
    int counted = 0;
    // The per-category counts add up to the total, and the total equals the number of listed
    // problems, which are numbered from 1.
    for (const auto& [category, count] : found["counts"].members)
        counted += count.Int();
    EXPECT_EQ(counted, found["total"].Int());
    EXPECT_EQ(static_cast<size_t>(found["total"].Int()), found["problems"].items.size());
    for (size_t i = 0; i < found["problems"].items.size(); ++i)
        EXPECT_EQ(found["problems"].items[i]["number"].Int(), static_cast<int>(i + 1));
    // The scan writes a log file and reports its path.
    EXPECT_NE(::GetFileAttributesW(found["log"].string.c_str()), INVALID_FILE_ATTRIBUTES);
    // The GUI's history sees the scan.
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kSettings, L"errs"), std::to_wstring(found["total"].Int()));
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kSettings, L"TotalAppPathErrors"),
              std::to_wstring(found["counts"]["4"].Int()));

    CliRun repair = RunCli({L"repair", L"--json", L"--category", kCategories});
    // Exit 0 means every repair succeeded. Output and err are printed on failure.
    EXPECT_EQ(repair.exitCode, 0u) << repair.out << repair.err;
    JsonValue repaired = ParseOutput(repair);
    const std::wstring backup = repaired["backup"].string;
    ASSERT_FALSE(backup.empty());
    // The backup is a .reg file named after the backup, in the data folder's Backup folder.
    EXPECT_NE(::GetFileAttributesW((std::wstring(kDataFolder) + L"\\Backup\\" + backup + L".reg").c_str()),
              INVALID_FILE_ATTRIBUTES);
    size_t plantedFixed = 0;
    // Every planted row must be fixed with no error text. Rows for other entries still count
    // toward fixed, which must equal the scan's total with none failed.
    for (const JsonValue& r : repaired["results"].items) {
        const std::wstring text = ToLower(r["key"].string + r["value"].string);
        if (text.find(kMarker) == std::wstring::npos && text.find(kGuidMarker) == std::wstring::npos)
            continue;
        EXPECT_EQ(r["outcome"].string, L"fixed") << ToUtf8(r["key"].string);
        EXPECT_EQ(r["error"].string, L"");
        ++plantedFixed;
    }
    EXPECT_EQ(plantedFixed, expected.size());
    EXPECT_EQ(repaired["fixed"].Int(), found["total"].Int());
    EXPECT_EQ(repaired["failed"].Int(), 0);
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kSettings, L"fixed"), std::to_wstring(repaired["fixed"].Int()));
    // The broken entries are gone and their sound twins are left in place.
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::wstring(kAppPaths) + L"\\clie2e_gone.exe"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::wstring(kUninstall) + L"\\CliE2E_Gone"));
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kRun, L"CliE2EGoneUser"));
    EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, kFonts, L"CliE2E Gone (TrueType)"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, std::wstring(kAppPaths) + L"\\clie2e_here.exe"));
    EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, kRun, L"CliE2EHere"));

    CliRun rescan = RunCli({L"scan", L"--json", L"--category", kCategories});
    // A rescan of the same categories finds nothing and exits 0.
    EXPECT_EQ(rescan.exitCode, 0u) << rescan.out;
    EXPECT_EQ(ParseOutput(rescan)["total"].Int(), 0);

    CliRun backups = RunCli({L"backups", L"--json"});
    EXPECT_EQ(backups.exitCode, 0u);
    JsonValue listed = ParseOutput(backups);
    ASSERT_FALSE(listed["backups"].items.empty());
    // The backup just made is listed first.
    EXPECT_EQ(listed["backups"].items[0]["name"].string, backup);

    // Meanwhile something has made the repaired sound key again, spelled as
    // the scanner names it: the restore gives it back its stored spelling.
    planted.Value(HKEY_CURRENT_USER, std::wstring(kSoundApps) + L"\\CliE2EApp\\CliE2EEvent\\.CURRENT", L"",
                  kMissing + L"\\ding.wav");

    // --latest picks the backup just made. The recreated .CURRENT key is renamed back to its
    // stored spelling, and the output reports this.
    CliRun restore = RunCli({L"restore", L"--latest"});
    EXPECT_EQ(restore.exitCode, 0u) << restore.out << restore.err;
    // The output starts with the restored backup's name, followed directly by the rename line.
    EXPECT_EQ(restore.out.rfind("Restored " + ToUtf8(backup) + ".\n  Renamed to the backup's spelling: RegKey:", 0), 0u)
        << restore.out;
    EXPECT_NE(restore.out.find("\\CliE2EApp\\CliE2EEvent\\.current (was .CURRENT)\n"), std::string::npos)
        << restore.out;
    // After the restore the scanned places match the planted state exactly, key spellings
    // included.
    EXPECT_EQ(DumpScannedPlaces(), before);
}

namespace {

// The facts of one group ("candidates", "checks", "chain") of a problem's evidence.
const JsonValue* FactAbout(const JsonValue& evidence, const std::string& group, const std::wstring& subject)
{
    // Returns the first fact in the group whose subject matches without regard to case, or nullptr
    // when none does.
    for (const JsonValue& f : evidence[group].items)
        if (EqualsNoCase(f["subject"].string, subject))
            return &f;
    return nullptr;
}

} // namespace

// Every planted problem carries its evidence in JSON; --explain prints it in
// words; explain judges one planted entry without a scan.
TEST_F(KelvaneCmdEndToEnd, EvidenceExplainsEveryPlantedProblem)
{
    const std::set<Found> expected = PlantBrokenEntries();
    CliRun scan = RunCli({L"scan", L"--json", L"--category", kCategories});
    ASSERT_EQ(scan.exitCode, 1u) << scan.err;
    JsonValue found = ParseOutput(scan);
    size_t withEvidence = 0;
    for (const JsonValue& p : found["problems"].items) {
        // The same marker filter as PlantedProblems.
        const std::wstring text = ToLower(p["key"].string + L"\\" + p["value"].string + L"|" + p["data"].string);
        if (text.find(kMarker) == std::wstring::npos && text.find(kGuidMarker) == std::wstring::npos)
            continue;
        const JsonValue& e = p["evidence"];
        ASSERT_EQ(e.kind, JsonValue::Object) << ToUtf8(text);
        EXPECT_FALSE(e["rule"].string.empty());
        // Every planted problem must have at least one candidate or chain fact.
        EXPECT_FALSE(e["candidates"].items.empty() && e["chain"].items.empty()) << ToUtf8(text);
        ++withEvidence;
        // An app path problem carries path evidence. The missing folder is the decisive candidate,
        // and the folder above it is checked and found to exist.
        if (p["category"].Int() == 4) {
            // The app path: the part nothing starts with, and the folder above it.
            EXPECT_EQ(e["kind"].string, L"path");
            const JsonValue* candidate = FactAbout(e, "candidates", kMissing);
            ASSERT_NE(candidate, nullptr) << scan.out;
            EXPECT_EQ((*candidate)["answer"].string, L"missing");
            EXPECT_TRUE((*candidate)["decisive"].boolean);
            const JsonValue* folder = FactAbout(e, "checks", kFiles);
            ASSERT_NE(folder, nullptr) << scan.out;
            EXPECT_EQ((*folder)["answer"].string, L"folderExists");
        }
        if (p["category"].Int() == 10) {
            // The ProgId's CLSID names a class that is not registered.
            EXPECT_EQ(e["kind"].string, L"com");
            const JsonValue* link = FactAbout(e, "chain", L"HKEY_CLASSES_ROOT\\CLSID\\" + Guid(3));
            ASSERT_NE(link, nullptr) << scan.out;
            EXPECT_EQ((*link)["answer"].string, L"keyAbsent");
        }
        if (p["category"].Int() == 12) {
            // The class's server: the InprocServer32 entry, then the file.
            ASSERT_FALSE(e["chain"].items.empty());
            EXPECT_EQ(e["chain"].items[0]["answer"].string, L"fileMissing");
            EXPECT_NE(FactAbout(e, "candidates", kMissing), nullptr) << scan.out;
        }
    }
    EXPECT_EQ(withEvidence, expected.size());

    // --explain prints the same evidence as indented text and marks the decisive fact with "<-
    // verdict".
    CliRun text = RunCli({L"scan", L"--explain", L"--category", L"AppPaths"});
    EXPECT_EQ(text.exitCode, 1u) << text.err;
    EXPECT_NE(text.out.find("        Why:\n          judged: " + ToUtf8(kMissing) + "\\gone.exe\n"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("          " + ToUtf8(kMissing) + ": no such file or folder: nothing on disk starts with it  <- verdict\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("          " + ToUtf8(kFiles) + ": folder exists\n"), std::string::npos) << text.out;

    const std::wstring app = L"HKLM\\" + std::wstring(kAppPaths) + L"\\clie2e_gone.exe";
    // explain accepts a key path with an abbreviated root, judges it without a scan, and exits 1
    // for a problem.
    CliRun explain = RunCli({L"explain", app});
    EXPECT_EQ(explain.exitCode, 1u) << explain.out << explain.err;
    EXPECT_EQ(explain.out.rfind("Problem (Application Paths; ", 0), 0u) << explain.out;
    EXPECT_NE(explain.out.find(ToUtf8(kMissing) + ": no such file or folder"), std::string::npos) << explain.out;

    // The present twin is judged sound: exit 0, and the report begins with "Sound".
    CliRun sound = RunCli({L"explain", L"HKLM\\" + std::wstring(kAppPaths) + L"\\clie2e_here.exe"});
    EXPECT_EQ(sound.exitCode, 0u) << sound.out << sound.err;
    EXPECT_EQ(sound.out.rfind("Sound (Application Paths; ", 0), 0u) << sound.out;

    // A value name after the key selects one value, and --json gives the verdict, category and
    // evidence.
    CliRun run = RunCli({L"explain", L"HKCU\\" + std::wstring(kRun), L"CliE2EGoneUser", L"--json"});
    EXPECT_EQ(run.exitCode, 1u) << run.out << run.err;
    JsonValue judged = ParseOutput(run);
    EXPECT_EQ(judged["verdict"].string, L"problem");
    EXPECT_EQ(judged["category"].Int(), 6);
    EXPECT_NE(FactAbout(judged["evidence"], "candidates", kMissing), nullptr) << run.out;

    // HKCR paths are accepted. The ProgId's CLSID link is reported as a key that does not exist.
    CliRun progId = RunCli({L"explain", L"HKCR\\CliE2E.Gone", L"CLSID"});
    EXPECT_EQ(progId.exitCode, 1u) << progId.out << progId.err;
    EXPECT_NE(progId.out.find("HKEY_CLASSES_ROOT\\CLSID\\" + ToUtf8(Guid(3)) + ": key does not exist"), std::string::npos)
        << progId.out;

    CliRun missing = RunCli({L"explain", L"HKLM\\SOFTWARE\\CliE2E_NoSuchKey"});
    // A key that does not exist exits 3, with the reason on standard error.
    EXPECT_EQ(missing.exitCode, 3u) << missing.out;
    EXPECT_NE(missing.err.find("No such key"), std::string::npos) << missing.err;
}

TEST_F(KelvaneCmdEndToEnd, IgnoredProblemsStayHiddenUntilRemovedFromTheList)
{
    // An app path entry used by this test only, so the counts below see just this one.
    const std::wstring appKey = std::wstring(kAppPaths) + L"\\clie2e_ignored.exe";
    planted.Value(HKEY_LOCAL_MACHINE, appKey, L"", kMissing + L"\\ignored.exe");
    auto appPathProblems = [] {
        CliRun run = RunCli({L"scan", L"--json", L"--category", L"4"});
        return PlantedProblems(ParseOutput(run)).size();
    };
    ASSERT_EQ(appPathProblems(), 1u);

    // The whitelist matches the problem's "key\value|data" text anywhere.
    const std::wstring text = L"HKEY_LOCAL_MACHINE\\" + appKey + L"\\|";
    CliRun add = RunCli({L"ignore", L"add", L"--category", L"AppPaths", L"--text", text});
    EXPECT_EQ(add.exitCode, 0u) << add.err;
    CliRun list = RunCli({L"ignore", L"list"});
    // The list prints the category id, the name and the text in lower case, separated by tabs.
    EXPECT_NE(list.out.find("4\tAppPaths\t" + ToUtf8(ToLower(text)) + "\n"), std::string::npos) << list.out;
    EXPECT_EQ(appPathProblems(), 0u);

    CliRun remove = RunCli({L"ignore", L"remove", text});
    EXPECT_EQ(remove.exitCode, 0u) << remove.err;
    // Removing the same entry a second time exits 3, because it is no longer on the list.
    EXPECT_EQ(RunCli({L"ignore", L"remove", text}).exitCode, 3u);
    EXPECT_EQ(appPathProblems(), 1u);
}

// Names with every character JSON must escape come out exactly.
TEST_F(KelvaneCmdEndToEnd, JsonCarriesAwkwardRegistryNamesExactly)
{
    // The key name holds quotes, letters outside ASCII, a character outside the Basic Multilingual
    // Plane and a tab. The next lines add an embedded null, a control character and an unpaired
    // high surrogate.
    std::wstring keyName = L"CliE2E \"quoted\" caf\u00e9 \U0001F600 tab\there ";
    keyName += L'\0';
    keyName += L"nul \x01 lone\xD800 end";
    // The value name adds quotes and a control character, and after an embedded null an unpaired
    // low surrogate.
    std::wstring valueName = kMissing + L"\\odd \"name\" \x1f";
    valueName += L'\0';
    valueName += L"\xDC00.dll";

    UniqueRegKey uninstall;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstall, 0, KEY_ALL_ACCESS, uninstall.put()), ERROR_SUCCESS);
    // The Win32 calls take null-terminated names. The key is therefore made through the native API
    // with a counted string that can hold the null.
    UNICODE_STRING name;
    ASSERT_EQ(MakeCountedString(keyName, name), STATUS_SUCCESS);
    OBJECT_ATTRIBUTES attributes;
    // The name is resolved relative to the open Uninstall key.
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, uninstall.get(), nullptr);
    HANDLE raw = nullptr;
    ASSERT_EQ(NtRegistry().NtCreateKey(&raw, KEY_ALL_ACCESS, &attributes, 0, nullptr, 0, nullptr), STATUS_SUCCESS);
    // The native handle is used as an HKEY both for the Win32 value call and for cleanup.
    UniqueRegKey awkward(static_cast<HKEY>(raw));
    const std::wstring uninstallString = kMissing + L"\\awkward.exe";
    ASSERT_EQ(::RegSetValueExW(awkward.get(), L"UninstallString", 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(uninstallString.c_str()),
                               static_cast<DWORD>((uninstallString.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    UniqueRegKey shared;
    // disposition tells whether SharedDLLs was created here, so cleanup deletes the key only in
    // that case.
    DWORD disposition = 0;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSharedDlls, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, shared.put(),
                                &disposition),
              ERROR_SUCCESS);
    UNICODE_STRING value;
    ASSERT_EQ(MakeCountedString(valueName, value), STATUS_SUCCESS);
    DWORD one = 1;
    ASSERT_EQ(NtRegistry().NtSetValueKey(shared.get(), &value, 0, REG_DWORD, &one, sizeof one), STATUS_SUCCESS);
    // Removes the awkward key and value when the test ends.
    ScopeExit cleanup([&] {
        NtRegistry().NtDeleteKey(awkward.get());
        NtRegistry().NtDeleteValueKey(shared.get(), &value);
        if (disposition == REG_CREATED_NEW_KEY)
            NtRegistry().NtDeleteKey(shared.get());
    });

    CliRun scan = RunCli({L"scan", L"--json", L"--category", L"Uninstall,SharedDlls"});
    JsonValue found = ParseOutput(scan);
    bool keySeen = false, valueSeen = false;
    for (const JsonValue& p : found["problems"].items) {
        // The JSON must return each name exactly, embedded null included.
        keySeen = keySeen || p["key"].string == L"HKEY_LOCAL_MACHINE\\" + std::wstring(kUninstall) + L"\\" + keyName;
        valueSeen = valueSeen || p["value"].string == valueName;
    }
    EXPECT_TRUE(keySeen) << scan.out;
    EXPECT_TRUE(valueSeen) << scan.out;

    // The readable form shows the same problems without raw control characters.
    CliRun text = RunCli({L"scan", L"--category", L"Uninstall,SharedDlls"});
    EXPECT_EQ(text.exitCode, 1u);
    // No raw null or 0x01 appears in the text form. 0x01 is shown as U+2401 and the lone surrogate
    // as U+FFFD.
    EXPECT_EQ(text.out.find('\0'), std::string::npos);
    EXPECT_EQ(text.out.find('\x01'), std::string::npos);
    EXPECT_NE(text.out.find(ToUtf8(L"nul \u2401 lone\uFFFD end")), std::string::npos) << text.out;
}

TEST_F(KelvaneCmdEndToEnd, DebuggingLogIsWrittenForOneRunAndPrintedAsATree)
{
    const std::wstring logFile = kFiles + L"\\debug.log";
    // A debugging-log setting under HKCU that names a file in the files folder.
    planted.Value(HKEY_CURRENT_USER, kSettings, L"DebuggingLog", logFile);

    CliRun scan = RunCli({L"scan", L"--category", L"AppPaths"});
    EXPECT_LE(scan.exitCode, 1u) << scan.err;
    // The run removes the setting after using it.
    EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kSettings, L"DebuggingLog"));

    CliRun printed = RunCli({L"debuglog", logFile});
    EXPECT_EQ(printed.exitCode, 0u) << printed.err;
    // The log's lines end in CRLF. debuglog prints the header, then the scan tree with each
    // scanner indented two spaces.
    EXPECT_NE(printed.out.find("AppName: Kelvane\r\n"), std::string::npos) << printed.out;
    EXPECT_NE(printed.out.find("AppVersion: "), std::string::npos);
    EXPECT_NE(printed.out.find("\r\nRegistry Scan\r\n"), std::string::npos) << printed.out;
    EXPECT_NE(printed.out.find("\r\n  App Paths Scanner\r\n"), std::string::npos) << printed.out;

    // Logging lasted one run: the next run writes no log.
    ASSERT_TRUE(::DeleteFileW(logFile.c_str()));
    RunCli({L"scan", L"--category", L"AppPaths"});
    EXPECT_EQ(::GetFileAttributesW(logFile.c_str()), INVALID_FILE_ATTRIBUTES);
    // debuglog on a file that does not exist exits 3.
    EXPECT_EQ(RunCli({L"debuglog", logFile}).exitCode, 3u);
}

TEST_F(KelvaneCmdEndToEnd, StartUpDiscardsAnOldFailedRepairsList)
{
    const std::wstring blocked = std::wstring(kSettings) + L"\\blocked\\AppPathErrors";
    // An old revision together with a failed-repairs entry under blocked. Any command, here ignore
    // list, drops the blocked key and sets the revision to 4.
    planted.Value(HKEY_LOCAL_MACHINE, kSettings, L"FLRevision", L"3");
    planted.Value(HKEY_LOCAL_MACHINE, blocked, L"12345", L"hkey_local_machine\\software\\old|");

    EXPECT_EQ(RunCli({L"ignore", L"list"}).exitCode, 0u);
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::wstring(kSettings) + L"\\blocked"));
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kSettings, L"FLRevision"), L"4");
}

// Argument errors exit 2 and print the message and a pointer to --help on standard error only,
// leaving standard output empty.
TEST(KelvaneCmd, BadArgumentsExitTwoWithAHelpfulMessage)
{
    struct Case {
        std::vector<std::wstring> args;
        std::string message;
    };
    const Case cases[] = {
        {{}, "No command given."},
        {{L"sweep"}, "Unknown command: sweep"},
        {{L"scan", L"--category", L"99"}, "Unknown category: \"99\""},
        {{L"scan", L"--colour"}, "Unrecognized parameter: --colour"},
        {{L"backups", L"--dry-run"}, "The option --dry-run does not apply to the command backups."},
        {{L"restore"}, "The command restore needs either a backup name or --latest."},
    };
    for (const Case& c : cases) {
        CliRun run = RunCli(c.args);
        EXPECT_EQ(run.exitCode, 2u) << run.err;
        // rfind with position 0 returns 0 only when err starts with the message.
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        EXPECT_NE(run.err.find("--help"), std::string::npos);
        EXPECT_EQ(run.out, "");
    }

    CliRun help = RunCli({L"--help"});
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_NE(help.out.find("Usage: KelvaneCmd COMMAND"), std::string::npos);
    // Option names match without regard to case and take a / prefix as well.
    CliRun version = RunCli({L"/VERSION"});
    EXPECT_EQ(version.exitCode, 0u);
    EXPECT_EQ(version.out.rfind("KelvaneCmd ", 0), 0u);
}

TEST(KelvaneCmd, MissingOrBrokenInstallationFileExitsThree)
{
    // A copy of its own, so the shared installed folder stays intact.
    const std::wstring folder = L"C:\\CliE2E\\Broken";
    DeleteTree(folder);
    ASSERT_TRUE(CopyTree(InstalledFolder(), folder));
    ScopeExit cleanup([&] { DeleteTree(folder); });
    const std::string message = "Your installation is corrupt or damaged! Please reinstall.\n";

    // Without this installation file the program exits 3 with the fixed message and writes nothing
    // to standard output.
    ASSERT_TRUE(::DeleteFileW((folder + L"\\Sanquor.cts").c_str()));
    CliRun missing = RunProgram(folder + L"\\KelvaneCmd.exe", {L"scan"});
    EXPECT_EQ(missing.exitCode, 3u);
    EXPECT_EQ(missing.err, message);
    EXPECT_EQ(missing.out, "");

    {
        // The inner scope closes the file before the program reads it.
        UniqueHandle file(::CreateFileW((folder + L"\\Sanquor.cts").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        0, nullptr));
        // A document cut off before its elements close, which must be reported the same way as a
        // missing file.
        const char garbage[] = "<application id=\"KVREG\"><configuration><version>1";
        DWORD written = 0;
        ::WriteFile(file.get(), garbage, sizeof garbage - 1, &written, nullptr);
    }
    CliRun broken = RunProgram(folder + L"\\KelvaneCmd.exe", {L"backups"});
    EXPECT_EQ(broken.exitCode, 3u);
    EXPECT_EQ(broken.err, message);
}

} // namespace
