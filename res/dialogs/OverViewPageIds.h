#pragma once
// The overview page's template and controls.
#define IDD_OVERVIEW_PAGE 134

#define IDC_OV_HEADER 1288          // the page's header text
#define IDC_OV_LASTSCANTEXT 1290    // lblLastScanText
#define IDC_OV_LASTSCANDAYS 1174    // how long ago the last scan was
#define IDC_OV_LASTSCANTIME 1183    // lblLastScanTime
#define IDC_OV_ERRORSFOUND 1271     // lblErrorsFound
#define IDC_OV_ERRORSFIXED 1291     // lblErrorsFixed
#define IDC_OV_SCANNOW 1126         // btnScanNow
#define IDC_OV_STATUSTEXT 1308      // lblStatusText
#define IDC_OV_STATUSHEADING 1329   // lblStatusHeading
#define IDC_OV_STATUSPICTURE 1316   // the health picture
#define IDC_OV_SYSHEALTH 1341       // the health picture's heading
#define IDC_OV_SUMMARY 1360         // lblSummary
#define IDC_OV_QUICKTIPHEADING 1359 // lblQuickTipHeading
#define IDC_OV_QUICKTIP 1303        // the quick tip
