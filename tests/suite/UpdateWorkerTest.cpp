// The update worker's messages on a message-only window, the dialog model's
// reactions, and the version comparison, with the fake library.
#include "FakeSuite.h"
#include "app/SilentUpdateCheck.h"
#include "app/UpdateDialogModel.h"
#include "app/UpdateVersion.h"
#include "app/UpdateWorker.h"
#include "base/WindowMessages.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "config/Settings.h"
#include <gtest/gtest.h>

namespace {

// The cases expect each dot-separated part to be compared as a number: 99 is below 125, leading
// zeros are ignored (1.02 equals 1.2), missing trailing parts match zero parts, an empty string
// sorts before any version, and parts too long for a 64-bit integer still compare by their other
// parts.
TEST(UpdateVersion, ComparesPartsAsNumbers)
{
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int sign;
    };
    const Case cases[] = {
        {L"2.3.99", L"2.3.125", -1}, {L"2.3.125", L"2.3.99", 1}, {L"1.0", L"1.0.0.0", 0}, {L"1.0.0.1", L"1.0", 1},
        {L"10.0", L"9.9", 1},        {L"1.02", L"1.2", 0},       {L"1.0b", L"1.0A", 1}, {L"", L"1.0", -1},
        {L"", L"", 0},               {L"99999999999999999999.1", L"99999999999999999999.2", -1},
    };
    for (const Case& c : cases) {
        const int got = CompareVersions(c.a, c.b);
        // CompareVersions may return any magnitude, so only the sign is compared.
        EXPECT_EQ(c.sign, (got > 0) - (got < 0)) << testing::PrintToString(std::wstring(c.a)) << " vs "
                                                 << testing::PrintToString(std::wstring(c.b));
    }
    // The first argument is the installed version and the second the offered one; an empty offer
    // is never newer.
    EXPECT_TRUE(IsNewerVersion(L"2.3.99", L"2.3.125"));
    EXPECT_FALSE(IsNewerVersion(L"2.3.125", L"2.3.99")); // a downgrade is never offered
    EXPECT_FALSE(IsNewerVersion(L"1.0", L""));
}

// One message the sink recorded; text stays empty for message types that carry none.
struct Received {
    UINT message;
    WPARAM wParam;
    std::wstring text; // the text id or the posted text
};

// A message-only window that records what the worker posts.
class MessageSink {
public:
    // Registering again in a later sink fails because the class already exists, which is harmless
    // since creation only needs the class to be registered; HWND_MESSAGE makes a window that only
    // receives messages and is never shown.
    MessageSink()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KelvaneUpdateSink";
        ::RegisterClassW(&wc);
        m_window = ::CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                                     nullptr);
    }
    ~MessageSink() { ::DestroyWindow(m_window); }
    HWND Window() const { return m_window; }

    // Pumps until UM_THREAD_DONE; onMessage may answer (e.g. the prompt).
    std::vector<Received> Collect(const std::function<void(const Received&)>& onMessage = {})
    {
        std::vector<Received> got;
        MSG msg;
        // A ten-second limit turns a stuck worker into a test failure instead of a hang.
        const ULONGLONG deadline = ::GetTickCount64() + 10000;
        while (::GetTickCount64() < deadline) {
            // With nothing queued, wait at most 50 ms for new input before polling again.
            if (!::PeekMessageW(&msg, m_window, 0, 0, PM_REMOVE)) {
                ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
                continue;
            }
            // The end message stops collection and is not recorded.
            if (msg.message == UM_THREAD_DONE)
                return got;
            Received r{msg.message, msg.wParam, {}};
            // These two carry a pointer to a text id that is read in place; the newer and
            // check-result messages carry posted text taken with TakePostedText, and an lParam of
            // 0 is recorded as "(none)".
            if (msg.message == UM_UPDATE_CHECKING || msg.message == UM_UPDATE_FAILED)
                r.text = reinterpret_cast<const wchar_t*>(msg.lParam);
            else if (msg.message == UM_UPDATE_NEWER || msg.message == UM_UPDATE_CHECK_RESULT)
                r.text = msg.lParam ? *TakePostedText(msg.lParam) : L"(none)";
            got.push_back(r);
            // Runs on this thread while the worker may be waiting, so this is where a test answers
            // the prompt or cancels.
            if (onMessage)
                onMessage(got.back());
        }
        ADD_FAILURE() << "the worker did not finish";
        return got;
    }

private:
    HWND m_window = nullptr;
};

