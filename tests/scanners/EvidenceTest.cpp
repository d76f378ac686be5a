// Evidence of the scanners' problems: each kind planted broken, and the facts
// checked to name the candidate, place or target that failed and its answer.
// Sound entries get neither a problem nor evidence.
#include "LinkBuilder.h"
#include "ScannerTestSupport.h"
#include "base/Text.h"
#include "common/Scratch.h"
#include "scan/Resolvers.h"
#include "scanners/PathEvidence.h"
#include "scanners/RegScannerAppPaths.h"
#include "scanners/RegScannerEmptyKeys.h"
#include "scanners/RegScannerFonts.h"
#include "scanners/RegScannerHelpFileInfo.h"
#include "scanners/RegScannerSharedDLLs.h"
#include "scanners/RegScannerSharedFolders.h"
#include "scanners/RegScannerShortcuts.h"
#include "scanners/RegScannerSoundAppEvents.h"
#include "scanners/RegScannerStartups.h"
#include "scanners/RegScannerUninstall.h"
#include <gtest/gtest.h>
#include <algorithm>

namespace {

// ExpectDeadPath requires this folder to be reported as existing, so the dead paths planted below
// it fail first at kGoneDir.
const std::wstring kFiles = L"C:\\KelvaneTests\\EvidenceFiles";
// The first part of a dead path that nothing on disk starts with.
const std::wstring kGoneDir = kFiles + L"\\GoneDir";
// Lies below the missing kGoneDir, so its evidence must never list it as a candidate.
const std::wstring kGone = kGoneDir + L"\\gone.exe";
// The trailing backslash lets key names be appended directly.
const std::wstring kCurrentVersion = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\";

class Evidence : public ::testing::Test {
protected:
    // An existing file to point live entries at: these must get no problem.
    void SetUp() override { present = files.CreateFile(L"present.exe", "MZ"); }

    // Runs a scanner of type T and returns the evidence of its problem at
    // key and value (failing the test when there is none).
    template <class T>
    const CProblemEvidence* EvidenceOf(const std::wstring& key, const std::wstring& value = {})
    {
        // The evidence switch is turned on before the run, since evidence is built only while
        // collecting.
        auto made = MakeTestScanner<T>();
        made->CollectEvidence(true);
        RunScanner(*made);
        // Kept in the fixture so the problem and the evidence pointer returned below stay alive
        // after this call, and so Reported looks at the same run.
        scanner = std::move(made);
        const CNewRegProblem* found = nullptr;
        ProblemIteratorPtr it = scanner->GetProblems();
        while (it->Next()) {
            const CNewRegProblem& p = *it->Current();
            // Matches key and value without regard to case; if several problems match, the last
            // one wins.
            if (EqualsNoCase(p.KeyPath(), key) && EqualsNoCase(p.ValueName(), value))
                found = &p;
            // Every problem carries its evidence.
            EXPECT_NE(p.Evidence(), nullptr) << ToUtf8(p.KeyPath());
        }
        // ADD_FAILURE rather than ASSERT, because gtest's ASSERT macros need a void function;
        // callers guard against the nullptr.
        if (!found) {
            ADD_FAILURE() << "no problem at " << ToUtf8(key) << " | " << ToUtf8(value);
            return nullptr;
        }
        return found->Evidence();
    }
    // Whether the last scanner reported anything at key.
    bool Reported(const std::wstring& key)
    {
        // Looks only at the scanner of the most recent EvidenceOf call.
        ProblemIteratorPtr it = scanner->GetProblems();
        while (it->Next())
            if (EqualsNoCase(it->Current()->KeyPath(), key))
                return true;
        return false;
    }

