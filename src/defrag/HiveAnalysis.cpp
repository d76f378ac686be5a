/*
 * Measures what compaction would gain without committing it. The hive list is loaded and each hive
 * is saved into a copy. Each hive is then measured from the copy or from the live file, and the
 * per-hive figures are summed into a verdict. A save that fails is logged and the hive is still
 * measured.
 */
#include "defrag/HiveAnalysis.h"
#include "defrag/RegCompactOperation.h"
#include "base/LoggingExceptions.h"

bool IsWorthCompacting(uint64_t totalSize, uint64_t expectedSaving)
{
    // The percentage is compared by multiplying rather than dividing, so nothing is truncated. For
    // example, 10,485,760 live bytes and 1,048,576 saved give 104,857,600 >= 104,857,600, which is
    // exactly 10% and counts as worth it.
    return expectedSaving >= kWorthCompactingMinBytes && expectedSaving * 100 >= totalSize * kWorthCompactingMinPercent;
}

bool SystemReorganizesHives()
{
    using GetVersionFn = LONG(WINAPI*)(PRTL_OSVERSIONINFOW);
    auto getVersion = reinterpret_cast<GetVersionFn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    RTL_OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    // RtlGetVersion returns an NTSTATUS where 0 is success, and a missing export also yields
    // false.
    if (!getVersion || getVersion(&version) != 0)
        return false;
    return version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= 2);
}

namespace {

HiveAnalysis Measure(HiveEntry& entry, bool saved)
{
    using Op = CRegCompactOperation;
    HiveAnalysis hive;
    hive.Key = std::wstring(entry.Root == HKEY_USERS ? L"HKEY_USERS\\" : L"HKEY_LOCAL_MACHINE\\") + entry.SubKey;
    hive.File = entry.DisplayFile();
    hive.Unmapped = entry.Unmapped;
    hive.Saved = saved;
    // An unmapped hive keeps only its names, so it adds 0 to both totals.
    if (entry.Unmapped)
        return hive;
    hive.LiveSize = Op::GetHiveFileSize(entry);
    hive.Live = CheckHiveFile(entry.DisplayFile());
    if (saved) {
        hive.CopySize = Op::GetCompactedSize(entry);
        hive.Copy = CheckHiveFile(entry.CompactedFile);
    }
    if (hive.Copy.Valid()) {
        hive.SavingFromCopy = true;
        // The result is clamped at 0 because a copy larger than the live file would make the
        // unsigned subtraction wrap.
        hive.ExpectedSaving = hive.LiveSize > hive.CopySize ? hive.LiveSize - hive.CopySize : 0;
    } else if (hive.Live.Valid()) {
        // Without a sound copy, the live file's free cell bytes are the estimate; when the live
        // file is locked, the estimate stays 0.
        hive.ExpectedSaving = hive.Live.facts.freeBytes;
    }
    return hive;
}

} // namespace

HiveAnalysisReport AnalyzeHives(CLogBatch* batch, const std::wstring& oldHivesFolder)
{
    using Op = CRegCompactOperation;
    HiveAnalysisReport report;
    report.SystemReorganizesHives = SystemReorganizesHives();
    std::unique_ptr<HiveList> list = Op::EnableCompactPrivileges();
    Op::LoadHiveList(*list, batch, oldHivesFolder);
    LogBatchPtr saves = CreateLogBatch(batch, L"Analyzing Registry");
    for (const auto& entry : list->Entries) {
        bool saved = false;
        // When the save throws, the hive is measured with saved false, so no copy size is read.
        try {
            Op::CompactHive(*entry);
            saved = true;
        } catch (const CBaseLoggingException& e) {
            LogExceptionToBatch(saves.get(), e);
        }
        report.Hives.push_back(Measure(*entry, saved));
        report.TotalLiveSize += report.Hives.back().LiveSize;
        report.TotalExpectedSaving += report.Hives.back().ExpectedSaving;
    }
    report.WorthCompacting = IsWorthCompacting(report.TotalLiveSize, report.TotalExpectedSaving);
    return report; // the list goes: every copy is deleted, the privileges dropped
}
