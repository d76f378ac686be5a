/*
 * Resource IDs of the gallery dialog and of each control in it, grouped by control kind in blocks
 * of ten, used to bind the controls in GalleryTest.cpp.
 */
#pragma once
// The gallery of the program's controls.
#define IDD_GALLERY 3201

#define IDC_G_LABEL 3210
#define IDC_G_LINKLABEL 3211
#define IDC_G_SHADOW 3212
#define IDC_G_DISABLEDLABEL 3213
#define IDC_G_LOGO 3220
#define IDC_G_STATUS 3221
#define IDC_G_STATUSOFF 3222
#define IDC_G_ICON 3223
#define IDC_G_ANIMATION 3224
#define IDC_G_BLUE 3230
#define IDC_G_ORANGE 3231
#define IDC_G_DISABLED 3232
#define IDC_G_PLAIN 3233
#define IDC_G_TAB1 3240
#define IDC_G_TAB2 3241
#define IDC_G_TAB3 3242
#define IDC_G_LINK 3250
#define IDC_G_NAV 3251
#define IDC_G_SCAN 3252
#define IDC_G_BOX 3260
#define IDC_G_CHECK 3270
#define IDC_G_EDIT 3271
