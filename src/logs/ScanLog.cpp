/*
 * Keeps one process-wide writer thread that appends posted lines to the log file, created by
 * OpenLogFile under g_openLock. WriteLogLine copies each line into a pooled buffer and posts it
 * with its length; the thread writes the buffer and returns it to the pool. The Write...Entry
 * functions build the scan and repair sections from separators, local times and counts, and each
 * does nothing while IsLogOpen is false. OpenLogFile reports on an existing writer instead of
 * replacing it, so CloseLog must run before another file can be opened.
 */
#include "logs/ScanLog.h"
#include "base/Clock.h"
#include "base/CriticalSection.h"
#include "base/FileSystem.h"
#include "base/SimpleThreadMessageMap.h"
#include "base/Text.h"
#include "logs/DebuggingLog.h"
#include "logs/LineBufferPool.h"
#include <cwchar>

namespace {

constexpr const wchar_t* kLongTime = L"%A, %B %d, %Y %H:%M:%S";

// The writer: owns the file; every UM_LOG_WRITE is one line.
class CLogThread : public CSimpleThreadMessageMap {
public:
    explicit CLogThread(UniqueHandle file) : m_file(std::move(file)) {}
    bool IsOpen() const { return static_cast<bool>(m_file); }

protected:
    // wParam is the line length in characters and lParam the pooled buffer, as posted by
    // WriteLogLine.
    void OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != UM_LOG_WRITE)
            return;
        auto* text = reinterpret_cast<wchar_t*>(lParam);
        DWORD written = 0;
        // A failing write is ignored: the log is a courtesy, never a reason
        // to stop a scan.
        ::WriteFile(m_file.get(), text, static_cast<DWORD>(wParam * sizeof(wchar_t)), &written, nullptr);
        LogLinePool().Release(text);
    }

private:
    UniqueHandle m_file;
};

CCriticalSection g_openLock;
CLogThread* g_writer = nullptr;
// True only when a file was opened and the thread started; a writer without a file is kept but
// never started.
bool g_writerStarted = false;
std::wstring g_lastFile;
std::wstring g_folder;

std::wstring Separator()
{
    // This gives CR LF and then 76 dashes, and WriteLogLine adds another CR LF.
    return L"\r\n" + std::wstring(76, L'-');
}

std::wstring Now()
{
    return FormatTime(LocalNow(), kLongTime);
}

int WindowsBits()
{
#if defined(_WIN64)
    // A 64-bit program only runs on 64-bit Windows (and never under WOW64).
    return 64;
#else
    using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
    auto fn = reinterpret_cast<IsWow64Fn>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "IsWow64Process"));
    BOOL wow = FALSE;
    // When IsWow64Process is not found, or the call fails, the result is 32.
    return fn && fn(::GetCurrentProcess(), &wow) && wow ? 64 : 32;
#endif
}

} // namespace

void SetScanLogFolder(std::wstring_view folder)
{
    g_folder = folder;
}

const std::wstring& ScanLogFolder()
{
    return g_folder;
}

std::wstring ScanLogFileName(const SYSTEMTIME& time)
{
    return L"LOGS_" + FormatTime(time, L"%m_%d_%Y_%H_%M_%S_%p") + L".log";
}

bool OpenScanLog()
{
    // With no folder set, nothing is opened and the writer state is left as it is.
    if (g_folder.empty())
        return false;
    CreateDirectoryPath(g_folder);
    return OpenLogFile(g_folder + L"\\" + ScanLogFileName(LocalNow()));
}

