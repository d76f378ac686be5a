/*
 * Runs the registry scan options page. Each category has a checkbox, a label and a picture, all
 * indexed by category number; the two name tables and the control ids follow that same order.
 * Ticking a box updates its picture and keeps the select-all box in line. Clicking a label toggles
 * its box, and hover or focus makes the label bold. Start saves the chosen categories and hands
 * them to the owning buttons page, or warns when none is chosen. The last-scan block is read from
 * the scan statistics and settings.
 */
#include "ui/RegOptionsPage.h"
#include "ui/MainWindow.h"
#include "ui/RegScanButtonsPage.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "config/Settings.h"
#include "app/HealthStatus.h"
#include "logs/Statistics.h"
#include "scan/ScanCategoryTable.h"
#include "dialogs/RegOptionsPageIds.h"
#include <algorithm>

namespace {

const wchar_t* const kLabelNames[kProblemCategoryCount] = {
    L"lblComActiveX",       L"lblUninstall",      L"lblFonts",     L"lblSharedDlls",       L"lblAppPaths",
    L"lblHelpInfo",         L"lblStatups",        L"lblFilePaths", L"lblShortCuts",        L"lblEmptyKeys",
    L"lblFileAssociations", L"lblSharedFolders",  L"lblInvalidClassKeys", L"lblSoundApps", L"lblTypeLibs",
};

const wchar_t* const kPictureSuffixes[kProblemCategoryCount] = {
    L"ACTIVEX",   L"UNINSTALL", L"FONT",     L"SHAREDDLLS", L"APPPATHS", L"HELPFILES", L"STARTUPS",  L"FILEPATHS",
    L"SHORTCUTS", L"EMPTYKEYS", L"FILEASSOC", L"SHARES",    L"CLASSKEYS", L"APPEVENTS", L"TYPELIBS",
};

// The category a control id of a per-category row belongs to, or -1.
int CategoryOf(int id, int first)
{
    // With first at 1000, id 1003 gives category 3. Ids before first, or at first plus the
    // category count and beyond, give -1.
    return id >= first && id < first + kProblemCategoryCount ? id - first : -1;
}

} // namespace

std::wstring CategoryPictureName(int category, bool enabled)
{
    // Category 2 gives "IMG_SCAN_ICON_FONT" and, when disabled, "IMG_SCAN_ICON_FONT_DISABLED". The
    // category is not range-checked.
    std::wstring name = std::wstring(L"IMG_SCAN_ICON_") + kPictureSuffixes[category];
    if (!enabled)
        name += L"_DISABLED";
    return name;
}

void StyleScanPageLabel(CLabel& label, int pointSize, bool bold)
{
    // The label keeps its current face; only the size, colour and boldness change.
    const std::wstring face = label.Font().lfFaceName;
    label.SetStyle(true, face, pointSize, kScanPageTextColor, 0);
    label.SetBold(bold);
}

void ApplyThemeStyle(CLabel& label, std::wstring_view style)
{
    label.AttachTheme(&CBrandDataXMLParser::ApplicationTheme(), style);
}

CRegOptionsPage::CRegOptionsPage(CRegScanButtonsPage& owner)
    : CMainTabWithHeaderIcon(IDD_REG_OPTIONS_PAGE, L"pgScanOpts", L"IMG_BKGND_SCANOPTS", L"IMG_LOGO_SCANOPTS"),
      m_owner(owner)
{
}

