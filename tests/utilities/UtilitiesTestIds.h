#pragma once
// The stand-in for the main window: a frame whose page area is a main page's size.
#define IDD_UTILITIES_HOST 9100
#define IDC_UTILITIES_HOST_AREA 9101
