#pragma once
// What the list pages hand to the system: message boxes, and programs they
// start (notepad on a file, explorer on a folder). Tests replace both to see
// what a page would show or open without a desktop answering.
#include "base/Windows.h"
#include <commctrl.h>
#include <functional>
#include <string>

// A message box over the owner with the program's name as its title; the
// button the user chose (IDOK, IDYES, IDNO...).
using PageMessageFunction = std::function<int(HWND owner, const std::wstring& text, UINT type)>;
int ShowPageMessage(HWND owner, const std::wstring& text, UINT type);

// Starts `program` with `parameters` through the shell (ShellExecuteW with
// the verb, normal window). False when it could not be started.
using ProgramLaunchFunction =
    std::function<bool(HWND owner, const wchar_t* verb, const std::wstring& program, const std::wstring& parameters)>;
bool LaunchProgram(HWND owner, const wchar_t* verb, const std::wstring& program, const std::wstring& parameters);

// A file in "notepad.exe", by name: never the file's own verb, which for a
// ".reg" file would import it.
bool OpenInNotepad(HWND owner, const std::wstring& file);
// The folder in "explorer.exe" when it exists, else `fallback`.
bool OpenFolder(HWND owner, const std::wstring& folder, const std::wstring& fallback);

// WM_CTLCOLORSTATIC of a label among `ids`: its text over the dialog's picture.
template <size_t N>
bool TransparentLabelColor(HDC dc, HWND label, const int (&ids)[N], LRESULT& result)
{
    const int id = ::GetDlgCtrlID(label);
    for (int candidate : ids) {
        if (candidate == id) {
            ::SetBkMode(dc, TRANSPARENT);
            result = reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
            return true;
        }
    }
    return false;
}

// Report list helpers of the pages. A column is `width` pixels at 96 DPI,
// scaled to the list's DPI.
void AddListColumn(HWND list, int index, const std::wstring& title, int width);
// The last column takes what the list's width leaves, so that no horizontal
// scroll bar appears; it keeps its width when that is wider.
void FillLastListColumn(HWND list);
std::wstring ListCellText(HWND list, int row, int column);

// Replaces either (an empty function keeps the current one) for its lifetime.
class ScopedPageShell {
public:
    ScopedPageShell(PageMessageFunction message, ProgramLaunchFunction launch);
    ~ScopedPageShell();
    ScopedPageShell(const ScopedPageShell&) = delete;
    ScopedPageShell& operator=(const ScopedPageShell&) = delete;

private:
    PageMessageFunction m_message;
    ProgramLaunchFunction m_launch;
};