bool CRegOptionsPage::OnInit()
{
    SetHeaderText(GetText(L"RS_HEAD"));
    Bind(m_lastScanText, IDC_LBL_LASTSCANTEXT, L"lblLastScanText");
    Bind(m_lastScanned, IDC_STATIC_LASTSCANNED, L"IDC_STATIC_LASTSCANNED");
    Bind(m_scannedTime, IDC_LBL_SCANNEDTIME, L"lblScannedTime");
    Bind(m_errorsFound, IDC_LBL_OP_ERRORSFOUND, L"lblErrorsFound");
    Bind(m_errorsFixed, IDC_LBL_OP_ERRORSFIXED, L"lblErrorsFixed");
    Bind(m_selectAll, IDC_LBL_SELECTALL, L"lblSelectAll");
    Bind(m_foundIcon, IDC_IMG_OP_ERRORSFOUND);
    Bind(m_fixedIcon, IDC_IMG_OP_ERRORSFIXED);
    Bind(m_scanNow, IDC_BTN_SCANNOW, L"btnScanNow");
    for (CLabel* label : {&m_lastScanText, &m_lastScanned, &m_scannedTime, &m_errorsFound, &m_errorsFixed, &m_selectAll})
        StyleScanPageLabel(*label);
    m_lastScanText.SetBold(true);
    m_foundIcon.SetImage(L"IMG_SCANICON_ERRORS");
    m_fixedIcon.SetImage(L"IMG_SCANICON_GOOD");
    m_scanNow.SetImages(L"IMG_BTN_SCAN_NOW", L"IMG_BTN_SCAN_NOW_MOVER", L"IMG_BTN_SCAN_NOW");

    m_selectAll.SetText(GetText(L"OP_SELECTALL"));
    m_lastScanText.SetText(GetText(L"OV_LASTREGSCAN"));
    m_scanNow.SetText(GetText(L"STARTSCAN"));
    for (int c = 0; c < kProblemCategoryCount; ++c) {
        Bind(m_labels[c], IDC_LBL_CATEGORY0 + c, kLabelNames[c]);
        StyleScanPageLabel(m_labels[c]);
        Bind(m_pictures[c], IDC_IMG_CATEGORY0 + c);
        m_pictures[c].SetTransparent(true);
        m_pictures[c].SetImage(CategoryPictureName(c, true));
        m_pictures[c].SetDisabledImage(CategoryPictureName(c, false));
        m_labels[c].SetText(ScanCategoryTable()[c].DisplayName);
        // The ticks come from the category table's saved selection. Select-all is refreshed only
        // once every box has been set.
        SetTicked(c, ScanCategoryTable()[c].Selected != 0);
    }
    RefreshLastScan();
    RefreshSelectAll();
    return true;
}

HWND CRegOptionsPage::CategoryBox(int category) const
{
    return Item(IDC_CHK_CATEGORY0 + category);
}

