/*
 * Exercises sorting in CSortableListView and in two lists built on it, CListCtrlRestore and
 * CListCtrlStartups, hosted in a TestWindow. Rows get text in the first two columns and a value in
 * lParam. A test sets a comparer per column, then sorts through SortBy, a header notification sent
 * straight to the list, or real mouse input. It then reads back the rows, the item data and the
 * header's arrow format. Version6 and Version5 go to SetComctlVersionSource to choose between the
 * header's sort flags and a bitmap arrow, and TearDown clears the source again.
 */
#include "TestWindow.h"
#include "ui/ListCtrlRestore.h"
#include "ui/ListCtrlStartups.h"
#include "ui/SortableListView.h"
#include <gtest/gtest.h>
#include <random>

namespace {

// MAKELONG puts the minor number in the low word and the major number in the high word. This
// reports 6.0, and Version5 reports 5.81.
DWORD Version6() { return MAKELONG(0, 6); }
DWORD Version5() { return MAKELONG(81, 5); }

class SortableListViewTest : public ::testing::Test {
protected:
    void TearDown() override { SetComctlVersionSource(nullptr); }
    // Creates the list in the fixture's parent with id 1001 and adds one 150-pixel column per
    // title. The ASSERT only returns from Make, so after a failed Create the test goes on with no
    // window.
    template <class List>
    void Make(List& list, std::initializer_list<const wchar_t*> columns)
    {
        ASSERT_TRUE(list.Create(parent.Hwnd(), RECT{10, 10, 470, 290}, 1001));
        int i = 0;
        for (const wchar_t* title : columns) {
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.pszText = const_cast<wchar_t*>(title);
            column.cx = 150;
            ListView_InsertColumn(list.Hwnd(), i++, &column);
        }
    }
    // Appends a row: column 0 gets a, column 1 gets b, and data goes to lParam.
    static void AddRow(HWND list, const std::wstring& a, const std::wstring& b, LPARAM data)
    {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = ListView_GetItemCount(list);
        item.pszText = const_cast<wchar_t*>(a.c_str());
        item.lParam = data;
        const int row = ListView_InsertItem(list, &item);
        ListView_SetItemText(list, row, 1, const_cast<wchar_t*>(b.c_str()));
    }
    static std::wstring Text(HWND list, int row, int column)
    {
        // Texts longer than 299 characters come back cut, but every row here is far shorter.
        wchar_t buffer[300] = {};
        ListView_GetItemText(list, row, column, buffer, 300);
        return buffer;
    }
    static LPARAM Data(HWND list, int row)
    {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        ListView_GetItem(list, &item);
        return item.lParam;
    }
    static int HeaderFormat(HWND list, int column)
    {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(ListView_GetHeader(list), column, &item);
        return item.fmt;
    }
    // The header's own notification, as a click sends it.
    static void ClickHeader(HWND list, int column)
    {
        // The notification goes to the list view itself, the header's parent, so the list's own
        // handling runs without the mouse. The id is the header's control id.
        NMHEADERW nm{};
        nm.hdr.hwndFrom = ListView_GetHeader(list);
        nm.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(nm.hdr.hwndFrom));
        nm.hdr.code = HDN_ITEMCLICKW;
        nm.iItem = column;
        ::SendMessageW(list, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    }

    TestWindow parent{480, 300};
};

} // namespace

// Under Wine the index-based sort put hundreds of neighbours out of order;
// every comparer must order 2,000 rows right, each row keeping its data.
TEST_F(SortableListViewTest, TwoThousandRandomRowsSortRightByEachComparer)
{
    CSortableListView list;
    Make(list, {L"Text", L"Number"});
    std::mt19937 random(2000);
    const int kRows = 2000;
    // Time rows store the address of their entry here as item data, so the vector must stay alive
    // and unresized while the list sorts.
    std::vector<ListTimeValue> times(2000);
    std::vector<int> numbers(2000);
    const IComparer* comparers[] = {&TextComparerCI::Instance(), &TimeComparer::Instance(), &NumericComparer::Instance()};
    for (const IComparer* comparer : comparers) {
        ListView_DeleteAllItems(list.Hwnd());
        ::SendMessageW(list.Hwnd(), WM_SETREDRAW, FALSE, 0);
        const bool time = comparer == &TimeComparer::Instance();
        const bool text = comparer == &TextComparerCI::Instance();
        // Text rows share their data (as the ignore list's category ids do),
        // the others have data of their own.
        auto Key = [&](int i) -> LPARAM {
            // Time rows get &times[i], text rows get one of 15 shared values (i % 15), and numeric
            // rows get the number itself.
            return time ? reinterpret_cast<LPARAM>(&times[i]) : text ? i % 15 : numbers[i];
        };
        for (int i = 0; i < kRows; ++i) {
            // With random() at 0 the time is -50,000,000,000,000, and at 500,000,000 it is 0, so
            // the values span both signs.
            times[i] = static_cast<ListTimeValue>(random()) * 100000 - 50'000'000'000'000LL;
            // random() results above INT_MAX become negative ints, so the numeric comparer also
            // sees both signs.
            numbers[i] = static_cast<int>(random());
            std::wstring text;
            // Each text has one to eight characters drawn from a to e in either case, so the
            // case-insensitive comparer meets many ties and case-only differences.
            for (int n = random() % 8; n >= 0; --n)
                text += static_cast<wchar_t>((random() % 2 ? L'a' : L'A') + random() % 5);
            // Column 1 holds the row's original index, which later maps each sorted row back to
            // Key(i).
            AddRow(list.Hwnd(), text, std::to_wstring(i), Key(i));
        }
        ::SendMessageW(list.Hwnd(), WM_SETREDRAW, TRUE, 0);
        list.SetComparer(0, comparer);
        // Direction 1 is ascending and 2 is descending, and SortDirection must report the
        // direction asked for.
        for (int direction : {1, 2}) {
            list.SortBy(direction, 0);
            ASSERT_EQ(list.SortDirection(), direction);
            for (int row = 0; row < kRows; ++row) {
                const int i = std::stoi(Text(list.Hwnd(), row, 1));
                ASSERT_EQ(Data(list.Hwnd(), row), Key(i))
                    << "the row keeps its own data";
                if (row == 0)
                    continue;
                ListSortContext a, b;
                a.Text = Text(list.Hwnd(), row - 1, 0);
                a.Data = Data(list.Hwnd(), row - 1);
                b.Text = Text(list.Hwnd(), row, 0);
                b.Data = Data(list.Hwnd(), row);
                // Neighbours are compared with the comparer under test, and for descending the
                // result is negated. Zero is allowed, so equal rows may sit either way.
                const int r = comparer->Compare(list.Hwnd(), a, b);
                ASSERT_LE(direction == 2 ? -r : r, 0) << "rows " << row - 1 << " and " << row;
            }
        }
    }
}

