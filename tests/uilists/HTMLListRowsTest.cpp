/*
 * Tests exercise CHTMLListRows on its own, with a measurer lambda that counts its calls and
 * returns 30 for groups and text length times factor for problems, so each test knows exactly
 * which heights exist and when rows were measured. The fixture fills three groups, each problem
 * ticked and counted, and ExpectConsistentLayout checks after changes that the shown rows tile the
 * height with no gap or overlap. The tests cover measuring on first open and after a width change,
 * walking over closed groups, the tri-state group box, and removing problems with their emptied
 * groups.
 */
#include "scan/NewRegProblem.h"
#include "ui/HTMLListRows.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// Three groups: A with 2 problems, B with 1, C with 3. Problem rows are as
// high as their text is long plus the width factor; group rows 30.
class HTMLListRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda reads factor on each call, so a test can change factor and call Remeasure to
        // act as a width change.
        rows.SetMeasurer([this](const HTMLLIST_ITEM& item) {
            ++measured;
            return item.Type == HTMLLIST_ITEM::Group ? 30 : static_cast<int>(item.Text.size()) * factor;
        });
        // Resulting item indexes: A at 0 with problems 1 and 2, B at 3 with problem 4, C at 5 with
        // problems 6, 7 and 8. A problem's text is p + 1 x's, so its height is 10, 20 or 30 with
        // factor 10.
        const int sizes[] = {2, 1, 3};
        for (int g = 0; g < 3; ++g) {
            groupRows[g] = rows.Insert(L"group", HTMLLIST_ITEM::Group, &counts[g], 0);
            for (int p = 0; p < sizes[g]; ++p) {
                problems.push_back(std::make_unique<CNewRegProblem>(nullptr, nullptr, L"k", L"", L"",
                                                                    REGPROBLEM_COM, 0));
                problems.back()->Set(CNewRegProblem::ProblemSelected);
                ++counts[g].Listed;
                ++counts[g].Ticked;
                rows.Insert(std::wstring(p + 1, L'x'), HTMLLIST_ITEM::Problem, problems.back().get(), 0);
            }
        }
    }
    // Every shown row is found at each of its pixels, in order.
    void ExpectConsistentLayout()
    {
        int y = 0;
        for (int i = rows.First(); i != -1; i = rows.Next(i)) {
            ASSERT_EQ(rows.TopOf(i), y) << i;
            ASSERT_EQ(rows.ItemAt(y), i);
            ASSERT_EQ(rows.ItemAt(y + rows.Item(i).Height - 1), i);
            ASSERT_EQ(rows.Item(i).Index, i);
            y += rows.Item(i).Height;
        }
        EXPECT_EQ(rows.TotalHeight(), y);
        EXPECT_EQ(rows.ItemAt(y), -1);
        EXPECT_EQ(rows.ItemAt(-1), -1);
    }

    CHTMLListRows rows;
    HTMLListGroupCounts counts[3];
    int groupRows[3] = {};
    std::vector<std::unique_ptr<CNewRegProblem>> problems;
    int measured = 0;
    int factor = 10;
};

} // namespace

TEST_F(HTMLListRowsTest, GroupsStartClosedAndMeasureTheirProblemsWhenFirstOpened)
{
    // Only the three groups are measured while filling, 3 times 30 giving 90.
    EXPECT_EQ(measured, 3) << "only the group rows are measured while filling";
    EXPECT_EQ(rows.TotalHeight(), 90);
    EXPECT_EQ(rows.Item(groupRows[0]).Check, 1);
    EXPECT_FALSE(rows.Item(groupRows[0]).Expanded);
    ExpectConsistentLayout();

    // Opening C measures its three problems, 10 + 20 + 30, adding 60 to 90; closing and opening
    // again reuses those heights.
    rows.SetExpanded(groupRows[2], true);
    EXPECT_EQ(measured, 6);
    EXPECT_EQ(rows.TotalHeight(), 90 + 10 + 20 + 30);
    ExpectConsistentLayout();
    rows.SetExpanded(groupRows[2], false);
    EXPECT_EQ(rows.TotalHeight(), 90);
    rows.SetExpanded(groupRows[2], true);
    EXPECT_EQ(measured, 6) << "heights are kept";

    // A width change measures what shows; closed groups wait until opened.
    factor = 20;
    // Remeasure measures only what is shown: the three groups and C's three problems, 12 calls in
    // all; with factor 20 the total is 90 + 20 + 40 + 60 = 210. A is measured only when opened,
    // reaching 14.
    rows.Remeasure();
    EXPECT_EQ(measured, 6 + 3 + 3);
    EXPECT_EQ(rows.TotalHeight(), 90 + 20 + 40 + 60);
    rows.SetExpanded(groupRows[0], true);
    EXPECT_EQ(measured, 14);
    ExpectConsistentLayout();
}

