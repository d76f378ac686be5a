#pragma once
// The scan results page (CRegScanResultsPage).
#define IDD_SCAN_RESULTS_PAGE 124
#define IDC_RESULTS_SCANSTATUS 1270     // lblScanStatus
#define IDC_RESULTS_ERRORSFOUND 1271    // lblErrorsFound
#define IDC_RESULTS_REPAIRNOW 1272      // btnRepairNow
#define IDC_RESULTS_WAITTEXT 1326       // lblWaitText
#define IDC_RESULTS_TEXTINFO 1269       // lblTextInfo
#define IDC_RESULTS_HEALTHPICTURE 1339  // small health picture
#define IDC_RESULTS_HEALTHSTATUS 1340   // lblHealthStatus
#define IDC_STATIC_HEALTHSTATUS_TEXT 1342
#define IDC_RESULTS_HIGHRISK 1392
#define IDC_RESULTS_MEDRISK 1393
#define IDC_RESULTS_LOWRISK 1394
#define IDC_RESULTS_HIGHCOUNT 1395
#define IDC_RESULTS_MEDCOUNT 1396
#define IDC_RESULTS_LOWCOUNT 1397
#define IDC_RESULTS_LOADING 1214        // loading animation
#define IDC_RESULTS_LIST_AREA 1398      // where the problem list goes (the list itself is made at init)
