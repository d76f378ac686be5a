// What repair would remove for each kind of problem: the bad entry alone,
// never the registration that holds it, unless the registration is wholly
// invalid.
#include "ComTestSupport.h"
#include <gtest/gtest.h>

TEST(RepairTargets, OnlyTheBadEntryGoes)
{
    ComFiles files;
    PlantedClasses planted;
    const HKEY root = HKEY_CURRENT_USER;
    // cls has a sound LocalServer32 but a TreatAs naming TestGuid(1109), which is never planted.
    // dead has only a missing server. valueCls holds LocalServer32 as a value rather than a key.
    // prog has one dead verb and one dead handler beside sound ones; Good names cls.
    const std::wstring cls = L"CLSID\\" + TestGuid(1100), dead = L"CLSID\\" + TestGuid(1101),
                       valueCls = L"CLSID\\" + TestGuid(1102), prog = L"KvTest.Repair";
    planted.Str(root, cls + L"\\LocalServer32", L"", files.existing);
    planted.Str(root, cls + L"\\TreatAs", L"", TestGuid(1109));
    planted.Str(root, dead + L"\\InprocServer32", L"", files.missing);
    planted.Str(root, valueCls, L"", L"Class");
    planted.Str(root, valueCls, L"LocalServer32", files.missing);
    planted.Str(root, prog, L"", L"Repair");
    planted.Str(root, prog + L"\\shell\\open\\command", L"", files.missing);
    planted.Str(root, prog + L"\\shell\\edit\\command", L"", files.existing);
    planted.Str(root, prog + L"\\shellex\\ContextMenuHandlers\\Dead", L"", TestGuid(1108));
    planted.Str(root, prog + L"\\shellex\\ContextMenuHandlers\\Good", L"", TestGuid(1100));

    auto whitelist = MakeWhitelist(false);
    auto validators = CreateRegStructValidators(*whitelist);
    struct Expected {
        Structure structure;
        std::wstring path;
        std::vector<std::wstring> repairs;
    };
    // With an empty relPath this ends in a backslash, so each expected path is at followed by the
    // planted path.
    const std::wstring at = ClassesPath(root, L"");
    // Only dead, whose one entry is bad, is removed whole. The value form puts the value name in
    // square brackets after its key.
    const Expected cases[] = {
        {Structure::Clsid, cls, {L"RegKey:" + at + cls + L"\\TreatAs"}},
        {Structure::Clsid, dead, {L"RegKey:" + at + dead}},
        {Structure::Clsid, valueCls, {L"RegValue:" + at + valueCls + L"\\[LocalServer32]"}},
        {Structure::ProgId,
         prog,
         {L"RegKey:" + at + prog + L"\\shell\\open", L"RegKey:" + at + prog + L"\\shellex\\ContextMenuHandlers\\Dead"}},
    };
    // The repairs are compared in order, so they must come back in the order the validator reports
    // the problems.
    for (const Expected& c : cases)
        EXPECT_EQ(Validate(*validators, c.structure, root, c.path).repairs, c.repairs);
}
