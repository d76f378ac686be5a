#pragma once
// The restore page (a main page).
#define IDD_BACKUP_RESTORE_PAGE 404
#define IDC_RESTORE_TEXT_INFO 1333   // lblTextInfo
#define IDC_RESTORE_DELETE 1192      // btnDelete
#define IDC_RESTORE_OPEN_FOLDER 1193 // btnOpenFolder
#define IDC_RESTORE_RESTORE 1191     // btnRestore
#define IDC_RESTORE_LIST 1342
