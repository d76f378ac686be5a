#pragma once
// Resource ids shared by the resource scripts and the code.

// DATA resources
#define IDR_LANGUAGE_EN 238   // built-in English language table (Languages/Language_EN.xml)
#define IDR_WHITELIST 267     // built-in whitelist (whitelist.xml)

// Main window templates, one per layout (1 to 3, 5 and 7 external link slots)
#define IDD_MAIN_WINDOW_LAYOUT0 102
#define IDD_MAIN_WINDOW_LAYOUT1 239
#define IDD_MAIN_WINDOW_LAYOUT2 240
