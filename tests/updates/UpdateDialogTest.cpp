// The update dialog over the test copy of the suite library and the update
// service stand-in: question, download, hand-over, refusal, nothing newer,
// a service that is down, Cancel during a slow download, the automatic and
// update-only modes. A scripted user answers the modal windows from a
// thread timer, which runs inside their message loops.
#include "SuiteServer.h"
#include "uicommon/LayoutCheck.h"
#include "uicommon/UiHarness.h"
#include "app/SuiteBinding.h"
#include "base/Unique.h"
#include "cli/CliProcess.h"
#include "common/BuildTree.h"
#include "base/Text.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "config/Settings.h"
#include "dialogs/UpdatesDlgIds.h"
#include "ui/UpdatesDlg.h"
#include <gtest/gtest.h>
#include <commctrl.h>
#include <deque>
#include <optional>

using namespace uitest;

namespace {

// The update dialog of this thread (shown ones only, unless hidden too).
HWND FindUpdateDialog(bool hiddenToo = false)
{
    // Carries the result and the visibility choice into the capture-less callback through the
    // LPARAM. The callback can't capture locals because it has to convert to a plain function
    // pointer.
    struct Search {
        HWND found;
        bool hiddenToo;
    } search{nullptr, hiddenToo};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            // Only windows that the dialog layer maps to a dialog object count, and of those only
            // the page named dlgUpdate. Returning FALSE stops the enumeration at the first match.
            auto* s = reinterpret_cast<Search*>(p);
            const CBaseDlg* dialog = CBaseDlg::FromHandle(w);
            if (dialog && dialog->PageName == L"dlgUpdate" && (s->hiddenToo || ::IsWindowVisible(w))) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    // Null when no window matched. The tests use that to wait, or to check that the dialog has
    // gone.
    return search.found;
}

// A message box of this thread: a shown system dialog not of our dialog layer.
HWND FindBox()
{
    // Written by the callback through the LPARAM. It stays null when no box is up.
    HWND found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            // Sixteen characters are enough to hold the system dialog class name. A longer class
            // name is cut short here and so cannot match.
            wchar_t name[16] = {};
            ::GetClassNameW(w, name, 16);
            // Message boxes use the system dialog class "#32770", but so can our own dialogs.
            // Windows that the dialog layer claims are therefore left out, so the update dialog
            // itself is never taken for a box.
            if (std::wstring(name) == L"#32770" && ::IsWindowVisible(w) && !Dialog::FromHandle(w)) {
                *reinterpret_cast<HWND*>(p) = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The box's message: its longest static text.
std::wstring BoxText(HWND box)
{
    // Empty when the box has no static text. The icon of a box is also a Static, usually without
    // text, so taking the longest text skips it.
    std::wstring longest;
    // Walks the box's children in Z order, from the first child through each next sibling.
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        ::GetClassNameW(child, name, 16);
        // Read for every child, but only Static children can replace the current longest.
        const std::wstring text = Text(child);
        if (std::wstring(name) == L"Static" && text.size() > longest.size())
            longest = text;
    }
    return longest;
}

// The text of the control with this ID in the given dialog.
std::wstring Label(HWND dialog, int id)
{
    // Control and Text come from the UI harness. The tests compare the result against localized
    // strings from GetText.
    return Text(Control(dialog, id));
}

// The bar's current position. The tests read it as a percentage, 0 to 100, and compare it with the
// "N %" label.
int BarPosition(HWND dialog)
{
    return static_cast<int>(::SendMessageW(Control(dialog, IDC_UPDATE_PROGRESS_BAR), PBM_GETPOS, 0, 0));
}

// A user who acts from a thread timer, one step after the other: each step
// returns true once it saw what it waits for and did its part. A step that
// waits too long fails the test; the user then answers every box and
// cancels every dialog until none is left.
class ScriptedUser {
public:
    // Only one user is active at a time. The timer callback reaches it through s_current, so
    // constructing a second one redirects every tick to the newest.
    ScriptedUser() { s_current = this; }
    // Runs when the test's scope ends. It stops the timer first, so no tick reaches a user that is
    // being destroyed.
    ~ScriptedUser()
    {
        if (m_timer)
            ::KillTimer(nullptr, m_timer);
        s_current = nullptr;
        // gtest evaluates the streamed message only when the expectation fails. So front() is read
        // only when steps remain.
        EXPECT_TRUE(m_steps.empty()) << "the user never got to: " << m_steps.front().first;
    }
    // Not copyable: s_current points at this exact object.
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

    // Steps are queued in call order and run one at a time from the front. Then returns the user,
    // so calls can be chained.
    ScriptedUser& Then(std::string name, std::function<bool()> step)
    {
        m_steps.emplace_back(std::move(name), std::move(step));
        // A thread timer with no window. Its WM_TIMER reaches Tick from any message loop of this
        // thread, including the modal loops of message boxes and of RunUpdateDialog. It fires
        // every 40 ms.
        if (!m_timer)
            m_timer = ::SetTimer(nullptr, 0, 40, &ScriptedUser::Tick);
        // Adding a step restarts the wait clock. A chain built right before RunUpdateDialog
        // therefore gives the first step the full timeout from that moment.
        m_stepStart = ::GetTickCount();
        return *this;
    }
    // True once every step has seen what it waited for. After a timeout the steps are cleared, so
    // Done is also true then, but ADD_FAILURE has already failed the test.
    bool Done() const { return m_steps.empty(); }

private:
    // A static function, because a timer callback gets no object pointer. s_current stands in for
    // it.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        // Null between users. Ticks then do nothing until KillTimer runs or a new user registers.
        ScriptedUser* self = s_current;
        // A step that pumps messages, for example while clicking or capturing, lets the timer fire
        // inside it. The busy flag makes that nested tick return instead of running Step again.
        if (!self || self->m_busy)
            return;
        // Set around the step and cleared afterwards, so the next regular tick can run the next
        // step.
        self->m_busy = true;
        // One step per tick at most, so each modal window gets at least one timer period to react
        // to what the step posted.
        self->Step();
        self->m_busy = false;
    }

    // Either advances the script or, after a timeout, tears down whatever is still open.
    void Step()
    {
        // In rescue mode each tick clears at most one window. A shown box gets OK or Yes,
        // whichever of the two buttons it has; otherwise the shown update dialog gets Cancel. This
        // repeats until the modal loops end and RunUpdateDialog returns.
        if (m_rescue) {
            if (HWND box = FindBox()) {
                for (int id : {IDOK, IDYES})
                    if (::GetDlgItem(box, id))
                        ::PostMessageW(box, WM_COMMAND, id, 0);
            } else if (HWND dialog = FindUpdateDialog()) {
                ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }
            // Rescue never goes back to the script: the steps were cleared when it began.
            return;
        }
        // Nothing left to do; later ticks are idle until the destructor stops the timer.
        if (m_steps.empty())
            return;
        // A step that returns false is asked again on the next tick.
        if (m_steps.front().second()) {
            // The step that succeeded is removed. The next step starts waiting with a fresh clock.
            m_steps.pop_front();
            // Each step gets its own 30 s, counted from when the step before it finished.
            m_stepStart = ::GetTickCount();
        } else if (::GetTickCount() - m_stepStart > 30000) {
            // The failure names the step that never saw what it waited for.
            ADD_FAILURE() << "the user waited in vain for: " << m_steps.front().first;
            // Dropping the remaining steps keeps the destructor's check from reporting them again.
            m_steps.clear();
            // From here on, each tick runs the rescue branch above.
            m_rescue = true;
        }
    }

    // The one active user. The constructor sets it and the destructor clears it.
    static inline ScriptedUser* s_current = nullptr;
    // Each step has a name, which failure messages show, and a check that acts once its condition
    // holds.
    std::deque<std::pair<std::string, std::function<bool()>>> m_steps;
    // Zero until the first Then creates the timer, so Then creates it only once.
    UINT_PTR m_timer = 0;
    // Tick count when the current front step started waiting.
    DWORD m_stepStart = 0;
    // Guards Step against reentry through nested message loops.
    bool m_busy = false;
    // Set once, after a timeout. Cleared only with the object.
    bool m_rescue = false;
};

// A step: the box with this text is up; answer it with the button.
std::function<bool()> AnswerBox(const std::wstring& textId, int button, std::wstring* seen = nullptr)
{
    // Copies the text ID, the button and the pointer, so the step outlives the call that built it.
    return [=] {
        // Waits, by returning false, until any box is shown. The text is checked only after that.
        HWND box = FindBox();
        if (!box)
            return false;
        // A box with other text is still answered. The mismatch is reported as a failure, not
        // waited out.
        EXPECT_EQ(BoxText(box), GetText(textId));
        // Lets a test compare the message after the box is gone.
        if (seen)
            *seen = BoxText(box);
        ::PostMessageW(box, WM_COMMAND, button, 0);
        // The WM_COMMAND is posted, not sent, so the box closes in its own loop after the step has
        // returned.
        return true;
    };
}

// The same by keyboard: the key of the box's button (Y, N) or Enter.
std::function<bool()> AnswerBoxByKey(const std::wstring& textId, WORD key)
{
    // Like AnswerBox, but through real keyboard input, so the box's own key handling is tested.
    return [=] {
        HWND box = FindBox();
        // SendInput goes to the foreground window. Until the box is in front, the keys could land
        // elsewhere, so the step waits.
        if (!box || ::GetForegroundWindow() != box)
            return false;
        EXPECT_EQ(BoxText(box), GetText(textId));
        // One key-down and one key-up, for the same virtual key.
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wVk = input[1].ki.wVk = key;
        // Only the second event is a release; the first is left as a press.
        input[1].ki.dwFlags = KEYEVENTF_KEYUP;
        ::SendInput(2, input, sizeof(INPUT));
        // The key is queued and not checked. The next step sees whether it worked.
        return true;
    };
}

// A key to the update dialog, sent while it is the active window.
std::function<bool()> PressOnDialog(WORD key)
{
    // Waits until the dialog is shown and in front, and no box covers it, so the key reaches the
    // dialog.
    return [=] {
        HWND dialog = FindUpdateDialog();
        // A box still up means the dialog is not what the key would reach.
        if (!dialog || FindBox() || ::GetForegroundWindow() != dialog)
            return false;
        // Press and release, built the same way as in AnswerBoxByKey.
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wVk = input[1].ki.wVk = key;
        input[1].ki.dwFlags = KEYEVENTF_KEYUP;
        ::SendInput(2, input, sizeof(INPUT));
        // Steps such as "Escape closes once nothing runs" call the step built here directly and
        // return its result.
        return true;
    };
}

// Each test runs against the test suite binding, under a separate settings brand and a scratch
// program folder. Every launch request is recorded instead of being carried out.
class UpdateDialogTest : public ::testing::Test {
public:
    // Saves the installation and the binding before changing them, so TearDown can restore both.
    void SetUp() override
    {
        // Settings now go under the test brand's registry key, which TearDown deletes.
        SetSettingsBrand(L"KelvaneUpdatesTest");
        // A copy of the whole installation, taken before the fields below are changed.
        m_installation = Installation();
        Installation().UProductID = L"KVREG"; // 9.0.0 on the service
        // Older than the service's release, so the tests find a newer version unless they change
        // this.
        Installation().Version = L"1.0.0.0";
        Installation().ProgramName = L"Kelvane";
        // The downloaded SetUp.exe lands in the scratch folder, where the tests look for it.
        Installation().ProgramFolder = m_program.Path();
        // The previous binding, kept for TearDown.
        m_binding = SuiteBinding();
        // The dialog now talks to the test copy of the suite library.
        SuiteBinding() = TestSuite();
    }
    // Undoes SetUp in reverse order.
    void TearDown() override
    {
        // The binding goes back first, while the test brand is still set.
        SuiteBinding() = m_binding;
        // Restores the fields that SetUp and the tests changed.
        Installation() = m_installation;
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KelvaneUpdatesTest");
        // The brand goes back to the regular one, for tests outside this fixture.
        SetSettingsBrand(L"Velmark");
        // Lets the thread handle what is still posted to it before the next test begins.
        Pump(50);
    }