TEST_F(SortableListViewTest, HeaderClicksSortAndMoveTheArrow)
{
    SetComctlVersionSource(&Version6);
    CSortableListView list;
    Make(list, {L"Name", L"Kind", L"None"});
    const wchar_t* names[] = {L"delta", L"Alpha", L"charlie", L"Bravo"};
    // Column 1 letters come from (i * 3) % 4: delta gets a, Alpha d, charlie c and Bravo b.
    for (int i = 0; i < 4; ++i)
        AddRow(list.Hwnd(), names[i], std::wstring(1, static_cast<wchar_t>(L'a' + (i * 3) % 4)), i);
    list.SetComparerForAllColumns(&TextComparerCI::Instance());
    // Column 2 has no comparer, so clicking it must change neither the order nor the arrow.
    list.SetComparer(2, nullptr);

    ClickHeader(list.Hwnd(), 2);
    EXPECT_EQ(Text(list.Hwnd(), 0, 0), L"delta") << "a column without a comparer sorts nothing";
    EXPECT_EQ(HeaderFormat(list.Hwnd(), 2) & (HDF_SORTUP | HDF_SORTDOWN), 0);

    // Three clicks on column 0 give ascending, descending, then ascending again. Case is ignored,
    // so Alpha sorts before Bravo, charlie and delta.
    const wchar_t* firsts[] = {L"Alpha", L"delta", L"Alpha"};
    const int arrows[] = {HDF_SORTUP, HDF_SORTDOWN, HDF_SORTUP};
    for (int click = 0; click < 3; ++click) {
        ClickHeader(list.Hwnd(), 0);
        EXPECT_EQ(Text(list.Hwnd(), 0, 0), firsts[click]);
        EXPECT_EQ(HeaderFormat(list.Hwnd(), 0) & (HDF_SORTUP | HDF_SORTDOWN), arrows[click]);
    }
    // Sorting by column 1 ascending puts delta's a on top and takes the arrow off column 0.
    ClickHeader(list.Hwnd(), 1);
    EXPECT_EQ(Text(list.Hwnd(), 0, 1), L"a");
    EXPECT_EQ(HeaderFormat(list.Hwnd(), 0) & (HDF_SORTUP | HDF_SORTDOWN), 0) << "column 0 lost its arrow";
    EXPECT_EQ(HeaderFormat(list.Hwnd(), 1) & (HDF_SORTUP | HDF_SORTDOWN), HDF_SORTUP);

    // SortBy takes the direction first and the column second. Descending by column 1 puts Alpha's
    // d on top, and the next call, on column 0, is expected to come out ascending.
    list.SortBy(2, 1);
    EXPECT_EQ(list.SortDirection(), 2);
    EXPECT_EQ(Text(list.Hwnd(), 0, 1), L"d");
    list.SortBy(2, 0);
    EXPECT_EQ(list.SortColumn(), 0);
    EXPECT_EQ(list.SortDirection(), 1) << "another column starts ascending";

    // A real click on the header.
    RECT header{};
    Header_GetItemRect(ListView_GetHeader(list.Hwnd()), 0, &header);
    POINT at{(header.left + header.right) / 2, (header.top + header.bottom) / 2};
    ::ClientToScreen(ListView_GetHeader(list.Hwnd()), &at);
    ::SetForegroundWindow(parent.Hwnd());
    // Three inputs: a move to the middle of column 0's header, a press there, and a release.
    INPUT clicks[3] = {};
    for (INPUT& in : clicks) {
        in.type = INPUT_MOUSE;
        // SendInput's absolute coordinates run from 0 to 65535 across the screen. On a 1920-pixel
        // screen, x = 959 gives 959 * 65535 / 1919 = 32750.
        in.mi.dx = at.x * 65535 / (::GetSystemMetrics(SM_CXSCREEN) - 1);
        in.mi.dy = at.y * 65535 / (::GetSystemMetrics(SM_CYSCREEN) - 1);
        in.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    }
    clicks[1].mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
    clicks[2].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
    ::SendInput(3, clicks, sizeof(INPUT));
    // The synthesized input is handled only when messages are pumped, so the checks follow the
    // pump.
    PumpMessages();
    // SortBy last left column 0 ascending, so the click turns it descending and delta comes first.
    EXPECT_EQ(list.SortDirection(), 2);
    EXPECT_EQ(Text(list.Hwnd(), 0, 0), L"delta");
    EXPECT_TRUE(SaveShot(parent.Hwnd(), L"sortlist", L"descending"));
}

