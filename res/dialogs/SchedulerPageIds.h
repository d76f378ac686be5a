#pragma once
// The schedule page (a sub-page of the settings page).
#define IDD_SCHEDULER_PAGE 3000

#define IDC_MS_HEADING 1282
#define IDC_MS_TEXT_INFO 1333
#define IDC_MS_MANAGE 1310
#define IDC_MS_DELETE 1192
#define IDC_MS_LIST 1311