    // The service answers in this mode from the good release.
    void Serve(const std::wstring& mode, int timeoutSeconds = 5)
    {
        // The previous settings end before the new ones are built.
        m_service.reset();
        // The timeout is in seconds. The slow tests raise it so that the download can finish
        // within it.
        m_service.emplace(ServerUrl(mode, L"good"), timeoutSeconds);
    }
    // A loopback port nothing listens on (the discard service is not run).
    void ServeDown()
    {
        // Ended first, like in Serve.
        m_service.reset();
        // A short timeout, so the failure comes soon.
        m_service.emplace(L"http://127.0.0.1:9/ok/good", 2);
    }

    // Where the downloaded installer is expected.
    std::wstring SetupFile() const { return m_program.Path() + L"\\SetUp.exe"; }
    // INVALID_FILE_ATTRIBUTES means the file is not there.
    bool SetupExists() const { return ::GetFileAttributesW(SetupFile().c_str()) != INVALID_FILE_ATTRIBUTES; }

    // Shot and layout check of the shown dialog.
    void Look(const std::wstring& state)
    {
        // Only a shown dialog can be captured.
        HWND dialog = FindUpdateDialog();
        // ASSERT returns from Look only; the calling step goes on.
        ASSERT_TRUE(dialog);
        // The layout check runs before the capture.
        ExpectSoundLayout(dialog);
        // The shot is stored under the state name each caller passes.
        ExpectShot(CaptureClient(dialog), L"updates", L"dlgUpdate", state);
    }

