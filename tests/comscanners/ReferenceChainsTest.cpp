// Deep and cyclic chains of references end, and end quickly.
#include "ComTestSupport.h"
#include "base/Text.h"
#include <gtest/gtest.h>

namespace {

std::wstring ChainName(int n)
{
    return FormatText(L"KvTest.Chain%d", n);
}

struct Validators {
    std::unique_ptr<CWhiteListSifter> whitelist = MakeWhitelist(false);
    std::unique_ptr<CRegStructValidators> validators = CreateRegStructValidators(*whitelist);
};

} // namespace

// ProgId -> CurVer -> ProgId ... longer than the depth limit: the walk stops
// at the limit (the rest counts as sound); near the dead end, the ProgIds
// whose version chain ends nowhere are reported.
TEST(ReferenceChains, LongCurVerChain)
{
    constexpr int kLength = 60;
    PlantedClasses planted;
    for (int i = 0; i < kLength; ++i) {
        planted.Str(HKEY_LOCAL_MACHINE, ChainName(i), L"", L"Chain");
        planted.Str(HKEY_LOCAL_MACHINE, ChainName(i) + L"\\CurVer", L"", ChainName(i + 1));
    }
    Validators v;
    {
        OpenCounter opens(L"KvTest.Chain");
        Validation top = Validate(*v.validators, Structure::ProgId, HKEY_LOCAL_MACHINE, ChainName(0));
        EXPECT_EQ(top.status, RSS_VALID);
        EXPECT_TRUE(top.problems.empty());
        EXPECT_LE(opens.Count(), CRegStructValidators::kMaxReferenceDepth + 1);
    }
    for (int i : {kLength - 1, kLength - 2, kLength - 10}) {
        Validation tail = Validate(*v.validators, Structure::ProgId, HKEY_LOCAL_MACHINE, ChainName(i));
        EXPECT_EQ(tail.problems, (std::vector<ReportedProblem>{{ClassesPath(HKEY_LOCAL_MACHINE, ChainName(i)),
                                                                L"CurVer", ChainName(i + 1), 10, 0x01000120}}))
            << i;
    }
}

// ProgId -> CurVer -> ... -> the first ProgId: sound, each walked once.
TEST(ReferenceChains, CurVerCycle)
{
    PlantedClasses planted;
    for (int i = 0; i < 3; ++i) {
        planted.Str(HKEY_CURRENT_USER, ChainName(100 + i), L"", L"Cycle");
        planted.Str(HKEY_CURRENT_USER, ChainName(100 + i) + L"\\CurVer", L"", ChainName(100 + (i + 1) % 3));
    }
    Validators v;
    OpenCounter opens(L"KvTest.Chain10");
    Validation top = Validate(*v.validators, Structure::ProgId, HKEY_CURRENT_USER, ChainName(100));
    EXPECT_EQ(top.status, RSS_VALID);
    EXPECT_TRUE(top.problems.empty());
    EXPECT_EQ(opens.Count(), 3);
}

// CLSID -> TreatAs -> ... -> the first CLSID: sound, each walked once.
TEST(ReferenceChains, TreatAsCycle)
{
    ComFiles files;
    PlantedClasses planted;
    constexpr int kLength = 10;
    for (int i = 0; i < kLength; ++i) {
        std::wstring clsid = L"CLSID\\" + TestGuid(800 + i);
        planted.Str(HKEY_LOCAL_MACHINE, clsid + L"\\InprocServer32", L"", files.existing);
        planted.Str(HKEY_LOCAL_MACHINE, clsid + L"\\TreatAs", L"", TestGuid(800 + (i + 1) % kLength));
    }
    Validators v;
    OpenCounter opens(L"{4B5E1A00-0000-4000-8000-0000000003");
    Validation top = Validate(*v.validators, Structure::Clsid, HKEY_LOCAL_MACHINE, L"CLSID\\" + TestGuid(800));
    EXPECT_EQ(top.status, RSS_VALID);
    EXPECT_TRUE(top.problems.empty());
    EXPECT_EQ(opens.Count(), kLength);
}

// Interface -> BaseInterface -> ... -> the first interface: a cycle of
// bases is invalid; every interface on it reports its base.
TEST(ReferenceChains, BaseInterfaceCycle)
{
    PlantedClasses planted;
    const std::wstring a = TestGuid(820), b = TestGuid(821);
    for (auto [self, base] : {std::pair{a, b}, std::pair{b, a}}) {
        planted.Str(HKEY_CURRENT_USER, L"Interface\\" + self, L"", L"IKvCycle");
        planted.Str(HKEY_CURRENT_USER, L"Interface\\" + self + L"\\BaseInterface", L"", base);
        planted.Str(HKEY_CURRENT_USER, L"Interface\\" + self + L"\\NumMethods", L"", L"3");
    }
    Validators v;
    for (auto [self, base] : {std::pair{a, b}, std::pair{b, a}}) {
        Validation top = Validate(*v.validators, Structure::Interface, HKEY_CURRENT_USER, L"Interface\\" + self);
        EXPECT_EQ(top.problems,
                  (std::vector<ReportedProblem>{{ClassesPath(HKEY_CURRENT_USER, L"Interface\\" + self),
                                                 L"BaseInterface", base, 14, 0x04000321}}));
    }
}

