#pragma once
// The defragmentation progress page. The hive rows and their result marks
// are made while it runs.
#define IDD_REG_DEFRAG_PROGRESS_PAGE 236
#define IDC_DEFRAG_PROGRESS_HEADER 1288
#define IDC_DEFRAG_PROGRESS_ANIMATION 1214
#define IDC_DEFRAG_PROGRESS_MARKER 263
#define IDC_DEFRAG_PROGRESS_CAPTION 1382
#define IDC_DEFRAG_PROGRESS_CANCEL 2
// The first run-time row; row i is this + i, its mark this + 500 + i.
#define IDC_DEFRAG_PROGRESS_FIRST_ROW 3000
