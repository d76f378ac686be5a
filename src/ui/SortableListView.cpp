/*
 * Keeps a list's sort column, direction and per-column comparers, and sorts a list view by them. A
 * header click goes through Click, which picks the column and reports the one whose arrow must be
 * cleared. SetSortArrow then marks the header with either the header's sort flags or a drawn
 * bitmap, chosen by the loaded comctl32 version. SortListViewRows reads each row's text and item
 * data into a key table, puts the row index in as item data so the callback can find its key, and
 * restores the original data afterwards.
 */
#include "ui/SortableListView.h"

void CListSortState::SetComparer(int column, const IComparer* comparer)
{
    m_comparers[column] = comparer;
}

bool CListSortState::SelectSortColumn(int column)
{
    const auto found = m_comparers.find(column);
    if (found == m_comparers.end() || !found->second)
        return false;
    m_current = found->second;
    // Example: sorted ascending by column 1, selecting 1 again gives descending, while selecting 3
    // gives column 3 ascending.
    if (column == m_sortColumn) {
        m_direction = m_direction == Ascending ? Descending : Ascending;
    } else {
        m_sortColumn = column;
        m_direction = Ascending;
    }
    return true;
}

bool CListSortState::Click(int column, int& clearArrow)
{
    const int old = m_sortColumn;
    clearArrow = -1;
    if (!SelectSortColumn(column))
        return false;
    // old is -1 before any sort, so no arrow needs clearing. Re-clicking the same column keeps its
    // arrow, which only changes direction.
    if (column != old && old != -1)
        clearArrow = old;
    return true;
}

void CListSortState::PresetDirection(int direction)
{
    // Example: PresetDirection(Descending) stores Ascending, so a following SelectSortColumn on
    // the current column flips it to Descending.
    if (direction != 0)
        m_direction = direction == Ascending ? Descending : Ascending;
}

int CListSortState::CompareKeys(HWND list, const ListSortContext& a, const ListSortContext& b) const
{
    if (!m_current)
        return 0;
    const int r = m_current->Compare(list, a, b);
    return m_direction == Descending ? -r : r;
}

#include <commctrl.h>
#include <winver.h>

namespace {

DWORD ReadLoadedComctlVersion()
{
    HMODULE module = ::GetModuleHandleW(L"comctl32.dll");
    if (!module)
        return 0;
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
    // A path that fills the buffer counts as unreadable; any failure yields 0, which SetSortArrow
    // treats as an older version.
    if (length == 0 || length >= MAX_PATH)
        return 0;
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path, &handle);
    if (size == 0)
        return 0;
    std::vector<BYTE> info(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (!::GetFileVersionInfoW(path, 0, size, info.data()) ||
        !::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) || !fixed)
        return 0;
    // The high word is the major version and the low word the minor, so SetSortArrow tests HIWORD
    // against 6.
    return fixed->dwProductVersionMS;
}

DWORD RealComctlVersion()
{
    // The file is read on the first call only; later calls return the stored value.
    static const DWORD version = ReadLoadedComctlVersion();
    return version;
}

ComctlVersionSource g_comctlVersion = &RealComctlVersion;

// Older common controls show a bitmap: a small triangle in the shadow
// colour, made once and kept for the process (as a shared resource is).
HBITMAP ArrowBitmap(bool up)
{
    static HBITMAP arrows[2] = {};
    HBITMAP& arrow = arrows[up ? 1 : 0];
    if (!arrow) {
        constexpr int kSize = 9;
        HDC screen = ::GetDC(nullptr);
        HDC dc = ::CreateCompatibleDC(screen);
        arrow = ::CreateCompatibleBitmap(screen, kSize, kSize);
        ::ReleaseDC(nullptr, screen);
        HGDIOBJ oldBitmap = ::SelectObject(dc, arrow);
        RECT all{0, 0, kSize, kSize};
        ::FillRect(dc, &all, ::GetSysColorBrush(COLOR_BTNFACE));
        HBRUSH shadow = ::GetSysColorBrush(COLOR_BTNSHADOW);
        // Each row spans 2*row+1 pixels centred on x=4: row 0 is one pixel, and row 4 covers x 0
        // to 8. Going up, the single pixel sits at y=2 and the widest line at y=6, so the point is
        // at the top; going down, the rows climb from y=6, so the point is at the bottom.
        for (int row = 0; row < 5; ++row) {
            const int y = up ? 2 + row : 6 - row;
            RECT line{4 - row, y, 5 + row, y + 1};
            ::FillRect(dc, &line, shadow);
        }
        ::SelectObject(dc, oldBitmap);
        ::DeleteDC(dc);
    }
    return arrow;
}

