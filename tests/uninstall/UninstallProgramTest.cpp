// Runs the shipped Uninstall.exe under Wine. The throw-away prefix's own
// installer is replaced by a stand-in that records how it was started, so the
// program is observed calling the real installer path of the system folder.
#include "common/BuildTree.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The product's key is created under this HKEY_LOCAL_MACHINE path with the product name appended,
// and deleted with its whole tree afterwards.
constexpr wchar_t kUninstallKeys[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr wchar_t kOverridesKey[] = L"Software\\Wine\\DllOverrides";
// The value name in Wine's per-user override list; ReplaceInstaller sets it to native, and
// RestoreInstaller puts back or deletes whatever was there before.
constexpr wchar_t kOverrideName[] = L"msiexec.exe";
const std::string kGuid = "{0F3A1C2B-4D5E-6F70-8192-A3B4C5D6E7F8}";
constexpr ULONGLONG kPatienceMs = 60000;  // only guards against a hang

bool RunningUnderWine()
{
    // Only Wine's ntdll exports wine_get_version, so a successful lookup tells a Wine prefix apart
    // from Windows.
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());  // the paths here are ASCII
}

std::optional<std::string> ReadWholeFile(const std::wstring& path)
{
    // A file that cannot be opened gives nullopt, and so does a failed read.
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file)
        return std::nullopt;
    // Sized from the file's length, then cut to the number of bytes the read actually returned.
    std::string content(::GetFileSize(file.get(), nullptr), '\0');
    DWORD read = 0;
    if (!::ReadFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &read, nullptr))
        return std::nullopt;
    content.resize(read);
    return content;
}

// Retries while the stand-in may still be exiting and holding its file.
bool Retry(const auto& action)
{
    // Up to 100 attempts 100 ms apart, about ten seconds in all, stopping at the first success.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (action())
            return true;
        ::Sleep(100);
    }
    return false;
}

// Rewrites a text of a program's version block in place with another of the
// same length, so that the block's layout stays as it is.
void ReplaceInVersionBlock(const std::wstring& exe, std::wstring_view from, std::wstring_view to)
{
    // Equal lengths in UTF-16 units keep every length and offset field in the block correct after
    // the bytes are swapped.
    ASSERT_EQ(from.size(), to.size());
    std::string block;
    WORD language = 0;
    {
        // Opened as a data file inside this scope, so the module is freed before the same file is
        // rewritten below.
        UniqueModule module(::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
        ASSERT_TRUE(module);
        HRSRC resource = ::FindResourceW(module.get(), MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
        ASSERT_NE(resource, nullptr);
        auto* data = static_cast<const char*>(::LockResource(::LoadResource(module.get(), resource)));
        block.assign(data, ::SizeofResource(module.get(), resource));
        ::EnumResourceLanguagesW(
            module.get(), RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO),
            [](HMODULE, LPCWSTR, LPCWSTR, WORD found, LONG_PTR param) -> BOOL {
                *reinterpret_cast<WORD*>(param) = found;
                // Returning FALSE ends the enumeration at the first language, and the block is
                // written back under that language.
                return FALSE;
            },
            reinterpret_cast<LONG_PTR>(&language));
    }
    // The block's strings are UTF-16, so the search runs on the raw bytes of the wide strings.
    std::string_view oldBytes(reinterpret_cast<const char*>(from.data()), from.size() * sizeof(wchar_t));
    std::string_view newBytes(reinterpret_cast<const char*>(to.data()), to.size() * sizeof(wchar_t));
    std::size_t replaced = 0;
    // Every occurrence is replaced; resuming at at + 1 moves past each match. At least one must be
    // found, or the program would still carry the old name.
    for (std::size_t at = block.find(oldBytes); at != std::string::npos; at = block.find(oldBytes, at + 1)) {
        block.replace(at, newBytes.size(), newBytes);
        ++replaced;
    }
    ASSERT_GT(replaced, 0u);
    // FALSE keeps the program's other resources; only the version resource under the language
    // found above is replaced.
    HANDLE update = ::BeginUpdateResourceW(exe.c_str(), FALSE);
    ASSERT_NE(update, nullptr);
    ASSERT_TRUE(::UpdateResourceW(update, RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO), language, block.data(),
                                  static_cast<DWORD>(block.size())));
    ASSERT_TRUE(::EndUpdateResourceW(update, FALSE)) << ::GetLastError();
}