    ScratchDir files{L"EvidenceFiles"};
    std::wstring present;
    std::unique_ptr<IScanner> scanner;
};

// Returns the first fact with this role whose subject matches without regard to case, or nullptr.
const CEvidenceFact* FactAbout(const CProblemEvidence& e, EvidenceRole role, const std::wstring& subject)
{
    for (const CEvidenceFact& f : e.facts)
        if (f.role == role && EqualsNoCase(f.subject, subject))
            return &f;
    return nullptr;
}

// Renders the evidence as the reader would see it, one line each, for failure messages.
std::string Dump(const CProblemEvidence& e)
{
    std::string text;
    for (const std::wstring& line : DescribeEvidence(e))
        text += ToUtf8(line) + "\n";
    return text;
}

// A dead path's evidence: the first part nothing starts with is the
// decisive candidate, the folder above it was seen to exist.
void ExpectDeadPath(const CProblemEvidence& e, EvidenceKind kind, uint8_t depth = 0)
{
    EXPECT_EQ(e.kind, kind) << Dump(e);
    // Menu-order evidence uses its own rule; every other kind must give PathMissing.
    EXPECT_EQ(e.rule, kind == EvidenceKind::MenuOrder ? EvidenceRule::MenuFolderMissing : EvidenceRule::PathMissing);
    const CEvidenceFact* candidate = FactAbout(e, EvidenceRole::Candidate, kGoneDir);
    ASSERT_NE(candidate, nullptr) << Dump(e);
    EXPECT_EQ(candidate->answer, EvidenceAnswer::Missing);
    // The depth of the missing candidate: 0 by default, and 1 for the MSConfig record checked
    // below.
    EXPECT_EQ(candidate->depth, depth);
    // The missing candidate must decide the verdict, except for menu-order evidence.
    EXPECT_TRUE(candidate->decisive || kind == EvidenceKind::MenuOrder);
    const CEvidenceFact* folder = FactAbout(e, EvidenceRole::Check, kFiles);
    ASSERT_NE(folder, nullptr) << Dump(e);
    EXPECT_EQ(folder->answer, EvidenceAnswer::FolderExists);
    // Only what was asked is listed: nothing below the missing part.
    EXPECT_EQ(FactAbout(e, EvidenceRole::Candidate, kGone), nullptr) << Dump(e);
    // The evidence must not be marked limited.
    EXPECT_FALSE(e.limited);
}

} // namespace

