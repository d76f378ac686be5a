#include "ScanPagesFixture.h"
#include "ui/GeneralOptions.h"
#include "config/Installation.h"
#include "config/Settings.h"
#include "logs/ScanLog.h"
#include "base/LoggingExceptions.h"
#include "scan/BaseScanner.h"
#include "scan/ScanCategoryTable.h"
#include "scan/ScannerTable.h"
#include "base/Text.h"
#include <utility>

namespace scanpages {

// A function-local static, so the factories, which have no fixture at hand, read the same table
// the fixture refers to; SetUp resets it for each test.
std::array<FakeBehaviour, kProblemCategoryCount>& Behaviours()
{
    static std::array<FakeBehaviour, kProblemCategoryCount> behaviours;
    return behaviours;
}

namespace {

class CFakeScanner : public CBaseRegScanner {
public:
    CFakeScanner(LogBatchPtr batch, const CWhiteListSifter& whitelist, int category)
        : CBaseRegScanner(std::move(batch), static_cast<REGPROBLEM_TYPE>(category), whitelist),
          m_behaviour(Behaviours()[category])
    {
    }
    // With items at 0 (the default) the scanner runs no test and reports nothing.
    bool NextTest() override { return m_done < m_behaviour.items; }
    void PerformTest() override
    {
        // Counted before the sleep, the throw and the report, so reported items are numbered from
        // 1: with items = 3 the keys end in \1, \2 and \3.
        ++m_done;
        if (m_behaviour.sleepPerItem)
            ::Sleep(m_behaviour.sleepPerItem);
        // Thrown after the count, so an item that throws still uses up one of the items.
        if (m_behaviour.throwInPerformTest)
            throw CMessageException(L"test failure");
        if (m_behaviour.reportEveryItem)
            ReportProblem(nullptr, m_behaviour.location + L"\\" + std::to_wstring(m_done), L"", L"");
    }
    std::wstring GetCurrentLocation() const override { return m_behaviour.location; }

private:
    const FakeBehaviour m_behaviour; // a copy: the test may change the table meanwhile
    int m_done = 0;
};

// A separate function per category fixes the category number at compile time, so a plain function
// address can be registered without captured state.
template <int N>
std::unique_ptr<IScanner> MakeFake(const ScannerContext& context)
{
    return std::make_unique<CFakeScanner>(context.batch, context.whitelist, N);
}

// The fold expression calls SetScannerFactory once for each number in the sequence, so 0 to
// kProblemCategoryCount - 1 each get MakeFake of their own number.
template <int... N>
void InstallFakes(std::integer_sequence<int, N...>)
{
    (SetScannerFactory(N, &MakeFake<N>), ...);
}

// The settings key name under SOFTWARE in both roots; TearDown deletes both trees.
constexpr wchar_t kBrand[] = L"KelvaneScanPagesTest";

// The timer callback gets no user data, so it finds the active answer through this global; only
// one answer can be active at a time.
MessageBoxAnswer* g_answer = nullptr;

// A message box of this thread: a dialog with the message text control.
HWND FindMessageBox()
{
    struct Search {
        HWND found = nullptr;
    } search;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            // Sixteen characters hold "#32770"; a longer class name is cut short and simply fails
            // the comparison.
            wchar_t className[16]{};
            ::GetClassNameW(window, className, 16);
            if (std::wstring_view(className) == L"#32770" && ::IsWindowVisible(window) &&
                ::GetDlgItem(window, 0xFFFF)) {
                reinterpret_cast<Search*>(data)->found = window;
                // Returning FALSE ends the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

void StandInMainWindow::ShowPage(int page)
{
    // Every request is recorded, even for a page that is not shown here.
    pagesShown.push_back(page);
    if (page == kPageRegistryScan && scanPage)
        holder->ShowPage(*scanPage);
    else if (page == kPageOverview && otherPage)
        holder->ShowPage(*otherPage);
}

MessageBoxAnswer::MessageBoxAnswer(int button, std::function<bool()> when)
    : m_button(button), m_when(std::move(when))
{
    // A timer with no window sends its ticks to this thread's queue, so Tick runs while the thread
    // pumps messages, including inside a message box's own loop.
    g_answer = this;
    m_timer = ::SetTimer(nullptr, 0, 50, &MessageBoxAnswer::Tick);
}

MessageBoxAnswer::~MessageBoxAnswer()
{
    ::KillTimer(nullptr, m_timer);
    g_answer = nullptr;
}

void CALLBACK MessageBoxAnswer::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    MessageBoxAnswer* self = g_answer;
    if (!self)
        return;
    HWND box = FindMessageBox();
    // m_answered stops the same box from being answered twice while the posted click has not yet
    // closed it.
    if (!box || box == self->m_answered)
        return;
    // Without a condition the box is answered on the first tick that finds it; with one, it stays
    // open until the condition holds.
    if (self->m_when && !self->m_when())
        return;
    // The text is read before the click is posted, while the box still exists.
    self->m_texts.push_back(uitest::Text(::GetDlgItem(box, 0xFFFF)));
    self->m_answered = box;
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(self->m_button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(box, self->m_button)));
}

void ScanPagesTest::SetUp()
{
    // Clears whatever the previous test left in the shared table.
    for (auto& b : behaviour)
        b = FakeBehaviour{};
    InstallFakes(std::make_integer_sequence<int, kProblemCategoryCount>{});
    SetSettingsBrand(kBrand);
    Installation().DataFolder = m_dir.Path();
    Installation().ProgramName = L"Kelvane";
    SetScanLogFolder(m_dir.Path() + L"\\LOGS");
    // Every category starts selected except REGPROBLEM_FILE_PATH.
    for (int c = 0; c < kProblemCategoryCount; ++c)
        SetCategorySelected(c, c != REGPROBLEM_FILE_PATH);
    // An option the test never set reads as off; SetOption entries give their stored value.
    SetGeneralOptionSource([this](const IntSetting& option) -> std::optional<bool> {
        auto found = m_options.find(option.name);
        return found == m_options.end() ? std::optional<bool>(false) : found->second;
    });
    SetMainWindow(&m_main);
}

void ScanPagesTest::TearDown()
{
    // Stops a scan that is still running before its pages are destroyed.
    if (CNewRegScan* scan = CurrentScan())
        scan->Stop();
    // The page is released before the holder it was added to.
    m_page.reset();
    m_holder.reset();
    ReleaseCurrentScan();
    SetMainWindow(nullptr);
    SetGeneralOptionSource({});
    for (int c = 0; c < kProblemCategoryCount; ++c)
        SetScannerFactory(c, nullptr);
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(L"SOFTWARE\\") + kBrand).c_str());
    ::RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"SOFTWARE\\") + kBrand).c_str());
    Installation().DataFolder.clear();
}

