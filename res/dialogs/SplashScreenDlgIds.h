#pragma once
// The splash window shown while the program starts.
#define IDD_SPLASH_SCREEN 9101
#define IDC_SPLASH_COPYRIGHT 1293
