#pragma once
// The general settings page (a sub-page of the settings page).
#define IDD_GENERAL_SETTINGS_PAGE 114

// Option rows: the check box, whose caption is the registry value's name,
// and the label that says what the option does.
#define IDC_GS_RUN_ON_STARTUP 1061
#define IDC_GS_SPLASH_SCREEN 1062
#define IDC_GS_CLOSE_AFTER_REPAIR 1063
#define IDC_GS_MINIMIZE_ON_SCAN 1064
#define IDC_GS_AUTO_REPAIR 1065
#define IDC_GS_RESTORE_POINT 1066
#define IDC_GS_AUTO_UPDATES 1067
#define IDC_GS_PROMPT_UPDATES 1068
#define IDC_GS_START_SCAN 1069
#define IDC_GS_LBL_ON_STARTUP 1070
#define IDC_GS_LBL_SPLASH_SCREEN 1071
#define IDC_GS_LBL_CLOSE_AFTER_REPAIR 1072
#define IDC_GS_LBL_MINIMIZE_ON_SCAN 1073
#define IDC_GS_LBL_AUTO_REPAIR 1074
#define IDC_GS_LBL_RESTORE_POINT 1075
#define IDC_GS_LBL_AUTO_UPDATES 1076
#define IDC_GS_LBL_PROMPT_UPDATES 1077
#define IDC_GS_LBL_START_SCAN 1078

#define IDC_GS_SAVE 1186
#define IDC_GS_DEFAULTS 1187
#define IDC_GS_TEXT_INFO 1333
#define IDC_GS_LBL_LANGUAGE 1363
#define IDC_GS_LANGUAGE 1365
