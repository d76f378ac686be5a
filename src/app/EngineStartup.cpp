/*
 * Runs the engine session's start-up and shutdown. StartFoundation binds the platform, initialises
 * COM on the calling thread, loads the installation description and reads the language code;
 * StartServices then opens a requested debugging log, clears old failed-repair data, loads the
 * language file and starts the scan engine from the installation's folders. Shutdown undoes these
 * parts in reverse, each guarded by its own flag, and the destructor calls it.
 */
#include "app/EngineStartup.h"
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "config/Settings.h"
#include "base/Text.h"
#include "exclusions/ExclusionLists.h"
#include "logs/DebuggingLog.h"
#include "base/LoggingExceptions.h"
#include "logs/ScanLog.h"
#include "registry/NtRegistryApi.h"
#include "scan/ScanCategoryTable.h"
#include "scanners/BuiltInScanners.h"
#include <objbase.h>
#include <vector>

namespace {

// How long the end of the run waits for the debugging log's writer, as for
// the scan log's.
constexpr DWORD kLogWriterWaitMs = 10000;

} // namespace

std::wstring ProgramFileVersion()
{
    // Only three parts of the version are formatted: dwFileVersionMS 0x00020005 and
    // dwFileVersionLS 0x00070001 give "2.5.7". Any failure gives an empty string.
    const std::wstring path = ProgramFilePath();
    if (path.empty())
        return {};
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return {};
    std::vector<BYTE> block(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return {};
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // The length check refuses a root block too short to hold the fixed file info.
    if (!::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || length < sizeof(*info))
        return {};
    return FormatText(L"%u.%u.%u", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                      HIWORD(info->dwFileVersionLS));
}

CEngineSession::~CEngineSession()
{
    Shutdown();
}

void CEngineSession::StartFoundation(const std::wstring& installationFile)
{
    BindPlatform();
    StartCom();
    LoadInstallationDescription(installationFile);
    ReadLanguage();
}

void CEngineSession::BindPlatform()
{
    // Set before anything that can throw, so StopDebuggingLog still runs when a later step fails.
    m_debuggingLogOpen = true; // the session owns the log (with or without a file) from here on
    InstallStructuredExceptionTranslator();
    if (!m_translateScope)
        m_translateScope = std::make_unique<CStructuredExceptionScope>();
    BindNtRegistry();
    RegisterBuiltInScanners();
}

void CEngineSession::StartCom()
{
    // A failure throws before m_comInitialized is set, so StopCom only balances a call that
    // succeeded.
    HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr))
        throw CErrorCodeException(static_cast<DWORD>(hr), ERRKIND_HRESULT);
    m_comInitialized = true;
}

void CEngineSession::LoadInstallationDescription(const std::wstring& installationFile)
{
    // Either overload failing throws the corrupt-installation text; the brand is handed to the
    // settings only after a good load.
    const bool loaded = installationFile.empty() ? LoadInstallation() : LoadInstallation(installationFile);
    if (!loaded)
        throw CMessageException(kCorruptInstallationText);
    SetSettingsBrand(Installation().Brand);
}

void CEngineSession::ReadLanguage()
{
    m_languageCode = ReadLanguageCode();
}

void CEngineSession::StartServices()
{
    OpenRequestedDebuggingLog();
    ConsumeDebuggingLogRequest();
    DiscardOldFailedList();
    LoadLanguageFile();
    StartScanEngine();
}

void CEngineSession::OpenRequestedDebuggingLog()
{
    // An empty value means no log was asked for; a log that does not open becomes a warning
    // instead of a failed start.
    const std::wstring path = ReadSettingString(nullptr, HKEY_CURRENT_USER, kDebuggingLogSetting, L"");
    if (path.empty())
        return;
    try {
        OpenDebuggingLog({{L"AppName", kProductName}, {L"AppVersion", ProgramFileVersion()}}, path);
    } catch (...) {
        m_warnings.push_back(L"The debugging log " + path + L" could not be opened: " + CurrentExceptionText());
    }
}

void CEngineSession::ConsumeDebuggingLogRequest()
{
    // Also when the file could not be made: a bad path must not fail every
    // later start.
    DeleteSetting(HKEY_CURRENT_USER, kDebuggingLogSetting);
}

void CEngineSession::DiscardOldFailedList()
{
    // Failed-repairs entries of earlier versions were made with other rules.
    if (ReadSetting(Setting::FLRevision) > 3)
        return;
    LogInfo(GetRootBatch().get(), L"Deleting old failed list");
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (SettingsKeyPath() + L"blocked").c_str());
    WriteSetting(Setting::FLRevision, 4);
}

void CEngineSession::LoadLanguageFile()
{
    LoadApplicationLanguage(m_languageCode);
}

void CEngineSession::StartScanEngine()
{
    const CInstallation& installation = Installation();
    SetScanLogFolder(installation.DataFolder + L"\\LOGS");
    SetExclusionListFolders(installation.ProgramFolder, installation.DataFolder);
    // Set before the lists load, so a throw while loading still lets StopScanEngine save the lists
    // and close the scan log.
    m_scanEngineStarted = true;
    LoadExclusionLists();
    InitScanCategoryTable([](const wchar_t* key) { return GetText(key); });
}

void CEngineSession::Shutdown()
{
    // The scan engine stops first, then the debugging log, then COM; each step clears its own
    // flag, so a second call does nothing.
    StopScanEngine();
    StopDebuggingLog();
    StopCom();
    m_translateScope.reset();
}

void CEngineSession::StopScanEngine()
{
    if (!m_scanEngineStarted)
        return;
    m_scanEngineStarted = false;
    // Save failures are logged, not thrown, so the rest of the shutdown still runs, also when it
    // runs from the destructor.
    try {
        if (!SaveExclusionLists())
            LogError(GetRootBatch().get(), L"The exclusion lists could not be saved");
    } catch (...) {
        LogCaughtException(GetRootBatch().get(), L"SaveExclusionLists");
    }
    CloseLog();
}

void CEngineSession::StopDebuggingLog()
{
    if (!m_debuggingLogOpen)
        return;
    m_debuggingLogOpen = false;
    CloseDebuggingLog(kLogWriterWaitMs);
}

void CEngineSession::StopCom()
{
    if (!m_comInitialized)
        return;
    m_comInitialized = false;
    ::CoUninitialize();
}
