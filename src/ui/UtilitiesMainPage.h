#pragma once
// The utilities menu: one button per tool (registry defragmentation, the
// startup manager), each opening the tool's first page in the utilities
// page's holder.
#include "ui/BaseBtnBoxPage.h"

class CUtilitiesMainPage : public CBaseBtnBoxPage {
public:
    static constexpr WORD kDefragCommand = 1389;
    static constexpr WORD kStartupsCommand = 1106;

    CUtilitiesMainPage();

    // The holder the tools open in and the pages the buttons open (a page
    // may be null: its button then does nothing).
    void SetTools(CSubPageStdTabHolder* holder, CBaseTabPage* defragWarning, CBaseTabPage* startups) noexcept;

protected:
    bool OnInit() override;
    void OnEntryClicked(WORD commandId, int index) override;
    std::wstring HeadingText() override;

private:
    CSubPageStdTabHolder* m_tools = nullptr;
    CBaseTabPage* m_defragWarning = nullptr;
    CBaseTabPage* m_startups = nullptr;
};