    // The program folder of this test. Downloads land here.
    ScratchDir m_program{L"UpdatesProgram"};
    // Used through its constructor and destructor only; nothing else in the tests touches it.
    TestBrandFolder m_brand{L"updates"}; // empty: the built-in art shows
    // The state saved by SetUp.
    CInstallation m_installation;
    // The state saved by SetUp.
    CSuiteBinding m_binding;
    // Empty until Serve or ServeDown. Re-created on each call.
    std::optional<ServiceSettings> m_service;
    // Every request that the dialog asked the launcher to carry out.
    std::vector<LaunchRequest> m_launched;
    DWORD m_launchResult = ERROR_SUCCESS;
    // Nothing is started. The request is only recorded, and the configured result is returned.
    ScopedUpdateLauncher m_launcher{[this](const LaunchRequest& r) {
        m_launched.push_back(r);
        return m_launchResult;
    }};
};

} // namespace

// The slow mode keeps the download running long enough for the bar to be caught between 20 and 80.
TEST_F(UpdateDialogTest, ANewerVersionAcceptedDownloadsWithProgressAndHandsOverToTheProgram)
{
    // Slow mode, with the default timeout of 5 s.
    Serve(L"slow");
    // Built before RunUpdateDialog, so its timer runs inside the dialog's loop.
    ScriptedUser user;
    // -1 until the step reads the bar.
    int midway = -1;
    user.Then("the question", AnswerBox(L"UPDLG_CONFIRM", IDYES))
        .Then("progress midway",
              [&] {
                  // Without a dialog the step uses 0, which is out of range, so it keeps waiting.
                  HWND d = FindUpdateDialog();
                  // Read once for the range check. The label check below reads the bar again, so
                  // both values come from one moment.
                  midway = d ? BarPosition(d) : 0;
                  // Outside 20 to 80 the step waits for a later tick.
                  if (midway < 20 || midway > 80)
                      return false;
                  // The status label, while the download runs.
                  EXPECT_EQ(Label(d, IDC_STATIC_STATUS), GetText(L"UPDLG_DWNLOADING"));
                  EXPECT_EQ(Label(d, IDC_STATIC_VERSION),
                            GetText(L"UPDLG_DWNVERSION", {{L"UPDATE_VERSION", L"9.0.0"}}));
                  // The percentage label has to match the bar.
                  EXPECT_EQ(Label(d, IDC_STATIC_PROGRESS), std::to_wstring(BarPosition(d)) + L" %");
                  // The size label has to show the 200 KB total. Only the total is checked,
                  // because the part already downloaded keeps changing.
                  EXPECT_NE(Label(d, IDC_STATIC_FILESIZE).find(L" KB/200 KB"), std::wstring::npos)
                      << ToUtf8(Label(d, IDC_STATIC_FILESIZE));
                  // The button still reads Cancel while the download runs.
                  EXPECT_EQ(Text(Control(d, IDCANCEL)), GetText(L"CANCEL"));
                  // Shot of the download in progress.
                  Look(L"downloading");
                  // The step has seen the download midway.
                  return true;
              })
        .Then("completion",
              [&] {
                  // When the download is complete, the Cancel button reads Close.
                  HWND d = FindUpdateDialog();
                  // Waits for that change.
                  if (!d || Text(Control(d, IDCANCEL)) != GetText(L"CLOSE"))
                      return false;
                  // The completed state.
                  EXPECT_EQ(Label(d, IDC_STATIC_STATUS), GetText(L"UPDLG_DWNCOMPLETED"));
                  // A complete download shows 100 on the bar.
                  EXPECT_EQ(BarPosition(d), 100);
                  // The same as a label.
                  EXPECT_EQ(Label(d, IDC_STATIC_PROGRESS), L"100 %");
                  // Full size, with both halves at 200 KB.
                  EXPECT_EQ(Label(d, IDC_STATIC_FILESIZE),
                            GetText(L"UPDLG_DWNPERCEN", {{L"DOWNLOAD_PROGRESS", L"200 KB/200 KB"}}));
                  // Shot of the completed state.
                  Look(L"completed");
                  // The step has seen the completed state.
                  return true;
              })
        .Then("Close by keyboard (the focused button)", PressOnDialog(VK_SPACE));
    // Manual mode with no owner. The call returns after the dialog closes.
    RunUpdateDialog(nullptr, UpdateDialogMode::Manual);

    // True unless the script ran out of time.
    EXPECT_TRUE(user.Done());
    // Not even hidden: the dialog is gone.
    EXPECT_FALSE(FindUpdateDialog(true));
    // Exactly one hand-over.
    ASSERT_EQ(m_launched.size(), 1u);
    EXPECT_EQ(m_launched[0].verb, L"open");
    EXPECT_EQ(m_launched[0].file, ProgramFilePath());
    // The program is opened with -s.
    EXPECT_EQ(m_launched[0].parameters, L"-s");
    EXPECT_EQ(m_launched[0].show, SW_SHOWNORMAL);
    // The installer stays on disk.
    EXPECT_TRUE(SetupExists());
    // Only the installer is left in the program folder.
    EXPECT_EQ(FilesIn(m_program.Path()), std::vector<std::wstring>{L"SetUp.exe"});
}