void ScanPagesTest::ShowScanPage()
{
    HWND host = m_host.Show();
    ASSERT_NE(host, nullptr);
    m_main.window = host;
    m_holder = std::make_unique<CTabPageHolder>(m_host);
    const RECT area = m_holder->AreaOf(IDC_SCANPAGES_AREA);
    m_page = std::make_unique<CRegScanButtonsPage>();
    try {
        // Adding a page can throw; the error is turned into a test failure, and FAIL returns from
        // this method without showing anything.
        m_holder->AddPage(*m_page, area);
        m_holder->AddPage(m_other, area);
    } catch (const CException& e) {
        FAIL() << "the pages could not be made: " << ToUtf8(ExceptionText(e));
    }
    m_main.holder = m_holder.get();
    m_main.scanPage = m_page.get();
    m_main.otherPage = &m_other;
    m_holder->ShowPage(*m_page);
    // Lets the page's first messages be handled before the test looks at it.
    uitest::Pump(50);
}

void ScanPagesTest::RunScanFromOptions()
{
    uitest::Click(OptionsItem(IDC_BTN_SCANNOW));
    ASSERT_TRUE(WaitForScanEnd());
}

bool ScanPagesTest::WaitForScanEnd(DWORD timeoutMs)
{
    return uitest::WaitUntil([&] { return !Scanning().IsScanning(); }, timeoutMs);
}

void ScanPagesTest::CheckShown(const std::wstring& page, const std::wstring& state)
{
    // Adds the DPI of the run to any failure message from the checks below.
    SCOPED_TRACE(uitest::RunDpi());
    uitest::ExpectSoundLayout(m_main.window);
    uitest::ExpectShot(uitest::CaptureClient(m_main.window), L"scanpages", page, state);
}

ScanSelection ScanPagesTest::Select(std::initializer_list<int> categories)
{
    // Value-initialised, so every category not listed stays false.
    ScanSelection selection{};
    for (int c : categories)
        selection[c] = true;
    return selection;
}

std::wstring ScanPagesTest::CategoryName(int category) const
{
    return ScanCategoryTable()[category].DisplayName;
}

} // namespace scanpages
