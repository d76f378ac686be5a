/*
 * Support shared by the lists page tests. StandInMainWindow stands in as the program's main window
 * while it lives, RecordedShell records message boxes and launches and returns scripted answers,
 * and PageHost creates pages in a host dialog and shows and hides them. WhenDialogShows drives a
 * modal dialog from a thread timer that fires inside the dialog's own message loop. The list
 * helpers read list-view rows and use real mouse and keyboard input, then pump messages so the
 * page handles each step before the test checks.
 */
#include "ListsTestSupport.h"
#include "ListsTestIds.h"
#include "ui/PageShell.h"
#include "config/Installation.h"
#include "uicommon/LayoutCheck.h"
#include "base/LoggingExceptions.h"
#include "base/Text.h"
#include <gtest/gtest.h>

StandInMainWindow::StandInMainWindow(HWND handle) : handle(handle)
{
    SetMainWindow(this);
}

StandInMainWindow::~StandInMainWindow()
{
    SetMainWindow(nullptr);
}

RecordedShell::RecordedShell()
{
    // Message boxes are recorded, then passed to onMessage if one is set. Scripted answers are
    // used first in first out; after that a yes/no box gets IDYES and any other box IDOK. For
    // example, answers {IDNO} with two yes/no boxes gives IDNO, then IDYES. A yes/no/cancel box is
    // not MB_YESNO under MB_TYPEMASK, so it gets IDOK.
    m_scope = std::make_unique<ScopedPageShell>(
        [this](HWND, const std::wstring& text, UINT type) {
            messages.push_back({text, type});
            if (onMessage)
                onMessage(messages.back());
            if (!answers.empty()) {
                const int answer = answers.front();
                answers.pop_front();
                return answer;
            }
            return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
        },
        [this](HWND, const wchar_t* verb, const std::wstring& program, const std::wstring& parameters) {
            // A null verb is recorded as an empty string. Setting launchFails makes every launch
            // report failure.
            launches.push_back({verb ? verb : L"", program, parameters});
            return !launchFails;
        });
}

RecordedShell::~RecordedShell() = default;

PageHost::PageHost() : m_host(IDD_LISTS_HOST, L"dlgListsHost")
{
    // The texts name the program, as the installation does.
    m_programName = std::exchange(Installation().ProgramName, L"Kelvane");
    m_host.Show();
}

PageHost::~PageHost()
{
    Installation().ProgramName = m_programName;
    if (m_host.Handle())
        ::DestroyWindow(m_host.Handle());
    // Lets the messages sent by the destruction run before the next test starts.
    uitest::Pump();
}

void PageHost::Show(CBaseTabPage& page)
{
    RECT area{};
    ::GetClientRect(m_host.Handle(), &area);
    // The page is created once, filling the host's client area. A creation exception becomes a
    // test failure with its text, and the error code where there is one, and the page is not
    // shown.
    if (!page.Handle()) {
        try {
            page.CreatePage(m_host, area, false);
        } catch (const CErrorCodeException& e) {
            ADD_FAILURE() << ToUtf8(ExceptionText(e)) << " error " << e.Code();
            return;
        } catch (const CException& e) {
            ADD_FAILURE() << ToUtf8(ExceptionText(e));
            return;
        }
    }
    // OnShowing runs before the page becomes visible, so a refill is done before the checks.
    page.OnShowing();
    ::ShowWindow(page.Handle(), SW_SHOW);
    uitest::BringToFront(m_host.Handle());
    uitest::Pump(50);
}

void PageHost::Hide(CBaseTabPage& page)
{
    ::ShowWindow(page.Handle(), SW_HIDE);
    // OnHidden runs after the window is hidden; the ignore list page saves its list there.
    page.OnHidden();
    uitest::Pump();
}

namespace {
// Only one dialog driver can wait at a time; a new one replaces the old, and any destructor clears
// this pointer.
WhenDialogShows* g_waiting = nullptr;
}

