#pragma once
// The utilities menu: a page of a button box (the control ids are the box
// page's own, see ui/BaseBtnBoxPage.h).
#define IDD_UTILITIES_MAIN_PAGE 2602
#define IDC_UTILITIES_HEADING 1382
#define IDC_UTILITIES_TITLE 1282
#define IDC_UTILITIES_DESCRIPTION 1383
#define IDC_UTILITIES_BACK 1197
#define IDC_UTILITIES_BOX 1380
#define IDC_UTILITIES_ICON 1284
