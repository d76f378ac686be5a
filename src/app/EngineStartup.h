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

    // The steps before the command line is read: the structured-exception
    // translator (for the calling thread too), the native registry services,
    // the built-in scanners, COM for the calling thread, the installation
    // description (empty path: "Sanquor.cts" beside the program), the
    // settings key, the data folder and the language code. Throws a CMessageException whose text is what
    // the program shows, kCorruptInstallationText for a missing or broken
    // description; anything that ran before is undone by Shutdown.
    void StartFoundation(const std::wstring& installationFile = {});

    // The steps after the command line: the debugging log when the per-user
    // setting asks for one (the setting is then deleted: one run only), the
    // old failed-repairs list, the language file, the scan log folder, the
    // exclusion lists and the scan category table.
    void StartServices();

    // Writes pending ignore-list changes, stops the scan log writer, closes
    // the debugging log and leaves COM.
    void Shutdown();

    const std::wstring& LanguageCode() const noexcept { return m_languageCode; }
    // What went wrong without stopping the start-up (a debugging log that
    // could not be opened); the program decides whether to show it.
    const std::vector<std::wstring>& Warnings() const noexcept { return m_warnings; }

private:
    void OpenRequestedDebuggingLog();
    void DiscardOldFailedList();

    std::unique_ptr<CStructuredExceptionScope> m_translateScope;
    bool m_comInitialized = false;
    bool m_started = false;
    std::wstring m_languageCode;
    std::vector<std::wstring> m_warnings;
};
