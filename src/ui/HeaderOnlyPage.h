#pragma once
// A page that holds its place in a page table while its own class is not part
// of the build: its picture and header, nothing else.
#include "ui/MainTabWithHeaderIcon.h"

class CHeaderOnlyPage : public CMainTabWithHeaderIcon {
public:
    enum class Size { MainPage, SubPage };

    // headerKey: the language key of the header text.
    CHeaderOnlyPage(std::wstring pageName, std::wstring_view headerKey, std::wstring backgroundImageName = {},
                    std::wstring logoImageName = {}, Size size = Size::MainPage);
};
