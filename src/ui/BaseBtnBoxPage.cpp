/*
 * Runs a page whose main control is a two-column button box, with a title, a large icon and a
 * description panel beside it. AddEntry puts a button in the box and keeps the entry's
 * description, warning and large icon at the same index; OnCommand maps the box's command id back
 * to that index. Hovering onto a button shows its entry through ShowEntry, leaving it restores the
 * default text, and a click goes to OnEntryClicked. Fonts and the box layout depend on the DPI, so
 * they are built in OnInit and again on each DPI change.
 */
#include "ui/BaseBtnBoxPage.h"
#include "ui/ButtonDefaults.h"
#include "ui/Dpi.h"
#include "ui/PageStyle.h"
#include "ui/SubPageStdTabHolder.h"
#include "base/WindowMessages.h"
#include "config/LocalizationKelvane.h"

namespace {

constexpr COLORREF kBoxTextColor = 0x4B0000;
constexpr COLORREF kWhite = 0xFFFFFF;

} // namespace

std::wstring BoxPageDefaultDescription(const std::wstring& instructions, const std::wstring& backHint,
                                       const std::wstring& scrollHint, bool backVisible, bool rowsOverflow)
{
    std::wstring text = instructions;
    // Example: instructions "Pick one." with both hints shown give "Pick one.  <back hint>
    // <B><scroll hint></B>". An empty hint is left out even when its condition holds.
    if (backVisible && !backHint.empty())
        text += L"  " + backHint;
    if (rowsOverflow && !scrollHint.empty())
        text += L"  <B>" + scrollHint + L"</B>";
    return text;
}

std::wstring BoxPageEntryDescription(const std::wstring& description, const std::wstring& warning,
                                     const std::wstring& warningWord)
{
    std::wstring text = description;
    // The warning follows two line breaks in large bold red, prefixed by the localized warning
    // word and a colon.
    if (!warning.empty())
        text += L"<BR><BR><B><BIG><FONT COLOR=\"Red\">" + warningWord + L": " + warning + L"</FONT></BIG></B>";
    return text;
}

CBaseBtnBoxPage::CBaseBtnBoxPage(int templateId, std::wstring pageName, bool hasBackButton,
                                 std::wstring backgroundImageName, std::wstring logoImageName)
    : CMainTabWithHeaderIcon(templateId, std::move(pageName), std::move(backgroundImageName),
                             std::move(logoImageName)),
      m_hasBackButton(hasBackButton)
{
}

CBaseBtnBoxPage::~CBaseBtnBoxPage() = default;

int CBaseBtnBoxPage::AddEntry(const std::wstring& title, WORD commandId, int iconId, std::wstring description,
                              std::wstring warning, HMODULE module)
{
    if (!module)
        module = ::GetModuleHandleW(nullptr);
    // Before the window exists, the icons are sized for the screen's DPI.
    const UINT dpi = m_hwnd ? Dpi() : ScreenDpi();
    auto entry = std::make_unique<Entry>();
    entry->description = std::move(description);
    entry->warning = std::move(warning);
    const int large = ScaleForDpi(48, dpi), small = ScaleForDpi(16, dpi);
    entry->largeIcon.reset(static_cast<HICON>(
        ::LoadImageW(module, MAKEINTRESOURCEW(iconId), IMAGE_ICON, large, large, LR_DEFAULTCOLOR)));
    HICON smallIcon = static_cast<HICON>(
        ::LoadImageW(module, MAKEINTRESOURCEW(iconId), IMAGE_ICON, small, small, LR_DEFAULTCOLOR));
    // The box takes the small icon. If adding it throws, the icon is destroyed here and the error
    // passes on.
    int index = -1;
    try {
        index = m_box.AddButton(title, commandId, smallIcon);
    } catch (...) {
        if (smallIcon)
            ::DestroyIcon(smallIcon);
        throw;
    }
    // The box index must equal the next slot in m_entries, because ShowEntry looks entries up by
    // button index; otherwise the entry is dropped and -1 is returned.
    if (index != static_cast<int>(m_entries.size()))
        return -1;
    m_entries.push_back(std::move(entry));
    return index;
}

