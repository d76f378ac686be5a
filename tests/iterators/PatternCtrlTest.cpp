/*
 * Tests the level controller and the flat controller. It checks which pattern strings each
 * accepts, how static lists are parsed, how names are judged to be GUIDs, and how Match returns
 * CTRL_ flags and hands out the next level's controller. A level controller's child is the one
 * handed out by Match, and a recursive level hands out itself. The flat controller answers only
 * yes or no for each name.
 */
#include "registry/SimplePatternFlatItCtrl.h"
#include "registry/SimplePatternItCtrl.h"
#include "base/LoggingExceptions.h"
#include <gtest/gtest.h>

namespace {

// Keeps the concrete controller type, so the tests can call GetResult on it.
TRefPtr<CSimplePatternItCtrl> Levels(std::initializer_list<const wchar_t*> levels)
{
    auto ctrl = MakeRef<CSimplePatternItCtrl>();
    for (const wchar_t* level : levels)
        ctrl->AddLevel(level);
    return ctrl;
}

// Passes only when build throws CBaseLoggingException with that exact text. Any other exception
// escapes and fails the test, and no exception adds a failure.
void ExpectUnexpectedPattern(const std::function<void()>& build, const wchar_t* pattern)
{
    try {
        build();
        ADD_FAILURE() << "accepted: " << testing::PrintToString(std::wstring(pattern));
    } catch (const CBaseLoggingException& e) {
        EXPECT_EQ(ExceptionText(e), L"unexpected control pattern");
    }
}

std::vector<std::wstring> SubsetNames(IIteratorCtrl& ctrl)
{
    std::vector<std::wstring> names;
    // A controller without a static list returns no subset, which gives an empty vector.
    if (TRefPtr<ISubsetIterator> subset = ctrl.GetSubset())
        while (subset->Next())
            names.push_back(subset->Current());
    return names;
}

} // namespace

TEST(PatternCtrl, LevelSyntax)
{
    // An optional single "<" or ">" prefix, then "*", "*+", "G", "G!", "R" or "R!" with an
    // expression, or a "|" list. "|" on its own is accepted.
    for (const wchar_t* good : {L"*", L"*+", L"G", L"G!", L"R", L"Rabc", L"R!abc", L"|a", L"|", L"<*", L">*+",
                                L"<G!", L">|a|b", L"<R^x"}) {
        EXPECT_NO_THROW(Levels({good})) << testing::PrintToString(std::wstring(good));
    }
    // Lower-case letters, doubled or lone prefixes, repeated signs and the empty string are all
    // refused.
    for (const wchar_t* bad : {L"", L"X", L"g", L"**", L"*x", L"*++", L"G?", L"GG", L"<", L"<<*", L"<>*", L"r"}) {
        ExpectUnexpectedPattern([&] { Levels({bad}); }, bad);
    }
    // The expression is compiled when the level is added, so a bad expression throws
    // std::regex_error instead of the pattern error.
    EXPECT_THROW(Levels({L"R("}), std::regex_error);
}

TEST(PatternCtrl, FlatSyntax)
{
    for (const wchar_t* good : {L"G", L"G!", L"Rabc", L"R!abc", L"|a|b"}) {
        EXPECT_NO_THROW(MakeRef<CSimplePatternFlatItCtrl>(good)) << testing::PrintToString(std::wstring(good));
    }
    // Flat controllers refuse the star forms and the "<" and ">" prefixes.
    for (const wchar_t* bad : {L"*", L"*+", L"<|a", L">G", L"", L"X"}) {
        ExpectUnexpectedPattern([&] { MakeRef<CSimplePatternFlatItCtrl>(bad); }, bad);
    }
    EXPECT_THROW(MakeRef<CSimplePatternFlatItCtrl>(L"R[z-a]"), std::regex_error);
}