std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH];
    // The returned length excludes the terminator and is 0 on failure, which gives an empty
    // string.
    UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder, length);
}

// Sets an environment variable for the programs this test starts.
class CEnvironmentOverride {
public:
    // Saves the current value when there is one that fits the buffer, then sets the new one; the
    // destructor restores it or, when nothing was saved, deletes the variable by passing nullptr.
    CEnvironmentOverride(const wchar_t* name, const std::wstring& value) : m_name(name)
    {
        wchar_t old[32767];
        DWORD length = ::GetEnvironmentVariableW(name, old, 32767);
        if (length > 0 && length < 32767)
            m_old = std::wstring(old, length);
        ::SetEnvironmentVariableW(name, value.c_str());
    }
    ~CEnvironmentOverride() { ::SetEnvironmentVariableW(m_name, m_old ? m_old->c_str() : nullptr); }
    CEnvironmentOverride(const CEnvironmentOverride&) = delete;
    CEnvironmentOverride& operator=(const CEnvironmentOverride&) = delete;

private:
    // Points to the caller's string, which must outlive the object; every name used here is a
    // literal.
    const wchar_t* m_name;
    std::optional<std::wstring> m_old;
};

struct FoundBox {
    DWORD processId;
    HWND box;
};

// A message box of the process: a dialog-class top-level window.
HWND FindMessageBox(DWORD processId)
{
    // Stops at the first visible dialog-class window of the process, and returns nullptr when
    // there is none.
    FoundBox found{processId, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* f = reinterpret_cast<FoundBox*>(param);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            wchar_t className[16] = L"";
            ::GetClassNameW(window, className, 16);
            if (owner == f->processId && ::IsWindowVisible(window) && std::wstring_view(className) == L"#32770") {
                f->box = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.box;
}

std::wstring WindowText(HWND window)
{
    wchar_t text[256] = L"";
    ::GetWindowTextW(window, text, 256);
    return text;
}

std::wstring BoxText(HWND box)
{
    std::wstring text;
    ::EnumChildWindows(
        box,
        [](HWND child, LPARAM param) -> BOOL {
            wchar_t className[16] = L"";
            wchar_t content[256] = L"";
            ::GetClassNameW(child, className, 16);
            // A Static with no text, such as a message box's icon, is passed over; the first one
            // with text is taken as the message.
            if (EqualsNoCase(className, L"Static") && ::GetWindowTextW(child, content, 256) > 0) {
                *reinterpret_cast<std::wstring*>(param) = content;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
}

struct RunResult {
    // Stays STILL_ACTIVE until GetExitCodeProcess fills it, and keeps that value if the process
    // never started.
    DWORD exitCode = STILL_ACTIVE;
    std::vector<std::wstring> boxes;  // each message box shown: "caption: text"
};

class UninstallProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!RunningUnderWine())
            GTEST_SKIP() << "replaces the system's installer: runs only in a throw-away Wine prefix";
        // Started from a drive path, as when installed, so that it finds its own version block.
        m_exe = m_scratch.Path() + L"\\Uninstall.exe";
        // The copy in the scratch folder is the one that runs and, in one test, gets edited; the
        // build tree's file stays untouched.
        ASSERT_TRUE(::CopyFileW(BuildTreePath(KV_UNINSTALL_EXE).c_str(), m_exe.c_str(), FALSE));
        m_record = m_scratch.Path() + L"\\record.txt";
        m_tempDir = m_scratch.Path() + L"\\Temp\\";
        // TMP and TEMP point into the scratch folder, and the child inherits them because
        // CreateProcessW is passed no environment block; one test deletes this folder first to see
        // the program create it for its log.
        m_environment.emplace_back(std::make_unique<CEnvironmentOverride>(L"TMP", m_tempDir));
        m_environment.emplace_back(std::make_unique<CEnvironmentOverride>(L"TEMP", m_tempDir));
        // The same path that WaitForRecord polls for, handed to the recording installer through
        // the environment.
        m_environment.emplace_back(std::make_unique<CEnvironmentOverride>(L"KV_RECORD_FILE", m_record));

        std::wstring productKey = kUninstallKeys + std::wstring(L"Kelvane");
        UniqueRegKey existing;
        // A prefix that already holds the product's key is refused, since the test would write
        // into that key and then delete it.
        ASSERT_NE(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, productKey.c_str(), 0, KEY_READ, existing.put()), ERROR_SUCCESS)
            << "the prefix already holds the product's uninstall key";
        ReplaceInstaller();
    }

    void TearDown() override
    {
        // The key goes first, then the installer; RestoreInstaller runs only once the original was
        // moved aside, so an early failure in SetUp leaves the system folder as it was.
        DeleteUninstallKey();
        if (m_installerSaved)
            RestoreInstaller();
    }

    // The stand-in takes the place of the prefix's installer; Wine runs it
    // instead of its built-in one when told to prefer the file on disk.
    void ReplaceInstaller()
    {
        m_installer = SystemFolder() + L"\\msiexec.exe";
        m_savedInstaller = m_installer + L".kelvane-test";
        // Moved, not deleted, so it can be put back; with no flags the move fails if a saved copy
        // is already there, rather than overwriting it.
        ASSERT_TRUE(::MoveFileExW(m_installer.c_str(), m_savedInstaller.c_str(), 0)) << ::GetLastError();
        // Set at once, so TearDown restores the original even if a later step here fails.
        m_installerSaved = true;
        ASSERT_TRUE(::CopyFileW(BuildTreePath(KV_RECORDING_INSTALLER_EXE).c_str(), m_installer.c_str(), FALSE));

        UniqueRegKey overrides;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kOverridesKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    overrides.put(), nullptr),
                  ERROR_SUCCESS);
        wchar_t old[64];
        DWORD size = sizeof old;
        // The stored size counts the terminator; taking c_str() cuts the text at the first NUL, so
        // the saved text holds none.
        if (::RegQueryValueExW(overrides.get(), kOverrideName, nullptr, nullptr, reinterpret_cast<BYTE*>(old),
                               &size) == ERROR_SUCCESS)
            m_oldOverride = std::wstring(old, size / sizeof(wchar_t)).c_str();
        const wchar_t native[] = L"native";
        // sizeof native counts the terminator, which is stored with the REG_SZ value.
        ASSERT_EQ(::RegSetValueExW(overrides.get(), kOverrideName, 0, REG_SZ, reinterpret_cast<const BYTE*>(native),
                                   sizeof native),
                  ERROR_SUCCESS);
    }

    void RestoreInstaller()
    {
        // A file that is already gone counts as deleted, as after the test that removes the
        // installer; Retry covers the recording installer still holding its file.
        EXPECT_TRUE(Retry([&] {
            return ::DeleteFileW(m_installer.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
        }));
        EXPECT_TRUE(Retry([&] { return ::MoveFileExW(m_savedInstaller.c_str(), m_installer.c_str(), 0) != 0; }));
        UniqueRegKey overrides;
        // Without the overrides key there is nothing to restore.
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, kOverridesKey, 0, KEY_SET_VALUE, overrides.put()) != ERROR_SUCCESS)
            return;
        // A value that was there before is written back with its terminator; otherwise the value
        // this test added is deleted.
        if (m_oldOverride)
            ::RegSetValueExW(overrides.get(), kOverrideName, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(m_oldOverride->c_str()),
                             static_cast<DWORD>((m_oldOverride->size() + 1) * sizeof(wchar_t)));
        else
            ::RegDeleteValueW(overrides.get(), kOverrideName);
    }

    void CreateUninstallKey(const std::map<std::string, std::string>& values,
                            const std::wstring& product = L"Kelvane")
    {
        // The path is kept for DeleteUninstallKey, and m_keyCreated is set before any value is
        // written, so even after a failing write the key is still removed.
        m_keyPath = kUninstallKeys + product;
        UniqueRegKey key;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, m_keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    key.put(), nullptr),
                  ERROR_SUCCESS);
        m_keyCreated = true;
        // Narrow REG_SZ values, each size counting the terminator.
        for (const auto& [name, value] : values)
            ASSERT_EQ(::RegSetValueExA(key.get(), name.c_str(), 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>(value.size() + 1)),
                      ERROR_SUCCESS);
    }

    void DeleteUninstallKey()
    {
        // Only a key this fixture created is deleted, so a case without a key can call this
        // freely.
        if (m_keyCreated) {
            EXPECT_EQ(::RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_keyPath.c_str()), ERROR_SUCCESS);
            m_keyCreated = false;
        }
    }

    // Runs the program to its end, answering each message box it shows.
    RunResult Run(const std::wstring& arguments)
    {
        // The program path is quoted as the command line's first word and the arguments follow
        // after one blank; with no arguments the line is the quoted path alone.
        std::wstring commandLine = L"\"" + m_exe + L"\"";
        if (!arguments.empty())
            commandLine += L" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        RunResult result;
        // The scratch folder is the child's current folder; the installer's record must still show
        // the system folder as its own, which ExpectedRecord checks.
        if (!::CreateProcessW(m_exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              m_scratch.Path().c_str(), &startup, &info)) {
            ADD_FAILURE() << "CreateProcessW failed: " << ::GetLastError();
            return result;
        }
        UniqueHandle process(info.hProcess);
        UniqueHandle thread(info.hThread);
        ULONGLONG deadline = ::GetTickCount64() + kPatienceMs;
        HWND answered = nullptr;
        // Polls every 50 ms until the process ends. Each new message box is recorded and answered
        // with OK so the program can go on, and past the deadline the process is killed and the
        // test fails.
        while (::WaitForSingleObject(process.get(), 50) == WAIT_TIMEOUT) {
            if (::GetTickCount64() > deadline) {
                ADD_FAILURE() << "Uninstall.exe did not end";
                ::TerminateProcess(process.get(), 1);
                ::WaitForSingleObject(process.get(), INFINITE);
                break;
            }
            HWND box = FindMessageBox(info.dwProcessId);
            // A box already answered may be found again while it closes; comparing with the last
            // handle keeps it from being recorded or answered twice.
            if (box != nullptr && box != answered) {
                result.boxes.push_back(WindowText(box) + L": " + BoxText(box));
                ::PostMessageW(box, WM_COMMAND, IDOK, 0);
                answered = box;
            }
        }
        ::GetExitCodeProcess(process.get(), &result.exitCode);
        return result;
    }

    // What the stand-in recorded: its command line and its current folder.
    std::optional<std::string> WaitForRecord()
    {
        ULONGLONG deadline = ::GetTickCount64() + kPatienceMs;
        // Polls every 50 ms until the record exists; nullopt after kPatienceMs means the installer
        // never wrote it.
        while (::GetFileAttributesW(m_record.c_str()) == INVALID_FILE_ATTRIBUTES) {
            if (::GetTickCount64() > deadline)
                return std::nullopt;
            ::Sleep(50);
        }
        return ReadWholeFile(m_record);
    }

    // Two lines: the installer's command line, beginning with its system-folder path in quotes,
    // then its current folder. For example "/i {guid} ... DIALOGMODE=Remove" becomes the quoted
    // <system>\msiexec.exe, those parameters and /l*v with the quoted
    // <scratch>\Temp\KVREG_uninstall.log.txt, followed by a line holding <system>.
    std::string ExpectedRecord(const std::string& parametersBeforeLog) const
    {
        std::string system = Narrow(SystemFolder());
        return "\"" + system + "\\msiexec.exe\" " + parametersBeforeLog + " /l*v \"" + Narrow(m_tempDir) +
               "KVREG_uninstall.log.txt\"\n" + system + "\n";
    }

    // The presence of the record file is taken to mean the installer ran.
    bool InstallerStarted() const { return ::GetFileAttributesW(m_record.c_str()) != INVALID_FILE_ATTRIBUTES; }

    ScratchDir m_scratch{L"uninstall"};
    std::wstring m_exe;
    std::wstring m_record;
    std::wstring m_tempDir;
    std::wstring m_installer;
    std::wstring m_savedInstaller;
    bool m_installerSaved = false;
    bool m_keyCreated = false;
    std::wstring m_keyPath;
    std::optional<std::wstring> m_oldOverride;
    std::vector<std::unique_ptr<CEnvironmentOverride>> m_environment;
};

