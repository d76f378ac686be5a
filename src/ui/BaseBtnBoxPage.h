#pragma once
// The page of a button box with a description area: the buttons on the
// left; for the button under the mouse (or moved to with the keys) its
// title, its description with any warning, and its large icon. A concrete
// page adds its entries and says what a click does.
#include "ui/ButtonBoxIdentical.h"
#include "ui/Label.h"
#include "ui/MainTabWithHeaderIcon.h"
#include "ui/StaticIcon.h"
#include "ui/XHTMLStatic.h"
#include "ui/XPButton.h"
#include "base/Unique.h"
#include <memory>
#include <string>
#include <vector>

class CSubPageStdTabHolder;

// The description shown while no button is hot: the instructions, then the
// Back hint while the Back button shows, then the scroll hint in bold when
// the rows do not fit. A hint whose text is missing is left out.
std::wstring BoxPageDefaultDescription(const std::wstring& instructions, const std::wstring& backHint,
                                       const std::wstring& scrollHint, bool backVisible, bool rowsOverflow);
// An entry's description with its warning, when it has one, after two line
// breaks in big bold red.
std::wstring BoxPageEntryDescription(const std::wstring& description, const std::wstring& warning,
                                     const std::wstring& warningWord);

class CBaseBtnBoxPage : public CMainTabWithHeaderIcon {
public:
    // Controls of a box page's template. The box is a list box with
    // LBS_OWNERDRAWFIXED | LBS_NOSEL; heading, title and large icon are
    // statics (the icon is drawn at its own size from the top-left).
    static constexpr int kHeadingId = 1382;
    static constexpr int kTitleId = 1282;
    static constexpr int kDescriptionId = 1383;
    static constexpr int kBackId = 1197;
    static constexpr int kBoxId = 1380;
    static constexpr int kLargeIconId = 1284;

    struct Entry {
        std::wstring description;
        std::wstring warning; // may be empty
        UniqueIcon largeIcon; // 48 x 48 at 96 DPI
    };

    CBaseBtnBoxPage(int templateId, std::wstring pageName, bool hasBackButton, std::wstring backgroundImageName = {},
                    std::wstring logoImageName = {});
    ~CBaseBtnBoxPage() override;

    // The holder whose GoBack the Back button calls.
    void SetHolder(CSubPageStdTabHolder* holder) noexcept { m_holder = holder; }

    // Adds a button and its entry; the icon resource is loaded at 48 and 16
    // pixels (scaled to the page's DPI) from `module` (null: the program).
    // Returns the index, or -1 when the button could not be added.
    int AddEntry(const std::wstring& title, WORD commandId, int iconId, std::wstring description,
                 std::wstring warning, HMODULE module = nullptr);

    const std::wstring& DefaultDescription() const noexcept { return m_defaultDescription; }
    const std::wstring& DescriptionMarkup() const noexcept { return m_descriptionMarkup; }
    const Entry& EntryAt(int index) const { return *m_entries.at(static_cast<size_t>(index)); }
    CButtonBoxIdentical& Box() noexcept { return m_box; }
    CXPButton& BackButton() noexcept { return m_back; }
    CLabel& Heading() noexcept { return m_heading; }
    CLabel& Title() noexcept { return m_title; }
    CStaticIcon& LargeIcon() noexcept { return m_largeIcon; }
    bool HasBackButton() const noexcept { return m_hasBackButton; }

protected:
    bool OnInit() override;
    bool OnCommand(int id, int code, HWND control) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnDpiChanged(UINT dpi) override;

    virtual void ShowEntry(WORD commandId, int index);
    virtual void ShowDefaultText(WORD commandId, int index);
    // Title empty, the default description, no large icon.
    virtual void ResetDescription();
    virtual void OnEntryClicked(WORD commandId, int index) = 0;
    // The page's heading text.
    virtual std::wstring HeadingText() = 0;

    // The text of the description area.
    void SetDescription(const std::wstring& markup);

private:
    void SetUpBox();
    void MakeFonts();
    void OnActivated();
    int EntryIndexOf(WORD commandId) const;

    bool m_hasBackButton;
    CSubPageStdTabHolder* m_holder = nullptr;
    CXPButton m_back;
    CButtonBoxIdentical m_box;
    CLabel m_heading;
    CLabel m_title;
    CStaticIcon m_largeIcon;
    CXHTMLStatic m_description;
    std::wstring m_defaultDescription;
    std::wstring m_descriptionMarkup;
    std::vector<std::unique_ptr<Entry>> m_entries;
    UniqueFont m_listFont;
};
