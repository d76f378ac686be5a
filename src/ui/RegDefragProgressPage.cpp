/*
 * Runs registry hive compaction on a worker thread and shows its progress. Page activation calls
 * Start, which gets the hive list from EnableCompactPrivileges and LoadHiveList, creates one text
 * row per hive and starts the worker. The worker's messages move the animated marker to the hive
 * in progress and leave a check or warning image beside each finished one. UM_THREAD_DONE leads to
 * Finish, which either hands the list to the results page or, after a cancel, discards it and goes
 * back two pages. The worker uses the list and the canceler, so both are kept until it has been
 * waited for.
 */
#include "ui/RegDefragProgressPage.h"
#include "ui/Dpi.h"
#include "ui/MainWindow.h"
#include "ui/PageMessage.h"
#include "ui/PageStyle.h"
#include "ui/RegDefragResultsPage.h"
#include "ui/SubPageStdTabHolder.h"
#include "base/LoggingExceptions.h"
#include "base/WindowMessages.h"
#include "config/DataFolders.h"
#include "config/LocalizationKelvane.h"
#include "logs/DebuggingLog.h"
#include "dialogs/RegDefragProgressPageIds.h"
#include "resource_ids.h"
#include <algorithm>

using Op = CRegCompactOperation;

namespace {
constexpr COLORREF kWhite = 0xFFFFFF;
}

std::wstring DefragOldHivesFolder()
{
    return InstalledDataFolder() + L"\\OldHives";
}

CRegDefragProgressPage::CRegDefragProgressPage()
    : CMainTabWithHeaderIcon(IDD_REG_DEFRAG_PROGRESS_PAGE, L"pgRegDefragProgress"),
      m_white(::CreateSolidBrush(kWhite))
{
    SetHeaderText(GetText(L"DEFRAG_PROGRESS_HEAD"));
}

CRegDefragProgressPage::~CRegDefragProgressPage()
{
    // The worker uses the list and the canceler: it ends before they go.
    if (m_worker) {
        // Cancel is set first and the notify target cleared, so no further notices are aimed at
        // this window while Wait blocks.
        m_canceler.Canceled = true;
        m_worker->SetNotifyTarget(0, 0);
        m_worker->Wait();
    }
}

std::wstring CRegDefragProgressPage::GetLockedMessage() const
{
    return GetText(L"DEFRAGING_INFO");
}

HWND CRegDefragProgressPage::Mark(size_t index) const
{
    // Null for an index past the rows or for a hive that has not ended yet.
    if (index >= m_marks.size() || !m_marks[index].picture)
        return nullptr;
    return m_marks[index].picture->Handle();
}

const std::wstring& CRegDefragProgressPage::MarkImage(size_t index) const
{
    // A static empty string, so the returned reference stays valid for an index out of range.
    static const std::wstring none;
    return index < m_marks.size() ? m_marks[index].image : none;
}

bool CRegDefragProgressPage::OnInit()
{
    Bind(m_header, IDC_DEFRAG_PROGRESS_HEADER, L"lblHeader");
    Bind(m_caption, IDC_DEFRAG_PROGRESS_CAPTION, L"lblCaption");
    Bind(m_animation, IDC_DEFRAG_PROGRESS_ANIMATION);
    Bind(m_marker, IDC_DEFRAG_PROGRESS_MARKER);
    Bind(m_cancel, IDC_DEFRAG_PROGRESS_CANCEL, L"btnCancel");
    m_header.SetText(GetHeaderText());
    m_caption.SetText(GetText(L"REG_DEFRAG_PROGRESS_DESC"));
    m_cancel.SetText(GetText(L"CANCEL"));
    m_animation.LoadFromResource(IDR_SCAN_PROGRESS);
    m_marker.LoadFromResource(IDR_DEFRAG_MARKER);
    m_marker.SetBackgroundColor(kWhite); // as the rows it runs beside
    // Hidden until MakeRows has rows to place it beside.
    m_marker.Show(false);
    OnDpiChanged(Dpi());
    return CMainTabWithHeaderIcon::OnInit();
}

void CRegDefragProgressPage::OnDpiChanged(UINT dpi)
{
    CMainTabWithHeaderIcon::OnDpiChanged(dpi);
    // Before OnInit has bound the controls, there is nothing to restyle.
    if (!m_caption.Handle())
        return;
    StylePageHeader(m_header);
    m_caption.SetStyle(true, LabelFaceName(), 90, 0, kWhite);
    LOGFONTW row{};
    row.lfHeight = FontHeightForDpi(90, dpi);
    row.lfWeight = FW_NORMAL;
    // The struct is zeroed and at most LF_FACESIZE - 1 characters are copied, so the face name
    // stays null-terminated.
    LabelFaceName().copy(row.lfFaceName, LF_FACESIZE - 1);
    m_rowFont.reset(::CreateFontIndirectW(&row));
    for (HWND window : m_rows)
        ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(m_rowFont.get()), TRUE);
}