WhenDialogShows::WhenDialogShows(int probeId, std::function<void(HWND)> action)
    : m_probeId(probeId), m_action(std::move(action))
{
    g_waiting = this;
    // A thread timer with no window, ticking every 50 ms. Any message loop on this thread
    // dispatches it, including a modal dialog's.
    m_timer = ::SetTimer(nullptr, 0, 50, &WhenDialogShows::Tick);
}

WhenDialogShows::~WhenDialogShows()
{
    if (m_timer)
        ::KillTimer(nullptr, m_timer);
    g_waiting = nullptr;
}

void CALLBACK WhenDialogShows::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    // Ends at once when no driver is waiting or this one has already run.
    WhenDialogShows* self = g_waiting;
    if (!self || self->m_ran)
        return;
    HWND found = nullptr;
    // The probe id and the place for the result pass through LPARAM, since the enumeration
    // callback is a captureless lambda.
    std::pair<int, HWND*> probe(self->m_probeId, &found);
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto* pair = reinterpret_cast<std::pair<int, HWND*>*>(data);
            // The first visible top-level window of this thread with a child of the probe id is
            // taken, and the enumeration stops there.
            if (::IsWindowVisible(window) && ::GetDlgItem(window, pair->first)) {
                *pair->second = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&probe));
    if (!found)
        return;
    ::KillTimer(nullptr, self->m_timer);
    self->m_timer = 0;
    // The timer is killed and m_ran set before the action runs, so ticks during the action's own
    // pumps do nothing and the action runs only once.
    self->m_ran = true;
    uitest::Pump(50);
    self->m_action(found);
}

std::wstring CellText(HWND list, int row, int column)
{
    wchar_t text[1024] = L"";
    // Text longer than the 1023-character buffer comes back cut short.
    ListView_GetItemText(list, row, column, text, 1024);
    return text;
}

int RowCount(HWND list)
{
    return ListView_GetItemCount(list);
}

void SelectRows(HWND list, const std::vector<int>& rows)
{
    // Index -1 clears selection and focus on every row, so an empty vector leaves nothing
    // selected.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (int row : rows)
        ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
    if (!rows.empty())
        ListView_SetItemState(list, rows.front(), LVIS_FOCUSED, LVIS_FOCUSED);
    uitest::Pump();
}

void ClickHeader(HWND list, int column)
{
    HWND header = ListView_GetHeader(list);
    RECT item{};
    Header_GetItemRect(header, column, &item);
    // A real mouse click at the middle of the column's header item, so the list gets its usual
    // column-click notification.
    uitest::MouseClick(header, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    uitest::Pump(50);
}

void DoubleClickRow(HWND list, int row)
{
    RECT item{};
    ListView_GetItemRect(list, row, &item, LVIR_LABEL);
    // 4 pixels into the row's label, away from its left edge and any check box.
    const POINT point{item.left + 4, (item.top + item.bottom) / 2};
    POINT screen = point;
    ::ClientToScreen(list, &screen);
    ::SetCursorPos(screen.x, screen.y);
    INPUT inputs[4]{};
    for (int i = 0; i < 4; ++i) {
        inputs[i].type = INPUT_MOUSE;
        // Down, up, down, up: two clicks at the cursor position, which the system reads as a
        // double click. The zeroed inputs carry no move flag, so each lands where SetCursorPos put
        // the cursor.
        inputs[i].mi.dwFlags = i % 2 == 0 ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    }
    ::SendInput(4, inputs, sizeof(INPUT));
    uitest::Pump(100);
}

void CheckAndShoot(HWND window, const std::wstring& page, const std::wstring& state)
{
    uitest::Pump(50);
    uitest::ExpectSoundLayout(window);
    // The layout check and the screenshot use the top-level window, filed as lists, then page,
    // then state.
    uitest::ExpectShot(uitest::CaptureClient(::GetAncestor(window, GA_ROOT)), L"lists", page, state);
}
