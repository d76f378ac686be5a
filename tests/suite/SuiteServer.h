#pragma once
// The update-service stand-in the CTest fixture starts (tools/update-server),
// and the test copy of SanquorLight.dll, built with the fixture's key.
#include "app/SuiteBinding.h"
#include "common/Scratch.h"
#include <memory>
#include <string>
#include <vector>

// The http port and the https port (self-signed certificate) of the
// running server; fails the test when the fixture did not start it.
int UpdateServerPort();
int UpdateServerTlsPort();
// "http://127.0.0.1:<port>/<mode>/<release>"
std::wstring ServerUrl(const std::wstring& mode, const std::wstring& release);

// The test library's brand key HKLM\SOFTWARE\KelvaneSuiteTest\KVREG with
// UpdateURL and UpdateTimeout (seconds); removed on destruction.
class ServiceSettings {
public:
    explicit ServiceSettings(const std::wstring& url, int timeoutSeconds = 1,
                             const std::wstring& brand = L"KelvaneSuiteTest");
    ~ServiceSettings();
    ServiceSettings(const ServiceSettings&) = delete;
    ServiceSettings& operator=(const ServiceSettings&) = delete;

private:
    std::wstring m_key;
};

// A copy of a build folder holding SanquorLight.dll and Sanquor.cts on C:,
// the library loaded from it.
class LoadedSuite {
public:
    // hostFolder: KV_SUITE_DLL_DIR_HOST or KV_DIST_DIR_HOST.
    LoadedSuite(const char* hostFolder, const std::wstring& scratchName);
    const CSuiteBinding& Binding() const { return m_library->Binding(); }
    const std::wstring& Folder() const { return m_dir.Path(); }

private:
    ScratchDir m_dir;
    std::unique_ptr<CSuiteLibrary> m_library;
};

// The test library, loaded once for the program.
const CSuiteBinding& TestSuite();

// Names of the files in a folder (no subfolders).
std::vector<std::wstring> FilesIn(const std::wstring& folder);
