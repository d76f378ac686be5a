/*
 * Tests the hive analysis, the compaction verdict and restoring a replaced hive. The analysis test
 * seeds three entries, checks each measurement and the totals, and counts temporary copies before
 * and after. The verdict test feeds boundary pairs to IsWorthCompacting. The restore test runs
 * under a CompactSystemRecorder, builds an OldHives folder with two index records, and checks the
 * replace request, the appended record and the errors.
 */
#include "CompactSystemHook.h"
#include "SeededHives.h"
#include "HiveFixtures.h"
#include "base/FileSystem.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "common/Scratch.h"
#include "defrag/HiveAnalysis.h"
#include "defrag/RegCompactOperation.h"
#include "base/LoggingExceptions.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <shlwapi.h>

using ::testing::HasSubstr;

namespace {

using Op = CRegCompactOperation;

// Counts NHV*.TMP files in the temp folder, giving 0 when none match; the analysis test compares
// the count before and after to show its copies are deleted.
size_t TempCopies()
{
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    WIN32_FIND_DATAW data;
    UniqueFind find(::FindFirstFileW((std::wstring(temp) + L"NHV*.TMP").c_str(), &data));
    size_t count = 0;
    if (find)
        do
            ++count;
        while (::FindNextFileW(find.get(), &data));
    return count;
}

TEST(AnalyzeHives, MeasuresEachHiveAndJudgesTheTotal)
{
    // Wine saves its own text: the copies are refused, so the expected
    // saving comes from the live files' free space.
    const size_t copiesBefore = TempCopies();
    // C_Gone has no fixture, so it comes last as unmapped, with size and saving 0 and no part in
    // the totals.
    SeededHives seeded(L"DefragAnalyze", {{L"A_Sparse", L"sparse.hiv"}, {L"B_Big", L"bigdata.hiv"}, {L"C_Gone", nullptr}});
    const HiveAnalysisReport report = AnalyzeHives(CreateLogBatch(nullptr, L"analyze test").get(), seeded.OldHives());
    ASSERT_EQ(report.Hives.size(), 3u);

    const HiveFileFacts sparse = ExpectedHiveFacts(L"sparse.hiv"), big = ExpectedHiveFacts(L"bigdata.hiv");
    const HiveAnalysis& a = report.Hives[0];
    EXPECT_EQ(a.Key, L"HKEY_LOCAL_MACHINE\\" + seeded.Keys().SubPath() + L"\\A_Sparse");
    EXPECT_EQ(a.LiveSize, sparse.fileSize);
    ASSERT_TRUE(a.Live.Valid()) << ToUtf8(a.Live.reason);
    EXPECT_EQ(a.Live.facts.freeBytes, sparse.freeBytes);
    EXPECT_EQ(a.Live.facts.keys, sparse.keys);
    EXPECT_TRUE(a.Saved);
    EXPECT_GT(a.CopySize, 0u);
    // The saved copy fails at its signature, so SavingFromCopy stays false and the saving is the
    // live free bytes.
    EXPECT_EQ(a.Copy.reason, L"no \"regf\" signature");
    EXPECT_FALSE(a.SavingFromCopy);
    EXPECT_EQ(a.ExpectedSaving, sparse.freeBytes);

    const HiveAnalysis& b = report.Hives[1];
    EXPECT_EQ(b.ExpectedSaving, big.freeBytes);
    const HiveAnalysis& c = report.Hives[2];
    EXPECT_TRUE(c.Unmapped);
    EXPECT_EQ(c.LiveSize, 0u);
    EXPECT_EQ(c.ExpectedSaving, 0u);

    EXPECT_EQ(report.TotalLiveSize, sparse.fileSize + big.fileSize);
    EXPECT_EQ(report.TotalExpectedSaving, sparse.freeBytes + big.freeBytes);
    EXPECT_TRUE(report.WorthCompacting);
    EXPECT_FALSE(report.SystemReorganizesHives) << "Wine reports Windows 7";
    EXPECT_EQ(TempCopies(), copiesBefore) << "the copies are deleted";
}

TEST(AnalyzeHives, VerdictThresholds)
{
    // The rows trace both limits. A total of 10×min with a saving of min passes, while 10 more
    // bytes of total drop the share below one tenth and fail. A saving one byte below min fails
    // even against a total of min, 2^38 of 2^40 (a quarter) passes, and zero of zero fails.
    struct Case {
        uint64_t total, saving;
        bool worth;
    } const cases[] = {
        {0, 0, false},
        {10 * kWorthCompactingMinBytes, kWorthCompactingMinBytes, true},
        {10 * kWorthCompactingMinBytes + 10, kWorthCompactingMinBytes, false}, // under the share
        {kWorthCompactingMinBytes, kWorthCompactingMinBytes - 1, false},       // under the bytes
        {uint64_t{1} << 40, uint64_t{1} << 38, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWorthCompacting(c.total, c.saving), c.worth) << c.total << " " << c.saving;
}

TEST(RestoreOldHive, PutsACopyOfThePreviousFileBackUnderAFreshName)
{
    // Made first so the restore's replace call is only recorded and no real key is replaced.
    CompactSystemRecorder recorder;
    ScratchKey keys(L"DefragRestore", HKEY_LOCAL_MACHINE);
    ScratchDir dir(L"DefragRestore");
    const std::wstring folder = dir.Path() + L"\\OldHives";
    ASSERT_TRUE(CreateDirectoryPath(folder));
    const std::wstring live = dir.CreateFile(L"live.hiv", "live");
    const std::wstring old = OldHiveFileName(folder, 2);
    ASSERT_TRUE(CopyHiveFixture(L"compact.hiv", old));
    const std::wstring key = L"HKEY_LOCAL_MACHINE\\" + keys.SubPath();
    // Two index records for one key: number 2, whose file holds a copy of compact.hiv, and number
    // 4.
    AppendOldHivesIndex(folder, {2, L"2026-12-01 10:00:00", key, live, old});
    AppendOldHivesIndex(folder, {4, L"2026-12-01 10:00:00", key, live, OldHiveFileName(folder, 4)});

    const OldHiveRecord restored = Op::RestoreOldHive(2, folder);
    EXPECT_EQ(restored.Id, 2);
    ASSERT_EQ(recorder.Replaces.size(), 1u);
    // The restored copy is expected under the number-0 name, matching the Id 0 of the record the
    // restore appends.
    const std::wstring fresh = OldHiveFileName(folder, 0);
    // "subkey | new file | old file"
    const std::wstring& request = recorder.Replaces[0];
    // The request is split at its first and last " | " separators; the middle part is the new file
    // handed to the replace call.
    const size_t first = request.find(L" | "), last = request.rfind(L" | ");
    EXPECT_EQ(request.substr(0, first), keys.SubPath());
    EXPECT_EQ(request.substr(last + 3), fresh);
    const std::wstring copy = request.substr(first + 3, last - first - 3);
    EXPECT_TRUE(CheckHiveFile(copy).Valid()) << "the copy stays for the system to take";
    EXPECT_TRUE(::PathFileExistsW(old.c_str())) << "an OldHives file is never consumed";
    const std::vector<OldHiveRecord> index = ReadOldHivesIndex(folder);
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index[2].Id, 0);
    EXPECT_EQ(index[2].Key, key);
    EXPECT_EQ(index[2].OldHiveFile, fresh);
    ::DeleteFileW(copy.c_str());

    // Number 4 was recorded but its file never appeared (no restart yet).
    for (int id : {4, 9}) {
        // Each must throw CMessageException with its own message before any replace, which the
        // count of one afterwards confirms.
        try {
            Op::RestoreOldHive(id, folder);
            ADD_FAILURE() << "restored " << id;
        } catch (const CMessageException& e) {
            EXPECT_THAT(ToUtf8(e.Message()), HasSubstr(id == 4 ? "cannot be used" : "No replaced hive has the number 9"));
        }
    }
    EXPECT_EQ(recorder.Replaces.size(), 1u);
}

} // namespace