TEST_F(Evidence, PathScannersNameTheMissingCandidateAndTheFolderAboveIt)
{
    // A quoted path followed by an argument; the judged text is the whole value as stored.
    const std::wstring dead = L"\"" + kGone + L"\" /min";
    {
        PlantedKey app(HKEY_LOCAL_MACHINE, kCurrentVersion + L"App Paths\\KvTestEvidence.exe");
        app.SetString(L"", L"", dead);
        // A sound entry in the same key family, which must be left alone.
        PlantedKey live(HKEY_LOCAL_MACHINE, kCurrentVersion + L"App Paths\\KvTestEvidenceLive.exe");
        live.SetString(L"", L"", present);
        if (auto* e = EvidenceOf<CRegScannerAppPaths>(app.FullPath())) {
            ExpectDeadPath(*e, EvidenceKind::Path);
            EXPECT_EQ(e->judged, dead);
        }
        EXPECT_FALSE(Reported(live.FullPath()));
    }
    {
        PlantedKey program(HKEY_LOCAL_MACHINE, kCurrentVersion + L"Uninstall\\KvTestEvidence");
        // An unquoted path followed by an argument, in the UninstallString value.
        program.SetString(L"", L"UninstallString", kGone + L" /uninstall");
        if (auto* e = EvidenceOf<CRegScannerUninstall>(program.FullPath(), L"UninstallString"))
            ExpectDeadPath(*e, EvidenceKind::Path);
    }
    {
        PlantedValues dlls(HKEY_LOCAL_MACHINE, kCurrentVersion + L"SharedDLLs");
        // Here the value name is the path and the data is only a count, so the problem is looked
        // up by value name.
        dlls.SetString(kGoneDir + L"\\KvTest.dll", L"1");
        if (auto* e = EvidenceOf<CRegScannerSharedDLLs>(dlls.FullPath(), kGoneDir + L"\\KvTest.dll"))
            ExpectDeadPath(*e, EvidenceKind::Path);
    }
    {
        PlantedValues help(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\HELP");
        // The help entry's data is the folder it names.
        help.SetString(L"KvTestEvidence.hlp", kGoneDir);
        if (auto* e = EvidenceOf<CRegScannerHelpFileInfo>(help.FullPath(), L"KvTestEvidence.hlp"))
            ExpectDeadPath(*e, EvidenceKind::Path);
    }
    {
        PlantedValues shares(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\LanmanServer\\Shares");
        // A multi-string whose Path= line holds the folder; other lines such as CSCFlags are not
        // paths.
        shares.SetMulti(L"KvTestEvidence", {L"CSCFlags=0", L"Path=" + kGoneDir + L"\\Share"});
        if (auto* e = EvidenceOf<CRegScannerSharedFolders>(shares.FullPath(), L"KvTestEvidence")) {
            ExpectDeadPath(*e, EvidenceKind::Path);
            EXPECT_EQ(e->judged, kGoneDir + L"\\Share"); // the folder, without "Path="
        }
    }
    {
        // The sound file is the default value of the event's .Current key.
        PlantedKey sound(HKEY_CURRENT_USER, L"AppEvents\\Schemes\\Apps\\KvTestEvidence\\Ding\\.Current");
        sound.SetString(L"", L"", kGoneDir + L"\\ding.wav");
        if (auto* e = EvidenceOf<CRegScannerSoundAppEvents>(sound.FullPath()))
            ExpectDeadPath(*e, EvidenceKind::Path);
    }
}

// A Run value and an MSConfig startup record both point at the dead path; the live Run value must
// not be reported.
TEST_F(Evidence, StartupCommandsAndDisabledRecords)
{
    PlantedValues run(HKEY_CURRENT_USER, kCurrentVersion + L"Run");
    run.SetString(L"KvTestEvidence", kGone + L" /min");
    run.SetString(L"KvTestEvidenceLive", present + L" /min");
    PlantedKey record(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Shared Tools\\MSConfig\\startupreg\\KvTestEvidence");
    record.SetString(L"", L"command", kGone);

    // Evidence is switched on by hand here because two problems from one run are checked.
    auto made = MakeTestScanner<CRegScannerStartups>();
    made->CollectEvidence(true);
    RunScanner(*made);
    const CNewRegProblem* runProblem = nullptr;
    const CNewRegProblem* recordProblem = nullptr;
    ProblemIteratorPtr it = made->GetProblems();
    while (it->Next()) {
        const CNewRegProblem* p = it->Current();
        EXPECT_NE(p->ValueName(), L"KvTestEvidenceLive");
        if (EqualsNoCase(p->KeyPath(), run.FullPath()) && p->ValueName() == L"KvTestEvidence")
            runProblem = p;
        if (EqualsNoCase(p->KeyPath(), record.FullPath()))
            recordProblem = p;
    }
    ASSERT_TRUE(runProblem && runProblem->Evidence());
    ExpectDeadPath(*runProblem->Evidence(), EvidenceKind::Path);
    ASSERT_TRUE(recordProblem && recordProblem->Evidence());
    const CProblemEvidence& e = *recordProblem->Evidence();
    // The record's command is judged one level down, so its missing candidate has depth 1.
    ExpectDeadPath(e, EvidenceKind::MsConfig, 1);
    // The record comes first, with its command.
    ASSERT_FALSE(e.facts.empty());
    // The first fact links the record's key and value name, joined by "|", to the command it
    // holds.
    EXPECT_EQ(e.facts.front().role, EvidenceRole::Link);
    EXPECT_TRUE(EqualsNoCase(e.facts.front().subject, record.FullPath() + L"|command"))
        << ToUtf8(e.facts.front().subject);
    EXPECT_EQ(e.facts.front().detail, kGone);
}

// A bare font file name is looked for in several places, each listed with NoSuchPath; a name with
// a drive is looked up only where it says.
TEST_F(Evidence, FontsListEveryPlaceLookedIn)
{
    PlantedValues fonts(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
    fonts.SetString(L"KvTest Gone (TrueType)", L"KvTestGone.ttf");
    fonts.SetString(L"KvTest Gone Path (TrueType)", kGoneDir + L"\\gone.ttf");
    const CProblemEvidence* e = EvidenceOf<CRegScannerFonts>(fonts.FullPath(), L"KvTest Gone (TrueType)");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, EvidenceKind::Font);
    EXPECT_EQ(e->rule, EvidenceRule::FontMissing);
    ASSERT_FALSE(e->facts.empty()) << Dump(*e);
    for (const CEvidenceFact& f : e->facts) {
        EXPECT_EQ(f.answer, EvidenceAnswer::NoSuchPath);
        EXPECT_TRUE(f.subject.ends_with(L"\\KvTestGone.ttf")) << ToUtf8(f.subject);
    }
    const CProblemEvidence* byPath = nullptr;
    ProblemIteratorPtr it = scanner->GetProblems();
    while (it->Next())
        if (it->Current()->ValueName() == L"KvTest Gone Path (TrueType)")
            byPath = it->Current()->Evidence();
    ASSERT_NE(byPath, nullptr);
    // A path with a drive is looked up there only.
    ASSERT_EQ(byPath->facts.size(), 1u) << Dump(*byPath);
    EXPECT_EQ(byPath->facts[0].subject, kGoneDir + L"\\gone.ttf");
}

// Empty has subkeys A (holding B) and C, so it has 2 direct subkeys and 3 keys below it in all,
// none with values; the anchor holds a value and stays unreported.
TEST_F(Evidence, EmptyKeysCountTheirSubtree)
{
    const std::wstring base = L"Software\\KelvaneTests\\EvidenceEmpty";
    PlantedKey anchor(HKEY_CURRENT_USER, base);
    anchor.SetString(L"", L"anchor", L"x");
    anchor.CreateSubKey(L"Empty\\A\\B");
    anchor.CreateSubKey(L"Empty\\C");
    const std::wstring empty = UserHivePath() + L"\\" + base + L"\\Empty";
    const CProblemEvidence* e = EvidenceOf<CRegScannerEmptyKeys>(empty);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, EvidenceKind::EmptyKey);
    EXPECT_EQ(e->rule, EvidenceRule::EmptyKey);
    ASSERT_EQ(e->facts.size(), 2u) << Dump(*e);
    EXPECT_EQ(e->facts[0].answer, EvidenceAnswer::Empty);
    EXPECT_EQ(e->facts[0].detail, L"0 values, 2 subkeys");
    EXPECT_EQ(e->facts[1].detail, L"3 keys below it, 0 of them holding values");
    // The anchor holds a value: never reported.
    EXPECT_FALSE(Reported(UserHivePath() + L"\\" + base));
}

namespace {

// Global because the profile source is a plain function pointer that cannot capture.
std::wstring g_profile;

// Stands in for the profile lookup and always succeeds with the scratch folder.
HRESULT EvidenceProfile(std::wstring& folder)
{
    folder = g_profile;
    return S_OK;
}

} // namespace

// The target exists while the link is made and is deleted afterwards, so dead.lnk dangles while
// live.lnk still resolves.
TEST_F(Evidence, ShortcutsNameEachTargetReadFromTheLink)
{
    ScratchDir profile(L"EvidenceProfile");
    g_profile = profile.Path();
    // The previous source is restored right after the scan, before any ASSERT can return early.
    auto previous = CRegScannerShortcuts::SetProfileFolderSource(&EvidenceProfile);
    const std::wstring target = files.CreateFile(L"GoneSoon\\app.exe", "MZ");
    const std::wstring dead = profile.Path() + L"\\dead.lnk";
    const std::wstring live = profile.Path() + L"\\live.lnk";
    CreateShellLink(dead, target);
    CreateShellLink(live, present);
    ::DeleteFileW(target.c_str());

    const CProblemEvidence* e = EvidenceOf<CRegScannerShortcuts>(dead);
    CRegScannerShortcuts::SetProfileFolderSource(previous);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, EvidenceKind::Shortcut);
    EXPECT_EQ(e->judged, dead);
    const CEvidenceFact* fact = FactAbout(*e, EvidenceRole::Candidate, target);
    ASSERT_NE(fact, nullptr) << Dump(*e);
    EXPECT_EQ(fact->answer, EvidenceAnswer::NoSuchPath);
    // The detail tells where the target was read from in the link.
    EXPECT_EQ(fact->detail, L"item list");
    EXPECT_FALSE(Reported(live));
}

namespace {

// Reports one problem per test and counts the evidence it was asked for.
class CCountingScanner : public CBaseRegScanner {
public:
    // Reports into the null batch under the font category; only the evidence builder matters here.
    explicit CCountingScanner(const CWhiteListSifter& whitelist)
        : CBaseRegScanner(GetNullBatch(), REGPROBLEM_FONT, whitelist)
    {
    }
    void PerformTest() override
    {
        // The builder lambda counts each call, which shows whether the base class invoked it.
        ReportProblem(std::make_unique<CDeleteValueResolver>(GetNullBatch()),
                      L"HKEY_CURRENT_USER\\Software\\KelvaneTests\\Counting", L"v", L"d", 0, [this] {
                          ++built;
                          return std::make_unique<CProblemEvidence>();
                      });
    }
    int built = 0;
};

// Runs one scanner type twice, without and with evidence, over the same planted entries.
template <class T>
void ExpectSameProblemsWithoutEvidence()
{
    auto plain = MakeTestScanner<T>();
    RunScanner(*plain);
    auto explained = MakeTestScanner<T>();
    explained->CollectEvidence(true);
    RunScanner(*explained);
    // Guards against a trivially equal pair of empty lists: the planted entries must be found.
    EXPECT_FALSE(ReportedProblemsUnder(*plain, L"KvTestEvidence").empty())
        << ::testing::PrintToString(ReportedProblems(*plain));
    // Collecting evidence must not change which problems are reported.
    EXPECT_EQ(ReportedProblems(*plain), ReportedProblems(*explained));
    ProblemIteratorPtr it = plain->GetProblems();
    while (it->Next())
        EXPECT_EQ(it->Current()->Evidence(), nullptr) << ToUtf8(it->Current()->KeyPath());
    // Switched on, the same scanner (every child of a composite) gives it.
    it = explained->GetProblems();
    while (it->Next())
        EXPECT_NE(it->Current()->Evidence(), nullptr) << ToUtf8(it->Current()->KeyPath());
}

} // namespace

// Evidence is gathered only when asked for: a scan without it builds none
// and carries none.
TEST(EvidenceSwitch, EvidenceIsBuiltOnlyWhenCollected)
{
    // The first PerformTest runs with the switch off and builds nothing; the second, after the
    // switch, builds once; the first problem keeps a null evidence.
    auto whitelist = MakeWhitelist(false);
    CCountingScanner counting(*whitelist);
    counting.PerformTest();
    EXPECT_EQ(counting.built, 0);
    counting.CollectEvidence(true);
    counting.PerformTest();
    EXPECT_EQ(counting.built, 1);
    ASSERT_EQ(counting.Problems().size(), 2u);
    EXPECT_EQ(counting.Problems()[0]->Evidence(), nullptr);
    EXPECT_NE(counting.Problems()[1]->Evidence(), nullptr);
}

// Real scanners, a composite (its children get the switch) among them, report
// the same problems with the switch off, none with evidence.
TEST_F(Evidence, OffByDefaultTheSameProblemsWithoutEvidence)
{
    // Startups has children, so the switch has to reach each of them; the planted entries are the
    // same ones used above.
    PlantedValues run(HKEY_CURRENT_USER, kCurrentVersion + L"Run");
    run.SetString(L"KvTestEvidence", kGone + L" /min");
    PlantedKey record(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Shared Tools\\MSConfig\\startupreg\\KvTestEvidence");
    record.SetString(L"", L"command", kGone);
    PlantedKey sound(HKEY_CURRENT_USER, L"AppEvents\\Schemes\\Apps\\KvTestEvidence\\Ding\\.Current");
    sound.SetString(L"", L"", kGoneDir + L"\\ding.wav");
    ExpectSameProblemsWithoutEvidence<CRegScannerStartups>();
    ExpectSameProblemsWithoutEvidence<CRegScannerSoundAppEvents>();
}

// The evaluator's facts straight: candidates in order, exempt drives, and the
// verdict of a text that is sound now.
TEST(PathEvidence, FactsOfTheEvaluator)
{
    ScratchDir dir(L"EvidenceEval");
    // A real file, so the evaluator has something to find.
    const std::wstring file = dir.CreateFile(L"here.exe", "MZ");

    // With arguments after it the listing for a command finds it first;
    // alone, the existence test does.
    ProblemEvidencePtr command = PathEvidence(file + L" -x");
    // Followed by arguments, the file is found by the command listing and answered with
    // ExistsWithExtension.
    EXPECT_EQ(command->rule, EvidenceRule::PathSound);
    ASSERT_NE(FactAbout(*command, EvidenceRole::Candidate, file), nullptr) << Dump(*command);
    EXPECT_EQ(FactAbout(*command, EvidenceRole::Candidate, file)->answer, EvidenceAnswer::ExistsWithExtension);
    ProblemEvidencePtr sound = PathEvidence(file);
    EXPECT_EQ(sound->rule, EvidenceRule::PathSound);
    const CEvidenceFact* found = FactAbout(*sound, EvidenceRole::Candidate, file);
    ASSERT_NE(found, nullptr) << Dump(*sound);
    // Alone, the existence test finds it; a found file is not decisive.
    EXPECT_EQ(found->answer, EvidenceAnswer::FileExists);
    EXPECT_FALSE(found->decisive);

    // A missing path next to an existing one: the string is sound, both are listed.
    ProblemEvidencePtr both = PathEvidence(dir.Path() + L"\\nothing-here\\a.dll," + file);
    EXPECT_EQ(both->rule, EvidenceRule::PathSound);
    ASSERT_NE(FactAbout(*both, EvidenceRole::Candidate, dir.Path() + L"\\nothing-here"), nullptr) << Dump(*both);

    // A drive that does not exist is exempt, and said so.
    ProblemEvidencePtr drive = PathEvidence(L"Q:\\Tools\\x.exe");
    EXPECT_EQ(drive->rule, EvidenceRule::PathSound);
    const CEvidenceFact* q = FactAbout(*drive, EvidenceRole::Check, L"Q:\\");
    ASSERT_NE(q, nullptr) << Dump(*drive);
    EXPECT_EQ(q->answer, EvidenceAnswer::DriveRemovable);

    // No drive-rooted path at all: nothing judged, nothing listed.
    ProblemEvidencePtr bare = PathEvidence(L"notepad.exe %1");
    EXPECT_TRUE(bare->facts.empty()) << Dump(*bare);

    // The words a reader sees.
    ProblemEvidencePtr dead = PathEvidence(dir.Path() + L"\\GoneDir\\gone.exe");
    // The first described line shows the judged text, and the decisive missing part is marked as
    // the verdict.
    std::vector<std::wstring> lines = DescribeEvidence(*dead);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], L"judged: " + dir.Path() + L"\\GoneDir\\gone.exe");
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        dir.Path() + L"\\GoneDir: no such file or folder: nothing on disk starts with it  <- verdict"),
              lines.end())
        << Dump(*dead);
}
