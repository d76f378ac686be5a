/*
 * Tests check the sort comparers for case-insensitive text, times and numbers, and CListSortState,
 * which maps header clicks to a sort column, a direction and a comparer. The comparers are single
 * instances; the time comparer reads its Data as a pointer to a ListTimeValue, the numeric one
 * reads Data as an int. The last test sorts 2000 random rows with each comparer in both directions
 * and checks the order is consistent, which std::sort needs.
 */
#include "ui/ListComparers.h"
#include "ui/SortableListView.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <random>

namespace {

// Data and Index default to 0 and -1, so a text-only test builds a row from its text alone.
ListSortContext Row(std::wstring text, LPARAM data = 0, int index = -1)
{
    ListSortContext c;
    c.Text = std::move(text);
    c.Data = data;
    c.Index = index;
    return c;
}

// Compare results may be any size, so tests reduce them to -1, 0 or 1; for -7 this gives 0 - 1 =
// -1.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

} // namespace

TEST(ListComparers, OneInstanceEach)
{
    EXPECT_EQ(&TextComparerCI::Instance(), &TextComparerCI::Instance());
    EXPECT_EQ(&TimeComparer::Instance(), &TimeComparer::Instance());
    EXPECT_EQ(&NumericComparer::Instance(), &NumericComparer::Instance());
}

TEST(ListComparers, TextIgnoresCaseAndAMissingTextIsEmpty)
{
    const IComparer& text = TextComparerCI::Instance();
    EXPECT_EQ(text.Compare(nullptr, Row(L"Alpha"), Row(L"aLPHA")), 0);
    EXPECT_LT(text.Compare(nullptr, Row(L"alpha"), Row(L"Beta")), 0);
    EXPECT_GT(text.Compare(nullptr, Row(L"beta"), Row(L"Alpha")), 0);
    EXPECT_LT(text.Compare(nullptr, Row(L""), Row(L"a")), 0);
    EXPECT_EQ(text.Compare(nullptr, Row(L""), Row(L"")), 0);
}

// Both comparers put the larger value first, as the expectations below show.
TEST(ListComparers, DataComparersPutLargerFirstWithoutOverflow)
{
    // Seconds 70 years apart differ by more than 2^31: a 32-bit difference
    // would put them the wrong way round.
    ListTimeValue old = 0, recent = 70LL * 365 * 86400, later = 0x1'0000'0005LL, soon = 3;
    const IComparer& time = TimeComparer::Instance();
    // The time comparer takes Data as the address of the time, so each row points at one of these
    // locals.
    auto at = [](ListTimeValue& t) { return reinterpret_cast<LPARAM>(&t); };
    EXPECT_GT(time.Compare(nullptr, Row(L"", at(old)), Row(L"", at(recent))), 0);
    EXPECT_LT(time.Compare(nullptr, Row(L"", at(recent)), Row(L"", at(old))), 0);
    EXPECT_LT(time.Compare(nullptr, Row(L"", at(later)), Row(L"", at(soon))), 0) << "same low 32 bits order";
    EXPECT_EQ(time.Compare(nullptr, Row(L"", at(soon)), Row(L"", at(soon))), 0);
    EXPECT_GT(time.Compare(nullptr, Row(L"", 0), Row(L"", at(old))), 0) << "a row without a time comes last";

    const IComparer& number = NumericComparer::Instance();
    // INT_MAX minus INT_MIN overflows an int, so these cases catch a comparer that returns a
    // subtraction.
    EXPECT_GT(number.Compare(nullptr, Row(L"", INT_MIN), Row(L"", INT_MAX)), 0);
    EXPECT_LT(number.Compare(nullptr, Row(L"", INT_MAX), Row(L"", INT_MIN)), 0);
    EXPECT_LT(number.Compare(nullptr, Row(L"", 14), Row(L"", 0)), 0);
    EXPECT_GT(number.Compare(nullptr, Row(L"", -1), Row(L"", 0)), 0);
    EXPECT_EQ(number.Compare(nullptr, Row(L"", 7), Row(L"", 7)), 0);
}

