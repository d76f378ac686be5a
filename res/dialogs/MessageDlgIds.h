#pragma once
// The message popup (CMessageDlg).
#define IDD_MESSAGE_POPUP 620
#define IDC_STATIC_MESSAGE 1400
