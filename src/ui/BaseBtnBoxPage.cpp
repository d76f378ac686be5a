#include "ui/BaseBtnBoxPage.h"
#include "ui/ButtonDefaults.h"
#include "ui/Dpi.h"
#include "ui/SubPageStdTabHolder.h"
#include "base/WindowMessages.h"
#include "config/LocalizationKelvane.h"

namespace {

constexpr COLORREF kBoxTextColor = 0x4B0000;
constexpr COLORREF kWhite = 0xFFFFFF;

// A language text, or empty when the language files and the built-in table
// all lack it (GetText then gives "|id|").
std::wstring OptionalText(std::wstring_view id)
{
    std::wstring text = GetText(id);
    if (text.size() == id.size() + 2 && text.front() == L'|' && text.back() == L'|' &&
        std::wstring_view(text).substr(1, id.size()) == id)
        return {};
    return text;
}

// The Back caption: the language text with "<<" as its insert %1.
std::wstring BackCaption()
{
    const std::wstring pattern = GetText(L"BACK");
    DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(L"<<")};
    wchar_t* formatted = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                              FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                          pattern.c_str(), 0, 0, reinterpret_cast<LPWSTR>(&formatted), 0,
                                          reinterpret_cast<va_list*>(inserts));
    UniqueLocal owner(formatted);
    if (length == 0)
        return pattern;
    return std::wstring(formatted, length);
}

// The face of string resource 129, the program's label font.
std::wstring LabelFace()
{
    const wchar_t* text = nullptr;
    const int length = ::LoadStringW(::GetModuleHandleW(nullptr), 129, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring(L"Arial");
}

} // namespace

std::wstring BoxPageDefaultDescription(const std::wstring& instructions, const std::wstring& backHint,
                                       const std::wstring& scrollHint, bool backVisible, bool rowsOverflow)
{
    std::wstring text = instructions;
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
    if (!warning.empty())
        text += L"<BR><BR><B><BIG><FONT COLOR=\"Red\">" + warningWord + L": " + warning + L"</FONT></BIG></B>";
    return text;
}

CBaseBtnBoxPage::CBaseBtnBoxPage(int templateId, std::wstring pageName, bool hasBackButton,
                                 std::wstring backgroundImageName, std::wstring logoImageName)
    : CMainTabWithHeaderIcon(templateId, std::move(pageName), std::move(backgroundImageName),
                             std::move(logoImageName)),
      m_hasBackButton(hasBackButton), m_white(::CreateSolidBrush(kWhite))
{
}

CBaseBtnBoxPage::~CBaseBtnBoxPage() = default;

int CBaseBtnBoxPage::AddEntry(const std::wstring& title, WORD commandId, int iconId, std::wstring description,
                              std::wstring warning, HMODULE module)
{
    if (!module)
        module = ::GetModuleHandleW(nullptr);
    const UINT dpi = m_hwnd ? Dpi() : ScreenDpi();
    auto entry = std::make_unique<Entry>();
    entry->description = std::move(description);
    entry->warning = std::move(warning);
    const int large = ScaleForDpi(48, dpi), small = ScaleForDpi(16, dpi);
    entry->largeIcon.reset(static_cast<HICON>(
        ::LoadImageW(module, MAKEINTRESOURCEW(iconId), IMAGE_ICON, large, large, LR_DEFAULTCOLOR)));
    HICON smallIcon = static_cast<HICON>(
        ::LoadImageW(module, MAKEINTRESOURCEW(iconId), IMAGE_ICON, small, small, LR_DEFAULTCOLOR));
    int index = -1;
    try {
        index = m_box.AddButton(title, commandId, smallIcon);
    } catch (...) {
        if (smallIcon)
            ::DestroyIcon(smallIcon);
        throw;
    }
    if (index != static_cast<int>(m_entries.size()))
        return -1;
    m_entries.push_back(std::move(entry));
    return index;
}