TEST_F(HTMLListRowsTest, WalkingSkipsTheProblemsOfClosedGroups)
{
    EXPECT_EQ(rows.Next(groupRows[0]), groupRows[1]);
    EXPECT_EQ(rows.Previous(groupRows[2]), groupRows[1]);
    EXPECT_EQ(rows.Last(), groupRows[2]);
    EXPECT_EQ(rows.Next(groupRows[2]), -1);
    rows.SetExpanded(groupRows[1], true);
    // Once B is open, the walk steps into its problem, item 4, in both directions, while A's
    // problems stay hidden and have no top.
    EXPECT_EQ(rows.Next(groupRows[1]), groupRows[1] + 1);
    EXPECT_EQ(rows.Previous(groupRows[2]), groupRows[1] + 1);
    EXPECT_EQ(rows.GroupOf(groupRows[1] + 1), groupRows[1]);
    EXPECT_FALSE(rows.IsShown(groupRows[0] + 1));
    EXPECT_EQ(rows.TopOf(groupRows[0] + 1), -1);
}

TEST_F(HTMLListRowsTest, BoxesTickAllNoneOrOneAndTheGroupShowsWhichOfThree)
{
    // C is item 5 and its first problem item 6, which is problems[3], since A owns problems 0 and
    // 1 and B owns 2.
    const int group = groupRows[2], first = group + 1;
    rows.ClickBox(first);
    EXPECT_FALSE(problems[3]->Has(CNewRegProblem::ProblemSelected));
    EXPECT_EQ(rows.Item(first).Check, 0);
    EXPECT_EQ(counts[2].Ticked, 2);
    EXPECT_EQ(rows.Item(group).Check, 2) << "partly ticked";

    // The box on a partly ticked group ticks every problem; on a fully ticked group it unticks
    // every problem, and then ticking problems one by one moves the group from partly to all.
    rows.ClickBox(group); // partly ticked: all
    EXPECT_EQ(counts[2].Ticked, 3);
    EXPECT_EQ(rows.Item(group).Check, 1);
    EXPECT_TRUE(problems[3]->Has(CNewRegProblem::ProblemSelected));
    rows.ClickBox(group); // all ticked: none
    EXPECT_EQ(counts[2].Ticked, 0);
    EXPECT_EQ(rows.Item(group).Check, 0);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(rows.Item(group + 1 + (i - 3)).Check, 0);
    rows.ClickBox(first);
    EXPECT_EQ(rows.Item(group).Check, 2);
    rows.ClickBox(first + 1);
    rows.ClickBox(first + 2);
    EXPECT_EQ(rows.Item(group).Check, 1);
}

TEST_F(HTMLListRowsTest, RemovingTheLastProblemOfAGroupRemovesTheGroup)
{
    for (int g : groupRows)
        rows.SetExpanded(g, true);
    // B's only problem: both rows go, later rows move up.
    EXPECT_EQ(rows.RemoveProblem(groupRows[1] + 1, true), 2);
    EXPECT_EQ(counts[1].Listed, 0);
    EXPECT_EQ(counts[1].Ticked, 0);
    EXPECT_EQ(rows.Count(), 7);
    EXPECT_EQ(rows.Item(3).GroupData(), &counts[2]);
    ExpectConsistentLayout();

    // One of A's two: the group stays, partly listed, its check follows.
    rows.ClickBox(1);
    EXPECT_EQ(rows.RemoveProblem(2, true), 1);
    EXPECT_EQ(counts[0].Listed, 1);
    EXPECT_EQ(counts[0].Ticked, 0);
    EXPECT_EQ(rows.Item(0).Check, 0);
    EXPECT_EQ(rows.RemoveProblem(0, false), 0) << "a group row is not a problem";
    ExpectConsistentLayout();
    // A's last problem goes with its group, two rows, leaving C and its three problems.
    EXPECT_EQ(rows.RemoveProblem(1, false), 2);
    EXPECT_EQ(rows.Count(), 4);
    ExpectConsistentLayout();
}