// The program's one error box, as Run reports it.
std::string ErrorBox(const std::string& text)
{
    // The caption and text of the single box, joined by Run with ": ".
    return "Error on launching Uninstall.exe: " + text;
}

struct ProgramCase {
    const char* name;
    std::optional<std::map<std::string, std::string>> key;  // none: no uninstall key
    std::wstring arguments;
    std::string expected;  // launched: the parameters before the log option; refused: the box text
};

} // namespace

TEST_F(UninstallProgram, StartsTheSystemInstallerWithTheProductsCommand)
{
    using Values = std::map<std::string, std::string>;
    const ProgramCase cases[] = {
        {"brand with spaces, no arguments", Values{{"Product Code", kGuid}, {"Brand", "Velmark Pro"}}, L"",
         "/i " + kGuid + " USER_BRAND_NAME=\"Velmark Pro\" DIALOGMODE=Remove"},
        {"no brand, quoted words", Values{{"Product Code", kGuid}}, L"\"Modify Now\"",
         "/i " + kGuid + " USER_BRAND_NAME=Velmark DIALOGMODE=\"Modify Now\""},
        {"no uninstall key", std::nullopt, L"Repair", "/i  DIALOGMODE=Repair"},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no key, no record and no log folder, so whatever is found
        // afterwards comes from this run.
        DeleteUninstallKey();
        if (c.key)
            CreateUninstallKey(*c.key);
        ::DeleteFileW(m_record.c_str());
        DeleteTree(m_tempDir);

        RunResult run = Run(c.arguments);

        // A successful launch exits with 0 and shows no box; any boxes shown are printed if this
        // fails.
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_TRUE(run.boxes.empty()) << ToUtf8(Join(run.boxes, L"; "));
        EXPECT_EQ(WaitForRecord(), ExpectedRecord(c.expected));
        // The program must create the temporary folder that holds the installer's log.
        EXPECT_NE(::GetFileAttributesW(m_tempDir.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u)
            << "the log's folder was not created";
    }
}

TEST_F(UninstallProgram, NamesTheProductFromItsOwnVersionBlock)
{
    ::CreateDirectoryW(m_tempDir.c_str(), nullptr);  // the resource update writes a temporary file
    // Equal-length names keep the block's layout; the program must now read the new product name
    // from its own block to find the key created for it.
    ReplaceInVersionBlock(m_exe, L"Kelvane Uninstaller", L"AcmeApp Uninstaller");
    CreateUninstallKey({{"Product Code", kGuid}, {"Brand", "Acme"}}, L"AcmeApp");

    RunResult run = Run(L"");

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(run.boxes.empty()) << ToUtf8(Join(run.boxes, L"; "));
    EXPECT_EQ(WaitForRecord(), ExpectedRecord("/i " + kGuid + " USER_BRAND_NAME=\"Acme\" DIALOGMODE=Remove"));
}

TEST_F(UninstallProgram, RefusesDataThatWouldChangeOrCutTheCommand)
{
    using Values = std::map<std::string, std::string>;
    const ProgramCase cases[] = {
        {"brand closing its quotes", Values{{"Product Code", kGuid}, {"Brand", "Acme\" /qn \""}}, L"", "13"},
        {"brand too long for its buffer", Values{{"Product Code", kGuid}, {"Brand", std::string(100, 'b')}}, L"",
         "122"},
        {"arguments adding an option", Values{{"Product Code", kGuid}}, L"Remove\" /qn \"x", "13"},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteUninstallKey();
        // Each case gets a fresh key; the program must refuse before starting anything, showing
        // its one box and still exiting with 0.
        CreateUninstallKey(*c.key);

        RunResult run = Run(c.arguments);

        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(ToUtf8(Join(run.boxes, L"; ")), ErrorBox(c.expected));
        // No record means the installer never ran.
        EXPECT_FALSE(InstallerStarted());
    }
}

TEST_F(UninstallProgram, ShowsTheErrorWhenTheInstallerCannotStart)
{
    CreateUninstallKey({{"Product Code", kGuid}, {"Brand", "Velmark"}});
    // With the installer's file gone the launch itself fails, and the box shows the system error
    // as a decimal number.
    ASSERT_TRUE(::DeleteFileW(m_installer.c_str()));

    RunResult run = Run(L"");

    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(ToUtf8(Join(run.boxes, L"; ")), ErrorBox(std::to_string(ERROR_FILE_NOT_FOUND)));
}
