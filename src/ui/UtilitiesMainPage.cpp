/*
 * Fills the utilities menu with two entries, registry defragmentation and the startup manager,
 * each with a title, command id, icon, description and warning. A click maps the command id to the
 * page given to SetTools, which the holder then shows. SetTools also hands the holder to the base
 * page.
 */
#include "ui/UtilitiesMainPage.h"
#include "ui/SubPageStdTabHolder.h"
#include "config/LocalizationKelvane.h"
#include "dialogs/UtilitiesMainPageIds.h"
#include "resource_ids.h"

CUtilitiesMainPage::CUtilitiesMainPage() : CBaseBtnBoxPage(IDD_UTILITIES_MAIN_PAGE, L"pgUtilities", false)
{
    SetHeaderText(GetText(L"UTI_HEAD"));
}

void CUtilitiesMainPage::SetTools(CSubPageStdTabHolder* holder, CBaseTabPage* defragWarning,
                                  CBaseTabPage* startups) noexcept
{
    m_tools = holder;
    m_defragWarning = defragWarning;
    m_startups = startups;
    SetHolder(holder);
}

bool CUtilitiesMainPage::OnInit()
{
    // The base OnInit runs before the entries are added, and its result is returned unchanged.
    const bool result = CBaseBtnBoxPage::OnInit();
    AddEntry(GetText(L"REG_DEFRAG_WARNING_HEAD"), kDefragCommand, IDI_UTILITY_DEFRAG, GetText(L"REG_DEFRAG_DESC"),
             GetText(L"REG_DEFRAG_WARNING"));
    AddEntry(GetText(L"SU_HEAD"), kStartupsCommand, IDI_UTILITY_STARTUPS, GetText(L"SU_DESC"),
             GetText(L"SU_WARNING"));
    return result;
}

void CUtilitiesMainPage::OnEntryClicked(WORD commandId, int)
{
    // An unknown command id gives null, so nothing opens; a null page or a missing holder does the
    // same.
    CBaseTabPage* page = commandId == kDefragCommand ? m_defragWarning
                         : commandId == kStartupsCommand ? m_startups
                                                         : nullptr;
    if (m_tools && page)
        m_tools->ShowSubPage(*page);
}

std::wstring CUtilitiesMainPage::HeadingText()
{
    return GetText(L"UTI_MAINTENANCE_DESC");
}