bool CBaseBtnBoxPage::OnInit()
{
    Bind(m_back, kBackId, L"btnBack");
    Bind(m_box, kBoxId);
    Bind(m_heading, kHeadingId, L"lblHeading");
    Bind(m_title, kTitleId, L"lblTitle");
    Bind(m_largeIcon, kLargeIconId);
    m_description.SubclassDlgItem(kDescriptionId, m_hwnd);
    if (m_hasBackButton)
        m_back.SetText(TextWithInsert(L"BACK", L"<<"));
    else
        m_back.Show(false);
    MakeFonts();
    SetUpBox();
    m_heading.SetText(HeadingText());
    m_description.SetBkColor(kWhite);
    m_description.SetTextColor(kBoxTextColor);
    ResetDescription();
    // The base class's OnInit runs last, after the box, fonts and texts are ready.
    return CMainTabWithHeaderIcon::OnInit();
}

void CBaseBtnBoxPage::SetUpBox()
{
    const UINT dpi = Dpi();
    m_box.SetColumnsTwo();
    // The button size is 115 by 19 dialog units, converted to pixels for this dialog's font.
    RECT size{0, 0, 115, 19};
    ::MapDialogRect(m_hwnd, &size);
    m_box.SetButtonSize({ScaleForDpi(40, dpi), ScaleForDpi(3, dpi), ScaleForDpi(20, dpi), ScaleForDpi(3, dpi)},
                        size.right, size.bottom);
    m_box.GetPainter().SetImages(L"BMP_BTN_UTILITIES1", L"BMP_BTN_UTILITIES1_MOVER", L"BMP_BTN_UTILITIES1_MDOWN",
                                 nullptr, dpi);
    m_box.GetPainter().TextColor = kBoxTextColor;
    m_box.GetPainter().DisabledTextColor = DefaultButtonLook().disabledTextColor;
    m_box.GetPainter().TextLayout = {0.08f, 0, 0.84f, 1.0f, LayoutSpec::kFree | LayoutSpec::kAllFractions};
    m_box.GetPainter().TextFormat = DT_CENTER | DT_VCENTER | DT_WORDBREAK;
    // The large icon's control holds the icon at its own size (an icon
    // static of the template may have shrunk to nothing while empty).
    const int large = ScaleForDpi(48, dpi);
    ::SetWindowPos(m_largeIcon.Handle(), nullptr, 0, 0, large, large, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int icon = ScaleForDpi(16, dpi);
    // The small icon sits 5 scaled pixels in from the left and is centred in the row's height: a
    // 31-pixel row and a 16-pixel icon put it 7 pixels down.
    m_box.IconLayout = {static_cast<float>(ScaleForDpi(5, dpi)), static_cast<float>((size.bottom - icon) / 2),
                        static_cast<float>(icon), static_cast<float>(icon), LayoutSpec::kFree};
}

void CBaseBtnBoxPage::MakeFonts()
{
    const UINT dpi = Dpi();
    m_heading.SetStyle(false, LabelFaceName(), 90, 0, kWhite);

    // The box, title and description use the button font; before the main
    // window made one, the page's own dialog font in bold.
    LOGFONTW button{};
    // As a fallback, the dialog's font is used, or the stock GUI font when the dialog has none,
    // made bold with weight 800.
    if (!ButtonLogFont(button, dpi)) {
        HFONT dialogFont = reinterpret_cast<HFONT>(::SendMessageW(m_hwnd, WM_GETFONT, 0, 0));
        ::GetObjectW(dialogFont ? static_cast<HGDIOBJ>(dialogFont) : ::GetStockObject(DEFAULT_GUI_FONT),
                     sizeof(button), &button);
        button.lfWeight = 800;
    }
    m_listFont.reset(::CreateFontIndirectW(&button));
    LOGFONTW title = button;
    // When the height is negative, the title comes out one unit larger than the button font: -12
    // becomes -13.
    title.lfHeight -= 1;
    m_title.BackgroundColor = kWhite;
    m_title.SetTextColor(kBoxTextColor);
    m_title.SetLogFont(title);
    ::SendMessageW(m_box.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(m_listFont.get()), TRUE);
    m_description.SetFont(m_listFont.get());
}

void CBaseBtnBoxPage::OnDpiChanged(UINT dpi)
{
    CMainTabWithHeaderIcon::OnDpiChanged(dpi);
    MakeFonts();
    SetUpBox();
}

void CBaseBtnBoxPage::OnActivated()
{
    // Rows overflow when their total height exceeds the box's client height: 10 rows of 24 pixels
    // (240) in a 200-pixel box add the scroll hint.
    const LRESULT rowHeight = ::SendMessageW(m_box.Handle(), LB_GETITEMHEIGHT, 0, 0);
    const LRESULT rows = ::SendMessageW(m_box.Handle(), LB_GETCOUNT, 0, 0);
    const bool overflow = rowHeight > 0 && rows > 0 && rowHeight * rows > m_box.ClientRect().bottom;
    m_defaultDescription = BoxPageDefaultDescription(GetText(L"UTI_INSTRUCTIONS"), OptionalText(L"UTI_BACK"),
                                                     OptionalText(L"UTI_SCROLL"), m_back.IsVisible(), overflow);
    ResetDescription();
    ::SetFocus(m_box.Handle());
}

void CBaseBtnBoxPage::SetDescription(const std::wstring& markup)
{
    m_descriptionMarkup = markup;
    m_description.SetText(markup);
}

void CBaseBtnBoxPage::ResetDescription()
{
    m_title.SetText(L"");
    SetDescription(m_defaultDescription);
    m_largeIcon.SetIcon(nullptr);
}

int CBaseBtnBoxPage::EntryIndexOf(WORD commandId) const
{
    // Searches the box's buttons in order and gives -1 when no button carries the id; ShowEntry
    // ignores -1.
    for (int i = 0; i < m_box.ButtonCount(); ++i)
        if (m_box.Button(i).commandId == commandId)
            return i;
    return -1;
}

void CBaseBtnBoxPage::ShowEntry(WORD, int index)
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return;
    const Entry& entry = *m_entries[static_cast<size_t>(index)];
    SetDescription(BoxPageEntryDescription(entry.description, entry.warning, GetText(L"WARNING")));
    m_title.SetText(m_box.Button(index).text);
    m_largeIcon.SetIcon(entry.largeIcon.get());
}

