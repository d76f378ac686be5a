#pragma once
// The registry scan page: its tab buttons and the area its sub-pages share.
#define IDD_REG_SCAN_BUTTONS_PAGE 121
#define IDC_BTN_SCAN_OPTS 1117
#define IDC_BTN_SCAN_STATUS 1118
#define IDC_BTN_RESULTS 1119
#define IDC_SCAN_SUBPAGE_AREA 1120

