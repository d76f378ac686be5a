/*
 * Builds the warning page's texts, including the HTML-like markup for the warning static. Back and
 * Next move within the holder.
 */
#include "ui/RegDefragWarningPage.h"
#include "ui/PageStyle.h"
#include "ui/SubPageStdTabHolder.h"
#include "config/LocalizationKelvane.h"
#include "dialogs/RegDefragWarningPageIds.h"

std::wstring DefragWarningMarkup(const std::wstring& text, const std::wstring& warningWord,
                                 const std::wstring& warning)
{
    // For text "T", word "Warning" and warning "W", this gives "T", two line breaks, then
    // "Warning: W" wrapped in bold, big, red tags.
    return text + L"<BR><BR><B><BIG><FONT COLOR=\"Red\">" + warningWord + L": " + warning + L"</FONT></BIG></B>";
}

CRegDefragWarningPage::CRegDefragWarningPage()
    : CMainTabWithHeaderIcon(IDD_REG_DEFRAG_WARNING_PAGE, L"pgRegDefragWarning")
{
    SetHeaderText(GetText(L"REG_DEFRAG_WARNING_HEAD"));
}

bool CRegDefragWarningPage::OnInit()
{
    Bind(m_header, IDC_DEFRAG_WARNING_HEADER, L"lblHeader");
    Bind(m_info, IDC_DEFRAG_WARNING_INFO, L"lblInfo");
    Bind(m_back, IDC_DEFRAG_WARNING_BACK, L"btnBack");
    Bind(m_next, IDC_DEFRAG_WARNING_NEXT, L"btnNext");
    m_warning.SubclassDlgItem(IDC_DEFRAG_WARNING_TEXT, m_hwnd);
    m_header.SetText(GetHeaderText());
    m_back.SetText(TextWithInsert(L"BACK", L"<<"));
    m_next.SetText(TextWithInsert(L"NEXT", L">>"));
    m_info.SetText(GetText(L"REG_DEFRAG_INFO_TEXT"));
    m_warning.SetBkColor(0xFFFFFF);
    m_warning.SetTextColor(0x4B0000);
    m_markup = DefragWarningMarkup(GetText(L"REG_DEFRAG_WARNING_TEXT"), GetText(L"WARNING"),
                                   GetText(L"REG_DEFRAG_WARNING_WARNING"));
    m_warning.SetText(m_markup);
    OnDpiChanged(Dpi());
    return CMainTabWithHeaderIcon::OnInit();
}

void CRegDefragWarningPage::OnDpiChanged(UINT dpi)
{
    CMainTabWithHeaderIcon::OnDpiChanged(dpi);
    // OnDpiChanged can run before OnInit has bound the controls. Until the info label has a handle
    // there is nothing to style.
    if (!m_info.Handle())
        return;
    StylePageHeader(m_header);
    m_info.SetStyle(true, LabelFaceName(), 90, 0, 0xFFFFFF);
    // The warning static takes the dialog's own font, so it follows the DPI with the page.
    m_warning.SetFont(reinterpret_cast<HFONT>(::SendMessageW(m_hwnd, WM_GETFONT, 0, 0)));
}

bool CRegDefragWarningPage::OnCommand(int id, int code, HWND control)
{
    if (code == BN_CLICKED && id == IDC_DEFRAG_WARNING_BACK) {
        if (m_holder)
            m_holder->GoBack(1);
        return true;
    }
    if (code == BN_CLICKED && id == IDC_DEFRAG_WARNING_NEXT) {
        // Next does nothing until both the holder and the progress page are set, but the click is
        // still handled.
        if (m_holder && m_progress)
            m_holder->ShowSubPage(*m_progress);
        return true;
    }
    return CMainTabWithHeaderIcon::OnCommand(id, code, control);
}