void CRegDefragProgressPage::SetBusy(bool busy) const
{
    if (IMainWindow* window = MainWindow())
        window->SetBusy(busy);
}

void CRegDefragProgressPage::Start()
{
    if (m_worker || m_list)
        return; // already running
    m_canceler.Canceled = false;
    SetBusy(true);
    // A CException from any step, including LoadHiveList and row creation, undoes everything
    // through Abandon.
    try {
        m_list = Op::EnableCompactPrivileges();
        LogBatchPtr batch = CreateLogBatch(GetRootBatch().get(), L"Compacting Registry");
        Op::LoadHiveList(*m_list, batch.get(), DefragOldHivesFolder());
        MakeRows();
        StartWorker();
    } catch (const CException& e) {
        Abandon(ExceptionText(e));
    }
}

void CRegDefragProgressPage::StartWorker()
{
    LogBatchPtr batch = CreateLogBatch(GetRootBatch().get(), L"Compacting Registry");
    m_worker = std::make_unique<Op::CCompactHiveThread>(batch.get(), *m_list, &m_canceler);
    m_worker->SetNotifyTarget(reinterpret_cast<UINT_PTR>(m_hwnd), 0);
    m_worker->Start();
    // Cancel is offered only once a worker exists to see the flag.
    m_cancel.Enable(true);
}

void CRegDefragProgressPage::Abandon(const std::wstring& reason)
{
    // The worker is dropped before the list it uses, and the rows are removed before the user sees
    // the error.
    m_worker.reset();
    Op::DestroyHiveList(m_list);
    DestroyRows();
    SetBusy(false);
    ShowPageMessage(reason, MB_OK | MB_ICONERROR);
    if (m_holder)
        m_holder->GoBack(2);
}

void CRegDefragProgressPage::MakeRows()
{
    DestroyRows();
    const UINT dpi = Dpi();
    // The first row's rectangle is given in dialog units and mapped to pixels. It is then moved
    // right by the marker's width, so the marker fits to the left of the text.
    RECT first{3, 77, 255, 84};
    ::MapDialogRect(m_hwnd, &first);
    const int markerWidth = m_marker.ClientRect().right;
    ::OffsetRect(&first, markerWidth, 0);
    // A row is at least as tall as its text and as the marks beside it.
    int height = std::max<int>(first.bottom - first.top, m_marker.ClientRect().bottom);
    if (HDC dc = ::GetDC(m_hwnd)) {
        HGDIOBJ old = ::SelectObject(dc, m_rowFont.get());
        TEXTMETRICW metrics{};
        if (::GetTextMetricsW(dc, &metrics))
            height = std::max(height, static_cast<int>(metrics.tmHeight));
        ::SelectObject(dc, old);
        ::ReleaseDC(m_hwnd, dc);
    }
    // Example: a 20 px row at 96 DPI gives a step of 22, so row i starts at first.top + 22 * i.
    const int step = height + ScaleForDpi(2, dpi);
    for (size_t i = 0; i < m_list->Entries.size(); ++i) {
        const int top = first.top + static_cast<int>(i) * step;
        // WM_CTLCOLORSTATIC paints ids from IDC_DEFRAG_PROGRESS_FIRST_ROW up to FIRST_ROW + 500 as
        // white rows.
        HWND row = ::CreateWindowExW(0, L"STATIC", m_list->Entries[i]->DisplayFile().c_str(),
                                     WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS,
                                     first.left, top, first.right - first.left, height, m_hwnd,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_DEFRAG_PROGRESS_FIRST_ROW + i)),
                                     nullptr, nullptr);
        ::SendMessageW(row, WM_SETFONT, reinterpret_cast<WPARAM>(m_rowFont.get()), FALSE);
        m_rows.push_back(row);
    }
    // One mark slot per row, empty until that hive ends.
    m_marks.resize(m_rows.size());
    if (!m_rows.empty()) {
        OnHiveBegin(0);
        m_marker.Show(true);
        m_marker.StartAnimation();
    }
}