void CBaseBtnBoxPage::ShowDefaultText(WORD, int)
{
    ResetDescription();
}

bool CBaseBtnBoxPage::OnCommand(int id, int code, HWND control)
{
    // Every command from the box is treated as handled, whatever its code, so none reaches the
    // base class.
    if (control && control == m_box.Handle()) {
        const WORD commandId = static_cast<WORD>(id);
        const int index = EntryIndexOf(commandId);
        switch (code) {
        case BN_CLICKED: OnEntryClicked(commandId, index); break;
        case BBN_HOTENTER: ShowEntry(commandId, index); break;
        case BBN_HOTLEAVE: ShowDefaultText(commandId, index); break;
        default: break; // BBN_HOVER and the list's own notifications
        }
        return true;
    }
    if (id == kBackId && code == BN_CLICKED) {
        // The back button's click is treated as handled even when no holder is set.
        if (m_holder)
            m_holder->GoBack(1);
        return true;
    }
    return CMainTabWithHeaderIcon::OnCommand(id, code, control);
}

bool CBaseBtnBoxPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // The activation message rebuilds the default text, which depends on whether the back button
    // shows and whether the rows overflow, and then focuses the box.
    if (message == UM_PAGE_ACTIVATED) {
        OnActivated();
        result = 0;
        return true;
    }
    return CMainTabWithHeaderIcon::OnMessage(message, wParam, lParam, result);
}
