#pragma once
// The first page of the main window: when the registry was last scanned,
// the problems found and repaired to date, the health rating with its
// picture, the scan button, and a random quick tip from a tip file that a
// worker downloads when the page is made.
#include "app/TipFile.h"
#include "ui/Label.h"
#include "ui/MainTabWithHeaderIcon.h"
#include "ui/StaticImage.h"
#include "ui/XHTMLStatic.h"
#include "ui/XPButton.h"
#include <string>
#include <vector>

// A tip as the tip area shows it: its text and, when its URL may be
// followed (a web page or a "GOTO:" page key) and holds nothing that could
// leave the link's attribute, a link reading clickText. A downloaded tip
// decides no more than that.
std::wstring QuickTipMarkup(const QuickTip& tip, const std::wstring& clickText);

class COverViewPage : public CMainTabWithHeaderIcon {
public:
    COverViewPage();
    ~COverViewPage() override;

    // The last scan, the totals, the health rating and, when tips are
    // loaded, another tip (on showing, and after scans, repairs, restores).
    void Refresh();

    // Off: no download at initialisation, the tips already in the data
    // folder are read at once (set before the page is made).
    void SetDownloadTips(bool download) noexcept { m_downloadTips = download; }
    bool TipsLoaded() const noexcept { return !m_tips.empty(); }
    // The download runs and has not said how it ended.
    bool TipsPending() const noexcept { return m_tipsPending; }
    const std::vector<QuickTip>& Tips() const noexcept { return m_tips; }
    // The markup the tip area was given last.
    const std::wstring& TipMarkup() const noexcept { return m_tipMarkup; }
    // The health status shown.
    int ShownStatus() const noexcept { return m_status; }

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnNotify(const NMHDR& header, LRESULT& result) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnShowing() override;

private:
    void StyleLabels();
    void StartTipDownload();
    void LoadTipFile();
    void ShowTipText(const std::wstring& markup);
    void ShowRandomTip();
    void RefreshHealth();
    void RefreshLastScan();

    CLabel m_header, m_summary, m_lastScanText, m_lastScanDays, m_lastScanTime, m_errorsFound, m_errorsFixed;
    CLabel m_statusHeading, m_statusText, m_sysHealth, m_quickTipHeading;
    CStaticImage m_picture;
    CXPButton m_scanNow;
    CXHTMLStatic m_tip;
    std::vector<QuickTip> m_tips;
    std::wstring m_tipMarkup;
    std::wstring m_pictureName;
    int m_status = -1;
    bool m_downloadTips = true;
    bool m_tipsPending = false;
};