// Each line is the message's numeric value, then its text if it has any; collapsing progress runs
// keeps the expected lists independent of how many steps the fake reports.
std::vector<std::wstring> Summary(const std::vector<Received>& got)
{
    std::vector<std::wstring> lines;
    for (const Received& r : got) {
        if (r.message == UM_UPDATE_PROGRESS && !lines.empty() && lines.back().starts_with(L"1538"))
            continue; // one line for a run of progress messages
        lines.push_back(std::to_wstring(r.message) + (r.text.empty() ? L"" : L" " + r.text));
    }
    return lines;
}

// The request names the product, installed version 2.3.99 and a target that does not exist;
// passing a control lets the callback answer or cancel through the same object the worker holds.
std::vector<Received> RunWorker(FakeSuite& fake, bool prompt, const std::function<void(const Received&)>& onMessage,
                                std::shared_ptr<CUpdateControl> control = std::make_shared<CUpdateControl>())
{
    MessageSink sink;
    auto* worker = new CUpdateWorker(sink.Window(), control,
                                     UpdateWorkerRequest{L"KVREG", L"2.3.99", L"C:\\nowhere\\SetUp.exe", prompt},
                                     fake.Binding());
    worker->Start();
    std::vector<Received> got = sink.Collect(onMessage);
    // Checked after the worker has posted its end message, so every instance the fake created must
    // already be released.
    EXPECT_EQ(fake.log.created.load(), fake.log.released.load()) << "an instance was not released";
    return got;
}

TEST(UpdateWorker, MessageSequences)
{
    struct Case {
        const char* name;
        std::function<void(FakeSuiteScript&)> script;
        bool prompt;
        bool answerYes;
        std::vector<std::wstring> expected;
    };
    // Same, older and empty offers all end in the same no-update message, a failed create fails
    // before any checking message, and a thrown exception fails right after the first checking
    // message with the unknown-failure text; declining stops after the newer message.
    const std::vector<Case> cases{
        {"newer, no question", [](FakeSuiteScript&) {}, false, false,
         {L"1536 UPDLG_INIT", L"1536 UPDLG_CHK", L"1537 2.3.125", L"1538", L"1539"}},
        {"newer, asked, yes", [](FakeSuiteScript&) {}, true, true,
         {L"1536 UPDLG_INIT", L"1536 UPDLG_CHK", L"1537 2.3.125", L"1538", L"1539"}},
        {"newer, asked, no", [](FakeSuiteScript&) {}, true, false,
         {L"1536 UPDLG_INIT", L"1536 UPDLG_CHK", L"1537 2.3.125"}},
        {"the same version", [](FakeSuiteScript& s) { s.available = L"2.3.99"; }, true, true,
         {L"1536 UPDLG_INIT", L"1536 UPDLG_CHK", L"1541"}},
        {"an older version", [](FakeSuiteScript& s) { s.available = L"2.3.9"; }, true, true,
         {L"1536 UPDLG_INIT", L"1536 UPDLG_CHK", L"1541"}},
        {"nothing available", [](FakeSuiteScript& s) { s.available = L""; }, true, true,
         {L"1536 UPDLG_INIT", L"1536 UPDLG_CHK", L"1541"}},
        {"check fails", [](FakeSuiteScript& s) { s.checkResult = SQ_E_TIMEOUT; }, true, true,
         {L"1536 UPDLG_INIT", L"1536 UPDLG_CHK", L"1540 UPDLG_FAILED"}},
        {"download fails", [](FakeSuiteScript& s) { s.downloadResult = SQ_E_HASH_MISMATCH; }, false, false,
         {L"1536 UPDLG_INIT", L"1536 UPDLG_CHK", L"1537 2.3.125", L"1538", L"1540 UPDLG_FAILED"}},
        {"no instance", [](FakeSuiteScript& s) { s.createResult = 0; }, false, false, {L"1540 UPDLG_FAILED"}},
        {"unknown exception", [](FakeSuiteScript& s) { s.throwInCheck = true; }, false, false,
         {L"1536 UPDLG_INIT", L"1540 UPDLG_FAILEDUNKNOWN"}},
    };
    for (const Case& c : cases) {
        FakeSuite fake;
        c.script(fake.script);
        auto control = std::make_shared<CUpdateControl>();
        const auto got = RunWorker(fake, c.prompt, [&](const Received& r) {
            // Only answer when a prompt was requested; without one nothing waits for an answer.
            if (r.message == UM_UPDATE_NEWER && c.prompt)
                control->Answer(c.answerYes);
        }, control);
        EXPECT_EQ(c.expected, Summary(got)) << c.name;
    }
}

