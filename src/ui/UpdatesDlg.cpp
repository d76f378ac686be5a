#include "ui/UpdatesDlg.h"
#include "logs/DebuggingLog.h"

// Replaced by the dialog itself (CUpdatesDlg) in this session's work.
void RunUpdateDialog(HWND, UpdateDialogMode)
{
    LogInfo(nullptr, L"The update dialog is not part of this build yet");
}
