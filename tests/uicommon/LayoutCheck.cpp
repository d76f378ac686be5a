/*
 * Finds layout faults in a shown dialog: children outside their parent's client area, overlapping
 * sibling text controls, and text that does not fit its control. Walker visits the visible
 * children of the dialog and then recurses into child dialogs, adding one LayoutFault per problem.
 * KindOf decides which controls take part in the overlap rule. PlanOf works out where and how each
 * control draws its text, from the C++ object behind the window or from the class and style, and
 * TextFault measures that plan with DrawTextW. LayoutFaults returns the faults as values, and
 * ExpectSoundLayout turns each one into a test failure.
 */
#include "uicommon/LayoutCheck.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "ui/Dpi.h"
#include "ui/HyperLinkButton.h"
#include "ui/Label.h"
#include "ui/LayoutRect.h"
#include "ui/LabelFormat.h"
#include "ui/XPButton.h"
#include <gtest/gtest.h>
#include <commctrl.h>
#include <algorithm>
#include <optional>

namespace uitest {
namespace {

// Class names longer than 63 characters are cut off; the names compared below are all shorter.
std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

// Compares without regard to case, so "BUTTON" matches "Button".
bool IsClass(const std::wstring& name, const wchar_t* expected)
{
    return ::lstrcmpiW(name.c_str(), expected) == 0;
}

std::wstring ControlText(HWND window)
{
    // The length is asked for first, and the buffer gets one more place for the NUL; the string is
    // then cut back to the count WM_GETTEXT reports, so a text shorter than announced leaves no
    // trailing zeros.
    const auto length = ::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0)
        return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const auto copied = ::SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::max<LRESULT>(copied, 0)));
    return text;
}

