// The dialog layer: templates, binding and reflection, location paths and
// theme attachment, Enter and Escape, exceptions in handlers.
#include "ui/UiTestIds.h"
#include "ui/BaseDlg.h"
#include "ui/LocalResource.h"
#include "ui/ThemedObject.h"
#include "uicommon/UiHarness.h"
#include "common/LogCapture.h"
#include "base/LoggingExceptions.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <shlwapi.h>

using namespace uitest;

namespace {

// A control object that records what reaches it and can take messages.
class RecordingControl : public CWindow, public CThemedObject {
public:
    // Every message offered to this object, in order of arrival.
    std::vector<UINT> reflected;
    // When set, the object takes each reflected message, so the dialog does not see it.
    bool takeReflected = false;
    // How many times the theme was applied; the detach checks compare it.
    int themeApplied = 0;

    // Colour requests are answered with the black brush only when taking. Owner drawing is always
    // taken with TRUE. Anything else is taken, with the result left untouched, only when
    // takeReflected is set.
    bool OnReflectedMessage(UINT message, WPARAM, LPARAM, LRESULT& result) override
    {
        reflected.push_back(message);
        if (message == WM_CTLCOLORSTATIC && takeReflected) {
            result = reinterpret_cast<LRESULT>(::GetStockObject(BLACK_BRUSH));
            return true;
        }
        if (message == WM_DRAWITEM) {
            result = TRUE;
            return true;
        }
        return takeReflected;
    }
    void BuildLocation(LocationPath& path) override { BuildControlLocation(m_hwnd, path); }
    const wchar_t* GetThemeClass() const override { return L"label"; }
    void ApplyTheme() override { ++themeApplied; }
};

std::vector<std::wstring> Names(const LocationPath& path)
{
    std::vector<std::wstring> out;
    // Each component is shown as its name followed by its separator, if it has one.
    for (const auto& c : path.Components())
        out.push_back(c.name + (c.separator ? std::wstring(1, c.separator) : L""));
    return out;
}

void ParseTheme(CBrandDataXMLParser& theme, const std::string& xml)
{
    // The stream is held only for the parse and released right after it.
    IStream* stream = ::SHCreateMemStream(reinterpret_cast<const BYTE*>(xml.data()), static_cast<UINT>(xml.size()));
    EXPECT_EQ(theme.ParseTheme(stream), S_OK) << xml;
    stream->Release();
}

} // namespace

TEST(DialogLayer, APageControlsPathRunsThroughItsDialogsAndSelectsTheRulesThatFit)
{
    TestDialog main(IDD_TEST_MAIN, L"dlgMainWindow");
    HWND mainWindow = main.Show();
    ASSERT_TRUE(mainWindow);
    TestDialog page(IDD_TEST_PAGE, L"pgOverView");
    // With the dialog as its background source, the page's control path runs through the dialog.
    page.BackgroundSource = &main;
    RecordingControl label;
    page.onInit = [&](TestDialog& d) { d.Bind(label, IDC_TEST_LABEL, L"lblErrorsFound"); };
    ASSERT_TRUE(page.Show(mainWindow));

    // In the expected path, "/" separates each dialog level, and "." comes before the control.
    EXPECT_EQ(Names(label.AttachedLocation()),
              (std::vector<std::wstring>{L"/", L"dlgMainWindow/", L"pgOverView.", L"lblErrorsFound"}));

    // A leading "/" anchors a location at the root, so the same path without it fails. Each "*"
    // stands for one component. A control joined straight to the dialog skips the page and fails.
    // Letter case does not matter, and another control's name fails.
    struct Case {
        const char* location;
        bool applies;
    } cases[] = {
        {"/dlgMainWindow", true},
        {"dlgMainWindow", false},
        {"*/*/pgOverView.lblErrorsFound", true},
        {"/dlgMainWindow.lblErrorsFound", false},
        {"/DLGMAINWINDOW/pgoverview", true},
        {"/dlgMainWindow/pgOverView.lblOther", false},
    };
    for (const Case& c : cases) {
        const std::string xml = std::string("<theme><text_color class=\"label\" location=\"") + c.location +
                                "\">#FF0000</text_color></theme>";
        CBrandDataXMLParser theme;
        ParseTheme(theme, xml);
        label.AttachTheme(&theme, L"lblErrorsFound");
        // No states are passed, so only the location decides whether the rule applies.
        EXPECT_EQ(label.ThemeTextColor({}).has_value(), c.applies) << c.location;
        if (c.applies) {
            EXPECT_EQ(*label.ThemeTextColor({}), RGB(255, 0, 0));
        }
    }
    // Classes: "*", none and the control's own in any case apply; others not.
    CBrandDataXMLParser classes;
    ParseTheme(classes, "<theme><text_color class=\"button\">#000001</text_color>"
                                             "<text_color class=\"LABEL\" state=\"mouse_over,!disabled\">#000002</text_color>"
                                             "<text_color class=\"*\">#000003</text_color></theme>");
    label.AttachTheme(&classes, L"lblErrorsFound");
    // With mouse-over and not disabled, the LABEL rule applies and gives 2.
    EXPECT_EQ(*label.ThemeTextColor({kThemeStateMouseOver}), RGB(0, 0, 2));
    // Adding disabled rules out the LABEL rule, leaving the "*" rule's 3; the "button" rule never
    // applies.
    EXPECT_EQ(*label.ThemeTextColor({kThemeStateMouseOver, kThemeStateDisabled}), RGB(0, 0, 3));
    EXPECT_EQ(*label.ThemeTextColor({}), RGB(0, 0, 3));
    // No theme after one: the rules go and the control hears of it.
    const int applied = label.themeApplied;
    // Detaching after a theme applies the theme once more, so the control hears of the change.
    label.AttachTheme(nullptr, L"lblErrorsFound");
    EXPECT_FALSE(label.ThemeTextColor({}).has_value());
    EXPECT_EQ(label.themeApplied, applied + 1);
    // Nothing before and after: no call.
    label.AttachTheme(nullptr, L"lblErrorsFound");
    EXPECT_EQ(label.themeApplied, applied + 1);
}