bool CRegOptionsPage::IsTicked(int category) const
{
    return ::SendMessageW(CategoryBox(category), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CRegOptionsPage::SetTicked(int category, bool ticked)
{
    ::SendMessageW(CategoryBox(category), BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
    UpdatePicture(category);
}

void CRegOptionsPage::UpdatePicture(int category)
{
    const bool ticked = IsTicked(category);
    // The picture is switched between the enabled and disabled images set in OnInit, and the
    // matching name is recorded.
    m_pictureNames[category] = CategoryPictureName(category, ticked);
    m_pictures[category].SetEnabled(ticked);
}

void CRegOptionsPage::RefreshSelectAll()
{
    // The file/path box is left out, so select-all is ticked when every other category is ticked,
    // whatever that box shows.
    bool all = true;
    for (int c = 0; c < kProblemCategoryCount; ++c)
        if (c != REGPROBLEM_FILE_PATH && !IsTicked(c))
            all = false;
    ::SendMessageW(Item(IDC_CHK_SELECTALL), BM_SETCHECK, all ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CRegOptionsPage::ApplySelectAll()
{
    // Every box follows, the hidden file/path references box too; it is
    // never saved or scanned as chosen.
    const bool all = ::SendMessageW(Item(IDC_CHK_SELECTALL), BM_GETCHECK, 0, 0) == BST_CHECKED;
    for (int c = 0; c < kProblemCategoryCount; ++c)
        SetTicked(c, all);
}

void CRegOptionsPage::UpdateEmphasis(int category)
{
    m_labels[category].SetBold(m_hovered[category] || m_focused[category]);
}

void CRegOptionsPage::EnableStart(bool enable)
{
    m_scanNow.Enable(enable);
}

ScanSelection CRegOptionsPage::Selection() const
{
    ScanSelection selection{};
    for (int c = 0; c < kProblemCategoryCount; ++c)
        selection[c] = c != REGPROBLEM_FILE_PATH && IsTicked(c);
    return selection;
}

void CRegOptionsPage::SaveCategorySelection()
{
    const ScanSelection selection = Selection();
    for (int c = 0; c < kProblemCategoryCount; ++c)
        SetCategorySelected(c, selection[c]);
}

void CRegOptionsPage::Start()
{
    // The selection is saved before the empty check, so an empty choice is still stored.
    SaveCategorySelection();
    const ScanSelection selection = Selection();
    if (std::find(selection.begin(), selection.end(), true) == selection.end()) {
        // The warning is owned by the main window, or by the page's root window when there is
        // none.
        IMainWindow* window = MainWindow();
        ::MessageBoxW(window ? window->Handle() : ::GetAncestor(m_hwnd, GA_ROOT), GetText(L"OP_SELECTONE").c_str(),
                      Installation().ProgramName.c_str(), MB_OK | MB_ICONWARNING);
        return;
    }
    m_owner.StartScanFromSelection(selection);
}

bool CRegOptionsPage::OnCommand(int id, int code, HWND)
{
    if (id == IDC_BTN_SCANNOW && code == BN_CLICKED) {
        Start();
        return true;
    }
    if (id == IDC_CHK_SELECTALL && code == BN_CLICKED) {
        ApplySelectAll();
        return true;
    }
    const int category = CategoryOf(id, IDC_CHK_CATEGORY0);
    if (category < 0)
        return false;
    switch (code) {
    case BN_CLICKED:
        // The box's own click has already changed its check; this only follows it with the picture
        // and select-all.
        UpdatePicture(category);
        RefreshSelectAll();
        return true;
    case BN_SETFOCUS:
    case BN_KILLFOCUS:
        // Bold is kept while either focus or hover holds, so losing one keeps it if the other
        // remains.
        m_focused[category] = code == BN_SETFOCUS;
        UpdateEmphasis(category);
        return true;
    default:
        return false;
    }
}

bool CRegOptionsPage::OnNotify(const NMHDR& header, LRESULT&)
{
    const int id = static_cast<int>(header.idFrom);
    if (id == IDC_LBL_SELECTALL && header.code == LN_CLICKED) {
        HWND box = Item(IDC_CHK_SELECTALL);
        const bool ticked = ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
        ::SendMessageW(box, BM_SETCHECK, ticked ? BST_UNCHECKED : BST_CHECKED, 0);
        ApplySelectAll();
        return true;
    }
    const int category = CategoryOf(id, IDC_LBL_CATEGORY0);
    if (category < 0)
        return false;
    switch (header.code) {
    case LN_CLICKED:
        // A category label acts as a second click target for its box.
        SetTicked(category, !IsTicked(category));
        RefreshSelectAll();
        return true;
    case LN_MOUSEENTER:
    case LN_MOUSELEAVE:
        m_hovered[category] = header.code == LN_MOUSEENTER;
        UpdateEmphasis(category);
        return true;
    default:
        return false;
    }
}

void CRegOptionsPage::RefreshLastScan()
{
    const int days = DaysSinceLastScan();
    const LastScanAge age = DescribeLastScanAge(days);
    m_lastScanned.SetText(age.text);
    m_lastScanned.SetTextColor(age.colour.value_or(kScanPageTextColor));
    ApplyThemeStyle(m_lastScanned, age.style);
    int errors = 0, fixed = 0;
    // With a negative day count the time shows a single space and both counts stay 0.
    if (days < 0) {
        m_scannedTime.SetText(L" ");
    } else {
        m_scannedTime.SetText(FormatLastScanTime(ReadLastScan()));
        // A missing error count reads as -1 and is shown as 0.
        errors = std::max(ReadSettingInt(HKEY_LOCAL_MACHINE, L"errs", -1), 0);
        fixed = ReadSettingInt(HKEY_LOCAL_MACHINE, L"fixed", 0);
    }
    m_errorsFound.SetText(GetText(L"OP_FOUND", {{L"NUM_ERRS", errors}}));
    m_errorsFixed.SetText(GetText(L"OP_FIXED", {{L"NUM_ERRS", fixed}}));
}
