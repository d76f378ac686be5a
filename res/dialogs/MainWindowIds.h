#pragma once
// Controls of the main window (templates 102, 239 and 240 in resource_ids.h).

// Navigation buttons
#define IDC_NAV_OVERVIEW 258
#define IDC_NAV_REGSCAN 1100
#define IDC_NAV_RESTORE 1101
#define IDC_NAV_SETTINGS 1102
#define IDC_NAV_UTILITIES 1103

// Links of the header
#define IDC_LNK_STATISTICS 1215
#define IDC_LNK_UPDATE 1216
#define IDC_LNK_HELP 1217
#define IDC_LNK_ABOUT 1218
#define IDC_LNK_CONTACT 1219

// Labels
#define IDC_LBL_HEADING 1282
#define IDC_LBL_VERSION 1292
#define IDC_LBL_NAVIGATION_HEADING 1358
#define IDC_DIVIDER_TOP 1901
#define IDC_DIVIDER_BOTTOM 1902

// The page area: a hidden placeholder the pages are laid over
#define IDC_PAGE_AREA 1900

// External link slots 1 to 7: picture button and text link
#define IDC_EXT_BUTTON1 1346
#define IDC_EXT_BUTTON2 1345
#define IDC_EXT_BUTTON3 1344
#define IDC_EXT_BUTTON4 1347
#define IDC_EXT_BUTTON5 1348
#define IDC_EXT_BUTTON6 1414
#define IDC_EXT_BUTTON7 1416
#define IDC_EXT_LINK1 1356
#define IDC_EXT_LINK2 1354
#define IDC_EXT_LINK3 1353
#define IDC_EXT_LINK4 1355
#define IDC_EXT_LINK5 1357
#define IDC_EXT_LINK6 1415
#define IDC_EXT_LINK7 1417

// The header-only pages that hold a place in the page table
#define IDD_HEADER_ONLY_PAGE 9102
#define IDD_HEADER_ONLY_SUBPAGE 9103
