#pragma once
// The statistics page: per category (file and path references left out)
// what the last scan found, the last repair fixed and what it left, the
// totals, the health rating with its small picture; Clear empties the
// counters, OK goes back to the overview.
#include "config/ProblemCategories.h"
#include "ui/Label.h"
#include "ui/MainTabWithHeaderIcon.h"
#include "ui/StaticImage.h"
#include "ui/XPButton.h"
#include <array>
#include <string>

class CStatisticsPage : public CMainTabWithHeaderIcon {
public:
    CStatisticsPage();
    ~CStatisticsPage() override;

    // The counters and the health rating as stored now.
    void Reload();
    // The health status shown.
    int ShownStatus() const noexcept { return m_status; }

    bool PreTranslateMessage(MSG& message) override;

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    void OnShowing() override;

private:
    void BindRows();
    void StyleLabels();
    void ShowHealth();
    void FillValues();

    CLabel m_header, m_headingErrors, m_headingCleaned, m_headingIgnored, m_totalFound, m_totalFixed;
    CLabel m_healthHeading, m_healthText;
    std::array<CLabel, kProblemCategoryCount> m_names, m_found, m_fixed, m_failed;
    CStaticImage m_picture;
    CXPButton m_clear, m_ok;
    std::wstring m_pictureName;
    int m_status = -1;
};
