#pragma once
// A main page with a header: its header text and logo picture, shown by the
// window that holds it (and in the page's own header control when it has one).
#include "ui/BaseTabPage.h"

class CMainTabWithHeaderIcon : public CBaseTabPage, public IPageWithHeader {
public:
    // The control of a page template that shows the header text, if any.
    static constexpr int kHeaderControlId = 1288;

    CMainTabWithHeaderIcon(int templateId, std::wstring pageName, std::wstring backgroundImageName = {},
                           std::wstring logoImageName = {});

    std::wstring GetHeaderText() const override { return m_header; }
    std::wstring GetHeaderImage() const override { return m_logoName; }
    // Sets the header text (and the header control's text).
    void SetHeaderText(std::wstring text);
    // The logo for the page's DPI; empty when the brand has none.
    const CBkgImage& Logo() const noexcept { return m_logo; }

protected:
    void BeforeInit() override;
    void OnDpiChanged(UINT dpi) override;

private:
    std::wstring m_header;
    std::wstring m_logoName;
    CBkgImage m_logo;
};
