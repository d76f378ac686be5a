/*
 * Sets up and tears down the settings window tests. The constructor points the process-wide
 * installation at a scratch program (name, brand, and a folder with a Languages subfolder),
 * removes leftover settings and tasks, and shows a host dialog that swallows and records WM_CLOSE.
 * The destructor undoes these steps in reverse and restores the saved installation. DriveModal
 * arms a thread timer before opening a modal dialog; the timer callback finds the dialog from
 * inside its loop and runs the test's code on it once. ScopedFailingTaskWrites swaps in task
 * scheduler writes that fail on request, steered by two file-level flags.
 */
#include "SettingsFixture.h"
#include "config/LocalizationKelvane.h"
#include "config/Settings.h"
#include "base/Text.h"
#include "base/LoggingExceptions.h"
#include <fstream>

using namespace uitest;

namespace {

// Used as the program name and as the brand's stem, and CleanUp treats every task whose name
// starts with it as the test's own.
constexpr wchar_t kProgram[] = L"KvSettingsUi";

// The pending action for DriveModal; it is emptied once taken, so a non-empty value after the
// modal returns means the dialog was never found.
std::function<void(HWND)> g_drive;
int g_driveControl = 0;

// EnumThreadWindows callback that stops at the first visible window of the thread owning a child
// with the awaited control id, and stores it through `found`.
BOOL CALLBACK FindDialogWith(HWND window, LPARAM found)
{
    if (::IsWindowVisible(window) && ::GetDlgItem(window, g_driveControl)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Fires while the modal loop dispatches thread timers; until the dialog exists it returns and
// leaves the timer running. It kills the timer and empties g_drive before calling the action, so
// later ticks and DriveModal's check both see the work as taken.
void CALLBACK DriveTimer(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindDialogWith, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog || !g_drive)
        return;
    ::KillTimer(nullptr, timer);
    auto drive = std::move(g_drive);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
    g_drive = nullptr;
    drive(dialog);
}

bool g_failSave = false;
bool g_failDelete = false;

// With the flag set, the real save is never called; otherwise the call is forwarded unchanged.
HRESULT FailingSave(IPersistFile* file)
{
    return g_failSave ? kInjectedFailure : RealTaskSchedulerWrites().save(file);
}
// The write table needs all three entries, so trigger writes are always forwarded.
HRESULT PassSetTrigger(ITaskTrigger* trigger, const TASK_TRIGGER& fields)
{
    return RealTaskSchedulerWrites().setTrigger(trigger, fields);
}
HRESULT FailingDelete(ITaskScheduler* scheduler, const wchar_t* name)
{
    return g_failDelete ? kInjectedFailure : RealTaskSchedulerWrites().deleteTask(scheduler, name);
}

} // namespace

// The installation is copied before it is changed so the destructor can put it back.
SettingsWindowTest::SettingsWindowTest() : savedInstallation(Installation())
{
    Installation().ProgramName = kProgram;
    Installation().Brand = std::wstring(kProgram) + L"Brand";
    Installation().ProgramFolder = folder.Path();
    // The brand is set only after Installation().Brand, so settings land under SOFTWARE\<brand>.
    SetSettingsBrand(Installation().Brand);
    folder.CreateDir(L"Languages");
    // Removes leftovers of an earlier run under the same brand before the test begins.
    CleanUp();
    // Only WM_CLOSE is marked handled, with result 0, so the host stays open; other messages take
    // the default path.
    host.onMessage = [this](UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_CLOSE)
            return false;
        hostMessages.push_back(message);
        result = 0;
        return true;
    };
    hostWindow = host.Show();
    mainWindow.window = hostWindow;
    SetMainWindow(&mainWindow);
}

// CleanUp derives its key from Installation().Brand, so it must run before the installation is
// restored, or it would remove the real brand's keys.
SettingsWindowTest::~SettingsWindowTest()
{
    SetMainWindow(nullptr);
    if (hostWindow)
        ::DestroyWindow(hostWindow);
    Pump();
    CleanUp();
    Installation() = savedInstallation;
    SetSettingsBrand(Installation().Brand);
}

// Deletes the brand's key tree under both roots, then each own task, named by dropping the file
// name's last four characters (e.g. "KvSettingsUiDaily.abc" becomes "KvSettingsUiDaily").
void SettingsWindowTest::CleanUp()
{
    const std::wstring key = L"SOFTWARE\\" + Installation().Brand;
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    CTaskScheduler scheduler;
    for (const std::wstring& file : scheduler.TaskNames())
        if (file.rfind(kProgram, 0) == 0)
            scheduler.DeleteTask(file.substr(0, file.size() - 4));
}

void SettingsWindowTest::ShowPage(CBaseTabPage& page)
{
    RECT area{};
    ::GetClientRect(hostWindow, &area);
    try {
        // FAIL() returns from this function, so a page that could not be made is never shown.
        page.CreatePage(host, area, true);
    } catch (const CErrorCodeException& e) {
        FAIL() << "the page could not be made: " << ToUtf8(CurrentExceptionText()) << ", error " << e.Code();
    }
    ::ShowWindow(page.Handle(), SW_SHOW);
    BringToFront(hostWindow);
    Pump(50);
}

void SettingsWindowTest::AddLanguage(const std::wstring& code, const std::wstring& nativeName,
                                     const std::wstring& englishName)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application>\n"
                            "  <string id=\"File_Languagename\">" + ToUtf8(nativeName) + "</string>\n"
                            "  <string id=\"File_Languagename_EN\">" + ToUtf8(englishName) + "</string>\n"
                            "</application>\n";
    // A code of "de" gives Languages\Language_de.xml in the scratch program folder.
    folder.CreateFile(L"Languages\\Language_" + code + L".xml", xml);
}

// The globals are set before the timer starts, and open() blocks inside the modal loop. A timer
// with no window is dispatched by any loop on the thread, the modal one included. If the action is
// still pending afterwards, the failure is reported and the timer killed so it cannot fire in a
// later test.
void DriveModal(int controlId, const std::function<void()>& open, const std::function<void(HWND)>& drive)
{
    g_drive = drive;
    g_driveControl = controlId;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, DriveTimer);
    open();
    if (g_drive) {
        ADD_FAILURE() << "the dialog never showed";
        g_drive = nullptr;
        ::KillTimer(nullptr, timer);
    }
}

// The previous table is kept for the destructor, and the flags are set only after the wrappers are
// in place.
ScopedFailingTaskWrites::ScopedFailingTaskWrites(bool failSave, bool failDelete)
    : m_previous(ReplaceTaskSchedulerWrites({FailingSave, PassSetTrigger, FailingDelete}))
{
    g_failSave = failSave;
    g_failDelete = failDelete;
}

// Resets both flags as well, so a later ScopedFailingTaskWrites starts from real writes.
ScopedFailingTaskWrites::~ScopedFailingTaskWrites()
{
    ReplaceTaskSchedulerWrites(m_previous);
    g_failSave = g_failDelete = false;
}
