// ProgId registrations with their shell verbs and shell extension handlers.
#include "ComCaseTable.h"

namespace {

// Each row gives a description, the entries to plant (key path, value name, data, and an optional
// value type such as REG_DWORD), the expected status, and the expected problems as key path, value
// name, data and code. A row with a key alone, such as {L"shell"}, plants that key with nothing in
// it. Rows expecting RSS_UNRECOGNISED expect no problems at all, even though the same CLSID entry
// is reported in the first row. In the all-dead collection row, the sound PropertySheetHandlers
// entry keeps shellex itself from being reported.
const std::vector<ComCase> kProgIdCases = {
    {"CLSID naming no class",
     {{L"", L"", L"Test"}, {L"CLSID", L"", L"{G1}"}},
     0,
     {{L"", L"CLSID", L"{G1}", 0x01000220}}},
    {"CLSID naming a sound class",
     {{L"", L"", L"Test"}, {L"CLSID", L"", L"{G1}"}, {L"~CLSID\\{G1}\\InprocServer32", L"", L"{E}"}},
     RSS_VALID,
     {}},
    {"class wholly invalid: only the ProgId's CLSID entry is reported",
     {{L"", L"", L"Test"}, {L"CLSID", L"", L"{G1}"}, {L"~CLSID\\{G1}\\InprocServer32", L"", L"{M}"}},
     0,
     {{L"", L"CLSID", L"{G1}", 0x01000220}}},
    {"only entry a bad CLSID: the ProgId goes as a whole",
     {{L"CLSID", L"", L"{G1}"}},
     RSS_INVALID,
     {{L"", L"", L"", 0x01000031}}},
    {"empty ProgId key", {{L""}}, RSS_INVALID, {{L"", L"", L"", 0x01000001}}},
    {"empty CurVer and empty CLSID",
     {{L"", L"", L"Test"}, {L"CurVer", L"", L""}, {L"CLSID"}},
     0,
     {{L"", L"CLSID", L"", 0x01000200}, {L"", L"CurVer", L"", 0x01000100}}},
    {"CurVer naming no ProgId",
     {{L"", L"", L"Test"}, {L"CurVer", L"", L"{P1}"}},
     0,
     {{L"", L"CurVer", L"{P1}", 0x01000120}}},
    {"CurVer naming itself", {{L"", L"", L"Test"}, {L"CurVer", L"", L"{S}"}}, RSS_VALID, {}},
    {"DefaultIcon gone and empty DefaultIcon value",
     {{L"", L"", L"Test"}, {L"DefaultIcon", L"", L"{M},0"}, {L"", L"DefaultIcon", L""}},
     0,
     {{L"", L"DefaultIcon", L"", 0x01000300}, {L"", L"DefaultIcon", L"{M},0", 0x01000320}}},
    {"a name outside the vocabulary blocks partial repair",
     {{L"", L"", L"Test"}, {L"", L"EditFlags", L"", REG_DWORD}, {L"CLSID", L"", L"{G1}"}},
     RSS_UNRECOGNISED,
     {}},
    {"tolerated names count as outside the vocabulary",
     {{L"", L"", L"Test"}, {L"ShellFolder"}, {L"CLSID", L"", L"{G1}"}},
     RSS_UNRECOGNISED,
     {}},
    {"known names and ShellNew are not checked",
     {{L"", L"FriendlyTypeName", L"{M}"}, {L"ShellNew", L"NullFile", L""}, {L"", L"NoOpen", L""}},
     RSS_VALID,
     {}},

    // Shell verbs.
    {"one verb's command gone, another sound",
     {{L"", L"", L"Test"}, {L"shell\\open\\command", L"", L"\"{M}\" \"%1\""},
      {L"shell\\edit\\command", L"", L"\"{E}\" \"%1\""}},
     RSS_VALID,
     {{L"shell", L"open", L"\"{M}\" \"%1\"", 0x01010121}}},
    {"the only verb's command gone: the shell key goes",
     {{L"", L"", L"Test"}, {L"shell\\open\\command", L"", L"{M}"}},
     0,
     {{L"shell", L"", L"", 0x01010031}}},
    {"verbs without command key, or with an empty one, are not judged",
     {{L"", L"", L"Test"}, {L"shell\\print"}, {L"shell\\view\\command"}, {L"shell\\open\\ddeexec", L"", L"x"}},
     RSS_VALID,
     {}},
    {"command line gone, DelegateExecute names a sound class",
     {{L"", L"", L"Test"}, {L"shell\\open\\command", L"", L"{M}"},
      {L"shell\\open\\command", L"DelegateExecute", L"{G1}"}, {L"~CLSID\\{G1}\\InprocServer32", L"", L"{E}"}},
     RSS_VALID,
     {}},
    {"DelegateExecute naming no class and no command line",
     {{L"", L"", L"Test"}, {L"shell\\open\\command", L"DelegateExecute", L"{G1}"},
      {L"shell\\edit\\command", L"", L"{E}"}},
     RSS_VALID,
     {{L"shell", L"open", L"", 0x01010121}}},
    {"a command key holding other names is not judged",
     {{L"", L"", L"Test"}, {L"shell\\open\\command", L"", L"{M}"}, {L"shell\\open\\command", L"Extra", L"x"},
      {L"shell\\edit\\command", L"", L"{E}"}},
     RSS_VALID,
     {}},
    {"an empty shell key holds nothing wrong", {{L"", L"", L"Test"}, {L"shell"}}, RSS_VALID, {}},

    // Shell extension handlers.
    {"collection with one dead handler among sound ones",
     {{L"", L"", L"Test"}, {L"shellex\\ContextMenuHandlers\\Good", L"", L"{G1}"},
      {L"shellex\\ContextMenuHandlers\\Dead", L"", L"{G2}"}, {L"~CLSID\\{G1}\\InprocServer32", L"", L"{E}"}},
     RSS_VALID,
     {{L"shellex\\ContextMenuHandlers", L"Dead", L"{G2}", 0x01028121}}},
    {"collection whose handlers are all dead goes as one",
     {{L"", L"", L"Test"}, {L"shellex\\PropertySheetHandlers\\Good", L"", L"{G1}"},
      {L"shellex\\ContextMenuHandlers\\Dead", L"", L"{G2}"}, {L"shellex\\ContextMenuHandlers\\{G3}"},
      {L"~CLSID\\{G1}\\InprocServer32", L"", L"{E}"}},
     RSS_VALID,
     {{L"shellex", L"ContextMenuHandlers", L"", 0x01020131}}},
    {"collection entry named by its class, without default value",
     {{L"", L"", L"Test"}, {L"shellex\\CopyHookHandlers\\{G1}"}, {L"shellex\\CopyHookHandlers\\{G2}"},
      {L"~CLSID\\{G1}\\InprocServer32", L"", L"{E}"}},
     RSS_VALID,
     {{L"shellex\\CopyHookHandlers", L"{G2}", L"{G2}", 0x01028421}}},
    {"single handler naming no class",
     {{L"", L"", L"Test"}, {L"shellex\\PropertyHandler", L"", L"{G2}"}, {L"shellex\\IconHandler", L"", L"{G1}"},
      {L"~CLSID\\{G1}\\InprocServer32", L"", L"{E}"}},
     RSS_VALID,
     {{L"shellex", L"PropertyHandler", L"{G2}", 0x01020821}}},
    {"GUID-named entry naming no class",
     {{L"", L"", L"Test"}, {L"shellex\\{G3}", L"", L"{G2}"}, {L"shellex\\IconHandler", L"", L"{G1}"},
      {L"~CLSID\\{G1}\\InprocServer32", L"", L"{E}"}},
     RSS_VALID,
     {{L"shellex", L"{G3}", L"{G2}", 0x01020E21}}},
    {"GUID-named entry whose value is no GUID blocks partial repair",
     {{L"", L"", L"Test"}, {L"shellex\\{G3}", L"", L"not a class"}, {L"shellex\\PropertyHandler", L"", L"{G2}"},
      {L"shellex\\IconHandler", L"", L"{G1}"}, {L"~CLSID\\{G1}\\InprocServer32", L"", L"{E}"}},
     RSS_VALID,
     {}},
    {"known shellex names, empty collections",
     {{L"", L"", L"Test"}, {L"shellex\\MayChangeDefaultMenu"}, {L"shellex\\{3D1975AF-0FC3-463d-8965-4DC6B5A840F4}"},
      {L"shellex\\ContextMenuHandlers"}},
     RSS_VALID,
     {}},
};

} // namespace

