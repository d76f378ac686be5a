#pragma once
// The ignore list page (a settings sub-page).
#define IDD_SET_IGNORE_LIST_PAGE 401
#define IDC_IG_TEXT_INFO 1333 // lblTextInfo
#define IDC_IG_DELETE 1192    // btnDelete
#define IDC_IG_ADD_ITEM 1194  // btnAddItem
#define IDC_IG_LIST 1340
