#pragma once
// The update dialog's worker: in the multithreaded apartment it checks for a
// newer version, offers it, and downloads it to "SetUp.exe" in the program
// folder, telling the dialog only through posted messages (1536-1541). The
// question whether to download is answered through CUpdateControl, which
// the worker waits on; Cancel stops it at the next piece of the download
// and nothing is handed over afterwards.
#include "app/SuiteBinding.h"
#include "base/BaseThread.h"
#include <memory>
#include <string>

// Shared by the dialog and its worker; either may outlive the other.
class CUpdateControl {
public:
    // Throws CErrorCodeException when the event cannot be made.
    CUpdateControl();
    // Stops the worker: a waiting question is answered "no", the download
    // ends at its next piece, no message but the done message follows.
    void Cancel();
    bool Cancelled() const noexcept { return m_cancelled; }
    // The user's answer to the question whether to download.
    void Answer(bool download);
    // The worker's wait for the answer: true to download.
    bool WaitForAnswer() const;

private:
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_accepted{false};
    UniqueHandle m_answered;
};

struct UpdateWorkerRequest {
    std::wstring product;        // UProductID
    std::wstring currentVersion; // Version
    std::wstring target;         // the program folder's "SetUp.exe"
    bool prompt = true;          // ask before downloading (PromptUpdates)
};

// The program's own request: UProductID and Version of the installation,
// "SetUp.exe" in the program folder, and the machine setting PromptUpdates
// (absent: ask).
UpdateWorkerRequest ProgramUpdateRequest();

class CUpdateWorker : public CBaseThread {
public:
    // Deletes itself after the run; UM_THREAD_DONE goes to dialog as well.
    CUpdateWorker(HWND dialog, std::shared_ptr<CUpdateControl> control, UpdateWorkerRequest request,
                  const CSuiteBinding& binding = SuiteBinding());
    DWORD Run() override;

private:
    static int WINAPI OnProgress(void* context, ULONGLONG received, ULONGLONG reserved, ULONGLONG total);
    void PostText(UINT message, const wchar_t* textId) const;
    // The steps after the instance exists; returns the message that ends the run.
    void Work(const CSuiteInstance& instance);

    std::shared_ptr<CUpdateControl> m_control;
    UpdateWorkerRequest m_request;
    CSuiteBinding m_binding;
    ULONGLONG m_lastProgressTick = 0;
};

// Posts a text to a window; the window owns it once the post succeeded.
bool PostOwnedText(HWND window, UINT message, WPARAM wParam, const std::wstring& text);
// Takes back a text posted by PostOwnedText (null stays null).
std::unique_ptr<std::wstring> TakePostedText(LPARAM lParam);