void CRegDefragProgressPage::DestroyRows()
{
    // Mark windows are destroyed by handle before clear releases their CStaticImage objects.
    for (RowMark& mark : m_marks)
        if (mark.picture && mark.picture->Handle())
            ::DestroyWindow(mark.picture->Handle());
    m_marks.clear();
    for (HWND row : m_rows)
        ::DestroyWindow(row);
    m_rows.clear();
    m_marker.StopAnimation();
    m_marker.Show(false);
}

void CRegDefragProgressPage::OnHiveBegin(size_t index)
{
    if (index >= m_rows.size())
        return;
    const RECT row = CControl(m_rows[index]).RectInParent();
    const RECT marker = m_marker.RectInParent();
    const int height = marker.bottom - marker.top;
    // Centres the marker on the row and keeps its left. Example: row top 100, height 20, marker
    // height 16 gives 100 + (20 - 16) / 2 = 102.
    const int top = row.top + ((row.bottom - row.top) - height) / 2;
    ::SetWindowPos(m_marker.Handle(), nullptr, marker.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CRegDefragProgressPage::OnHiveEnd(size_t index, bool saved)
{
    if (index >= m_marks.size())
        return;
    const RECT place = m_marker.RectInParent();
    // The mark takes the marker's current spot, which the last OnHiveBegin set. Its id, FIRST_ROW
    // + 500 + index, lies outside the row range that WM_CTLCOLORSTATIC paints.
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, place.left, place.top,
                                    place.right - place.left, place.bottom - place.top, m_hwnd,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_DEFRAG_PROGRESS_FIRST_ROW + 500 + index)),
                                    nullptr, nullptr);
    RowMark mark;
    mark.image = saved ? L"IMG_REG_DEFRAG_CHECK" : L"IMG_REG_DEFRAG_WARNING";
    mark.picture = std::make_unique<CStaticImage>();
    mark.picture->Attach(window);
    mark.picture->SetImage(mark.image);
    // Above the marker, which moves on to the next row.
    ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_marks[index] = std::move(mark);
}

void CRegDefragProgressPage::Finish()
{
    // Wait comes before reset, so the thread has fully ended before its object is destroyed.
    m_worker->Wait();
    m_worker.reset();
    m_animation.StopAnimation();
    m_marker.StopAnimation();
    m_cancel.Enable(false);
    // After a cancel, partial results are not shown: the list is destroyed and the page goes back
    // two pages.
    if (m_canceler.Canceled) {
        Op::DestroyHiveList(m_list);
        SetBusy(false);
        if (m_holder)
            m_holder->GoBack(2);
        return;
    }
    // The results page takes ownership of the list; without one, the list is destroyed here.
    if (m_results)
        m_results->TakeList(std::move(m_list));
    else
        Op::DestroyHiveList(m_list);
    if (m_holder && m_results)
        m_holder->ShowSubPage(*m_results);
}

void CRegDefragProgressPage::OnHidden()
{
    m_animation.StopAnimation();
    DestroyRows();
}

bool CRegDefragProgressPage::OnCommand(int id, int code, HWND control)
{
    if (id == IDC_DEFRAG_PROGRESS_CANCEL && code == BN_CLICKED) {
        // Only the flag is set here; Finish runs once UM_THREAD_DONE arrives.
        if (m_worker) {
            m_canceler.Canceled = true;
            m_cancel.Enable(false);
        }
        return true;
    }
    return CMainTabWithHeaderIcon::OnCommand(id, code, control);
}

bool CRegDefragProgressPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    switch (message) {
    case UM_PAGE_ACTIVATED: Start(); return true;
    case UM_COMPACT_STARTED: m_animation.StartAnimation(); return true;
    case UM_COMPACT_HIVE_BEGIN: OnHiveBegin(static_cast<size_t>(wParam)); return true;
    case UM_COMPACT_HIVE_END: OnHiveEnd(static_cast<size_t>(wParam), lParam != 0); return true;
    case UM_THREAD_DONE:
        // A done notice from any thread other than the current worker is ignored.
        if (m_worker && reinterpret_cast<CBaseThread*>(wParam) == m_worker.get())
            Finish();
        return true;
    case WM_CTLCOLORSTATIC: {
        const HWND control = reinterpret_cast<HWND>(lParam);
        const int id = ::GetDlgCtrlID(control);
        // Only hive rows get black text on white; mark windows and other statics fall through to
        // the base page.
        if (id >= IDC_DEFRAG_PROGRESS_FIRST_ROW && id < IDC_DEFRAG_PROGRESS_FIRST_ROW + 500) {
            const HDC dc = reinterpret_cast<HDC>(wParam);
            ::SetTextColor(dc, 0);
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