bool OpenLogFile(const std::wstring& fileName)
{
    CLockGuard guard(g_openLock);
    // An existing writer is reused even if fileName differs; the result says whether that writer
    // has a file.
    if (g_writer)
        return g_writer->IsOpen();
    // An empty name reopens this run's last file. When there is none, no file is opened.
    const std::wstring name = fileName.empty() ? g_lastFile : fileName;
    UniqueHandle file;
    if (!name.empty()) {
        // OPEN_ALWAYS creates the file or opens an existing one, and other processes may read it
        // meanwhile.
        file.reset(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    }
    const bool open = static_cast<bool>(file);
    if (open) {
        // Writes start at the end of an existing file, so lines are appended.
        LARGE_INTEGER zero{};
        ::SetFilePointerEx(file.get(), zero, nullptr, FILE_END);
        g_lastFile = name;
    }
    // A writer is created even when opening failed, so later OpenLogFile calls return false
    // without retrying until CloseLog.
    g_writer = new CLogThread(std::move(file));
    // Start is tried only with an open file; if it fails, IsLogOpen stays false.
    g_writerStarted = open && g_writer->Start();
    return open;
}

bool IsLogOpen()
{
    CLockGuard guard(g_openLock);
    return g_writer && g_writerStarted && g_writer->IsOpen();
}

std::wstring LastLogFileName()
{
    CLockGuard guard(g_openLock);
    return g_lastFile;
}

void WriteLogLine(std::wstring_view text, bool lineEnd)
{
    if (!IsLogOpen())
        return;
    // The length is counted in characters including CR LF. For example, "abc" with lineEnd gives
    // 5, which the thread writes as 5 * sizeof(wchar_t) bytes.
    const size_t length = text.size() + (lineEnd ? 2 : 0);
    wchar_t* buffer = LogLinePool().Acquire(length);
    std::wmemcpy(buffer, text.data(), text.size());
    if (lineEnd) {
        buffer[text.size()] = L'\r';
        buffer[text.size() + 1] = L'\n';
    }
    // If Post throws, the thread never receives the buffer, so it is released here before
    // rethrowing.
    try {
        g_writer->Post(UM_LOG_WRITE, length, reinterpret_cast<LPARAM>(buffer));
    } catch (...) {
        LogLinePool().Release(buffer);
        throw;
    }
}

void CloseLog()
{
    CLockGuard guard(g_openLock);
    if (!g_writer)
        return;
    if (g_writerStarted)
        g_writer->Quit(10000); // the thread closes the file and deletes itself
    else
        delete g_writer;
    // Clearing the writer lets the next OpenLogFile create a fresh one.
    g_writer = nullptr;
    g_writerStarted = false;
}

std::wstring DescribeWindows(DWORD major, DWORD minor, bool workstation, std::wstring_view servicePack, int bits)
{
    const wchar_t* name = nullptr;
    // Version 5.2 as a workstation has no name here and falls to the unknown branch.
    if (major == 5 && minor == 0)
        name = L"2000";
    else if (major == 5 && minor == 1)
        name = L"XP";
    else if (major == 5 && minor == 2 && !workstation)
        name = L"Server 2003";
    else if (major == 6 && minor == 0)
        name = workstation ? L"Vista" : L"Server 2008";
    else if (major == 6 && minor == 1)
        name = workstation ? L"7" : L"Server 2008 R2";

    std::wstring text;
    if (name) {
        text = FormatText(L"%d-bit Windows %ls", bits, name);
    } else {
        // For example, version 6.2 on a 64-bit workstation gives "Unknown (better than Win7)
        // 64-bit - Major=6, Minor=2, Workstation=yes".
        const bool newer = major > 6 || (major == 6 && minor > 1);
        text = FormatText(L"Unknown%ls %d-bit - Major=%lu, Minor=%lu, Workstation=%ls",
                          newer ? L" (better than Win7)" : L"", bits, static_cast<unsigned long>(major),
                          static_cast<unsigned long>(minor), workstation ? L"yes" : L"no");
    }
    if (!servicePack.empty())
        text += L" with " + std::wstring(servicePack);
    return text;
}

const std::wstring& OsDescription()
{
    // Computed on the first call only; the static keeps the result for the rest of the run.
    static const std::wstring description = [] {
        OSVERSIONINFOEXW info{};
        info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        ::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info));
#pragma GCC diagnostic pop
        return DescribeWindows(info.dwMajorVersion, info.dwMinorVersion, info.wProductType == VER_NT_WORKSTATION,
                               info.szCSDVersion, WindowsBits());
    }();
    return description;
}

void WriteLogHeader(std::wstring_view versionText)
{
    if (!IsLogOpen())
        return;
    WriteLogLine(L"\uFEFFRegistry Cleaner - Version " + std::wstring(versionText));
    WriteLogLine(L"Running on: " + OsDescription());
    WriteLogLine(Separator());
}

void WriteScanStartEntry()
{
    if (!IsLogOpen())
        return;
    WriteLogLine(Separator());
    WriteLogLine(L"Scan Started on: " + Now());
}

void WriteCategoryScanStartEntry(std::wstring_view defaultName, std::wstring_view displayName)
{
    if (!IsLogOpen())
        return;
    WriteLogLine(Separator());
    // The format ends in CR LF and WriteLogLine adds another, so a blank line follows the entry.
    WriteLogLine(FormatText(L"Starting scan %ls (%ls) at %ls\r\n", std::wstring(defaultName).c_str(),
                            std::wstring(displayName).c_str(), Now().c_str()));
}

void WriteProblemFoundEntry(std::wstring_view problemText)
{
    if (!IsLogOpen())
        return;
    WriteLogLine(problemText);
    // An empty line writes only CR LF, which separates one problem from the next.
    WriteLogLine(L"");
}

void WriteCategoryScanEndEntry(std::wstring_view defaultName, std::wstring_view displayName, int problems)
{
    if (!IsLogOpen())
        return;
    WriteLogLine(FormatText(L"Ended scan %ls (%ls) at %ls\r\n", std::wstring(defaultName).c_str(),
                            std::wstring(displayName).c_str(), Now().c_str()));
    WriteLogLine(FormatText(L"Errors Found: %d\r\n", problems));
}

void WriteRepairStartEntry()
{
    if (!IsLogOpen())
        return;
    WriteLogLine(Separator());
    WriteLogLine(L"Repairs Started on: " + Now());
}

void WriteCategoryRepairStartEntry(std::wstring_view defaultName, std::wstring_view displayName)
{
    if (!IsLogOpen())
        return;
    WriteLogLine(Separator());
    WriteLogLine(FormatText(L"Starting repair %ls (%ls) at %ls\r\n", std::wstring(defaultName).c_str(),
                            std::wstring(displayName).c_str(), Now().c_str()));
}

void WriteCategoryRepairEndEntry(std::wstring_view defaultName, std::wstring_view displayName, int problems,
                                 int fixed)
{
    if (!IsLogOpen())
        return;
    WriteLogLine(FormatText(L"Ended repairing %ls (%ls) at %ls\r\n", std::wstring(defaultName).c_str(),
                            std::wstring(displayName).c_str(), Now().c_str()));
    WriteLogLine(FormatText(L"Errors Found: %d\r\nErorrs Fixed: %d\r\n", problems, fixed));
}

void WriteRepairEndEntry(int totalProblems, int totalFixed)
{
    if (!IsLogOpen())
        return;
    WriteLogLine(Separator());
    // The format has no trailing CR LF, so only the one from WriteLogLine follows.
    WriteLogLine(FormatText(L"Repairs Completed on: %ls\r\nTotal Errors Found: %d\r\nTotal Errors Resolved: %d",
                            Now().c_str(), totalProblems, totalFixed));
}