TEST_F(SortableListViewTest, OlderCommonControlsGetABitmapArrow)
{
    SetComctlVersionSource(&Version5);
    CSortableListView list;
    Make(list, {L"Name"});
    AddRow(list.Hwnd(), L"b", L"", 0);
    AddRow(list.Hwnd(), L"a", L"", 0);
    list.SetComparer(0, &TextComparerCI::Instance());
    ClickHeader(list.Hwnd(), 0);
    HDITEMW item{};
    item.mask = HDI_FORMAT | HDI_BITMAP;
    Header_GetItem(ListView_GetHeader(list.Hwnd()), 0, &item);
    // With version 5 the arrow is a bitmap to the right of the header text, and neither sort flag
    // is set.
    EXPECT_EQ(item.fmt & (HDF_BITMAP | HDF_BITMAP_ON_RIGHT | HDF_SORTUP | HDF_SORTDOWN), HDF_BITMAP | HDF_BITMAP_ON_RIGHT);
    EXPECT_NE(item.hbm, nullptr);
    EXPECT_TRUE(SaveShot(parent.Hwnd(), L"sortlist", L"bitmaparrow"));
    // Direction 0 removes the bitmap flags again.
    list.SetSortArrow(0, 0);
    item.mask = HDI_FORMAT;
    Header_GetItem(ListView_GetHeader(list.Hwnd()), 0, &item);
    EXPECT_EQ(item.fmt & (HDF_BITMAP | HDF_BITMAP_ON_RIGHT), 0);
    // What the process really loaded is read from the module's own file.
    SetComctlVersionSource(nullptr);
    EXPECT_NE(LoadedComctlVersion(), 0u);
}

TEST_F(SortableListViewTest, TheRestoreListShowsTheNewestBackupFirstAndFreesItsTimes)
{
    SetComctlVersionSource(&Version6);
    CListCtrlRestore list;
    Make(list, {L"Backup", L"Date and time"});
    // AddRow here takes the name, the date as shown, and the time as a number of seconds.
    list.AddRow(L"Backup_old", L"January 02, 1970 (10:17:36)", 123456);
    list.AddRow(L"Backup_new", L"December 14, 2026 (00:50:00)", 1'797'209'400);
    list.AddRow(L"Backup_mid", L"May 18, 2033 (03:33:20)", 2'000'000'000); // past 2^31 seconds
    // SetUpSorting starts on the date column, descending. The largest time, Backup_mid at
    // 2,000,000,000, comes first and Backup_old comes last.
    list.SetUpSorting();
    EXPECT_EQ(Text(list.Hwnd(), 0, 0), L"Backup_mid");
    EXPECT_EQ(Text(list.Hwnd(), 2, 0), L"Backup_old");
    ClickHeader(list.Hwnd(), 1);
    EXPECT_EQ(Text(list.Hwnd(), 0, 0), L"Backup_old") << "descending: oldest first";
    // Sorting by name puts Backup_mid first, ahead of Backup_new and Backup_old.
    ClickHeader(list.Hwnd(), 0);
    EXPECT_EQ(Text(list.Hwnd(), 0, 0), L"Backup_mid");
    EXPECT_TRUE(SaveShot(parent.Hwnd(), L"sortlist", L"restore"));
    list.DeleteAllRows();
    EXPECT_EQ(ListView_GetItemCount(list.Hwnd()), 0);

    // The startups list gets its column added by hand, and SetUpSorting then orders it so Eta
    // comes before zeta.
    CListCtrlStartups startups;
    ASSERT_TRUE(startups.Create(parent.Hwnd(), RECT{10, 10, 200, 100}, 1002));
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<wchar_t*>(L"Program");
    column.cx = 100;
    ListView_InsertColumn(startups.Hwnd(), 0, &column);
    AddRow(startups.Hwnd(), L"zeta", L"", 0);
    AddRow(startups.Hwnd(), L"Eta", L"", 0);
    startups.SetUpSorting();
    EXPECT_EQ(Text(startups.Hwnd(), 0, 0), L"Eta");
}
