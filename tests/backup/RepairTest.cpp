/*
 * Checks the three resolvers, for registry keys, registry values and files. Each removes its item
 * through a BackupSet and reports through Verify whether the item is gone. Each resolver is
 * wrapped in a CNewRegProblem, and Describe gives the label that the resolver reports for its
 * target. A second test shows that an item already absent gets a not-found error from Resolve,
 * while Verify still reports it gone.
 */
#include "config/Installation.h"
#include "config/LocalizationKelvane.h"
#include "backup/BackupSet.h"
#include "base/Text.h"
#include "registry/NtRegPath.h"
#include "scan/NewRegProblem.h"
#include "scan/Resolvers.h"
#include "scan/RestorePoint.h"
#include "BackupTestSupport.h"
#include "common/Scratch.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class ResolverTest : public ::testing::Test {
protected:
    // Each problem owns its resolver. The vector holds unique_ptrs, so the returned reference
    // stays valid as more problems are added.
    CNewRegProblem& Problem(std::unique_ptr<IResolver> resolver, const std::wstring& key, const std::wstring& value,
                            const std::wstring& data = {})
    {
        problems.push_back(std::make_unique<CNewRegProblem>(std::move(resolver), nullptr, key, value, data,
                                                            REGPROBLEM_APP_PATH, 0));
        return *problems.back();
    }

    SteppingClock clock;
    ScratchDir dir{L"Resolvers"};
    ScratchKey scratch{L"Resolvers"};
    std::vector<std::unique_ptr<CNewRegProblem>> problems;
};

} // namespace

TEST_F(ResolverTest, EachResolverRemovesItsItemThroughTheBackupAndVerifiesItGone)
{
    scratch.SetString(L"Key", L"x", L"1");
    scratch.SetString(L"Key\\Sub", L"y", L"1");
    scratch.SetString(L"Other", L"v", L"2");
    scratch.SetString(L"Other", L"w", L"3");
    std::wstring file = dir.CreateFile(L"dead.lnk", "link");
    BackupSet set(dir.Path() + L"\\Backup");
    ASSERT_TRUE(set.BeginBackup());

    auto& key = Problem(std::make_unique<CDeleteKeyResolver>(GetNullBatch()), scratch.FullPath() + L"\\Key", L"");
    // A path given to the resolver overrides the problem's key: Other is removed, and the
    // problem's own Not This key is never touched.
    auto& overridden = Problem(std::make_unique<CDeleteKeyResolver>(GetNullBatch(), scratch.FullPath() + L"\\Other"),
                               scratch.FullPath() + L"\\Not This", L"");
    auto& value = Problem(std::make_unique<CDeleteValueResolver>(GetNullBatch()), scratch.FullPath() + L"\\Key",
                          L"x");
    // The file resolver moves the file into the set's move folder rather than deleting it, as the
    // check after the loop shows.
    auto& moved = Problem(std::make_unique<CDeleteFileResolver>(), file, L"");

    EXPECT_EQ(key.Resolver()->Describe(), L"RegKey:" + scratch.FullPath() + L"\\Key");
    EXPECT_EQ(overridden.Resolver()->Describe(), L"RegKey:" + scratch.FullPath() + L"\\Other");
    EXPECT_EQ(value.Resolver()->Describe(), L"RegValue:" + scratch.FullPath() + L"\\Key\\[x]");
    EXPECT_EQ(moved.Resolver()->Describe(), L"File:" + file);

    // The value first: its key goes next.
    EXPECT_FALSE(value.Resolver()->Verify());
    EXPECT_EQ(value.Resolver()->Resolve(set).code, 0u);
    EXPECT_TRUE(value.Resolver()->Verify());
    for (CNewRegProblem* p : {&key, &overridden, &moved}) {
        EXPECT_FALSE(p->Resolver()->Verify());
        ResultPair r = p->Resolver()->Resolve(set);
        EXPECT_EQ(r.code, 0u) << ToUtf8(p->Resolver()->Describe());
        EXPECT_EQ(r.kind, ERRKIND_NONE);
        EXPECT_TRUE(p->Resolver()->Verify());
    }
    // Only subkeys were removed; the scratch key itself remains.
    EXPECT_TRUE(KeyExists(scratch.FullPath()));
    EXPECT_TRUE(FileExists(set.MoveFolder() + L"\\dead.lnk"));
}

TEST_F(ResolverTest, AnItemGoneBeforeTheRepairIsNotFoundAndVerifiesGone)
{
    BackupSet set(dir.Path() + L"\\Backup");
    ASSERT_TRUE(set.BeginBackup());
    // None of these three items was ever created.
    auto& key = Problem(std::make_unique<CDeleteKeyResolver>(GetNullBatch()), scratch.FullPath() + L"\\Gone", L"");
    auto& value = Problem(std::make_unique<CDeleteValueResolver>(GetNullBatch()), scratch.FullPath(), L"gone");
    auto& file = Problem(std::make_unique<CDeleteFileResolver>(), dir.Path() + L"\\gone.lnk", L"");
    for (CNewRegProblem* p : {&key, &value, &file}) {
        SCOPED_TRACE(ToUtf8(p->Resolver()->Describe()));
        ResultPair r = p->Resolver()->Resolve(set);
        // The not-found result still counts as an error, yet Verify passes because the item is
        // absent.
        EXPECT_TRUE(IsErrorResult(r));
        EXPECT_TRUE(IsNotFoundResult(r)) << Hex32(r.code) << " kind " << r.kind;
        EXPECT_TRUE(p->Resolver()->Verify());
    }
}