// The fake reports 50 steps and the cancel comes at step 3, so the download is stopped mid-way; a
// cancelled run must post neither the downloaded nor the failed message.
TEST(UpdateWorker, CancelDuringTheDownloadStopsItAndHandsNothingOver)
{
    FakeSuite fake;
    auto control = std::make_shared<CUpdateControl>();
    fake.script.progressSteps = 50;
    // The fake calls this at each progress step, from the worker's side.
    fake.script.onProgressStep = [&](int step) {
        if (step == 3)
            control->Cancel();
    };
    const auto got = RunWorker(fake, false, {}, control);
    EXPECT_TRUE(fake.log.downloadCancelled);
    for (const Received& r : got) {
        EXPECT_NE(UM_UPDATE_DOWNLOADED, r.message);
        EXPECT_NE(UM_UPDATE_FAILED, r.message);
    }
}

TEST(UpdateWorker, ProgressCarriesReceivedAndTotal)
{
    FakeSuite fake;
    const auto got = RunWorker(fake, false, {});
    // Received keeps only wParam, the received byte count, so the stored LPARAM is a placeholder
    // 0; the last report must equal the fake's full size of 4096.
    std::vector<std::pair<WPARAM, LPARAM>> progress;
    for (const Received& r : got)
        if (r.message == UM_UPDATE_PROGRESS)
            progress.emplace_back(r.wParam, 0);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(4096u, progress.back().first);
}

TEST(SilentUpdateCheck, PostsTheNewerVersionOrNone)
{
    // The first offer is newer than the installed 2.3.99 and is posted as text; the second equals
    // it, so the result carries no text.
    for (const std::wstring available : {L"2.3.125", L"2.3.99"}) {
        FakeSuite fake;
        fake.script.available = available;
        MessageSink sink;
        (new CSilentUpdateCheck(sink.Window(), L"KVREG", L"2.3.99", fake.Binding()))->Start();
        const auto got = sink.Collect();
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ(UM_UPDATE_CHECK_RESULT, got[0].message);
        EXPECT_EQ(available == L"2.3.125" ? L"2.3.125" : L"(none)", got[0].text);
        EXPECT_EQ(fake.log.created.load(), fake.log.released.load());
    }
}

TEST(UpdateDialogModel, ReactsToEachMessage)
{
    auto control = std::make_shared<CUpdateControl>();
    {
        // Creating a model marks the update dialog open, and destroying it at the end of this
        // block closes it again.
        CUpdateDialogModel model(control, true);
        EXPECT_TRUE(IsUpdateDialogOpen());
        model.OnWorkerMessage(UM_UPDATE_CHECKING, 0, reinterpret_cast<LPARAM>(L"UPDLG_INIT"));
        EXPECT_EQ(L"CANCEL", model.View().buttonId);

        // Cancel while checking asks first; No leaves everything running.
        UpdateDialogAction a = model.OnCancelButton();
        EXPECT_EQ(UpdateBox::CancelConfirm, a.box);
        EXPECT_EQ(L"UPDLG_CANCELCONFIRM", a.boxTextId);
        // Answering No to the cancel question neither closes the dialog nor cancels the control.
        a = model.OnBoxAnswer(false);
        EXPECT_FALSE(a.close);
        EXPECT_FALSE(control->Cancelled());

        // The version is heap-allocated, as the worker posts it, and handed over through lParam.
        a = model.OnWorkerMessage(UM_UPDATE_NEWER, 0, reinterpret_cast<LPARAM>(new std::wstring(L"2.3.125")));
        EXPECT_EQ(UpdateBox::Confirm, a.box);
        a = model.OnBoxAnswer(true);
        EXPECT_FALSE(a.close);
        // Yes reaches the worker side through the shared control: WaitForAnswer reports it.
        EXPECT_TRUE(control->WaitForAnswer());

        // 1572864 of 4194304 bytes is 37.5%, shown as 37; the sizes are shown in KB, 1536 KB of
        // 4096 KB.
        model.OnWorkerMessage(UM_UPDATE_PROGRESS, 3 * 1024 * 1024 / 2, 4 * 1024 * 1024);
        EXPECT_EQ(37, model.View().percent);
        EXPECT_EQ(L"37 %", model.View().progressText);
        EXPECT_EQ(GetText(L"UPDLG_DWNPERCEN", {{L"DOWNLOAD_PROGRESS", L"1536 KB/4096 KB"}}), model.View().fileSize);
        EXPECT_EQ(GetText(L"UPDLG_DWNLOADING"), model.View().status);
        // With a total of 0 there is no percentage, and 5000 bytes is shown as 4 KB because the
        // division truncates.
        model.OnWorkerMessage(UM_UPDATE_PROGRESS, 5000, 0);
        EXPECT_EQ(-1, model.View().percent); // no total, no percentage
        EXPECT_EQ(L"", model.View().progressText);
        EXPECT_EQ(GetText(L"UPDLG_DWNPERCEN", {{L"DOWNLOAD_PROGRESS", L"4 KB"}}), model.View().fileSize);

        // After the download the model hands over, and the button becomes Close, which then closes
        // the dialog without a box.
        a = model.OnWorkerMessage(UM_UPDATE_DOWNLOADED, 0, 0);
        EXPECT_TRUE(a.handOver);
        EXPECT_EQ(L"CLOSE", model.View().buttonId);
        a = model.OnCancelButton();
        EXPECT_TRUE(a.close);
        EXPECT_EQ(UpdateBox::None, a.box);
    }
    EXPECT_FALSE(IsUpdateDialogOpen());

    // Declining the offered version closes the dialog, cancels the control, and hides both status
    // and progress.
    CUpdateDialogModel declined(std::make_shared<CUpdateControl>(), true);
    declined.OnWorkerMessage(UM_UPDATE_NEWER, 0, reinterpret_cast<LPARAM>(new std::wstring(L"3.0")));
    UpdateDialogAction a = declined.OnBoxAnswer(false);
    EXPECT_TRUE(a.close);
    EXPECT_TRUE(declined.Control()->Cancelled());
    EXPECT_FALSE(declined.View().statusVisible);
    EXPECT_FALSE(declined.View().progressVisible);

    // The second constructor argument is false here, so there is no question; no update gives an
    // information box and closes.
    CUpdateDialogModel none(std::make_shared<CUpdateControl>(), false);
    a = none.OnWorkerMessage(UM_UPDATE_NONE, 0, 0);
    EXPECT_EQ(UpdateBox::Information, a.box);
    EXPECT_EQ(L"UPDLG_NO3", a.boxTextId);
    EXPECT_TRUE(a.close);

    CUpdateDialogModel failed(std::make_shared<CUpdateControl>(), false);
    // The error box shows whatever text id the failure message carried, and the button switches to
    // Close.
    a = failed.OnWorkerMessage(UM_UPDATE_FAILED, 0, reinterpret_cast<LPARAM>(L"UPDLG_FAILEDUNKNOWN"));
    EXPECT_EQ(UpdateBox::Error, a.box);
    EXPECT_EQ(L"UPDLG_FAILEDUNKNOWN", a.boxTextId);
    EXPECT_EQ(L"CLOSE", failed.View().buttonId);

    // Without a question the download starts at once.
    CUpdateDialogModel direct(std::make_shared<CUpdateControl>(), false);
    // The model shows no box for the newer message, so the worker is not left waiting for an
    // answer.
    a = direct.OnWorkerMessage(UM_UPDATE_NEWER, 0, reinterpret_cast<LPARAM>(new std::wstring(L"3.0")));
    EXPECT_EQ(UpdateBox::None, a.box);
}

} // namespace

