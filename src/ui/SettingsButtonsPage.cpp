/*
 * Builds the settings page from four tab buttons and four sub-pages paired by index. kTabs[i]
 * gives the button's control ID, bound name and caption key, and m_pages[i] is the page that
 * button shows, so both must keep the same tab order. OnInit binds and captions each button, hands
 * each pair to AddTabPage inside the settings area, then selects the first tab. The header text
 * and image come from the shown sub-page when it offers them, and a tab click asks the root window
 * to read the header again.
 */
#include "ui/SettingsButtonsPage.h"
#include "ui/GeneralSettingsPage.h"
#include "ui/SchedulerPage.h"
#include "ui/SetIgnoreListPage.h"
#include "ui/SetLogDetailsPage.h"
#include "base/WindowMessages.h"
#include "config/LocalizationKelvane.h"
#include "dialogs/SettingsButtonsPageIds.h"

namespace {

struct TabEntry {
    int id;
    const wchar_t* name;
    const wchar_t* captionKey;
};
// One entry per tab; the size is kTabCount, so adding a tab means changing the count, this table
// and MakeSettingsSubPages together.
constexpr TabEntry kTabs[CSettingsButtonsPage::kTabCount] = {
    {IDC_TAB_GENERAL_SETTINGS, L"btnGeneralSettings", L"GS_HEAD"},
    {IDC_TAB_IGNORE_LIST, L"btnIgnoreList", L"IG_HEAD"},
    {IDC_TAB_LOG_DETAILS, L"btnLogDetails", L"LD_HEAD"},
    {IDC_TAB_SCHEDULER, L"btnScheduler", L"MS_HEAD"},
};

} // namespace

std::array<std::unique_ptr<CBaseTabPage>, CSettingsButtonsPage::kTabCount> MakeSettingsSubPages()
{
    return {
        std::make_unique<CGeneralSettingsPage>(),
        std::make_unique<CSetIgnoreListPage>(),
        std::make_unique<CSetLogDetailsPage>(),
        std::make_unique<CSchedulerPage>(),
    };
}

CSettingsButtonsPage::CSettingsButtonsPage() : CSettingsButtonsPage(MakeSettingsSubPages())
{
}

CSettingsButtonsPage::CSettingsButtonsPage(SubPages pages)
    : CBaseTabPage(IDD_SETTINGS_BUTTONS_PAGE, L"pgSettings"), CSubPageStdTabHolder(static_cast<CBaseDlg&>(*this)),
      m_pages(std::move(pages))
{
}

CSettingsButtonsPage::~CSettingsButtonsPage() = default;

std::wstring CSettingsButtonsPage::GetHeaderText() const
{
    if (const auto* shown = dynamic_cast<const IPageWithHeader*>(CurrentPage()))
        return shown->GetHeaderText();
    return GetText(L"GS_HEAD");
}

std::wstring CSettingsButtonsPage::GetHeaderImage() const
{
    if (const auto* shown = dynamic_cast<const IPageWithHeader*>(CurrentPage()))
        return shown->GetHeaderImage();
    // A sub-page without a header gives no image, while the text falls back to the general
    // settings heading.
    return {};
}

bool CSettingsButtonsPage::OnInit()
{
    const RECT area = AreaOf(IDC_SETTINGS_AREA);
    for (size_t i = 0; i < kTabCount; ++i) {
        Bind(m_tabs[i], kTabs[i].id, kTabs[i].name);
        m_tabs[i].SetText(GetText(kTabs[i].captionKey));
        AddTabPage(*this, *m_pages[i], area, m_tabs[i]);
    }
    m_tabs[0].Select();
    return true;
}

bool CSettingsButtonsPage::OnCommand(int id, int code, HWND)
{
    if (code != BN_CLICKED)
        return false;
    for (const TabEntry& tab : kTabs) {
        if (tab.id == id) {
            // The window around shows the sub-page's header.
            ::SendMessageW(::GetAncestor(m_hwnd, GA_ROOT), UM_PAGE_HEADER_CHANGED, 0, 0);
            return true;
        }
    }
    return false;
}