// None of these outcomes hands anything over or leaves an installer behind.
TEST_F(UpdateDialogTest, QuestionsAndOutcomesWithoutADownloadHandedOver)
{
    // A name for the trace, the setup of the service, the user's steps, and whether an installer
    // should remain.
    struct Case {
        const char* name;
        // Prepares the service and the version before the run.
        std::function<void(UpdateDialogTest&)> arrange;
        // Handed to a fresh ScriptedUser for each case.
        std::vector<std::pair<std::string, std::function<bool()>>> user;
        // False in every case below.
        bool downloaded;
    };
    // Builds a step that waits until both the dialog and a box are shown, then captures the dialog
    // under the given state.
    const auto shot = [this](const wchar_t* state) {
        // The state is a string literal, so it is copied as a pointer.
        return [this, state] {
            // Waits for both windows.
            if (!FindUpdateDialog() || !FindBox())
                return false;
            // Shot under the given state name.
            Look(state);
            // The step has captured the state.
            return true;
        };
    };
    // Each case runs in turn against the same fixture.
    const Case cases[] = {
        {"a newer version declined closes at once",
         [](UpdateDialogTest& t) { t.Serve(L"ok"); },
         {{"the question", shot(L"question")}, {"No", AnswerBox(L"UPDLG_CONFIRM", IDNO)}},
         false},
        {"nothing newer: told so, then closed",
         [](UpdateDialogTest& t) {
             // Answers normally.
             t.Serve(L"ok");
             // Equal to the version on the service, so nothing is newer.
             Installation().Version = L"9.0.0";
         },
         {{"the labels under the box",
           [this] {
               // Checks the dialog while the "no update" box is still up.
               HWND d = FindUpdateDialog();
               // Waits for both windows.
               if (!d || !FindBox())
                   return false;
               // The first line of the "up to date" text.
               EXPECT_EQ(Label(d, IDC_STATIC_STATUS), GetText(L"UPDLG_NO1"));
               // The second line.
               EXPECT_EQ(Label(d, IDC_STATIC_VERSION), GetText(L"UPDLG_NO2"));
               // Nothing runs any more, so the button reads Close.
               EXPECT_EQ(Text(Control(d, IDCANCEL)), GetText(L"CLOSE"));
               // Shot of the up-to-date state.
               Look(L"uptodate");
               // The step has checked the labels.
               return true;
           }},
          {"OK", AnswerBox(L"UPDLG_NO3", IDOK)}},
         false},
        {"the service down: an error, the dialog stays until Close",
         [](UpdateDialogTest& t) { t.ServeDown(); },
         {{"the error box", AnswerBox(L"UPDLG_FAILED", IDOK)},
          {"the failed state",
           [this] {
               // Checks the dialog after the error box is gone.
               HWND d = FindUpdateDialog();
               // Waits until the box has closed.
               if (!d || FindBox())
                   return false;
               // The failed state.
               EXPECT_EQ(Label(d, IDC_STATIC_STATUS), GetText(L"UPDLG_DWNFAILED"));
               // The button reads Close.
               EXPECT_EQ(Text(Control(d, IDCANCEL)), GetText(L"CLOSE"));
               // Shot of the failed state.
               Look(L"failed");
               // Clicks Close with the mouse.
               MouseClick(Control(d, IDCANCEL));
               // The step has closed the dialog.
               return true;
           }}},
         false},
        {"closing the window while the check hangs asks first, then closes at once",
         [](UpdateDialogTest& t) {
             // Ended first, like in Serve.
             t.m_service.reset();
             // The silent service never answers. Its 3 s timeout is longer than the step needs to
             // close the window during the check.
             t.m_service.emplace(ServerUrl(L"silent", L"good"), 3);
         },
         {{"Alt+F4 while checking",
           [] {
               // While the check hangs, the button still reads Cancel.
               HWND d = FindUpdateDialog();
               // Waits for the check to be running.
               if (!d || Text(Control(d, IDCANCEL)) != GetText(L"CANCEL"))
                   return false;
               ::PostMessageW(d, WM_CLOSE, 0, 0);
               // Alt+F4 is simulated by posting WM_CLOSE.
               return true;
           }},
          {"are you sure? Yes", AnswerBox(L"UPDLG_CANCELCONFIRM", IDYES)}},
         false},
        {"a refused manifest is a failure like any other",
         [](UpdateDialogTest& t) {
             // Ended first, like in Serve.
             t.m_service.reset();
             // The manifest is refused, so no download is started.
             t.m_service.emplace(ServerUrl(L"ok", L"flipped"), 5);
         },
         {{"the error box", AnswerBox(L"UPDLG_FAILED", IDOK)},
          {"Escape closes once nothing runs", [] {
               // Escape is pressed only after the failure has turned the button into Close.
               HWND d = FindUpdateDialog();
               // Waits for that.
               if (!d || FindBox() || Text(Control(d, IDCANCEL)) != GetText(L"CLOSE"))
                   return false;
               // Builds the key step and runs it at once. Its own conditions decide whether this
               // step is done.
               return PressOnDialog(VK_ESCAPE)();
           }}},
         false},
    };
    // Runs the cases one after the other against the same fixture.
    for (const Case& c : cases) {
        // Failures carry the name of the case.
        SCOPED_TRACE(c.name);
        // Requests left over from an earlier case are dropped.
        m_launched.clear();
        // Restored before each case, because the "nothing newer" case sets it to the service's
        // version.
        Installation().Version = L"1.0.0.0";
        // Prepares the service for the case.
        c.arrange(*this);
        {
            // Scoped to the case, so its destructor checks the steps and stops the timer before
            // the next case starts.
            ScriptedUser user;
            // Copies the case's steps into the user.
            for (const auto& [name, step] : c.user)
                user.Then(name, step);
            // Returns once the dialog has closed.
            RunUpdateDialog(nullptr, UpdateDialogMode::Manual);
            // True unless a step ran out of time.
            EXPECT_TRUE(user.Done());
        }
        // Not even hidden.
        EXPECT_FALSE(FindUpdateDialog(true));
        // Nothing was launched.
        EXPECT_TRUE(m_launched.empty());
        // False for every case here.
        EXPECT_EQ(SetupExists(), c.downloaded);
    }
}