bool CBaseBtnBoxPage::OnInit()
{
    Bind(m_back, kBackId, L"btnBack");
    Bind(m_box, kBoxId);
    m_description.SubclassDlgItem(kDescriptionId, m_hwnd);
    if (m_hasBackButton)
        m_back.SetText(BackCaption());
    else
        m_back.Show(false);
    MakeFonts();
    SetUpBox();
    ::SetDlgItemTextW(m_hwnd, kHeadingId, HeadingText().c_str());
    m_description.SetBkColor(kWhite);
    m_description.SetTextColor(kBoxTextColor);
    ResetDescription();
    return CMainTabWithHeaderIcon::OnInit();
}

void CBaseBtnBoxPage::SetUpBox()
{
    const UINT dpi = Dpi();
    m_box.SetColumnsTwo();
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
    const int icon = ScaleForDpi(16, dpi);
    m_box.IconLayout = {static_cast<float>(ScaleForDpi(5, dpi)), static_cast<float>((size.bottom - icon) / 2),
                        static_cast<float>(icon), static_cast<float>(icon), LayoutSpec::kFree};
}

void CBaseBtnBoxPage::MakeFonts()
{
    const UINT dpi = Dpi();
    LOGFONTW heading{};
    heading.lfHeight = FontHeightForDpi(90, dpi);
    heading.lfWeight = FW_NORMAL;
    LabelFace().copy(heading.lfFaceName, LF_FACESIZE - 1);
    m_headingFont.reset(::CreateFontIndirectW(&heading));
    if (HWND control = Item(kHeadingId))
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_headingFont.get()), TRUE);

    // The box, title and description use the button font; before the main
    // window made one, the page's own dialog font in bold.
    LOGFONTW button{};
    if (!ButtonLogFont(button, dpi)) {
        HFONT dialogFont = reinterpret_cast<HFONT>(::SendMessageW(m_hwnd, WM_GETFONT, 0, 0));
        ::GetObjectW(dialogFont ? static_cast<HGDIOBJ>(dialogFont) : ::GetStockObject(DEFAULT_GUI_FONT),
                     sizeof(button), &button);
        button.lfWeight = 800;
    }
    m_listFont.reset(::CreateFontIndirectW(&button));
    LOGFONTW title = button;
    title.lfHeight -= 1;
    m_titleFont.reset(::CreateFontIndirectW(&title));
    ::SendMessageW(m_box.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(m_listFont.get()), TRUE);
    if (HWND control = Item(kTitleId))
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_titleFont.get()), TRUE);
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
    ::SetDlgItemTextW(m_hwnd, kTitleId, L"");
    SetDescription(m_defaultDescription);
    ::SendDlgItemMessageW(m_hwnd, kLargeIconId, STM_SETICON, 0, 0);
}

int CBaseBtnBoxPage::EntryIndexOf(WORD commandId) const
{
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
    ::SetDlgItemTextW(m_hwnd, kTitleId, m_box.Button(index).text.c_str());
    ::SendDlgItemMessageW(m_hwnd, kLargeIconId, STM_SETICON, reinterpret_cast<WPARAM>(entry.largeIcon.get()), 0);
}

void CBaseBtnBoxPage::ShowDefaultText(WORD, int)
{
    ResetDescription();
}

bool CBaseBtnBoxPage::OnCommand(int id, int code, HWND control)
{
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
        if (m_holder)
            m_holder->GoBack(1);
        return true;
    }
    return CMainTabWithHeaderIcon::OnCommand(id, code, control);
}

HBRUSH CBaseBtnBoxPage::OnCtlColor(HDC dc, HWND control)
{
    const int id = ::GetDlgCtrlID(control);
    if (id != kHeadingId && id != kTitleId)
        return nullptr;
    ::SetBkColor(dc, kWhite);
    ::SetTextColor(dc, id == kTitleId ? kBoxTextColor : 0);
    return m_white.get();
}

bool CBaseBtnBoxPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message == UM_PAGE_ACTIVATED) {
        OnActivated();
        result = 0;
        return true;
    }
    if (message == WM_CTLCOLORSTATIC) {
        if (HBRUSH brush = OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam))) {
            result = reinterpret_cast<LRESULT>(brush);
            return true;
        }
    }
    return CMainTabWithHeaderIcon::OnMessage(message, wParam, lParam, result);
}
