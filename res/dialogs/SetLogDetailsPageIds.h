#pragma once
// The log details page (a settings sub-page).
#define IDD_SET_LOG_DETAILS_PAGE 403
#define IDC_LD_TEXT_INFO 1333   // lblTextInfo
#define IDC_LD_DELETE 1192      // btnDelete
#define IDC_LD_OPEN_FOLDER 1193 // btnOpenFolder
#define IDC_LD_LIST 1341
