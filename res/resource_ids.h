#pragma once
// Resource ids shared by the resource scripts and the code.

// DATA resources
#define IDR_LANGUAGE_EN 238   // built-in English language table (Languages/Language_EN.xml)
#define IDR_WHITELIST 267     // built-in whitelist (whitelist.xml)

// Main window templates, one per layout (1 to 3, 5 and 7 external link slots)
#define IDD_MAIN_WINDOW_LAYOUT0 102
#define IDD_MAIN_WINDOW_LAYOUT1 239
#define IDD_MAIN_WINDOW_LAYOUT2 240

// The program's own pictures outside the brand table (res/art/MakeArt.py
// draws them; the build writes KelvaneArt.rc)
#define IDB_CHECKBOXES 179        // BITMAP: clear, ticked, partly ticked, expanded, collapsed (16 x 16, magenta key);
                                  // BITMAP150, BITMAP200: the same strip as whole .bmp files
#define IDR_SCAN_PROGRESS 213     // IMAGE: scanning animation (GIF, 472 x 21)
#define IDB_SORT_DESCENDING 235   // BITMAP: header sort arrows in the 3-D greys
#define IDB_SORT_ASCENDING 236
#define IDI_PROGRAM 261           // ICON: the program (16 to 256)
#define IDR_DEFRAG_MARKER 263     // IMAGE: defragmentation row marker (GIF, 16 x 16)
#define IDI_UTILITY_DEFRAG 294    // ICON: utilities menu, registry defragmentation
#define IDI_UTILITY_STARTUPS 295  // ICON: utilities menu, startup manager
