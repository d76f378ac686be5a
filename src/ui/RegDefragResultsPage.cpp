/*
 * Shows the outcome of a compaction as a table of static cells built from the hive list taken from
 * the progress page, then either commits the list on a worker thread or throws it away. The cells
 * are rebuilt each time the page shows and on a DPI change, and destroyed when it hides. Commit
 * disables both buttons and starts the worker, whose done message leads to Restart. Restart and
 * Cancel both destroy the list and go back in the holder, unless a reboot was started. While a
 * commit runs, Cancel does nothing.
 */
#include "ui/RegDefragResultsPage.h"
#include "ui/Dpi.h"
#include "ui/MainWindow.h"
#include "ui/PageMessage.h"
#include "ui/PageStyle.h"
#include "ui/RegDefragProgressPage.h"
#include "ui/SubPageStdTabHolder.h"
#include "base/WindowMessages.h"
#include "config/LocalizationKelvane.h"
#include "logs/DebuggingLog.h"
#include "dialogs/RegDefragResultsPageIds.h"
#include <cstdio>

using Op = CRegCompactOperation;

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kTotalsColor = 0x0000FF;

// Splits only at the last backslash: "C:\a\b.dat" gives "b.dat", and a path without one comes back
// whole.
std::wstring FileNameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Does nothing when there is no main window.
void SetMainWindowBusy(bool busy)
{
    if (IMainWindow* window = MainWindow())
        window->SetBusy(busy);
}

} // namespace

std::wstring FormatDefragSize(int64_t size)
{
    // Negates in unsigned arithmetic so that even the most negative int64 has a magnitude. The
    // unit is chosen by magnitude, but the sign is kept in the text: -2048 gives magnitude 2048,
    // so "-2.00KB"; 1536 gives "1.50KB"; 1023 gives "1023B".
    const uint64_t magnitude = size < 0 ? 0 - static_cast<uint64_t>(size) : static_cast<uint64_t>(size);
    wchar_t text[64] = {};
    if (magnitude >= (uint64_t{1} << 30))
        std::swprintf(text, 64, L"%0.2f%ls", static_cast<double>(size) / 1073741824.0, L"GB");
    else if (magnitude >= (uint64_t{1} << 20))
        std::swprintf(text, 64, L"%0.2f%ls", static_cast<double>(size) / 1048576.0, L"MB");
    else if (magnitude >= 1024)
        std::swprintf(text, 64, L"%0.2f%ls", static_cast<double>(size) / 1024.0, L"KB");
    else
        std::swprintf(text, 64, L"%iB", static_cast<int>(size));
    return text;
}

CRegDefragResultsPage::CRegDefragResultsPage()
    : CMainTabWithHeaderIcon(IDD_REG_DEFRAG_RESULTS_PAGE, L"pgRegDefragResults"), m_white(::CreateSolidBrush(kWhite))
{
    SetHeaderText(GetText(L"REG_DEFRAG_RESULTS_HEAD"));
}

CRegDefragResultsPage::~CRegDefragResultsPage()
{
    // The commit worker uses the list: it ends before the list goes.
    if (m_commit) {
        // Clears the target set in Commit before waiting.
        m_commit->SetNotifyTarget(0, 0);
        m_commit->Wait();
    }
}

std::wstring CRegDefragResultsPage::GetLockedMessage() const
{
    return GetText(L"DEFRAG_RESULTS_INFO");
}

bool CRegDefragResultsPage::OnInit()
{
    Bind(m_header, IDC_DEFRAG_RESULTS_HEADER, L"lblHeader");
    Bind(m_commitButton, IDC_DEFRAG_RESULTS_COMMIT, L"btnCommit");
    Bind(m_cancel, IDC_DEFRAG_RESULTS_CANCEL, L"btnCancel");
    m_header.SetText(GetHeaderText());
    m_commitButton.SetText(GetText(L"DEFRAG_COMMIT"));
    m_cancel.SetText(GetText(L"DEFRAG_CANCEL"));
    // Enter must never restart the machine: no button of the page is the
    // default, and the commit button answers only its own click.
    ::SendMessageW(m_hwnd, DM_SETDEFID, IDC_DEFRAG_RESULTS_HEADER, 0);
    OnDpiChanged(Dpi());
    return CMainTabWithHeaderIcon::OnInit();
}