TEST(DialogLayer, APopupStartsANewPath)
{
    TestDialog main(IDD_TEST_MAIN, L"dlgMainWindow");
    HWND mainWindow = main.Show();
    TestDialog popup(IDD_TEST_POPUP, L"dlgMsgPopup");
    RecordingControl label;
    popup.onInit = [&](TestDialog& d) { d.Bind(label, IDC_TEST_LABEL, L"lblMessage"); };
    ASSERT_TRUE(popup.Show(mainWindow));
    // Without a background source the popup's path starts at the root, and its name takes "."
    // because the control follows directly.
    EXPECT_EQ(Names(label.AttachedLocation()), (std::vector<std::wstring>{L"/", L"dlgMsgPopup.", L"lblMessage"}));
}

TEST(DialogLayer, BoundControlsSeeTheirMessagesFirst)
{
    TestDialog main(IDD_TEST_MAIN, L"dlgMainWindow");
    RecordingControl label, button, ownerDrawn;
    main.onInit = [&](TestDialog& d) {
        d.Bind(label, IDC_TEST_LABEL, L"lblHeading");
        d.Bind(button, IDC_TEST_BUTTON, L"btnTest");
        d.Bind(ownerDrawn, IDC_TEST_OWNERDRAWN, L"btnOwner");
    };
    HWND window = main.Show();
    ASSERT_TRUE(window);
    // The control's window maps back to the bound object, and a second object may not attach to
    // it.
    EXPECT_EQ(CWindow::FromHandle(Control(window, IDC_TEST_LABEL)), &label);
    EXPECT_THROW(RecordingControl().Attach(Control(window, IDC_TEST_LABEL)), CException)
        << "a window is bound to one object";

    // A click reaches the button's object, then the dialog.
    Click(Control(window, IDC_TEST_BUTTON));
    // The click reaches the button's object first; with the object not taking it, the dialog then
    // records the pair (id, notification code).
    EXPECT_NE(std::find(button.reflected.begin(), button.reflected.end(), UINT(WM_COMMAND)), button.reflected.end());
    EXPECT_NE(std::find(main.commands.begin(), main.commands.end(), std::make_pair(IDC_TEST_BUTTON, int(BN_CLICKED))),
              main.commands.end());
    // Taken by the object: the dialog does not hear it.
    button.takeReflected = true;
    main.commands.clear();
    Click(Control(window, IDC_TEST_BUTTON));
    EXPECT_TRUE(main.commands.empty());
    // Owner drawing goes to the owner-drawn control's object.
    ::RedrawWindow(Control(window, IDC_TEST_OWNERDRAWN), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Pump(20);
    EXPECT_NE(std::find(ownerDrawn.reflected.begin(), ownerDrawn.reflected.end(), UINT(WM_DRAWITEM)),
              ownerDrawn.reflected.end());
    // A colour request answered by the object: its brush is what the static gets.
    label.takeReflected = true;
    WindowDC dc(Control(window, IDC_TEST_LABEL));
    // Sent straight to the dialog; the dialog returns the brush that the label's object chose.
    const LRESULT brush = ::SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.get()),
                                         reinterpret_cast<LPARAM>(Control(window, IDC_TEST_LABEL)));
    EXPECT_EQ(brush, reinterpret_cast<LRESULT>(::GetStockObject(BLACK_BRUSH)));
}

