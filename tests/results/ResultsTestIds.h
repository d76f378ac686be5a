#pragma once
// The test window that holds the results page in place of the scan page.
#define IDD_RESULTS_HOST 9300
#define IDD_RESULTS_OTHER 9301