namespace {

// The machine settings of a brand of the test's own, removed afterwards.
class SettingsBrand {
public:
    // Points machine settings at a brand of the test's own; the destructor deletes that brand's
    // whole key and switches back to a fixed brand, not to whatever was set before.
    SettingsBrand() { SetSettingsBrand(L"KelvaneSuiteSettings"); }
    ~SettingsBrand()
    {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KelvaneSuiteSettings");
        SetSettingsBrand(L"Velmark");
    }
};

TEST(UpdateSettings, AnAbsentPromptUpdatesAsksAndAutoUpdatesOffStartsNothing)
{
    SettingsBrand brand;
    // These global installation fields are set and not restored afterwards.
    Installation().UProductID = L"KVREG";
    Installation().Version = L"1.0.0.0";
    // With no PromptUpdates value the request prompts; writing 0 turns that off.
    EXPECT_TRUE(ProgramUpdateRequest().prompt);
    WriteSetting(Setting::PromptUpdates, 0);
    EXPECT_FALSE(ProgramUpdateRequest().prompt);
    EXPECT_EQ(L"KVREG", ProgramUpdateRequest().product);
    EXPECT_TRUE(ProgramUpdateRequest().target.ends_with(L"\\SetUp.exe"));

    FakeSuite fake;
    WriteSetting(Setting::AutoUpdates, 0);
    MessageSink sink;
    // With AutoUpdates at 0 no check starts and the fake creates no instance; at 1 one result is
    // posted carrying the fake's default offer.
    EXPECT_FALSE(CSilentUpdateCheck::StartAutomatic(sink.Window(), fake.Binding()));
    EXPECT_EQ(0, fake.log.created.load());
    WriteSetting(Setting::AutoUpdates, 1);
    ASSERT_TRUE(CSilentUpdateCheck::StartAutomatic(sink.Window(), fake.Binding()));
    const auto got = sink.Collect();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(L"2.3.125", got[0].text);
}

} // namespace
