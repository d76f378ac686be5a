#pragma once
// A stand-in main window: a client area the size of the real page area.
#define IDD_OVTEST_HOST 9301
// Another page to switch to.
#define IDD_OVTEST_BLANK 9302