struct SortCall {
    HWND list;
    const CListSortState* state;
    const std::vector<ListSortContext>* keys;
};

int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM call)
{
    const SortCall& c = *reinterpret_cast<const SortCall*>(call);
    // a and b are the item data the list passes in, set to row indexes just before the sort, so
    // they index the key table directly.
    return c.state->CompareKeys(c.list, (*c.keys)[a], (*c.keys)[b]);
}

LPARAM RowData(HWND list, int row)
{
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    ListView_GetItem(list, &item);
    return item.lParam;
}

void SetRowData(HWND list, int row, LPARAM data)
{
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = data;
    ListView_SetItem(list, &item);
}

} // namespace

DWORD LoadedComctlVersion()
{
    return g_comctlVersion();
}

ComctlVersionSource SetComctlVersionSource(ComctlVersionSource source)
{
    return std::exchange(g_comctlVersion, source ? source : &RealComctlVersion);
}

void SetSortArrow(HWND list, int column, int state)
{
    HWND header = ListView_GetHeader(list);
    if (!header)
        return;
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    if (!Header_GetItem(header, column, &item))
        return;
    if (HIWORD(LoadedComctlVersion()) >= 6) {
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (state == 1)
            item.fmt |= HDF_SORTUP;
        else if (state == 2)
            item.fmt |= HDF_SORTDOWN;
    } else {
        // HDI_BITMAP is set in both cases, so clearing also writes a null bitmap.
        item.mask |= HDI_BITMAP;
        if (state == 0) {
            item.fmt &= ~(HDF_BITMAP | HDF_BITMAP_ON_RIGHT);
            item.hbm = nullptr;
        } else {
            item.fmt |= HDF_BITMAP | HDF_BITMAP_ON_RIGHT;
            item.hbm = ArrowBitmap(state == 1);
        }
    }
    Header_SetItem(header, column, &item);
}

void SortListViewRows(HWND list, const CListSortState& state)
{
    // Nothing is sorted until a column with a comparer has been selected.
    if (!state.CurrentComparer() || state.SortColumn() < 0)
        return;
    const int count = ListView_GetItemCount(list);
    std::vector<ListSortContext> keys(count);
    for (int row = 0; row < count; ++row) {
        ListSortContext& key = keys[row];
        key.Text.resize(ListSortContext::kTextCapacity);
        LVITEMW item{};
        item.iSubItem = state.SortColumn();
        item.pszText = key.Text.data();
        item.cchTextMax = static_cast<int>(ListSortContext::kTextCapacity);
        const int length = static_cast<int>(::SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item)));
        // The message returns the number of characters copied. The clamp keeps the key to those
        // characters and below the buffer's capacity.
        key.Text.resize(std::clamp(length, 0, static_cast<int>(ListSortContext::kTextCapacity) - 1));
        key.Data = RowData(list, row);
        key.Index = row;
        SetRowData(list, row, row);
    }
    SortCall call{list, &state, &keys};
    ::SendMessageW(list, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&call), reinterpret_cast<LPARAM>(&CompareRows));
    for (int row = 0; row < count; ++row) {
        const LPARAM original = RowData(list, row);
        // Only values that are indexes into the key table are replaced with the saved item data.
        if (original >= 0 && original < count)
            SetRowData(list, row, keys[original].Data);
    }
}
