#pragma once
// The dialog that adds a registry path to the ignore list.
#define IDD_ADD_REG_ITEM_DLG 402
#define IDC_STATIC_HEADING 1401
#define IDC_STATIC_SELECTION 1402
#define IDC_STATIC_REGPATH 1403
#define IDC_STATIC_CATEGORY 1404
#define IDC_ADD_ITEM_ROOT 1405
#define IDC_ADD_ITEM_PATH 1406
#define IDC_ADD_ITEM_CATEGORY 1407
