/*
 * Drives one engine scan object from the console thread. The constructor creates the scan with
 * this thread as the target of the worker's posted messages. Scan, Repair and FollowUp each start
 * the worker and then pump messages in WaitForWorker until the worker's thread ends.
 * Category-begin and repair-done messages update m_scanned, m_currentCategory and m_repairDone,
 * and on a console a one-line progress text is redrawn at least every 200 ms. While the object
 * lives, a Ctrl+C handler sets a shared atomic flag and wakes the waiting thread; the pump turns
 * that flag into the engine's Stop.
 */
#include "cli/CliScan.h"
#include "config/Settings.h"
#include "base/Clock.h"
#include "base/Text.h"
#include "logs/Statistics.h"
#include "scan/RepairFollowUp.h"
#include "scan/RestorePoint.h"
#include "scan/ScanCategoryTable.h"
#include <algorithm>
#include <atomic>

namespace {

constexpr DWORD kProgressIntervalMs = 200;
constexpr size_t kProgressMaxWidth = 79;

// Nonzero only while a CCliScan lives. It holds the thread to wake with a posted message, and the
// control handler uses it to tell whether a run is active.
std::atomic<DWORD> g_waitingThread{0};
// RequestCliStop sets this flag, and WaitForWorker consumes it with exchange, so one request leads
// to exactly one Stop.
std::atomic<bool> g_stopRequested{false};

// Ctrl+C and Ctrl+Break stop a running scan or repair cleanly; at any other
// time the default handler ends the program.
BOOL WINAPI OnConsoleControl(DWORD type)
{
    // Returning FALSE passes the event on to the next handler, which is the default one that ends
    // the process.
    if ((type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) || g_waitingThread.load() == 0)
        return FALSE;
    RequestCliStop();
    return TRUE;
}

} // namespace

void RequestCliStop()
{
    g_stopRequested = true;
    // WM_NULL wakes MsgWaitForMultipleObjects early, so the stop is seen at once instead of after
    // the 200 ms timeout.
    if (DWORD thread = g_waitingThread.load())
        ::PostThreadMessageW(thread, WM_NULL, 0, 0);
}

CCliScan::CCliScan(const ScanSelection& selection, IOutput& err) : m_err(err), m_progress(err.IsConsole())
{
    // PeekMessageW makes the system create this thread's message queue. PostThreadMessageW fails
    // for a thread without a queue, so this call must come before the worker is created.
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); // the queue the worker posts to
    m_scan = CreateScan(::GetCurrentThreadId(), selection, CreateLogBatch(nullptr, L"Registry Scan"),
                        CBaseThread::kNotifyThread);
    // When the constructor throws, the destructor never runs, and nothing has been registered yet.
    if (!m_scan)
        throw CMessageException(L"Another scan is still running.");
    g_stopRequested = false;
    g_waitingThread = ::GetCurrentThreadId();
    ::SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
}

CCliScan::~CCliScan()
{
    ::SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
    g_waitingThread = 0;
    // The worker's thread is waited on first, so ReleaseCurrentScan runs only after the worker has
    // ended.
    m_scan->Wait();
    ReleaseCurrentScan(); // also ends the backup set
}

void CCliScan::Scan()
{
    if (!m_scan->Start())
        throw CMessageException(L"The scan could not be started.");
    WaitForWorker(false);
    if (!m_scan->IsFollowUp())
        RecordScanDone(m_scan->GetScanOutcome());
}

bool CCliScan::Repair()
{
    // Every problem is ticked, so the repair covers the whole result whatever was selected before.
    for (CNewRegProblem* problem : Problems())
        problem->Set(CNewRegProblem::ProblemSelected);
    WriteSettingString(nullptr, HKEY_LOCAL_MACHINE, L"actionperformed", L"Errors Fixed");
    if (ReadSetting(Setting::RestorePoint) != 0) {
        // Nobody can answer a question box here: the repair goes on without a
        // restore point (the registry backup is still written) and says so.
        RestorePointHooks hooks;
        // The hook prints the question text to err and answers yes, so CreateRestorePoint carries
        // on.
        hooks.askContinue = [this](const std::wstring& text, const std::wstring&) {
            m_err.Line(L"Warning: " + text);
            return true;
        };
        // The previous hooks are put back right after the call, so the hook that captures this is
        // in place only during CreateRestorePoint.
        RestorePointHooks previous = SetRestorePointHooks(hooks);
        const bool goOn = CreateRestorePoint();
        SetRestorePointHooks(previous);
        // If CreateRestorePoint still returns false, ScanNoResolve is set on the scan before the
        // repair starts.
        if (!goOn)
            m_scan->SetStateFlag(CNewRegScan::ScanNoResolve);
    }
    // Backups are named by the second: a pass after another waits for a
    // name of its own, so that each pass has its own backup set.
    while (!m_lastBackup.empty() && BackupNameForTime(LocalNow()) == m_lastBackup)
        ::Sleep(50);
    // Reset before each pass. Only a UM_REPAIR_DONE message received during this wait sets it;
    // without one, Repair returns false and records nothing.
    m_repairDone = false;
    m_scan->StartRepair(::GetCurrentThreadId(), CBaseThread::kNotifyThread);
    WaitForWorker(true);
    if (!m_repairDone)
        return false;
    // Remembered so that the wait loop above holds the next pass until BackupNameForTime gives a
    // different name.
    m_lastBackup = m_scan->Backup().Name();
    RecordRepairDone(m_scan->GetRepairOutcome());
    return true;
}