RECT RectInParent(HWND window)
{
    RECT r{};
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::wstring Describe(const RECT& r)
{
    return L"(" + std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L")-(" + std::to_wstring(r.right) + L"," +
           std::to_wstring(r.bottom) + L") " + std::to_wstring(r.right - r.left) + L"x" +
           std::to_wstring(r.bottom - r.top);
}

std::wstring Describe(HWND window)
{
    std::wstring text = ControlText(window);
    // Texts longer than 40 characters are cut to 40 plus "..." to keep each message short.
    if (text.size() > 40)
        text = text.substr(0, 40) + L"...";
    return L"control " + std::to_wstring(::GetDlgCtrlID(window)) + L" [" + ClassOf(window) + L" \"" + text +
           L"\"] at " + Describe(RectInParent(window));
}

// Where the walk is: the chain of dialogs from the one checked.
std::wstring Place(HWND dialog, HWND root)
{
    std::wstring place;
    // Climbs from the checked dialog up to the root and puts each page's id in front, so page 7
    // inside page 3 of the root reads "in the dialog / page 3 / page 7 / ", while the root itself
    // reads "in the dialog".
    for (HWND w = dialog; w && w != root; w = ::GetParent(w))
        place = L"page " + std::to_wstring(::GetDlgCtrlID(w)) + L" / " + place;
    return L"in " + std::wstring(root == dialog ? L"the dialog" : L"the dialog / ") + place;
}

// Only Text controls take part in the overlap rule.
enum class Kind { Text, Container, Other };

Kind KindOf(HWND window)
{
    const std::wstring name = ClassOf(window);
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
    // #32770 is the dialog class; child dialogs and tab controls hold other controls.
    if (IsClass(name, L"#32770") || IsClass(name, WC_TABCONTROLW))
        return Kind::Container;
    if (IsClass(name, L"Button"))
        return (style & BS_TYPEMASK) == BS_GROUPBOX ? Kind::Container : Kind::Text;
    if (IsClass(name, L"Static")) {
        // A CLabel object behind the window counts as text whatever its static style.
        if (dynamic_cast<CLabel*>(CWindow::FromHandle(window)))
            return Kind::Text;
        switch (style & SS_TYPEMASK) {
        case SS_LEFT:
        case SS_CENTER:
        case SS_RIGHT:
        case SS_SIMPLE:
        case SS_LEFTNOWORDWRAP:
            return Kind::Text;
        case SS_OWNERDRAW:
            // An owner-drawn static counts only when it carries a window text.
            return ControlText(window).empty() ? Kind::Other : Kind::Text;
        default:
            return Kind::Other;
        }
    }
    // Edits, lists, trees and similar input controls count as text.
    for (const wchar_t* textClass : {L"Edit", L"ComboBox", L"ComboBoxEx32", L"ListBox", WC_LISTVIEWW, WC_TREEVIEWW,
                                     L"RichEdit20W", L"RICHEDIT50W", L"SysLink", L"SysDateTimePick32",
                                     L"msctls_hotkey32", L"SysIPAddress32"})
        if (IsClass(name, textClass))
            return Kind::Text;
    return Kind::Other;
}

// How a control lays out its text: the area it has, the font and the
// DrawTextW format it draws with. Nothing when the check cannot know.
struct TextPlan {
    // The client rectangle, narrowed by the branches of PlanOf to where the text is laid out.
    RECT area{};
    HFONT font = nullptr;
    // DrawTextW flags; TextFault removes the alignment and ellipsis flags before measuring.
    UINT format = 0;
    std::wstring text;
};

HFONT FontOf(HWND window)
{
    // WM_GETFONT returns null when the control draws with the system font, so that font is used
    // instead.
    auto font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
    return font ? font : static_cast<HFONT>(::GetStockObject(SYSTEM_FONT));
}

TEXTMETRICW Metrics(HFONT font)
{
    TEXTMETRICW tm{};
    // The metrics are read on a screen DC with the font selected into it.
    WindowDC dc(nullptr);
    SelectedObject selected(dc.get(), font);
    ::GetTextMetricsW(dc.get(), &tm);
    return tm;
}

RECT ClientOf(HWND window)
{
    RECT r{};
    ::GetClientRect(window, &r);
    return r;
}

std::optional<TextPlan> PlanOf(HWND window)
{
    const std::wstring name = ClassOf(window);
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
    const UINT dpi = WindowDpi(window);
    TextPlan plan;
    // The window text and client area are the defaults; the branches below replace them where the
    // control draws otherwise.
    plan.text = ControlText(window);
    plan.area = ClientOf(window);
    CWindow* object = CWindow::FromHandle(window);

    // The program's C++ objects are asked first, because they draw with fonts of their own rather
    // than their WM_GETFONT font.
    if (auto* label = dynamic_cast<CLabel*>(object)) {
        plan.font = label->FontHandle() ? label->FontHandle() : FontOf(window);
        plan.text = label->LabelText();
        // A baseline-centred label is measured as one line with no prefix handling; any other
        // label takes the flags LabelTextFormat gives for its style and text.
        plan.format = label->BaselineCentred() ? (DT_SINGLELINE | DT_NOPREFIX)
                                               : LabelTextFormat(style, plan.text);
        if (style & SS_ELLIPSISMASK)
            return std::nullopt;
        return plan;
    }
    if (auto* button = dynamic_cast<CXPButton*>(object)) {
        CXPButton::Painter& painter = button->GetPainter();
        plan.font = painter.GetFont();
        // The text area is the client shrunk on every side by 4 pixels scaled to the window's dpi,
        // then placed by the painter's TextLayout rule, as the box-page case in LayoutRectTest
        // works it out.
        const int inset = ScaleForDpi(4, dpi);
        ::InflateRect(&plan.area, -inset, -inset);
        plan.area = LayoutRect(plan.area, painter.TextLayout);
        plan.format = painter.TextFormat;
        return plan;
    }
    if (auto* link = dynamic_cast<CHyperLinkButton*>(object)) {
        plan.font = link->PlainFont() ? link->PlainFont() : FontOf(window);
        plan.format = link->TextFormat;
        return plan;
    }
    if (object)
        return std::nullopt; // another owner-drawn control of the program

    if (IsClass(name, L"Static")) {
        if (style & SS_ELLIPSISMASK)
            return std::nullopt;
        plan.font = FontOf(window);
        // Without SS_NOPREFIX a static shows & as a mnemonic underline, so the measurement keeps
        // prefix handling on as well.
        const UINT prefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
        switch (style & SS_TYPEMASK) {
        case SS_LEFT:
        case SS_CENTER:
        case SS_RIGHT:
            // Left, centre and right statics wrap inside their client; SS_CENTERIMAGE makes them a
            // single line.
            plan.format = DT_WORDBREAK | DT_EXPANDTABS | prefix;
            if (style & SS_CENTERIMAGE)
                plan.format = DT_SINGLELINE | DT_EXPANDTABS | prefix;
            return plan;
        case SS_SIMPLE:
        case SS_LEFTNOWORDWRAP:
            plan.format = DT_SINGLELINE | DT_EXPANDTABS | prefix;
            return plan;
        default:
            return std::nullopt;
        }
    }
    if (IsClass(name, L"Button")) {
        plan.font = FontOf(window);
        // The metrics give the average character width and the line height that the box gap and
        // the group caption strip use.
        const TEXTMETRICW tm = Metrics(plan.font);
        const UINT lines = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
        switch (style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
        case BS_3STATE:
        case BS_AUTO3STATE:
            // A push-like check or radio button draws no box and falls through to the push button
            // case.
            if (!(style & BS_PUSHLIKE)) {
                // The box and the gap after it.
                const int box = ScaleForDpi(13, dpi) + tm.tmAveCharWidth / 2;
                // Under BS_LEFTTEXT the box sits to the right of the text, so the right edge
                // shrinks instead of the left.
                if (style & BS_LEFTTEXT)
                    plan.area.right -= box;
                else
                    plan.area.left += box;
                plan.format = lines;
                return plan;
            }
            [[fallthrough]];
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON: {
            // The button's edge.
            const int edge = ScaleForDpi(3, dpi);
            ::InflateRect(&plan.area, -edge, 0);
            plan.format = lines;
            return plan;
        }
        case BS_GROUPBOX:
            // The caption sits in the top border, a character in from each side.
            ::InflateRect(&plan.area, -tm.tmAveCharWidth, 0);
            // The caption strip is one font line high, measured from the top of the client.
            plan.area.bottom = plan.area.top + tm.tmHeight;
            plan.format = DT_SINGLELINE;
            return plan;
        default:
            return std::nullopt;
        }
    }
    // Any other class, such as an edit or a list, is not measured.
    return std::nullopt;
}

// The fault of a text that does not fit its area, if any.
std::optional<std::wstring> TextFault(const TextPlan& plan)
{
    // With no text or no font there is nothing to measure, so there is no fault.
    if (plan.text.empty() || !plan.font)
        return std::nullopt;
    const LONG width = plan.area.right - plan.area.left;
    const LONG height = plan.area.bottom - plan.area.top;
    WindowDC dc(nullptr);
    SelectedObject selected(dc.get(), plan.font);
    // Alignment flags do not change the size; single lines drop the wrap.
    UINT format = plan.format & ~(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_END_ELLIPSIS |
                                  DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS | DT_HIDEPREFIX);
    // A single-line text is measured without wrapping.
    if (format & DT_SINGLELINE)
        format &= ~DT_WORDBREAK;
    // The width starts at the available width, at least 1. With DT_WORDBREAK, DT_CALCRECT wraps at
    // that width and reports the height; without it, the rectangle grows to the full line. A
    // one-line text 140 wide in a 100-wide area therefore gives "needs 140x..., has 100x...".
    RECT needed{0, 0, std::max<LONG>(width, 1), 0};
    ::DrawTextW(dc.get(), plan.text.c_str(), static_cast<int>(plan.text.size()), &needed, format | DT_CALCRECT);
    const LONG neededWidth = needed.right - needed.left;
    const LONG neededHeight = needed.bottom - needed.top;
    // The text fits only when both measured sizes are within the area.
    if (neededWidth <= width && neededHeight <= height)
        return std::nullopt;
    return L"needs " + std::to_wstring(neededWidth) + L"x" + std::to_wstring(neededHeight) + L" for its text, has " +
           std::to_wstring(width) + L"x" + std::to_wstring(height) +
           ((format & DT_WORDBREAK) ? L" (wrapped)" : L" (one line)");
}

bool Intersect(const RECT& a, const RECT& b)
{
    RECT common{};
    // Rectangles that only share an edge have no common area and do not count as overlapping.
    return ::IntersectRect(&common, &a, &b) && common.right > common.left && common.bottom > common.top;
}

class Walker {
public:
    Walker(HWND root, const LayoutOptions& options) : m_root(root), m_options(options) {}

    void Walk(HWND dialog)
    {
        std::vector<HWND> children;
        // Only visible children that are not in the ignored list enter the rules below; the
        // GW_HWNDNEXT order fixes the order of the faults.
        for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            if ((::GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE) && !Ignored(::GetDlgCtrlID(child)))
                children.push_back(child);

        const RECT client = ClientOf(dialog);
        const std::wstring place = Place(dialog, m_root);
        for (HWND child : children) {
            const RECT r = RectInParent(child);
            // Any edge beyond the client, even by a single pixel, is an Outside fault.
            if (r.left < client.left || r.top < client.top || r.right > client.right || r.bottom > client.bottom)
                Add(LayoutRule::Outside, child, nullptr,
                    Describe(child) + L" lies outside its parent's client area " + Describe(client) + L" " + place);
            if (const auto plan = PlanOf(child))
                if (const auto fault = TextFault(*plan))
                    Add(LayoutRule::TextCut, child, nullptr, Describe(child) + L" " + *fault + L" " + place);
        }
        // Each unordered pair of text controls is checked once, since j starts after i; allowed
        // pairs match in either order.
        for (size_t i = 0; i < children.size(); ++i) {
            if (KindOf(children[i]) != Kind::Text)
                continue;
            for (size_t j = i + 1; j < children.size(); ++j) {
                if (KindOf(children[j]) != Kind::Text || Allowed(children[i], children[j]))
                    continue;
                if (Intersect(RectInParent(children[i]), RectInParent(children[j])))
                    Add(LayoutRule::Overlap, children[i], children[j],
                        Describe(children[i]) + L" overlaps " + Describe(children[j]) + L" " + place);
            }
        }
        // Child dialogs are walked after this level's checks, so a parent's faults come before its
        // pages' faults, and each page is measured against its own client area.
        for (HWND child : children)
            if (IsClass(ClassOf(child), L"#32770"))
                Walk(child);
    }

    // Filled by Add in walk order; LayoutFaults moves it out when the walk ends.
    std::vector<LayoutFault> faults;

private:
    bool Ignored(int id) const
    {
        return std::find(m_options.ignored.begin(), m_options.ignored.end(), id) != m_options.ignored.end();
    }
    bool Allowed(HWND a, HWND b) const
    {
        const int x = ::GetDlgCtrlID(a), y = ::GetDlgCtrlID(b);
        for (const auto& [first, second] : m_options.overlapAllowed)
            if ((first == x && second == y) || (first == y && second == x))
                return true;
        return false;
    }
    void Add(LayoutRule rule, HWND window, HWND other, std::wstring message)
    {
        // otherId is 0 for a fault that concerns a single control.
        faults.push_back({rule, ::GetDlgCtrlID(window), other ? ::GetDlgCtrlID(other) : 0, std::move(message)});
    }

    HWND m_root;
    // Held by reference, so the options must outlive the walker, as they do in LayoutFaults.
    const LayoutOptions& m_options;
};

} // namespace

std::vector<LayoutFault> LayoutFaults(HWND dialog, const LayoutOptions& options)
{
    Walker walker(dialog, options);
    // A null window gives an empty list.
    if (dialog)
        walker.Walk(dialog);
    return std::move(walker.faults);
}

void ExpectSoundLayout(HWND dialog, const LayoutOptions& options)
{
    // A null or hidden window is reported as a single failure, and nothing is walked.
    if (!dialog || !::IsWindowVisible(dialog)) {
        ADD_FAILURE() << "the layout check needs a shown window";
        return;
    }
    for (const LayoutFault& fault : LayoutFaults(dialog, options))
        ADD_FAILURE() << "layout at " << WindowDpi(dialog) << " dpi: " << ToUtf8(fault.message);
}

} // namespace uitest