TEST(DialogLayer, EnterAndEscapeDoNothing)
{
    TestDialog main(IDD_TEST_MAIN, L"dlgMainWindow");
    HWND window = main.Show();
    ASSERT_TRUE(window);
    ::SetFocus(Control(window, IDC_TEST_EDIT));
    PressKey(VK_RETURN);
    PressKey(VK_ESCAPE);
    ::SendMessageW(window, WM_CLOSE, 0, 0);
    Pump(50);
    EXPECT_TRUE(::IsWindow(window));
    // Escape is still delivered as an IDCANCEL command with code 0; only its default ending is
    // kept from happening.
    EXPECT_NE(std::find(main.commands.begin(), main.commands.end(), std::make_pair(int(IDCANCEL), 0)),
              main.commands.end())
        << "Escape arrived as IDCANCEL";
}

TEST(DialogLayer, AThrowingHandlerIsLoggedAndTheDialogLivesOn)
{
    LogCapture log;
    TestDialog main(IDD_TEST_MAIN, L"dlgMainWindow");
    // Throws only for WM_APP + 7. The test then checks that the exception was caught, logged, and
    // did not stop a later click from being handled.
    main.onMessage = [](UINT message, WPARAM, LPARAM, LRESULT&) -> bool {
        if (message == WM_APP + 7)
            throw CMessageException(L"handler failed on purpose");
        return false;
    };
    HWND window = main.Show();
    ASSERT_TRUE(window);
    ::SendMessageW(window, WM_APP + 7, 0, 0);
    Click(Control(window, IDC_TEST_BUTTON));
    EXPECT_TRUE(::IsWindow(window));
    EXPECT_NE(std::find(main.commands.begin(), main.commands.end(), std::make_pair(IDC_TEST_BUTTON, int(BN_CLICKED))),
              main.commands.end())
        << "the dialog still works";
    bool logged = false;
    for (const LoggedMessage& m : log.Messages())
        logged = logged || m.text.find(L"handler failed on purpose") != std::wstring::npos;
    EXPECT_TRUE(logged);
}

namespace {

// Hands out the template `to` when asked for `from`.
class SwappingProvider : public ILocalResource {
public:
    SwappingProvider(int from, int to) : m_from(from), m_to(to) {}
    ResourceBytes FindLocalResource(LPCWSTR name, LPCWSTR type) const override
    {
        // Resource names and types made with MAKEINTRESOURCE are compared as pointer values, so
        // only the integer id m_from under RT_DIALOG is swapped. Everything else gets empty bytes
        // and comes from the program.
        if (type == RT_DIALOG && name == MAKEINTRESOURCEW(m_from))
            return FindModuleResource(nullptr, MAKEINTRESOURCEW(m_to), type);
        return {};
    }

private:
    int m_from, m_to;
};

struct ProviderScope {
    // The provider stays in force until the scope ends; the destructor sets none, so later tests
    // use the program's own templates.
    explicit ProviderScope(const ILocalResource* p) { SetLocalResourceProvider(p); }
    ~ProviderScope() { SetLocalResourceProvider(nullptr); }
};

} // namespace

TEST(DialogLayer, TemplatesComeFromTheProviderFirstThenTheProgram)
{
    SwappingProvider provider(IDD_TEST_PLAIN, IDD_TEST_LOCAL);
    ProviderScope scope(&provider);
    TestDialog local(IDD_TEST_PLAIN, L"dlgPlain");
    HWND window = local.Show();
    ASSERT_TRUE(window);
    EXPECT_NE(::GetDlgItem(window, IDC_TEST_LOCAL_ONLY), nullptr);
    // Not in the provider: the program's own.
    TestDialog own(IDD_TEST_POPUP, L"dlgPopup");
    ASSERT_TRUE(own.Show());
    // Nowhere: fails as a missing template does.
    TestDialog missing(IDD_TEST_MISSING, L"dlgMissing");
    // A template found neither in the provider nor in the program makes Create return null with
    // ERROR_RESOURCE_NAME_NOT_FOUND, and DoModal return -1.
    EXPECT_EQ(missing.Create(), nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(missing.DoModal(), -1);
}

TEST(DialogLayer, ModalDialogsRunUntilEnded)
{
    TestDialog main(IDD_TEST_MAIN, L"dlgMainWindow");
    HWND owner = main.Show();
    TestDialog popup(IDD_TEST_PLAIN, L"dlgPlain");
    // A timer at 50 ms ends the modal loop with 42 from inside the popup's own message handling.
    popup.onInit = [](TestDialog& d) { ::SetTimer(d.Handle(), 1, 50, nullptr); };
    popup.onMessage = [&](UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != WM_TIMER)
            return false;
        EXPECT_FALSE(::IsWindowEnabled(owner)) << "the owner is disabled meanwhile";
        popup.End(42);
        return true;
    };
    EXPECT_EQ(popup.RunModal(owner, IDD_TEST_PLAIN), 42);
    // Ending the modal loop enables the owner again and leaves the popup with no window.
    EXPECT_TRUE(::IsWindowEnabled(owner));
    EXPECT_EQ(popup.Handle(), nullptr);
}
