/*
 * Builds the dialog that adds registry paths to the ignore list. OnInit fills the root box and the
 * category box in the order of kIgnoreRootNames and ScanCategoryTable, so each selection index
 * doubles as an index into those tables. OnOk turns the chosen root and the typed path into an
 * entry with IgnoreEntryForPath and adds it under the chosen category. The four headings are drawn
 * bold and transparent, and the bold font is rebuilt whenever the DPI changes.
 */
#include "ui/AddRegItemDlg.h"
#include "ui/PageShell.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "exclusions/ExclusionLists.h"
#include "scan/ScanCategoryTable.h"
#include "base/Text.h"
#include "dialogs/AddRegItemDlgIds.h"

namespace {

constexpr int kBoldLabels[] = {IDC_STATIC_HEADING, IDC_STATIC_SELECTION, IDC_STATIC_REGPATH, IDC_STATIC_CATEGORY};

} // namespace

std::wstring IgnoreEntryForPath(const std::wstring& root, const std::wstring& typedPath)
{
    // Example: root HKEY_CURRENT_USER and the typed path "  Software\Foo " give
    // "hkey_current_user\software\foo|". A path made only of blanks gives an empty entry, which
    // OnOk refuses.
    const std::wstring path = Trim(typedPath);
    if (path.empty())
        return {};
    return LowerAsciiLetters(root + L"\\" + path + L"|");
}

CAddRegItemDlg::CAddRegItemDlg(HWND owner)
    : CBaseDlg(IDD_ADD_REG_ITEM_DLG, owner, L"dlgAddRegItem", L"IMG_BKGND_POPUP")
{
}

bool CAddRegItemDlg::OnInit()
{
    ::SetWindowTextW(m_hwnd, Installation().ProgramName.c_str());
    CControl(m_hwnd, IDC_STATIC_HEADING).SetText(GetText(L"ADD_IGONRE_LIST"));
    CControl(m_hwnd, IDC_STATIC_SELECTION).SetText(GetText(L"SELECT_SELECTION"));
    CControl(m_hwnd, IDC_STATIC_REGPATH).SetText(GetText(L"REGISTRY_PATH"));
    CControl(m_hwnd, IDC_STATIC_CATEGORY).SetText(GetText(L"SELECT_CATEGORY"));
    CControl(m_hwnd, IDOK).SetText(GetText(L"OK"));
    CControl(m_hwnd, IDCANCEL).SetText(GetText(L"CLOSE"));
    MakeBoldFont();

    CComboBoxControl roots(m_hwnd, IDC_ADD_ITEM_ROOT);
    for (const wchar_t* root : kIgnoreRootNames)
        roots.Add(root);
    roots.Select(0);
    CComboBoxControl categories(m_hwnd, IDC_ADD_ITEM_CATEGORY);
    for (const ScanCategoryRow& row : ScanCategoryTable())
        categories.Add(row.DisplayName);
    categories.Select(0);
    CEditControl(m_hwnd, IDC_ADD_ITEM_PATH).SetLimit(32767);
    return true;
}

void CAddRegItemDlg::OnDpiChanged(UINT dpi)
{
    CBaseDlg::OnDpiChanged(dpi);
    if (m_hwnd)
        MakeBoldFont();
}

void CAddRegItemDlg::MakeBoldFont()
{
    HFONT dialogFont = CControl(m_hwnd).Font();
    LOGFONTW font{};
    // Without a dialog font, or without its description, the labels simply keep their current
    // font.
    if (!dialogFont || !::GetObjectW(dialogFont, sizeof font, &font))
        return;
    font.lfWeight = FW_BOLD;
    UniqueFont bold(::CreateFontIndirectW(&font));
    if (!bold)
        return;
    for (int id : kBoldLabels)
        CControl(m_hwnd, id).SetFont(bold.get());
    // The font lives in m_bold for as long as the labels use it; moving a new one in releases the
    // one made for the previous DPI.
    m_bold = std::move(bold);
}

bool CAddRegItemDlg::OnCommand(int id, int, HWND)
{
    switch (id) {
    case IDOK:
        OnOk();
        return true;
    case IDCANCEL:
        End(IDCANCEL);
        return true;
    default:
        return false;
    }
}

bool CAddRegItemDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    return message == WM_CTLCOLORSTATIC &&
           TransparentLabelColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), kBoldLabels, result);
}

void CAddRegItemDlg::OnOk()
{
    CEditControl path(m_hwnd, IDC_ADD_ITEM_PATH);
    const int root = CComboBoxControl(m_hwnd, IDC_ADD_ITEM_ROOT).Selection();
    const int category = CComboBoxControl(m_hwnd, IDC_ADD_ITEM_CATEGORY).Selection();
    // With no selection (-1) the first root is used, and the first category is used in the same
    // way below.
    const std::wstring entry = IgnoreEntryForPath(kIgnoreRootNames[root < 0 ? 0 : root], path.Text());
    // An empty entry keeps the dialog open, with the focus back in the path box.
    if (entry.empty()) {
        ShowPageMessage(m_hwnd, GetText(L"IGNORE_ERROR1"), MB_OK | MB_ICONINFORMATION);
        path.Focus();
        return;
    }
    AddToIgnoreList(category < 0 ? 0 : category, entry);
    End(IDOK);
}
