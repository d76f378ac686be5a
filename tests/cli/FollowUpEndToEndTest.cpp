// repair --until-clean on a planted chain that takes three passes, each with
// a backup set of its own; restoring the first backup gives back the whole
// registry as it was. Planted names avoid the product's name, which the
// built-in exclusion lists hide from every scan.
#include "CliProcess.h"
#include "JsonValue.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "common/RegistryDump.h"
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

const std::wstring kClasses = L"Software\\Classes";
const std::wstring kMarker = L"CLIFOLLOW";
const std::wstring kGuidMarker = L"{C1F0110F-";
// The product's own settings and statistics change with every run.
const std::wstring kSettings = L"SOFTWARE\\VELMARK";

std::wstring Guid(int n)
{
    return FormatText(L"{C1F0110F-0000-4000-8000-%012d}", n);
}

void Key(const std::wstring& path)
{
    UniqueRegKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                                nullptr),
              ERROR_SUCCESS);
}

void Str(const std::wstring& path, const std::wstring& name, const std::wstring& value)
{
    Key(path);
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, path.c_str(), name.c_str(), REG_SZ, value.c_str(),
                                static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

void Remove(const std::wstring& path)
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
}


// The user's hive and the machine's software: everything a scan of these
// categories walks and a repair may touch.
std::wstring DumpRegistry()
{
    std::wstring out;
    // The program's own settings change with every run.
    const auto settings = [](const std::wstring& path) { return ToUpper(path) == kSettings; };
    DumpRegistryTree(HKEY_CURRENT_USER, L"", out, settings);
    DumpRegistryTree(HKEY_LOCAL_MACHINE, L"SOFTWARE", out, settings);
    return out;
}

JsonValue Parse(const CliRun& run)
{
    try {
        return ParseJson(run.out);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what() << "\n" << run.out << run.err;
        return {};
    }
}

bool IsPlanted(const JsonValue& problem)
{
    const std::wstring text = ToUpper(problem["key"].string + L"|" +
                                      (problem.Has("data") ? problem["data"].string : std::wstring()));
    return text.find(kMarker) != std::wstring::npos || text.find(kGuidMarker) != std::wstring::npos;
}

} // namespace

TEST(KelvaneCmdFollowUp, UntilCleanTakesThreePassesAndTheFirstBackupRestoresEverything)
{
    ASSERT_FALSE(InstalledFolder().empty());
    // A chain of ProgIds, each naming the next as its current version, the
    // last naming a class whose server is gone. The validators follow a chain
    // of references 32 deep: pass 1 removes the class and the 32 ProgIds
    // within reach of it; its follow-up finds the 32 before them naming
    // nothing, pass 2 removes them; the follow-up of pass 2 finds the first 7,
    // pass 3 removes them, and nothing follows.
    constexpr int kLast = 70;
    auto prog = [](int n) { return FormatText(L"CliFollow.C%02d", n); };
    const std::wstring cls = kClasses + L"\\CLSID\\" + Guid(1);
    std::vector<std::wstring> planted{cls};
    for (int n = 0; n <= kLast; ++n)
        planted.push_back(kClasses + L"\\" + prog(n));
    for (const std::wstring& path : planted)
        Remove(path);
    Str(cls + L"\\InprocServer32", L"", L"C:\\CliFollowGone\\server.dll");
    for (int n = 0; n <= kLast; ++n) {
        if (n < kLast)
            Str(kClasses + L"\\" + prog(n) + L"\\CurVer", L"", prog(n + 1));
        else
            Str(kClasses + L"\\" + prog(n) + L"\\CLSID", L"", Guid(1));
    }
    auto passOf = [&](const std::wstring& key) {
        for (int n = 0; n <= kLast; ++n)
            if (EqualsNoCase(key, L"HKEY_CURRENT_USER\\" + kClasses + L"\\" + prog(n)))
                return n >= kLast - 31 ? 1 : n >= kLast - 63 ? 2 : 3;
        return EqualsNoCase(key, L"HKEY_CURRENT_USER\\" + cls) ? 1 : 0;
    };

    const std::wstring categories = L"FileAssociations,InvalidClassKeys";
    const std::wstring before = DumpRegistry();
    ASSERT_NE(before.find(L"\\" + prog(0) + L"\\CurVer]"), std::wstring::npos);

    CliRun repair = RunCli({L"repair", L"--json", L"--until-clean", L"--category", categories});
    EXPECT_EQ(repair.exitCode, 0u) << repair.out << repair.err;
    JsonValue repaired = Parse(repair);
    std::map<int, int> plantedByPass;
    for (const JsonValue& r : repaired["results"].items) {
        if (!IsPlanted(r))
            continue;
        EXPECT_EQ(r["outcome"].string, L"fixed") << ToUtf8(r["key"].string);
        EXPECT_EQ(r["pass"].Int(), passOf(r["key"].string)) << ToUtf8(r["key"].string);
        ++plantedByPass[r["pass"].Int()];
    }
    EXPECT_EQ(plantedByPass, (std::map<int, int>{{1, 33}, {2, 32}, {3, 7}})) << repair.out;
    EXPECT_TRUE(repaired["followUp"].items.empty());
    const auto& passes = repaired["passes"].items;
    ASSERT_EQ(passes.size(), 3u);
    std::set<std::wstring> backups;
    for (const JsonValue& pass : passes)
        backups.insert(pass["backup"].string);
    EXPECT_EQ(backups.size(), passes.size()) << "each pass has a backup set of its own";
    EXPECT_EQ(repaired["backup"].string, passes.front()["backup"].string);

    CliRun rescan = RunCli({L"scan", L"--json", L"--category", categories});
    EXPECT_EQ(rescan.exitCode, 0u) << rescan.out;
    EXPECT_EQ(Parse(rescan)["total"].Int(), 0);

    CliRun restore = RunCli({L"restore", repaired["backup"].string});
    EXPECT_EQ(restore.exitCode, 0u) << restore.out << restore.err;
    const std::wstring after = DumpRegistry();
    EXPECT_TRUE(after == before) << "the registry differs after the restore";
    if (after != before) {
        size_t at = 0;
        while (at < after.size() && at < before.size() && after[at] == before[at])
            ++at;
        size_t from = before.rfind(L'\n', at);
        from = from == std::wstring::npos ? 0 : from;
        ADD_FAILURE() << "first difference, before:\n" << ToUtf8(before.substr(from, 400)) << "\nafter:\n"
                      << ToUtf8(after.substr(from, 400));
    }
    for (const std::wstring& path : planted)
        Remove(path);
}