TEST(ProgIdValidator, Table)
{
    // Each row of kProgIdCases goes through RunComTable as a Structure::ProgId validation.
    RunComTable(Structure::ProgId, kProgIdCases, 300);
}

// The reference back to the registration on the chain counts as sound, so
// a ProgId and its class are each walked once.
TEST(ProgIdValidator, ProgIdAndClassNamingEachOtherAreWalkedOnceEach)
{
    // The same validators object serves both roots and all three validations per root.
    ComFiles files;
    auto whitelist = MakeWhitelist(false);
    auto validators = CreateRegStructValidators(*whitelist);
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        // It is declared inside the loop, so the HKLM registrations are removed before the HKCU
        // ones are planted.
        PlantedClasses planted;
        // TestGuid(400) ends in 000000000190.
        const std::wstring progId = L"KvTest.Mutual", clsid = TestGuid(400);
        planted.Str(root, progId, L"", L"Mutual");
        planted.Str(root, progId + L"\\CLSID", L"", clsid);
        planted.Str(root, L"CLSID\\" + clsid, L"", L"Mutual class");
        planted.Str(root, L"CLSID\\" + clsid + L"\\ProgID", L"", progId);
        // The server path exists, so the class has nothing wrong of its own.
        planted.Str(root, L"CLSID\\" + clsid + L"\\InprocServer32", L"", files.existing);
        {
            // Each counter lives only in its block, so every count starts from zero and covers one
            // validation.
            OpenCounter progIdOpens(progId);
            Validation v = Validate(*validators, Structure::ProgId, root, progId);
            EXPECT_EQ(v.status, RSS_VALID);
            EXPECT_TRUE(v.problems.empty());
            // The counter matches every NtOpenKey name that contains KvTest.Mutual. A single open
            // is therefore the one KeyExists makes inside Validate, and the class's ProgID entry
            // naming the ProgId back must cause no second open.
            EXPECT_EQ(progIdOpens.Count(), 1); // by the test, to hand it over
        }
        {
            OpenCounter classOpens(clsid);
            Validate(*validators, Structure::ProgId, root, progId);
            // A second ProgId validation with the same validators must still open the class
            // exactly once.
            EXPECT_EQ(classOpens.Count(), 1);
        }
        {
            OpenCounter progIdOpens(progId);
            // From the class side, the ProgId named by the class's ProgID entry is likewise opened
            // once.
            Validation v = Validate(*validators, Structure::Clsid, root, L"CLSID\\" + clsid);
            EXPECT_EQ(v.status, RSS_VALID);
            EXPECT_EQ(progIdOpens.Count(), 1);
        }
    }
}