TEST(PatternCtrl, StaticListsKeepTheirNamesInOrder)
{
    EXPECT_EQ(ParseStaticList(L"a||b|"), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(ParseStaticList(L"\u00B0|Path"), (std::vector<std::wstring>{L"", L"Path"}));
    EXPECT_EQ(ParseStaticList(L""), std::vector<std::wstring>{});

    auto ctrl = Levels({L"|Run|RunOnce"});
    EXPECT_EQ(SubsetNames(*ctrl), (std::vector<std::wstring>{L"Run", L"RunOnce"}));
    TRefPtr<IIteratorCtrl> child;
    EXPECT_EQ(ctrl->Match(L"Run", child), CTRL_PRESENT);
    EXPECT_EQ(ctrl->Match(L"run", child), 0); // names of the list match case for case

    auto flat = MakeRef<CSimplePatternFlatItCtrl>(L"|.Current|.Default");
    EXPECT_TRUE(flat->Match(L".Current"));
    EXPECT_FALSE(flat->Match(L".current"));
    EXPECT_FALSE(flat->Match(L"Current"));
    // "G" has no static list, so there is no subset.
    EXPECT_FALSE(MakeRef<CSimplePatternFlatItCtrl>(L"G")->GetSubset());
}

TEST(PatternCtrl, GuidNamesAreBracedGuidsOfEitherCase)
{
    // Each name is checked against "G", "G!" and the flat "G". A name counts as a GUID only when
    // it is braced, of exact length, and made of hex digits and dashes, in either case.
    struct Case {
        const wchar_t* name;
        bool guid;
    } cases[] = {
        {L"{00000000-0000-0000-C000-000000000046}", true},
        {L"{0000abcd-ABCD-0000-c000-000000000046}", true},
        {L"00000000-0000-0000-C000-000000000046", false},
        {L"{00000000-0000-0000-C000-00000000004}", false},
        {L"{00000000-0000-0000-C000-0000000000467}", false},
        {L"{00000000-0000-0000-C000-00000000004G}", false},
        {L"{00000000+0000-0000-C000-000000000046}", false},
        {L"x{00000000-0000-0000-C000-000000000046}", false},
        {L"", false},
    };
    auto guid = Levels({L"G"});
    auto notGuid = Levels({L"G!"});
    auto flat = MakeRef<CSimplePatternFlatItCtrl>(L"G");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        TRefPtr<IIteratorCtrl> child;
        EXPECT_EQ(guid->Match(c.name, child), c.guid ? CTRL_PRESENT : 0);
        EXPECT_EQ(notGuid->Match(c.name, child), c.guid ? 0 : CTRL_PRESENT);
        EXPECT_EQ(flat->Match(c.name), c.guid);
    }
}

TEST(PatternCtrl, LevelsHandOutTheNextLevel)
{
    // |Software, *, |Run: descend twice, present at the last level only.
    auto ctrl = Levels({L"|Software", L"*", L"|Run"});
    TRefPtr<IIteratorCtrl> level1, level2, none;
    // A name that does not match returns 0 and leaves the child null.
    EXPECT_EQ(ctrl->Match(L"Other", level1), 0);
    EXPECT_FALSE(level1);
    ASSERT_EQ(ctrl->Match(L"Software", level1), CTRL_DESCEND);
    ASSERT_EQ(level1->Match(L"Vendor", level2), CTRL_DESCEND);
    EXPECT_EQ(level2->Match(L"Run", none), CTRL_PRESENT);
    EXPECT_FALSE(none);
    EXPECT_EQ(level2->Match(L"RunOnce", none), 0);
    // GetResult answers for a listed name without a name being tested.
    EXPECT_EQ(ctrl->GetResult(level1), CTRL_DESCEND); // a listed name, without a test

    // "<" presents an earlier level's matches too.
    auto present = Levels({L"<|Software", L"R^v[0-9]$"});
    ASSERT_EQ(present->Match(L"Software", level1), CTRL_DESCEND | CTRL_PRESENT);
    // "^v[0-9]$" allows a single digit, so V1 matches regardless of case and V10 does not.
    EXPECT_EQ(level1->Match(L"V1", none), CTRL_PRESENT); // case-insensitive expression
    EXPECT_EQ(level1->Match(L"V10", none), 0);

    // A controller with no levels matches nothing and has no subset.
    auto empty = MakeRef<CSimplePatternItCtrl>();
    EXPECT_EQ(empty->Match(L"x", none), 0);
    EXPECT_FALSE(empty->GetSubset());
}

TEST(PatternCtrl, RecursiveStarSearchesEveryDepthForTheNextLevel)
{
    auto ctrl = Levels({L"*+", L"|command"});
    TRefPtr<IIteratorCtrl> child, grandChild;
    ASSERT_EQ(ctrl->Match(L"shell", child), CTRL_DESCEND);
    ASSERT_TRUE(child);
    // The same level goes on below, until a name satisfies the next level.
    ASSERT_EQ(child->Match(L"open", grandChild), CTRL_DESCEND);
    // A recursive level hands out itself as the child, so the same controller goes on at every
    // depth.
    EXPECT_EQ(grandChild, child);
    EXPECT_EQ(grandChild->Match(L"command", child), CTRL_PRESENT);
    EXPECT_FALSE(child);
    // "Command" fails the case-exact list entry "command", so the search descends further.
    EXPECT_EQ(grandChild->Match(L"Command", child), CTRL_DESCEND); // not this one: deeper

    // Alone, it presents every key at every depth.
    auto all = Levels({L"*+"});
    // Alone, the recursive level both presents and descends, and still hands out a child.
    ASSERT_EQ(all->Match(L"x", child), CTRL_PRESENT | CTRL_DESCEND);
    EXPECT_EQ(child->Match(L"y", grandChild), CTRL_PRESENT | CTRL_DESCEND);
}