// A class graph with many paths (every class names both classes of the
// next layer). Each class's verdict is found once and reused wherever it is
// named again; where verdicts cannot be reused (every class also names the
// top class through a ProgId, so each walk depends on where it started),
// the work for one reference is bounded.
TEST(ReferenceChains, ManyPathsAreWalkedOnceOrBounded)
{
    ComFiles files;
    constexpr int kLayers = 16;
    auto node = [](int layer, int side) { return TestGuid(900 + layer * 2 + side); };
    for (bool backToTop : {false, true}) {
        SCOPED_TRACE(backToTop);
        PlantedClasses planted;
        for (int layer = 0; layer < kLayers; ++layer)
            for (int side = 0; side < 2; ++side) {
                std::wstring clsid = L"CLSID\\" + node(layer, side);
                planted.Str(HKEY_LOCAL_MACHINE, clsid + L"\\InprocServer32", L"", files.existing);
                if (layer + 1 < kLayers) {
                    planted.Str(HKEY_LOCAL_MACHINE, clsid + L"\\TreatAs", L"", node(layer + 1, 0));
                    planted.Str(HKEY_LOCAL_MACHINE, clsid + L"\\AutoTreatAs", L"", node(layer + 1, 1));
                }
                if (backToTop && layer > 0)
                    planted.Str(HKEY_LOCAL_MACHINE, clsid + L"\\ProgID", L"", L"KvTest.ManyTop");
            }
        planted.Str(HKEY_LOCAL_MACHINE, L"KvTest.ManyTop\\CLSID", L"", node(0, 0));
        Validators v;
        OpenCounter opens(L"{4B5E1A00-0000-4000-8000-0000000003");
        Validation top = Validate(*v.validators, Structure::Clsid, HKEY_LOCAL_MACHINE, L"CLSID\\" + node(0, 0));
        EXPECT_EQ(top.status, RSS_VALID);
        EXPECT_TRUE(top.problems.empty());
        if (!backToTop) {
            EXPECT_EQ(opens.Count(), 2 * kLayers - 1); // the top by the test, then every other class once
        } else {
            // Two references of the top class, each bounded.
            EXPECT_LE(opens.Count(), 2 * CRegStructValidators::kMaxReferenceWalks + 1);
            EXPECT_GT(opens.Count(), CRegStructValidators::kMaxReferenceWalks);
        }
    }
}

// A reference walked once in a scan is not walked again for the next
// registration naming it, unless its verdict depended on the chain it was
// met on.
TEST(ReferenceChains, VerdictsOfReferencesAreReusedOnlyWhenTheyStandAlone)
{
    ComFiles files;
    PlantedClasses planted;
    const std::wstring shared = TestGuid(960);
    planted.Str(HKEY_LOCAL_MACHINE, L"CLSID\\" + shared + L"\\InprocServer32", L"", files.missing);
    for (int i = 0; i < 3; ++i) {
        planted.Str(HKEY_LOCAL_MACHINE, ChainName(200 + i), L"", L"Shared class");
        planted.Str(HKEY_LOCAL_MACHINE, ChainName(200 + i) + L"\\CLSID", L"", shared);
    }
    // A cycle: B's verdict is found under A, where the walk ends at A.
    planted.Str(HKEY_LOCAL_MACHINE, ChainName(210) + L"\\CurVer", L"", ChainName(211));
    planted.Str(HKEY_LOCAL_MACHINE, ChainName(211) + L"\\CurVer", L"", ChainName(210));
    planted.Str(HKEY_LOCAL_MACHINE, ChainName(212) + L"\\CurVer", L"", ChainName(211));
    Validators v;
    for (int i = 0; i < 3; ++i) {
        OpenCounter opens(shared);
        Validation top = Validate(*v.validators, Structure::ProgId, HKEY_LOCAL_MACHINE, ChainName(200 + i));
        EXPECT_EQ(top.problems, (std::vector<ReportedProblem>{{ClassesPath(HKEY_LOCAL_MACHINE, ChainName(200 + i)),
                                                                L"CLSID", shared, 10, 0x01000220}}))
            << i;
        EXPECT_EQ(opens.Count(), i == 0 ? 1 : 0) << i;
    }
    Validate(*v.validators, Structure::ProgId, HKEY_LOCAL_MACHINE, ChainName(210));
    OpenCounter opens(ChainName(211));
    Validation third = Validate(*v.validators, Structure::ProgId, HKEY_LOCAL_MACHINE, ChainName(212));
    EXPECT_EQ(third.status, RSS_VALID);
    EXPECT_EQ(opens.Count(), 1);
}
