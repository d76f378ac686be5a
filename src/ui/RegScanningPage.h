#pragma once
// The scanning page: follows the scan object's worker through its posted
// messages and a 200 ms timer (current category, total, live health and
// location only), lets the user stop the scan, and records the statistics
// when it ends.
#include "ui/ImageLabel.h"
#include "ui/Label.h"
#include "ui/MainTabWithHeaderIcon.h"
#include "ui/PictureEx.h"
#include "ui/ScanProgressSource.h"
#include "ui/StaticImage.h"
#include "ui/XPButton.h"
#include "scan/NewRegScan.h"
#include <array>
#include <string>

class CRegScanButtonsPage;

// A location with its root spelled short: "HKEY_LOCAL_MACHINE",
// "HKEY_CURRENT_USER", "HKEY_USERS" and "HKEY_CLASSES_ROOT" at the start
// (exactly so spelled) become "HKLM", "HKCU", "HKU" and "HKCR".
std::wstring AbbreviateRootName(std::wstring location);

class CRegScanningPage : public CMainTabWithHeaderIcon, public IScanProgressSource, public ILockedPage {
public:
    static constexpr UINT_PTR kRefreshTimer = 1;
    static constexpr UINT kRefreshMilliseconds = 200;

    explicit CRegScanningPage(CRegScanButtonsPage& owner);

    // Makes the scan object (the previous one is destroyed) with this page
    // as its window and starts its worker. False when it could not start.
    bool StartScan(const ScanSelection& selection);
    // btnStopScan after the question: stops the scan when it still runs.
    void StopScan();
    bool IsScanning() const noexcept { return m_scanning; }

    // Per category: 0 when scanned, -1 when not, then the count so far.
    const std::array<int, kProblemCategoryCount>& LiveCounts() const noexcept { return m_liveCounts; }
    std::wstring ScanStatusText() const override { return m_statusText; }
    unsigned ScanSerial() const noexcept override { return m_serial; }
    std::wstring GetLockedMessage() const override;

    CLabel& CategoryLabel(int category) noexcept { return m_labels[category]; }
    const wchar_t* CategoryStyle(int category) const noexcept { return m_styles[category]; }
    const std::wstring& StatusPicture(int category) const noexcept { return m_statusNames[category]; }
    const std::wstring& CategoryPicture(int category) const noexcept { return m_pictureNames[category]; }
    const std::wstring& HealthPicture() const noexcept { return m_healthPicture; }
    CPictureEx& Animation() noexcept { return m_animation; }

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void OnScanStarted(uint32_t selection);
    void OnCategoryBegin(int category);
    void OnCategoryEnd(int category);
    void OnCategorySkipped(int category);
    void OnScanDone();
    void AskStop();
    // The count, label, total, live health and location of category c.
    void RefreshCategory(int category);
    // The total in lblErrorsFound and the live health; returns the total.
    int RefreshTotals();
    void RefreshHealth();
    void SetCategoryLook(int category, COLORREF color, const wchar_t* style);
    void SetStatusPicture(int category, const wchar_t* name);
    void SetCategoryPicture(int category, bool enabled);
    void SetHealthPicture(const std::wstring& name);

    CRegScanButtonsPage& m_owner;
    CNewRegScan* m_scan = nullptr; // the scan this page follows (the current one)
    bool m_scanning = false;
    unsigned m_serial = 0;
    std::wstring m_statusText;
    std::array<int, kProblemCategoryCount> m_liveCounts{};
    std::wstring m_lastHealthPicture;
    std::wstring m_healthPicture;

    CLabel m_category, m_errorsFound, m_scanItem, m_completed, m_clickNext, m_healthHeading, m_healthText;
    std::array<CLabel, kProblemCategoryCount> m_labels;
    std::array<CStaticImage, kProblemCategoryCount> m_statusPictures;
    std::array<CImageLabel, kProblemCategoryCount> m_pictures;
    std::array<std::wstring, kProblemCategoryCount> m_statusNames;
    std::array<std::wstring, kProblemCategoryCount> m_pictureNames;
    std::array<const wchar_t*, kProblemCategoryCount> m_styles{};
    COLORREF m_defaultColor = 0;
    CStaticImage m_health;
    CPictureEx m_animation;
    CXPButton m_stop, m_next, m_back;
};
