#pragma once
// Start-up and tear-down of the engine for a program that has no window yet
// (the console program) or before its window exists (the GUI): the steps of
// the application's start-up that concern the engine, in their order.
#include "base/StructuredExceptions.h"
#include <memory>
#include <string>
#include <vector>

// The product name the debugging log's header carries.
inline constexpr wchar_t kProductName[] = L"Kelvane";

// The running program's file version as "major.minor.build"; empty when the
// program has no version block.
std::wstring ProgramFileVersion();

class CEngineSession {
public:
    CEngineSession() = default;
    // Runs Shutdown when it has not run.
    ~CEngineSession();
    CEngineSession(const CEngineSession&) = delete;
    CEngineSession& operator=(const CEngineSession&) = delete;

    // The steps before the command line is read, in their order: BindPlatform,
    // StartCom, LoadInstallationDescription, ReadLanguage.
    void StartFoundation(const std::wstring& installationFile = {});

    // The structured-exception translator (for the calling thread too), the
    // native registry services and the built-in scanners.
    void BindPlatform();
    // COM for the calling thread (single-threaded apartment). Throws
    // CErrorCodeException with the HRESULT.
    void StartCom();
    // The installation description (empty path: "Sanquor.cts" beside the
    // program), the settings key and the data folder. Throws a
    // CMessageException with kCorruptInstallationText when it is missing or
    // broken.
    void LoadInstallationDescription(const std::wstring& installationFile = {});
    // The user's language code (machine, then user setting).
    void ReadLanguage();

    // The steps after the command line, in their order:
    // OpenRequestedDebuggingLog, ConsumeDebuggingLogRequest,
    // DiscardOldFailedList, LoadLanguageFile, StartScanEngine.
    void StartServices();

    // Opens the debugging log when the per-user setting asks for one. A file
    // that cannot be made is a warning, not a failure.
    void OpenRequestedDebuggingLog();
    // Deletes the per-user request, so that logging lasts one run.
    void ConsumeDebuggingLogRequest();
    // Failed-repairs entries of earlier versions are dropped once.
    void DiscardOldFailedList();
    // The language file of the language code.
    void LoadLanguageFile();
    // The scan log folder, the exclusion lists and the scan category table.
    void StartScanEngine();

    // Shutdown's steps, each done once: StopScanEngine (pending ignore-list
    // changes written, scan log writer stopped), StopDebuggingLog, StopCom.
    void Shutdown();
    void StopScanEngine();
    void StopDebuggingLog();
    void StopCom();

    const std::wstring& LanguageCode() const noexcept { return m_languageCode; }
    // What went wrong without stopping the start-up (a debugging log that
    // could not be opened); the program decides whether to show it.
    const std::vector<std::wstring>& Warnings() const noexcept { return m_warnings; }

private:
    std::unique_ptr<CStructuredExceptionScope> m_translateScope;
    bool m_comInitialized = false;
    bool m_scanEngineStarted = false;
    bool m_debuggingLogOpen = false; // closed by StopDebuggingLog
    std::wstring m_languageCode;
    std::vector<std::wstring> m_warnings;
};
