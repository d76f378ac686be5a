/*
 * Launches a console program as a child process for the end-to-end tests and returns its exit code
 * together with everything it wrote to standard output and standard error. The build's installable
 * folder is copied to a fixed folder on drive C: the first time InstalledFolder is called. RunCli
 * then runs the program from that copy. Output is captured in two inheritable temporary files
 * named after this process's id, which are read back once the child ends and then deleted.
 */
#include "CliProcess.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>
#include <shlobj.h>

namespace {

// Ten minutes; a child still running after that is terminated and the test fails.
constexpr DWORD kPatienceMs = 10 * 60 * 1000; // only guards against a hang

UniqueHandle CaptureFile(const std::wstring& path)
{
    // bInheritHandle TRUE is what lets CreateProcessW pass these handles to the child as its
    // standard output and error.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Shared read and write access lets the child write while this process keeps its handle open.
    // CREATE_ALWAYS empties any file left by an earlier run of the same process.
    return UniqueHandle(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr));
}

std::string ReadAll(HANDLE file)
{
    // The child's writes through the inherited handle moved the shared file pointer to the end, so
    // it must be rewound before reading.
    LARGE_INTEGER zero{};
    ::SetFilePointerEx(file, zero, nullptr, FILE_BEGIN);
    std::string content;
    char buffer[65536];
    DWORD read = 0;
    // Stops at a failed read or at a zero-byte read, which marks the end of the file.
    while (::ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        content.append(buffer, read);
    return content;
}

} // namespace

// Recurses into subfolders and keeps copying after a failure, so the result is false if any entry
// failed. The destination folder is created first, and that call's result is not checked.
bool CopyTree(const std::wstring& from, const std::wstring& to)
{
    ::SHCreateDirectoryExW(nullptr, to.c_str(), nullptr);
    WIN32_FIND_DATAW data;
    UniqueFind find(::FindFirstFileW((from + L"\\*").c_str(), &data));
    if (!find)
        return false;
    bool ok = true;
    do {
        std::wstring name = data.cFileName;
        // Skips the entries for the folder itself and its parent, which would otherwise recurse
        // without end.
        if (name == L"." || name == L"..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ok = CopyTree(from + L"\\" + name, to + L"\\" + name) && ok;
        else
            ok = ::CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE) && ok;
    } while (::FindNextFileW(find.get(), &data));
    return ok;
}

bool InstallCopy(const std::wstring& to)
{
    // Clearing the target first keeps files that are no longer in the build from surviving in the
    // copy.
    DeleteTree(to);
    return CopyTree(BuildTreePath(KV_DIST_DIR_HOST), to);
}

const std::wstring& InstalledFolder()
{
    // A function-local static, so the copy is made on the first call only. A failed copy is
    // reported in whichever test made that call, and later calls reuse the folder without checking
    // again.
    static const std::wstring folder = [] {
        std::wstring to = L"C:\\CliE2E\\Program";
        EXPECT_TRUE(InstallCopy(to)) << "cannot copy the installable folder";
        return to;
    }();
    return folder;
}

std::wstring InstalledProgram()
{
    return InstalledFolder() + L"\\KelvaneCmd.exe";
}

CliRun RunProgram(const std::wstring& program, const std::vector<std::wstring>& args)
{
    CliRun run;
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    // Names the capture files by process id so that separate test processes do not share them.
    // Successive runs within one process reuse the same names.
    const std::wstring base = std::wstring(temp) + L"clie2e-" + std::to_wstring(::GetCurrentProcessId());
    UniqueHandle out = CaptureFile(base + L".out");
    UniqueHandle err = CaptureFile(base + L".err");
    EXPECT_TRUE(out && err);

    std::wstring commandLine = QuoteArgument(program);
    for (const std::wstring& arg : args)
        commandLine += L" " + QuoteArgument(arg);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION info{};
    // Started in its own folder: this program's working folder may lie on no drive.
    const std::wstring folder = program.substr(0, program.find_last_of(L'\\'));
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                          folder.c_str(), &startup, &info)) {
        ADD_FAILURE() << "cannot start the program: " << ::GetLastError();
        // Exit code all ones marks a child that could not be started; no test expects that value.
        run.exitCode = ~0ul;
        return run;
    }
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    // On timeout the child is killed with exit code 99, so the run still returns and the output
    // written so far is read.
    if (::WaitForSingleObject(process.get(), kPatienceMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.get(), 99);
        ADD_FAILURE() << "the program did not end";
    }
    ::GetExitCodeProcess(process.get(), &run.exitCode);
    run.out = ReadAll(out.get());
    run.err = ReadAll(err.get());
    // The handles are closed before the files are deleted, because the files were opened without
    // delete sharing.
    out.reset();
    err.reset();
    ::DeleteFileW((base + L".out").c_str());
    ::DeleteFileW((base + L".err").c_str());
    return run;
}

CliRun RunCli(const std::vector<std::wstring>& args)
{
    return RunProgram(InstalledProgram(), args);
}
