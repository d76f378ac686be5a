/*
 * Sends the pages' message boxes and program launches through two replaceable function slots, each
 * a function-local static that starts as a thin wrapper over MessageBoxW or ShellExecuteW.
 * ShowPageMessage and LaunchProgram always call whatever the slot holds, so OpenInNotepad and
 * OpenFolder go through the launch slot too. ScopedPageShell swaps either slot for its lifetime
 * and puts the saved one back when it is destroyed. The rest are report list-view helpers that
 * scale widths to the list's DPI.
 */
#include "ui/PageShell.h"
#include "ui/Dpi.h"
#include "config/Installation.h"
#include <shellapi.h>
#include <algorithm>

namespace {

int SystemMessageBox(HWND owner, const std::wstring& text, UINT type)
{
    return ::MessageBoxW(owner, text.c_str(), Installation().ProgramName.c_str(), type);
}

bool ShellLaunch(HWND owner, const wchar_t* verb, const std::wstring& program, const std::wstring& parameters)
{
    // ShellExecuteW returns a pseudo-handle whose value above 32 means success; 32 or below is an
    // error code.
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(owner, verb, program.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL));
    return result > 32;
}

PageMessageFunction& MessageFunction()
{
    // A function-local static, so the callers and ScopedPageShell reach the same object through
    // the returned reference.
    static PageMessageFunction function = &SystemMessageBox;
    return function;
}

ProgramLaunchFunction& LaunchFunction()
{
    static ProgramLaunchFunction function = &ShellLaunch;
    return function;
}

// One argument for the program, whatever the path holds (paths cannot
// contain quotes).
std::wstring Quoted(const std::wstring& path)
{
    return L"\"" + path + L"\"";
}

} // namespace

int ShowPageMessage(HWND owner, const std::wstring& text, UINT type)
{
    return MessageFunction()(owner, text, type);
}

bool LaunchProgram(HWND owner, const wchar_t* verb, const std::wstring& program, const std::wstring& parameters)
{
    return LaunchFunction()(owner, verb, program, parameters);
}

bool OpenInNotepad(HWND owner, const std::wstring& file)
{
    return LaunchProgram(owner, L"open", L"notepad.exe", Quoted(file));
}

bool OpenFolder(HWND owner, const std::wstring& folder, const std::wstring& fallback)
{
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    // Uses `fallback` when the path is missing and also when it names a file rather than a folder;
    // the fallback itself is not checked.
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    return LaunchProgram(owner, L"Open", L"explorer.exe", Quoted(exists ? folder : fallback));
}

void AddListColumn(HWND list, int index, const std::wstring& title, int width)
{
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<wchar_t*>(title.c_str());
    column.cx = ScaleForWindow(width, list);
    ListView_InsertColumn(list, index, &column);
}

void FillLastListColumn(HWND list)
{
    HWND header = ListView_GetHeader(list);
    const int columns = header ? Header_GetItemCount(header) : 0;
    if (columns == 0)
        return;
    RECT client{};
    ::GetClientRect(list, &client);
    // Room for a vertical scroll bar, so that a long list does not bring
    // the horizontal one back.
    const bool hasScrollBar = (::GetWindowLongPtrW(list, GWL_STYLE) & WS_VSCROLL) != 0;
    // Reserves a scroll bar's width only when the list has none yet, because with WS_VSCROLL set
    // the client rectangle already excludes it. Example: 500 px wide, no scroll bar, a 17 px bar,
    // other columns 200 and 150: rest is 500 - 17 - 350 = 133.
    int rest = client.right - (hasScrollBar ? 0 : ::GetSystemMetrics(SM_CXVSCROLL));
    for (int column = 0; column + 1 < columns; ++column)
        rest -= ListView_GetColumnWidth(list, column);
    constexpr int kNarrowest = 80; // pixels at 96 DPI
    // Never narrower than 80 px scaled to the list's DPI, even if the columns then overflow.
    ListView_SetColumnWidth(list, columns - 1, std::max(rest, ScaleForWindow(kNarrowest, list)));
}

std::wstring ListCellText(HWND list, int row, int column)
{
    wchar_t text[4096] = L"";
    // Text longer than the buffer comes back cut to 4095 characters.
    ListView_GetItemText(list, row, column, text, static_cast<int>(std::size(text)));
    return text;
}

ScopedPageShell::ScopedPageShell(PageMessageFunction message, ProgramLaunchFunction launch)
    : m_message(MessageFunction()), m_launch(LaunchFunction())
{
    if (message)
        MessageFunction() = std::move(message);
    if (launch)
        LaunchFunction() = std::move(launch);
}

ScopedPageShell::~ScopedPageShell()
{
    MessageFunction() = std::move(m_message);
    LaunchFunction() = std::move(m_launch);
}
