#pragma once
// The statistics page's template and controls. Row controls of category c
// (0 to 14; file and path references, 7, have no row) are the first id of
// their column plus c.
#define IDD_STATISTICS_PAGE 133

#define IDC_ST_HEADER 1288
#define IDC_ST_NAME_FIRST 1400   // lblComActivex ... lblTypeLibs
#define IDC_ST_FOUND_FIRST 1420  // lblFound...
#define IDC_ST_FIXED_FIRST 1440  // lblFixed...
#define IDC_ST_FAILED_FIRST 1460 // lblIgnored...
#define IDC_ST_HEADING_ERRORS 1480
#define IDC_ST_HEADING_CLEANED 1481
#define IDC_ST_HEADING_IGNORED 1482
#define IDC_ST_TOTALFOUND 1483
#define IDC_ST_TOTALFIXED 1484
#define IDC_ST_HEALTHHEADING 1485 // lblHealthStatus
#define IDC_ST_HEALTHTEXT 1486    // IDC_STATIC_HEALTHSTATUS_TEXT
#define IDC_ST_HEALTHPICTURE 1487
#define IDC_ST_CLEAR 1488
#define IDC_ST_OK 1489