TEST(ListSortState, ClicksSelectColumnsAndDirections)
{
    CListSortState state;
    state.SetComparer(0, &TextComparerCI::Instance());
    state.SetComparer(1, &NumericComparer::Instance());
    state.SetComparer(2, nullptr);
    // clear is filled with the column that loses its sort arrow, -1 when none does; 99 shows
    // whether a failed click touches it.
    int clear = 99;
    EXPECT_FALSE(state.Click(2, clear)) << "an empty comparer";
    EXPECT_FALSE(state.Click(5, clear)) << "no comparer";
    EXPECT_EQ(state.SortColumn(), -1);
    EXPECT_EQ(state.CurrentComparer(), nullptr);

    const int expected[] = {1, 2, 1};
    // Repeated clicks on one column alternate directions, starting with 1.
    for (int direction : expected) {
        ASSERT_TRUE(state.Click(0, clear));
        EXPECT_EQ(clear, -1);
        EXPECT_EQ(state.SortDirection(), direction);
    }
    ASSERT_TRUE(state.Click(1, clear));
    EXPECT_EQ(clear, 0) << "column 0 loses its arrow";
    EXPECT_EQ(state.SortColumn(), 1);
    EXPECT_EQ(state.SortDirection(), CListSortState::Ascending);
    EXPECT_EQ(state.CurrentComparer(), &NumericComparer::Instance());
    EXPECT_FALSE(state.Click(4, clear));
    EXPECT_EQ(state.SortColumn(), 1) << "a column without a comparer changes nothing";

    // SortBy: the current column ends in the given direction, another
    // column ascending.
    state.PresetDirection(2);
    ASSERT_TRUE(state.Click(1, clear));
    EXPECT_EQ(state.SortDirection(), CListSortState::Descending);
    state.PresetDirection(2);
    ASSERT_TRUE(state.Click(0, clear));
    EXPECT_EQ(state.SortDirection(), CListSortState::Ascending);
    state.PresetDirection(1);
    ASSERT_TRUE(state.Click(0, clear));
    EXPECT_EQ(state.SortDirection(), CListSortState::Ascending);
    state.PresetDirection(0);
    ASSERT_TRUE(state.Click(0, clear));
    EXPECT_EQ(state.SortDirection(), CListSortState::Descending);
}

TEST(ListSortState, KeysOrderConsistentlyInBothDirections)
{
    // A fixed seed makes the random rows the same on each run.
    std::mt19937 random(22);
    std::vector<ListTimeValue> times(2000);
    std::vector<ListSortContext> rows;
    for (int i = 0; i < 2000; ++i) {
        // Times are spaced 5000 apart from -1e12 upward, mixing negative and positive values far
        // beyond 32 bits.
        times[i] = static_cast<ListTimeValue>(random()) * 5000 - 1'000'000'000'000LL;
        std::wstring text;
        // Texts of one to six letters from a to d in either case, so equal keys that differ only
        // in case are frequent.
        for (int n = random() % 6; n >= 0; --n)
            text += static_cast<wchar_t>((random() % 2 ? L'a' : L'A') + random() % 4);
        rows.push_back(Row(text, 0, i));
    }
    const struct {
        const IComparer* comparer;
        bool time;
    } comparers[] = {{&TextComparerCI::Instance(), false}, {&TimeComparer::Instance(), true},
                     {&NumericComparer::Instance(), false}};
    for (const auto& c : comparers) {
        for (int i = 0; i < 2000; ++i)
            rows[i].Data = c.time ? reinterpret_cast<LPARAM>(&times[i]) : static_cast<LPARAM>(static_cast<int>(random()));
        for (int direction : {1, 2}) {
            CListSortState state;
            state.SetComparer(0, c.comparer);
            state.PresetDirection(direction);
            int clear = 0;
            ASSERT_TRUE(state.Click(0, clear));
            std::vector<ListSortContext> sorted = rows;
            std::sort(sorted.begin(), sorted.end(), [&](const ListSortContext& a, const ListSortContext& b) {
                return state.CompareKeys(nullptr, a, b) < 0;
            });
            for (size_t i = 1; i < sorted.size(); ++i) {
                // Every neighbouring pair must be in order and swapping the two must flip the
                // sign.
                ASSERT_LE(state.CompareKeys(nullptr, sorted[i - 1], sorted[i]), 0) << i;
                // Antisymmetric: the reverse question gets the reverse answer.
                ASSERT_EQ(Sign(state.CompareKeys(nullptr, sorted[i], sorted[i - 1])),
                          -Sign(state.CompareKeys(nullptr, sorted[i - 1], sorted[i])));
            }
        }
    }
}
