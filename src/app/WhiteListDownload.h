#pragma once
// The background update of the whitelist data file "wxfdata.wxf" (product
// KVREGWHITELIST): one request at a time on a thread of its own, started at
// start-up; a scan that builds its whitelist meanwhile waits for it, but
// only so long, and then reads the file as it is.
#include "app/SuiteBinding.h"
#include <string>

inline constexpr DWORD kWhiteListDownloadWaitMs = 30000;
inline constexpr wchar_t kWhiteListProduct[] = L"KVREGWHITELIST";
inline constexpr wchar_t kWhiteListDataFile[] = L"wxfdata.wxf";

class CWhiteListDownload {
public:
    // Starts a request into dataFolder unless one runs. False when one runs
    // already or its thread could not be made (logged).
    static bool Start(const std::wstring& dataFolder, const CSuiteBinding& binding = SuiteBinding());
    static bool IsRunning();
    // Waits at most ms for a running request; true when none runs any more.
    static bool WaitWhileRunning(DWORD ms);
    // The suite result of the last finished request; -1 before the first.
    static long LastResult();
};

// Registers WhiteListSource::DownloadWait: waits at most waitMs for a
// running request and logs how the wait ended.
void RegisterWhiteListDownloadWait(DWORD waitMs = kWhiteListDownloadWaitMs);
