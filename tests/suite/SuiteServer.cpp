/*
 * Reads the ports the test fixture wrote for the local update server, builds URLs to it, writes
 * the registry values that point the library at it, and loads a library from a copied build
 * folder. The two ports are read on first use and cached in function statics. TestSuite loads one
 * copy of the library the same way and keeps it until the process ends. ServiceSettings writes its
 * values in the constructor and deletes them in the destructor, so the object's lifetime scopes
 * them.
 */
#include "SuiteServer.h"
#include "common/BuildTree.h"
#include "common/TestFiles.h"
#include <gtest/gtest.h>

namespace {

// Parses the named file from the build tree's host folder with atoi, so a missing file or
// non-numeric text gives 0, which records a non-fatal failure and is still returned.
int ReadPort(const char* name)
{
    const std::string text = ReadFileBytes(BuildTreePath((std::string(KV_UPDATE_ROOT_HOST) + "/" + name).c_str()));
    const int port = std::atoi(text.c_str());
    if (port <= 0)
        ADD_FAILURE() << "no update server: run the tests through ctest (fixture update_server_start)";
    return port;
}

void CopyFolderFiles(const std::wstring& from, const std::wstring& to)
{
    WIN32_FIND_DATAW data;
    UniqueFind find(::FindFirstFileW((from + L"\\*").c_str(), &data));
    // ASSERT_* returns only from this helper, so the caller carries on with an incomplete copy
    // while the test is already marked failed.
    ASSERT_TRUE(find) << "missing build folder";
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // Subfolders are skipped, and FALSE lets the copy overwrite a file left by an earlier
            // run.
            ASSERT_TRUE(::CopyFileW((from + L"\\" + data.cFileName).c_str(), (to + L"\\" + data.cFileName).c_str(), FALSE));
        }
    } while (::FindNextFileW(find.get(), &data));
}

} // namespace

int UpdateServerPort()
{
    // Initialised once per process, so a failed read is cached as well, and only the first test to
    // ask reports the failure.
    static const int port = ReadPort("port");
    return port;
}

int UpdateServerTlsPort()
{
    static const int port = ReadPort("tls-port");
    return port;
}

std::wstring ServerUrl(const std::wstring& mode, const std::wstring& release)
{
    // Always the plain http port on the loopback address; the TLS port is never used here.
    return L"http://127.0.0.1:" + std::to_wstring(UpdateServerPort()) + L"/" + mode + L"/" + release;
}

ServiceSettings::ServiceSettings(const std::wstring& url, int timeoutSeconds, const std::wstring& brand)
    : m_key(L"SOFTWARE\\" + brand + L"\\KVREG")
{
    const std::wstring timeout = std::to_wstring(timeoutSeconds);
    // The key is created if it is missing, and the size is in bytes including the terminator, for
    // example a timeout of 1 is two wide characters, 4 bytes; the timeout is stored as text, not
    // as a DWORD.
    EXPECT_EQ(0, ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, m_key.c_str(), L"UpdateURL", REG_SZ, url.c_str(),
                                   static_cast<DWORD>((url.size() + 1) * sizeof(wchar_t))));
    EXPECT_EQ(0, ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, m_key.c_str(), L"UpdateTimeout", REG_SZ, timeout.c_str(),
                                   static_cast<DWORD>((timeout.size() + 1) * sizeof(wchar_t))));
}

// Only the two values are removed: the key stays, and failures are ignored.
ServiceSettings::~ServiceSettings()
{
    ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, m_key.c_str(), L"UpdateURL");
    ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, m_key.c_str(), L"UpdateTimeout");
}

LoadedSuite::LoadedSuite(const char* hostFolder, const std::wstring& scratchName) : m_dir(scratchName)
{
    // The library is loaded from the copy, never from the build folder; m_library is declared
    // after m_dir, so it is destroyed first.
    CopyFolderFiles(BuildTreePath(hostFolder), m_dir.Path());
    m_library = std::make_unique<CSuiteLibrary>(m_dir.Path() + L"\\SanquorLight.dll");
}

const CSuiteBinding& TestSuite()
{
    // Loaded on the first call and kept until the process exits.
    static LoadedSuite suite(KV_SUITE_DLL_DIR_HOST, L"SuiteTestLibrary");
    return suite.Binding();
}

std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    UniqueFind find(::FindFirstFileW((folder + L"\\*").c_str(), &data));
    // Unlike CopyFolderFiles, a missing folder is not a failure here: it yields an empty list.
    if (!find)
        return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (::FindNextFileW(find.get(), &data));
    return names;
}