// References the whitelist covers are acceptable and never opened.
TEST(ProgIdValidator, WhitelistedReferencesAreNeverOpened)
{
    // Planted in HKLM only and kept until the test ends, so the strict run below sees the same
    // keys.
    PlantedClasses planted;
    const std::wstring progId = L"KvTest.Listed", clsid = TestGuid(410), curVer = L"KvTest.ListedVersion";
    planted.Str(HKEY_LOCAL_MACHINE, progId, L"", L"Listed");
    planted.Str(HKEY_LOCAL_MACHINE, progId + L"\\CLSID", L"", clsid);
    planted.Str(HKEY_LOCAL_MACHINE, progId + L"\\CurVer", L"", curVer);
    // Both targets would be bad, were they opened.
    planted.Key(HKEY_LOCAL_MACHINE, L"CLSID\\" + clsid);
    planted.Key(HKEY_LOCAL_MACHINE, curVer);

    auto whitelist = MakeWhitelist(false);
    whitelist->AddItem(L"CLSID:" + clsid, 1u << REGPROBLEM_FONT); // tagged items count in every category
    // Each item is a prefix, CLSID: or ProgId:, followed by the exact string the ProgId names.
    whitelist->AddItem(L"ProgId:" + curVer, 1u << REGPROBLEM_FONT);
    auto validators = CreateRegStructValidators(*whitelist);
    // Attempts also counts failed opens, so zero means neither target was even asked for.
    OpenCounter classOpens(clsid), versionOpens(curVer);
    Validation v = Validate(*validators, Structure::ProgId, HKEY_LOCAL_MACHINE, progId);
    EXPECT_EQ(v.status, RSS_VALID);
    EXPECT_TRUE(v.problems.empty());
    EXPECT_EQ(classOpens.Attempts(), 0);
    EXPECT_EQ(versionOpens.Attempts(), 0);

    // With a fresh chain set, the direct calls report the whitelist hit as the RSS_WHITELISTED bit
    // alongside RSS_VALID.
    CRegChainSet chain;
    EXPECT_EQ(validators->CheckClsidReference(clsid, chain, nullptr), RSS_VALID | RSS_WHITELISTED);
    EXPECT_EQ(validators->p_InspectProgId(chain, curVer, nullptr), RSS_VALID | RSS_WHITELISTED);

    // Without the whitelist both are bad.
    auto plain = MakeWhitelist(false);
    // This validator set is built on a whitelist without the two items.
    auto strict = CreateRegStructValidators(*plain);
    v = Validate(*strict, Structure::ProgId, HKEY_LOCAL_MACHINE, progId);
    // The two problems are the CLSID entry and the CurVer entry, whose targets are now opened and
    // judged.
    EXPECT_EQ(v.problems.size(), 2u);
}