bool CCliScan::FollowUp()
{
    CNewRegScan* followUp = CreateFollowUpScan(::GetCurrentThreadId(), CreateLogBatch(nullptr, L"Follow-up Scan"),
                                               CBaseThread::kNotifyThread);
    if (!followUp)
        return false;
    m_scan = followUp;
    // The follow-up starts with an empty category list and no current category, so progress and
    // ScannedCategories describe only the follow-up.
    m_scanned.clear();
    m_currentCategory = -1;
    Scan();
    return true;
}

std::vector<CNewRegProblem*> CCliScan::Problems() const
{
    std::vector<CNewRegProblem*> problems;
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        IScanner* scanner = m_scan->Scanner(c);
        if (!scanner)
            continue;
        ProblemIteratorPtr it = scanner->GetProblems();
        while (it->Next())
            problems.push_back(it->Current());
    }
    // stable_sort keeps the scanners' order among problems that have equal numbers.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const CNewRegProblem* a, const CNewRegProblem* b) { return a->Number() < b->Number(); });
    return problems;
}

void CCliScan::WaitForWorker(bool repairing)
{
    HANDLE thread = m_scan->ThreadHandle();
    for (;;) {
        // Returns when the worker thread ends, when a message is posted (QS_ALLPOSTMESSAGE counts
        // thread messages), or after 200 ms.
        DWORD wait = ::MsgWaitForMultipleObjects(1, &thread, FALSE, kProgressIntervalMs, QS_ALLPOSTMESSAGE);
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            OnMessage(msg);
        // Checked after the queue is drained, which includes the WM_NULL that RequestCliStop
        // posts.
        if (g_stopRequested.exchange(false))
            m_scan->Stop();
        // WAIT_FAILED also ends the loop; Wait below still blocks until the worker has finished.
        if (wait == WAIT_OBJECT_0 || wait == WAIT_FAILED)
            break;
        ShowProgress(repairing);
    }
    m_scan->Wait();
    // Everything the worker posted is queued by now.
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        OnMessage(msg);
    ClearProgress();
}

void CCliScan::OnMessage(const MSG& msg)
{
    switch (msg.message) {
    case UM_SCAN_CATEGORY_BEGIN:
        // lParam carries the category index, which ShowProgress uses to index ScanCategoryTable.
        m_currentCategory = static_cast<int>(msg.lParam);
        m_scanned.push_back(m_currentCategory);
        break;
    case UM_REPAIR_DONE:
        m_repairDone = true;
        break;
    default:
        break;
    }
}

void CCliScan::ShowProgress(bool repairing)
{
    if (!m_progress)
        return;
    std::wstring text;
    if (repairing) {
        text = L"Repairing...";
    } else if (m_currentCategory >= 0) {
        text = FormatText(L"Scanning %ls: %d problems found", ScanCategoryTable()[m_currentCategory].DisplayName.c_str(),
                          m_scan->GetTotalProblemCount());
    } else {
        text = L"Starting the scan...";
    }
    // Text longer than 79 characters is cut; for example, an 85-character text loses its last 6.
    if (text.size() > kProgressMaxWidth)
        text.resize(kProgressMaxWidth);
    const size_t width = text.size();
    // Trailing spaces cover what a longer previous text left behind: after a 30-character text, a
    // 12-character one gets 18 spaces. m_progressWidth stores the text's own width, not the padded
    // width.
    if (width < m_progressWidth)
        text.append(m_progressWidth - width, L' ');
    m_progressWidth = width;
    m_err.Write(L"\r" + text);
}

void CCliScan::ClearProgress()
{
    if (!m_progress || m_progressWidth == 0)
        return;
    // Overwrites the last text with spaces and returns the cursor to column 0, so the next line
    // starts on a blank row.
    m_err.Write(L"\r" + std::wstring(m_progressWidth, L' ') + L"\r");
    m_progressWidth = 0;
}
