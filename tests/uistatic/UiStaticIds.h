#pragma once
// Templates, controls and resources of the static controls' test dialogs.
#define IDD_STATIC_GALLERY 4100
#define IDD_STATIC_HOST 4101
#define IDD_STATIC_PAGE 4102

#define IDC_LBL_PLAIN 4200
#define IDC_LBL_CENTER 4201
#define IDC_LBL_RIGHT 4202
#define IDC_LBL_SHADOW 4203
#define IDC_LBL_BASELINE 4204
#define IDC_LBL_LINK 4205
#define IDC_LBL_DISABLED 4206
#define IDC_LBL_COLOURED 4207
#define IDC_LBL_CENTERIMAGE 4208
#define IDC_LBL_THEMED 4209
#define IDC_IMG_LOGO 4220
#define IDC_IMG_MISSING 4221
#define IDC_IMGLBL_ENABLED 4230
#define IDC_IMGLBL_GRAY 4231
#define IDC_IMGLBL_DISIMAGE 4232
#define IDC_IMGLBL_TRANSPARENT 4233
#define IDC_STATIC_ICON 4240
#define IDC_PICTURE 4241
#define IDC_PAGE_AREA 4250
#define IDC_PAGE_LABEL 4251

// An animation among the test program's images (an id the built-in art does not use).
#define IDR_TEST_ANIMATION 4300
