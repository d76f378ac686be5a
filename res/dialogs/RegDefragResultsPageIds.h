#pragma once
// The defragmentation results page. The table's labels are made when it is
// shown: row r, column c is IDC_DEFRAG_RESULTS_FIRST_CELL + 4 * r + c
// (row 0 the header; then the hives, the rule and the totals).
#define IDD_REG_DEFRAG_RESULTS_PAGE 237
#define IDC_DEFRAG_RESULTS_HEADER 1288
#define IDC_DEFRAG_RESULTS_COMMIT 1
#define IDC_DEFRAG_RESULTS_CANCEL 2
#define IDC_DEFRAG_RESULTS_FIRST_CELL 4000
