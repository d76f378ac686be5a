#pragma once
// The settings page: four tab buttons over the area of its sub-pages.
#define IDD_SETTINGS_BUTTONS_PAGE 111
#define IDC_TAB_GENERAL_SETTINGS 1122
#define IDC_TAB_IGNORE_LIST 1123
#define IDC_TAB_LOG_DETAILS 1124
#define IDC_TAB_SCHEDULER 1309
#define IDC_SETTINGS_AREA 1910