// With the prompt setting off, the download starts without the question.
TEST_F(UpdateDialogTest, WithoutPromptTheDownloadStartsAtOnce)
{
    // Zero turns the prompt off.
    WriteSetting(Setting::PromptUpdates, 0);
    // Answers normally.
    Serve(L"ok");
    // Runs in the dialog's loop.
    ScriptedUser user;
    // Checked on every tick until completion, so a box showing up at any point fails the test.
    user.Then("completion without any question", [] {
        // The step waits for the dialog first.
        HWND d = FindUpdateDialog();
        // No question may show up at any tick.
        EXPECT_FALSE(FindBox());
        // Waits until the button reads Close.
        if (!d || Text(Control(d, IDCANCEL)) != GetText(L"CLOSE"))
            return false;
        // Closes the dialog.
        Click(Control(d, IDCANCEL));
        // The step has closed the dialog.
        return true;
    });
    // Manual mode, no owner.
    RunUpdateDialog(nullptr, UpdateDialogMode::Manual);
    // True unless the script ran out of time.
    EXPECT_TRUE(user.Done());
    // One hand-over.
    EXPECT_EQ(m_launched.size(), 1u);
    // The installer stays on disk.
    EXPECT_TRUE(SetupExists());
}

// A 10 s timeout, so the slow download stays within it.
TEST_F(UpdateDialogTest, CancelDuringASlowDownloadAsksNoGoesOnYesClosesAtOnceAndNothingIsHandedOver)
{
    // Slow, with a 10 s timeout.
    Serve(L"slow", 10);
    // Answers the windows by keyboard.
    ScriptedUser user;
    // The bar position when the first Cancel is pressed.
    int before = 0;
    // When Yes was pressed on the second confirmation.
    DWORD cancelledAt = 0;
    // The question is answered with the Y key.
    user.Then("the question", AnswerBoxByKey(L"UPDLG_CONFIRM", 'Y'))
        .Then("some progress", [&] {
            // The step waits for the dialog.
            HWND d = FindUpdateDialog();
            // Zero without a dialog.
            before = d ? BarPosition(d) : 0;
            // Escape is pressed only once at least 5 percent has arrived.
            return before >= 5 && PressOnDialog(VK_ESCAPE)();
        })
        .Then("are you sure? No", AnswerBoxByKey(L"UPDLG_CANCELCONFIRM", 'N'))
        .Then("the download goes on",
              [&] {
                  // The step waits for the dialog.
                  HWND d = FindUpdateDialog();
                  // More than 10 more points after No shows that the download kept running.
                  return d && !FindBox() && BarPosition(d) > before + 10;
              })
        .Then("Cancel again", [&] {
            // The step waits for the dialog.
            HWND d = FindUpdateDialog();
            // Waits until the dialog shows again.
            if (!d)
                return false;
            // The download must not be complete before the second Cancel.
            EXPECT_LT(BarPosition(d), 100);
            // Escape cancels again.
            return PressOnDialog(VK_ESCAPE)();
        })
        .Then("are you sure? Yes", [&] {
            // Yes by key. The time is taken only once the key has been sent.
            if (!AnswerBoxByKey(L"UPDLG_CANCELCONFIRM", 'Y')())
                return false;
            // Start of the closing time measured below.
            cancelledAt = ::GetTickCount();
            // The step has answered Yes.
            return true;
        });
    // Manual mode, no owner.
    RunUpdateDialog(nullptr, UpdateDialogMode::Manual);
    // Time between the Yes and the return of RunUpdateDialog.
    const DWORD closedAfter = ::GetTickCount() - cancelledAt;
    // True unless the script ran out of time.
    EXPECT_TRUE(user.Done());
    // At once: not after the download's remaining seconds.
    EXPECT_LT(closedAfter, 1500u);
    // Nothing was launched.
    EXPECT_TRUE(m_launched.empty());
    // The library drops its unfinished file when the cancel reaches it.
    EXPECT_TRUE(WaitUntil([&] { return FilesIn(m_program.Path()).empty(); }, 5000))
        << FilesIn(m_program.Path()).size() << " files left";
    // A later, delayed hand-over would show up during this pause.
    Pump(300);
    // Still nothing launched.
    EXPECT_TRUE(m_launched.empty());
}