// Without --until-clean the follow-ups are listed, not repaired, and the
// exit code says some remain.
TEST(KelvaneCmdFollowUp, RepairListsFollowUpsAndExitsOne)
{
    ASSERT_FALSE(InstalledFolder().empty());
    constexpr int kLast = 33;
    auto prog = [](int n) { return FormatText(L"CliFollow.D%02d", n); };
    const std::wstring cls = kClasses + L"\\CLSID\\" + Guid(2);
    std::vector<std::wstring> planted{cls};
    for (int n = 0; n <= kLast; ++n)
        planted.push_back(kClasses + L"\\" + prog(n));
    auto plant = [&] {
        for (const std::wstring& path : planted)
            Remove(path);
        Str(cls + L"\\InprocServer32", L"", L"C:\\CliFollowGone\\server.dll");
        for (int n = 0; n <= kLast; ++n)
            Str(kClasses + L"\\" + prog(n) + (n < kLast ? L"\\CurVer" : L"\\CLSID"), L"",
                n < kLast ? prog(n + 1) : Guid(2));
    };
    plant();

    CliRun repair = RunCli({L"repair", L"--json", L"--category", L"FileAssociations,InvalidClassKeys"});
    EXPECT_EQ(repair.exitCode, 1u) << repair.out << repair.err;
    JsonValue repaired = Parse(repair);
    EXPECT_EQ(repaired["passes"].items.size(), 1u);
    std::set<std::wstring> followUps;
    for (const JsonValue& p : repaired["followUp"].items) {
        EXPECT_EQ(p["category"].Int(), 10);
        EXPECT_EQ(p["code"].string, L"0x01000031");
        EXPECT_FALSE(p["text"].string.empty());
        followUps.insert(ToUpper(p["key"].string));
    }
    EXPECT_EQ(followUps, (std::set<std::wstring>{ToUpper(L"HKEY_CURRENT_USER\\" + kClasses + L"\\" + prog(0)),
                                                 ToUpper(L"HKEY_CURRENT_USER\\" + kClasses + L"\\" + prog(1))}));

    EXPECT_EQ(RunCli({L"restore", repaired["backup"].string}).exitCode, 0u);

    plant();
    CliRun text = RunCli({L"repair", L"--category", L"FileAssociations,InvalidClassKeys"});
    EXPECT_EQ(text.exitCode, 1u) << text.out;
    EXPECT_NE(text.out.find("The repair left 2 entries without purpose"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Repair them with: KelvaneCmd repair --until-clean"), std::string::npos) << text.out;
    const size_t backup = text.out.find("Backup: ");
    ASSERT_NE(backup, std::string::npos) << text.out;
    const std::string name = text.out.substr(backup + 8, text.out.find(' ', backup + 8) - backup - 8);
    EXPECT_EQ(RunCli({L"restore", FromUtf8(name)}).exitCode, 0u);
    for (const std::wstring& path : planted)
        Remove(path);
}
