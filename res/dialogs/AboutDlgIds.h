#pragma once
// The about box (template 100).
#define IDD_ABOUT 100
#define IDC_ABOUT_PROGRAM 1291
#define IDC_ABOUT_VERSION 1292
#define IDC_ABOUT_COPYRIGHT 1293
#define IDC_ABOUT_CLOSE 1294