void CRegDefragResultsPage::OnDpiChanged(UINT dpi)
{
    CMainTabWithHeaderIcon::OnDpiChanged(dpi);
    if (m_header.Handle())
        StylePageHeader(m_header);
    // A rebuild lays the cells out again at the new DPI. It only happens when a table already
    // exists and there is a list to fill it.
    if (!m_cells.empty() && m_list)
        BuildTable();
}

void CRegDefragResultsPage::OnShowing()
{
    BuildTable();
    // Commit is enabled only when at least one hive has a compacted file. With no list, or with
    // every hive failed, there is nothing to commit.
    bool anyCompacted = false;
    if (m_list)
        for (const auto& entry : m_list->Entries)
            anyCompacted = anyCompacted || !entry->CompactedFile.empty();
    m_commitButton.Enable(anyCompacted);
    m_cancel.Enable(true);
}

void CRegDefragResultsPage::OnHidden()
{
    DestroyTable();
    SetMainWindowBusy(false);
}

// Column 0 spans dialog units 40 to 115, mapped to pixels. Each later column starts
// ScaleForDpi(10) pixels after the previous one ends and is ScaleForDpi(50) pixels wide. Each
// cell's control id is the first cell id plus row * 4 + column, which WM_CTLCOLORSTATIC turns back
// into a row.
void CRegDefragResultsPage::AddRow(size_t row, int top, int bottom, const std::wstring (&texts)[4])
{
    const UINT dpi = Dpi();
    RECT first{40, top, 115, bottom};
    ::MapDialogRect(m_hwnd, &first);
    const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(m_hwnd, WM_GETFONT, 0, 0));
    int left = first.left;
    int right = first.right;
    for (size_t column = 0; column < 4; ++column) {
        if (column > 0) {
            left = right + ScaleForDpi(10, dpi);
            right = left + ScaleForDpi(50, dpi);
        }
        const DWORD style = WS_CHILD | WS_VISIBLE | SS_NOPREFIX | (column == 0 ? SS_LEFT | SS_ENDELLIPSIS : SS_RIGHT);
        const int id = IDC_DEFRAG_RESULTS_FIRST_CELL + static_cast<int>(row * 4 + column);
        HWND cell = ::CreateWindowExW(0, L"STATIC", texts[column].c_str(), style, left, first.top, right - left,
                                      first.bottom - first.top, m_hwnd,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        ::SendMessageW(cell, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        m_cells.push_back(cell);
    }
}

void CRegDefragResultsPage::BuildTable()
{
    DestroyTable();
    const std::wstring header[4] = {GetText(L"RDRES_TH_FILE"), GetText(L"RDRES_TH_ORIG_SIZE"),
                                    GetText(L"RDRES_TH_DEFRAG_SIZE"), GetText(L"RDRES_TH_SAVINGS")};
    // The vertical positions are in dialog units. The header spans 35 to 55, and hive row k spans
    // 8k+47 to 8k+55, so row 1 is 55 to 63 and row 2 is 63 to 71.
    AddRow(0, 35, 55, header);
    int64_t before = 0, after = 0, saved = 0;
    size_t row = 1;
    if (m_list) {
        const std::wstring failed = GetText(L"RDRES_FAILED");
        for (const auto& entry : m_list->Entries) {
            const auto original = static_cast<int64_t>(Op::GetHiveFileSize(*entry));
            std::wstring texts[4] = {FileNameOf(entry->DisplayFile()), FormatDefragSize(original), failed, failed};
            // A hive that failed has no compacted size: it is marked and left
            // out of the totals.
            if (!entry->CompactedFile.empty()) {
                const auto compacted = static_cast<int64_t>(Op::GetCompactedSize(*entry));
                texts[2] = FormatDefragSize(compacted);
                texts[3] = FormatDefragSize(original - compacted);
                before += original;
                after += compacted;
                saved += original - compacted;
            }
            const int k = static_cast<int>(row);
            AddRow(row++, 8 * k + 47, 8 * k + 55, texts);
        }
    }
    const std::wstring rule[4] = {std::wstring(15, L'_'), std::wstring(8, L'_'), std::wstring(8, L'_'),
                                  std::wstring(8, L'_')};
    int k = static_cast<int>(row);
    // The rule row sits one unit lower than a hive row would. With two hives it is row 3, spanning
    // 72 to 80.
    AddRow(row++, 8 * k + 47 + 1, 8 * k + 55 + 1, rule);
    // Stored so WM_CTLCOLORSTATIC can colour the totals row. With two hives the totals are row 4,
    // spanning 87 to 95.
    m_totalsRow = row;
    const std::wstring totals[4] = {GetText(L"RDRES_TOTALS"), FormatDefragSize(before), FormatDefragSize(after),
                                    FormatDefragSize(saved)};
    k = static_cast<int>(row);
    AddRow(row, 8 * k + 47 + 8, 8 * k + 55 + 8, totals);
}

void CRegDefragResultsPage::DestroyTable()
{
    for (HWND cell : m_cells)
        ::DestroyWindow(cell);
    m_cells.clear();
}

void CRegDefragResultsPage::Commit()
{
    // Nothing to commit without a list, and a second click while a commit runs must not start
    // another worker.
    if (!m_list || m_commit)
        return;
    // The commit worker receives the root batch, the hive list and the folder for the old hive
    // files. Its completion comes back as UM_THREAD_DONE to this page's window.
    m_commit = std::make_unique<CommitThread>(GetRootBatch().get(), *m_list, DefragOldHivesFolder());
    m_commit->SetNotifyTarget(reinterpret_cast<UINT_PTR>(m_hwnd), 0);
    m_commitButton.Enable(false);
    // Both buttons stay off for the whole commit, so the list cannot be destroyed while the worker
    // uses it.
    m_cancel.Enable(false);
    m_commit->Start();
}

void CRegDefragResultsPage::Cancel()
{
    // A running commit uses the list, so Cancel is ignored until it ends.
    if (m_commit)
        return;
    Op::DestroyHiveList(m_list);
    if (m_holder)
        m_holder->GoBack(3); // hiding the page sets the window idle
}

void CRegDefragResultsPage::Restart()
{
    // Called only on the worker's done message. Waiting first guarantees the thread has finished
    // before the list is read and destroyed.
    m_commit->Wait();
    m_commit.reset();
    bool replaced = false;
    for (const auto& entry : m_list->Entries)
        replaced = replaced || entry->Replaced;
    // RebootAfterCommit is only asked for when at least one hive was replaced. When the reboot
    // goes ahead, the page shows no message and stays where it is.
    const bool restarting = replaced && Op::RebootAfterCommit(*m_list);
    Op::DestroyHiveList(m_list); // replaced hives keep their compacted files
    SetMainWindowBusy(false);
    if (restarting)
        return;
    // Without a restart the user must know what happens to the hives.
    ShowPageMessage(GetText(replaced ? L"DEFRAG_RESTART_FAILED" : L"DEFRAG_NOTHING_COMMITTED"));
    if (m_holder)
        m_holder->GoBack(3);
}

bool CRegDefragResultsPage::OnCommand(int id, int code, HWND control)
{
    if (code == BN_CLICKED && id == IDC_DEFRAG_RESULTS_COMMIT) {
        if (control == m_commitButton.Handle() && m_commitButton.IsEnabled())
            Commit();
        // Handled even when ignored, so the base class never sees the click.
        return true;
    }
    if (code == BN_CLICKED && id == IDC_DEFRAG_RESULTS_CANCEL) {
        Cancel();
        return true;
    }
    return CMainTabWithHeaderIcon::OnCommand(id, code, control);
}

bool CRegDefragResultsPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case UM_PAGE_ACTIVATED:
        // The commit restarts the machine: it never starts with the focus.
        m_cancel.Focus();
        result = 0;
        return true;
    case UM_THREAD_DONE:
        // Only the current commit worker's done message counts; a message naming any other thread
        // is swallowed.
        if (m_commit && reinterpret_cast<CBaseThread*>(wParam) == m_commit.get())
            Restart();
        result = 0;
        return true;
    case WM_CTLCOLORSTATIC: {
        const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        const int first = IDC_DEFRAG_RESULTS_FIRST_CELL;
        // Only the table's own cells are painted here; other statics fall through to the base
        // class.
        if (id >= first && id < first + static_cast<int>(m_cells.size())) {
            const HDC dc = reinterpret_cast<HDC>(wParam);
            // 0x0000FF is red as a COLORREF. Every other cell is drawn black on the page's white
            // brush.
            const bool totals = static_cast<size_t>(id - first) / 4 == m_totalsRow;
            ::SetTextColor(dc, totals ? kTotalsColor : 0);
            ::SetBkColor(dc, kWhite);
            result = reinterpret_cast<LRESULT>(m_white.get());
            return true;
        }
        break;
    }
    default: break;
    }
    return CMainTabWithHeaderIcon::OnMessage(message, wParam, lParam, result);
}
