#pragma once
// The scan options page: when the last scan ran and what it found and
// fixed, a check box with a picture and a label per category (file/path
// references exist but are never shown), select all, and Start.
#include "ui/ImageLabel.h"
#include "ui/Label.h"
#include "ui/MainTabWithHeaderIcon.h"
#include "ui/StaticImage.h"
#include "ui/XPButton.h"
#include "scan/NewRegScan.h"
#include <array>

class CRegScanButtonsPage;

// "IMG_SCAN_ICON_" + the category's suffix, + "_DISABLED" when not enabled.
std::wstring CategoryPictureName(int category, bool enabled);

// The text colour of the scan pages' labels.
inline constexpr COLORREF kScanPageTextColor = RGB(0, 0, 0x4B);
// A label of the scan pages: over the page's picture, in the dialog's face
// at this size (tenths of a point).
void StyleScanPageLabel(CLabel& label, int pointSize = 80, bool bold = false);
// A theme style is the name the theme's rules know the label by.
void ApplyThemeStyle(CLabel& label, std::wstring_view style);

class CRegOptionsPage : public CMainTabWithHeaderIcon {
public:
    explicit CRegOptionsPage(CRegScanButtonsPage& owner);

    // Each category's box to the settings and the category table (file/path
    // references always as not chosen).
    void SaveCategorySelection();
    // The categories ticked, file/path references never.
    ScanSelection Selection() const;
    // btnScanNow: saves the boxes, then starts a scan of them, or says that
    // at least one must be ticked.
    void Start();
    // Start is disabled while the main window is busy.
    void EnableStart(bool enable);
    // The last-scan block from the statistics.
    void RefreshLastScan();

    bool IsTicked(int category) const;
    HWND CategoryBox(int category) const;
    CLabel& CategoryLabel(int category) noexcept { return m_labels[category]; }
    const std::wstring& CategoryPicture(int category) const noexcept { return m_pictureNames[category]; }

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnNotify(const NMHDR& header, LRESULT& result) override;
    void OnShowing() override { RefreshLastScan(); }

private:
    void SetTicked(int category, bool ticked);
    // The picture follows the box.
    void UpdatePicture(int category);
    // Ticked exactly when every category but file/path references is.
    void RefreshSelectAll();
    void ApplySelectAll();
    // Bold while the mouse is over the label or its box has the focus.
    void UpdateEmphasis(int category);

    CRegScanButtonsPage& m_owner;
    CLabel m_lastScanText, m_lastScanned, m_scannedTime, m_errorsFound, m_errorsFixed, m_selectAll;
    CStaticImage m_foundIcon, m_fixedIcon;
    std::array<CLabel, kProblemCategoryCount> m_labels;
    std::array<CImageLabel, kProblemCategoryCount> m_pictures;
    std::array<std::wstring, kProblemCategoryCount> m_pictureNames;
    std::array<bool, kProblemCategoryCount> m_hovered{};
    std::array<bool, kProblemCategoryCount> m_focused{};
    CXPButton m_scanNow;
};
