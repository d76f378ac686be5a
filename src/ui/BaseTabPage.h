#pragma once
// A page: a child dialog shown inside a window's page area or another page's,
// one at a time (CTabPageHolder). Hooks run when a holder shows or hides it.
#include "ui/BaseDlg.h"

class CBaseTabPage : public CBaseDlg {
public:
    CBaseTabPage(int templateId, std::wstring pageName, std::wstring backgroundImageName = {});

    // Creates the page's window inside `parent`, hidden, at `area` (the
    // parent's client coordinates); with `backgroundFromParent` the parent's
    // picture continues under the page. Throws CErrorCodeException when the
    // window cannot be made.
    void CreatePage(CBaseDlg& parent, const RECT& area, bool backgroundFromParent = true);

    // Before a holder shows the page (it is still hidden).
    virtual void OnShowing() {}
    // After a holder hid the page.
    virtual void OnHidden() {}
};

// A page that shows a header text (and a logo) while it is on screen.
class IPageWithHeader {
public:
    virtual ~IPageWithHeader() = default;
    virtual std::wstring GetHeaderText() const = 0;
    // The logo's image name; empty for none.
    virtual std::wstring GetHeaderImage() const { return {}; }
};

// A page that must not be left or closed while it works: the message shown
// when the user tries to.
class ILockedPage {
public:
    virtual ~ILockedPage() = default;
    virtual std::wstring GetLockedMessage() const = 0;
};
