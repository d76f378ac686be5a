#pragma once
// What the update dialog shows and does for each message of its worker,
// each answer of its boxes and the Cancel button, without any window: the
// dialog copies View() to its labels, shows the box an action names, starts
// the hand-over and closes when told.
#include "app/Elevation.h"
#include "app/UpdateWorker.h"
#include <memory>
#include <string>

struct UpdateDialogView {
    std::wstring status;        // IDC_STATIC_STATUS
    std::wstring version;       // IDC_STATIC_VERSION
    std::wstring fileSize;      // IDC_STATIC_FILESIZE
    std::wstring progressText;  // IDC_STATIC_PROGRESS ("42 %")
    int percent = -1;           // the bar, 0-100; -1 when the total is not known
    bool statusVisible = true;
    bool progressVisible = true;
    std::wstring buttonId = L"CANCEL"; // text id of the Cancel button: CANCEL or CLOSE
};

enum class UpdateBox {
    None,
    Confirm,        // Yes/No: download the new version? (UPDLG_CONFIRM)
    CancelConfirm,  // Yes/No: stop the update? (UPDLG_CANCELCONFIRM)
    Error,          // OK, error icon
    Information,    // OK
};

struct UpdateDialogAction {
    UpdateBox box = UpdateBox::None;
    std::wstring boxTextId;
    bool handOver = false; // start the program's own file with "-s"
    bool close = false;    // close the dialog (after the box, when there is one)
};

class CUpdateDialogModel {
public:
    // prompt: PromptUpdates (absent: ask). While a model exists,
    // IsUpdateDialogOpen() is true.
    CUpdateDialogModel(std::shared_ptr<CUpdateControl> control, bool prompt);
    ~CUpdateDialogModel();
    CUpdateDialogModel(const CUpdateDialogModel&) = delete;
    CUpdateDialogModel& operator=(const CUpdateDialogModel&) = delete;

    // A worker message (1536-1541); takes over the texts posted with it.
    UpdateDialogAction OnWorkerMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The answer to the last Confirm or CancelConfirm box.
    UpdateDialogAction OnBoxAnswer(bool yes);
    UpdateDialogAction OnCancelButton();

    const UpdateDialogView& View() const noexcept { return m_view; }
    const std::shared_ptr<CUpdateControl>& Control() const noexcept { return m_control; }

private:
    UpdateDialogAction OnNewer(const std::wstring& version);
    UpdateDialogAction OnProgress(unsigned long long received, unsigned long long total);
    UpdateDialogAction Decline();

    std::shared_ptr<CUpdateControl> m_control;
    bool m_prompt;
    UpdateBox m_asked = UpdateBox::None;
    UpdateDialogView m_view;
};

// True while an update dialog (automatic or manual) is open: the update link
// then shows NOUPDATESMSG.
bool IsUpdateDialogOpen();

// The hand-over after a download: the program's own file with "-s", shown.
LaunchRequest UpdateHandOverRequest();