// Stands in for the main window as the owner.
TEST_F(UpdateDialogTest, AutomaticModeShowsTheDialogOnlyForANewerVersionAndLeavesTheOwnerUsable)
{
    // A plain window in the main window's place.
    HWND main = ::CreateWindowExW(0, L"STATIC", L"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    // The test needs the owner window.
    ASSERT_TRUE(main);
    // Destroys the owner at the end of the scope, even when an ASSERT below returns early.
    struct Destroy {
        HWND w;
        // The destructor does the destroying.
        ~Destroy() { ::DestroyWindow(w); }
    } destroyMain{main};

    // Off: nothing is checked, nothing shows.
    WriteSetting(Setting::AutoUpdates, 0);
    // Answers normally.
    Serve(L"ok");
    // With automatic updates off, this returns and no dialog exists, not even a hidden one.
    RunUpdateDialog(main, UpdateDialogMode::Automatic);
    // Nothing was created.
    EXPECT_FALSE(FindUpdateDialog(true));

    // Nothing newer: the hidden dialog goes away unseen.
    WriteSetting(Setting::AutoUpdates, 1);
    // Nothing newer on the service.
    Installation().Version = L"9.0.0";
    // Automatic mode creates the dialog hidden and returns without waiting for it to close.
    RunUpdateDialog(main, UpdateDialogMode::Automatic);
    // The hidden dialog exists.
    EXPECT_TRUE(FindUpdateDialog(true));
    // But it is not shown.
    EXPECT_FALSE(FindUpdateDialog());
    // It must go away by itself within 10 s, and no box may be left behind.
    EXPECT_TRUE(WaitUntil([] { return !FindUpdateDialog(true); }, 10000));
    // No box was left behind.
    EXPECT_FALSE(FindBox());

    // Newer: the dialog shows, modeless; the owner stays usable, and another
    // request while it is open is told so.
    Installation().Version = L"1.0.0.0";
    // Turned off, so no question blocks the automatic download.
    WriteSetting(Setting::PromptUpdates, 0);
    // Slow, with a 10 s timeout.
    Serve(L"slow", 10);
    // Returns while the modeless dialog keeps running in this thread's loop. The WaitUntil calls
    // below have to keep it going.
    RunUpdateDialog(main, UpdateDialogMode::Automatic);
    // Waits for the dialog to show.
    ASSERT_TRUE(WaitUntil([] { return FindUpdateDialog() != nullptr; }, 10000));
    // The shown dialog.
    HWND dialog = FindUpdateDialog();
    EXPECT_EQ(::GetWindow(dialog, GW_OWNER), main);
    // The modeless dialog leaves its owner enabled.
    EXPECT_TRUE(::IsWindowEnabled(main));
    // Waits for the download to begin.
    ASSERT_TRUE(WaitUntil([&] { return BarPosition(dialog) > 0; }, 10000));
    {
        // Scoped, so it ends before the next request.
        ScriptedUser user;
        // Filled in by AnswerBox.
        std::wstring told;
        // Records the text of the box.
        user.Then("NOUPDATESMSG", AnswerBox(L"NOUPDATESMSG", IDOK, &told));
        // A manual request while the dialog is open does not open a second dialog. It shows a box,
        // which the user answers.
        RunUpdateDialog(main, UpdateDialogMode::Manual);
        // True unless the script ran out of time.
        EXPECT_TRUE(user.Done());
        // The recorded message has to match.
        EXPECT_EQ(told, GetText(L"NOUPDATESMSG"));
    }
    // The first dialog, still downloading, in automatic mode.
    ExpectShot(CaptureClient(dialog), L"updates", L"dlgUpdate", L"automatic");
    {
        // Scoped, so it ends before the checks below.
        ScriptedUser user;
        // Answers the confirmation with Yes.
        user.Then("are you sure? Yes", AnswerBox(L"UPDLG_CANCELCONFIRM", IDYES));
        // The confirmation box runs its own loop, where the user's timer answers it. The dialog
        // must then be gone within 3 s.
        Click(Control(dialog, IDCANCEL));
        // The dialog must close within 3 s.
        EXPECT_TRUE(WaitUntil([] { return !FindUpdateDialog(true); }, 3000));
        // True unless the script ran out of time.
        EXPECT_TRUE(user.Done());
    }
    // Nothing was launched.
    EXPECT_TRUE(m_launched.empty());
    // The owner survives its dialog.
    EXPECT_TRUE(::IsWindow(main));
}

// Two rounds: the first hand-over succeeds, the second one fails with ERROR_FILE_NOT_FOUND.
TEST_F(UpdateDialogTest, UpdateOnlyStartsTheUpdaterItselfAndSaysSoWhenItCannot)
{
    // No question.
    WriteSetting(Setting::PromptUpdates, 0);
    // Answers normally.
    Serve(L"ok");
    // Runs the round once for success and once for the failure.
    for (const DWORD result : {DWORD(ERROR_SUCCESS), DWORD(ERROR_FILE_NOT_FOUND)}) {
        // Failures carry the launcher's result.
        SCOPED_TRACE(result);
        // Requests from the earlier round are dropped.
        m_launched.clear();
        m_launchResult = result;
        ::DeleteFileW(SetupFile().c_str());
        // Runs in the dialog's loop.
        ScriptedUser user;
        // Only the failed hand-over adds the steps below.
        if (result != ERROR_SUCCESS) {
            // When the updater cannot start, the dialog says that the update was downloaded but
            // not installed, and a box explains why.
            user.Then("downloaded, not installed", [this] {
                // The step waits for the dialog.
                HWND d = FindUpdateDialog();
                // Waits for both windows.
                if (!d || !FindBox())
                    return false;
                // The "downloaded, not installed" status.
                EXPECT_EQ(Label(d, IDC_STATIC_STATUS), GetText(L"UPDLG_NOTINSTALLED"));
                // Shot of that state.
                Look(L"notinstalled");
                // Answers the explanation box with OK.
                return AnswerBox(L"UPDLG_NOTINSTALLEDMSG", IDOK)();
            });
        }
        // Waits until nothing runs and no box is up.
        user.Then("Close", [] {
            // The step waits for the dialog.
            HWND d = FindUpdateDialog();
            // Waits until the button reads Close.
            if (!d || FindBox() || Text(Control(d, IDCANCEL)) != GetText(L"CLOSE"))
                return false;
            // Alone on the screen: the task bar shows it.
            EXPECT_TRUE(::GetWindowLongPtrW(d, GWL_EXSTYLE) & WS_EX_APPWINDOW);
            // No owner in this mode.
            EXPECT_FALSE(::GetWindow(d, GW_OWNER));
            // Closes the dialog.
            Click(Control(d, IDCANCEL));
            // The step has closed the dialog.
            return true;
        });
        // Update-only mode, no owner.
        RunUpdateDialog(nullptr, UpdateDialogMode::UpdateOnly);
        // True unless the script ran out of time.
        EXPECT_TRUE(user.Done());
        // The updater is requested once, even in the round where it cannot start.
        ASSERT_EQ(m_launched.size(), 1u);
        // The updater in the program folder.
        EXPECT_EQ(m_launched[0].file, m_program.Path() + L"\\UpDates.exe");
        // It gets the program name as -appname.
        EXPECT_EQ(m_launched[0].parameters, L"-appname \"Kelvane\"");
        // The installer stays in both rounds, since each round downloads again after the delete
        // above.
        EXPECT_TRUE(SetupExists());
    }
}

namespace {

// The top-level windows of a process: its update dialog (the one with the
// status label) and a message box (with the given button).
struct ProcessWindows {
    // Only windows of this process count.
    DWORD pid;
    // The button that marks a box.
    int boxButton;
    // Null until found.
    HWND dialog = nullptr;
    // Null until found.
    HWND box = nullptr;
};

// Sorts the visible top-level windows of another process into the dialog and the box. When several
// match, the last one enumerated wins.
ProcessWindows FindProcessWindows(DWORD pid, int boxButton)
{
    // The window handles stay null.
    ProcessWindows found{pid, boxButton};
    ::EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            // The search state, passed through the LPARAM.
            auto* f = reinterpret_cast<ProcessWindows*>(p);
            // Set by GetWindowThreadProcessId.
            DWORD owner = 0;
            ::GetWindowThreadProcessId(w, &owner);
            // Windows of other processes, and hidden ones, are skipped.
            if (owner != f->pid || !::IsWindowVisible(w))
                return TRUE;
            // The status label marks the update dialog, so a box that happens to have the same
            // button is never taken for it.
            if (::GetDlgItem(w, IDC_STATIC_STATUS))
                f->dialog = w;
            else if (::GetDlgItem(w, f->boxButton))
                f->box = w;
            // Every window is looked at; the enumeration never stops early.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    // Either handle is null when no window matched.
    return found;
}

// Waits until the process shows the dialog and a box with the button.
ProcessWindows WaitForBox(DWORD pid, int button)
{
    // 300 tries, 100 ms apart: about 30 seconds.
    for (int i = 0; i < 300; ++i) {
        // Searched again on every try.
        ProcessWindows w = FindProcessWindows(pid, button);
        // Both windows are needed.
        if (w.dialog && w.box)
            return w;
        ::Sleep(100);
    }
    // A last search after the timeout. The caller asserts on what it returns.
    return FindProcessWindows(pid, button);
}

} // namespace

// The program itself with the `update` option, the test library beside it:
// no main window, the question, the download, and the updater it cannot
// start (there is none) reported as downloaded, not installed.
TEST_F(UpdateDialogTest, TheUpdateOptionOfTheProgramEndToEnd)
{
    // A fixed folder, where the installed copy runs.
    const std::wstring folder = L"C:\\UpdatesE2E\\Program";
    // The installed copy is needed.
    ASSERT_TRUE(InstallCopy(folder));
    // The test library goes beside the program.
    ASSERT_TRUE(::CopyFileW(BuildTreePath(KV_SUITE_DLL_DIR_HOST "/SanquorLight.dll").c_str(),
                            (folder + L"\\SanquorLight.dll").c_str(), FALSE));
    // Under the program's real settings brand, pointed at the test service.
    ServiceSettings settings(ServerUrl(L"ok", L"good"), 5, L"Velmark");
    ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Velmark\\KVREG", L"PromptUpdates");

    // The program is started with /update.
    std::wstring command = L"\"" + folder + L"\\Kelvane.exe\" /update";
    // Only the size is set.
    STARTUPINFOW startup{sizeof startup};
    // Filled in by CreateProcessW.
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's mutable buffer.
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                                 &startup, &process));
    // Both handles are closed when the test ends, whatever way it ends.
    UniqueHandle processHandle(process.hProcess), threadHandle(process.hThread);

    // Waits for the question.
    ProcessWindows asked = WaitForBox(process.dwProcessId, IDYES);
    // No question, no test.
    ASSERT_TRUE(asked.dialog && asked.box) << "no question from the program";
    ::PostMessageW(asked.box, WM_COMMAND, IDYES, 0);

    // No updater was started, so a box with OK follows the download.
    ProcessWindows told = WaitForBox(process.dwProcessId, IDOK);
    // No word, no test.
    ASSERT_TRUE(told.dialog && told.box) << "no word after the download";
    // The box explains that the update was not installed.
    EXPECT_EQ(BoxText(told.box), GetText(L"UPDLG_NOTINSTALLEDMSG"));
    // The dialog shows the "downloaded, not installed" status.
    EXPECT_EQ(Text(::GetDlgItem(told.dialog, IDC_STATIC_STATUS)), GetText(L"UPDLG_NOTINSTALLED"));
    ::PostMessageW(told.box, WM_COMMAND, IDOK, 0);
    // Waits up to 5 s for the box to go before cancelling the dialog.
    for (int i = 0; i < 50 && FindProcessWindows(process.dwProcessId, IDOK).box; ++i)
        ::Sleep(100);
    ::PostMessageW(told.dialog, WM_COMMAND, IDCANCEL, 0);

    // The program must exit within 20 s.
    ASSERT_EQ(::WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
    // Starts as 1, so a failed GetExitCodeProcess does not pass as success.
    DWORD exitCode = 1;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    // A clean exit.
    EXPECT_EQ(exitCode, 0u);
    // Filled in by GetFileAttributesExW.
    WIN32_FILE_ATTRIBUTE_DATA setup{};
    // The installer has to exist.
    ASSERT_TRUE(::GetFileAttributesExW((folder + L"\\SetUp.exe").c_str(), GetFileExInfoStandard, &setup));
    // 200 KB, the total that the size label reported during the download.
    EXPECT_EQ(setup.nFileSizeLow, 200u * 1024);
}
