// Class registrations, planted in the machine's and the current user's classes.
#include "ComCaseTable.h"
#include "common/NtRegistryHook.h"

namespace {

// Each case gets its own index, so its {S}, {G1} and {P1} names differ from every other case's. A
// path starting with ~ plants a second registration beside the one tested, as in ~CLSID\{G1},
// which gives a TreatAs something to name. Status is a set of RSS flags, and problems are compared
// in the order listed.
const std::vector<ComCase> kClsidCases = {
    {"only entry a server that is gone: the class goes as a whole",
     {{L"InprocServer32", L"", L"{M}"}},
     RSS_INVALID,
     {{L"", L"", L"", 0x05000031}}},
    {"a named class whose server is gone: the server goes",
     {{L"", L"", L"Gone Class"}, {L"InprocServer32", L"", L"{M}"}},
     0,
     {{L"", L"InprocServer32", L"{M}", 0x05000221}}},
    {"empty class key", {{L""}}, RSS_INVALID, {{L"", L"", L"", 0x05000001}}},
    {"good local server, TreatAs naming no class: only TreatAs goes",
     {{L"LocalServer32", L"", L"{E}"}, {L"TreatAs", L"", L"{G1}"}},
     RSS_VALID,
     {{L"", L"TreatAs", L"{G1}", 0x05000721}}},
    {"TreatAs naming a sound class",
     {{L"LocalServer32", L"", L"{E}"}, {L"TreatAs", L"", L"{G1}"}, {L"~CLSID\\{G1}\\InprocServer32", L"", L"{E}"}},
     RSS_VALID,
     {}},
    {"a name outside the vocabulary blocks partial repair",
     {{L"LocalServer32", L"", L"{E}"}, {L"TreatAs", L"", L"{G1}"}, {L"SomethingElse"}},
     RSS_VALID | RSS_UNRECOGNISED,
     {}},
    {"unknown name beside a dead server: nothing reported, not sound as a reference",
     {{L"InprocServer32", L"", L"{M}"}, {L"SomethingElse"}},
     RSS_UNRECOGNISED,
     {}},
    {"stale local server command line, ServerExecutable exists",
     {{L"LocalServer32", L"", L"\"{M}\" /automation"}, {L"LocalServer32", L"ServerExecutable", L"{E}"}},
     RSS_VALID,
     {}},
    {"stale local server command line, ServerExecutable gone too",
     {{L"", L"", L"Class"}, {L"Implemented Categories"}, {L"LocalServer32", L"", L"{M}"},
      {L"LocalServer32", L"ServerExecutable", L"{M}"}},
     0,
     {{L"", L"LocalServer32", L"{M}", 0x05000421}}},
    {"a server whose default value is not a string is passed over",
     {{L"InprocServer32", L"", L"", REG_BINARY}},
     RSS_VALID,
     {}},
    {"a server key without default value names no file",
     {{L"InprocServer32", L"ThreadingModel", L"Both"}},
     RSS_VALID,
     {}},
    {"a named value of a rule's name is checked as a value",
     {{L"", L"", L"Class"}, {L"", L"InprocServer32", L"{M}"}},
     0,
     {{L"", L"InprocServer32", L"{M}", 0x05000222}}},
    {"named values of other names are passed over",
     {{L"", L"AppID", L"not checked"}, {L"", L"Whatever", L"{M}"}},
     RSS_VALID,
     {}},
    {"TypeLib and ProgID naming nothing, one sound server",
     {{L"InprocServer32", L"", L"{E}"}, {L"TypeLib", L"", L"{G2}"}, {L"ProgID", L"", L"{P1}"}},
     RSS_VALID,
     {{L"", L"ProgID", L"{P1}", 0x05000A21}, {L"", L"TypeLib", L"{G2}", 0x05000821}}},
    {"empty TreatAs is a bad reference",
     {{L"InprocServer32", L"", L"{E}"}, {L"TreatAs", L"", L""}},
     RSS_VALID,
     {{L"", L"TreatAs", L"", 0x05000721}}},
    {"TreatAs naming a path, not a class, opens nothing and is bad",
     {{L"InprocServer32", L"", L"{E}"}, {L"AutoTreatAs", L"", L"..\\{G1}"}, {L"~CLSID\\..\\{G1}"}},
     RSS_VALID,
     {{L"", L"AutoTreatAs", L"..\\{G1}", 0x05000621}}},
    {"TreatAs naming a class that is wholly invalid",
     {{L"InprocServer32", L"", L"{E}"}, {L"AutoConvertTo", L"", L"{G1}"}, {L"~CLSID\\{G1}\\InprocServer32", L"", L"{M}"}},
     RSS_VALID,
     {{L"", L"AutoConvertTo", L"{G1}", 0x05000521}}},
};

} // namespace

TEST(ClsidValidator, Table)
{
    // Cases get indexes from 100 upward, so case k's own GUID is TestGuid((100+k)*10). The first
    // case thus uses TestGuid(1000) for {S} and TestGuid(1001) for {G1}.
    RunComTable(Structure::Clsid, kClsidCases, 100);
}

// A registration of the current user may point at one of the machine and
// the other way round: references are looked up in both places.
TEST(ClsidValidator, ReferencesAreFoundInEitherClassesPlace)
{
    ComFiles files;
    auto whitelist = MakeWhitelist(false);
    auto validators = CreateRegStructValidators(*whitelist);
    // Runs twice: first with the registration in the machine's classes and its TreatAs target in
    // the user's, then the reverse.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        HKEY other = root == HKEY_LOCAL_MACHINE ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
        PlantedClasses planted;
        // GUIDs 200 and 201 lie below the 1000 and up that the table derives from its indexes.
        const std::wstring self = L"CLSID\\" + TestGuid(200), target = TestGuid(201);
        planted.Str(root, self + L"\\InprocServer32", L"", files.existing);
        planted.Str(root, self + L"\\TreatAs", L"", target);
        // The target's only server is planted in the other root, so the TreatAs is sound only if
        // the lookup reaches past the registration's own root.
        planted.Str(other, L"CLSID\\" + target + L"\\InprocServer32", L"", files.existing);
        Validation v = Validate(*validators, Structure::Clsid, root, self);
        EXPECT_EQ(v.status, RSS_VALID);
        EXPECT_TRUE(v.problems.empty());

        // Broken in one place, sound in the other: the sound one counts.
        planted.Str(root, L"CLSID\\" + target + L"\\InprocServer32", L"", files.missing);
        v = Validate(*validators, Structure::Clsid, root, self);
        EXPECT_TRUE(v.problems.empty());
    }
}

// A 32-bit program registers its classes and interfaces in the 32-bit view,
// while its ProgIds and type libraries are shared by both views.
TEST(ClsidValidator, ReferencesAreFoundInThe32BitView)
{
    ComFiles files;
    auto whitelist = MakeWhitelist(false);
    auto validators = CreateRegStructValidators(*whitelist);
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        PlantedClasses planted;
        // The class named by the ProgId exists only under Wow6432Node, so the ProgId's CLSID
        // reference resolves only through the 32-bit view.
        const std::wstring progId = L"KvTest.Wow", clsid = TestGuid(220), iface = TestGuid(221),
                           base = TestGuid(222);
        planted.Str(root, progId, L"", L"32-bit");
        planted.Str(root, progId + L"\\CLSID", L"", clsid);
        planted.Str(root, L"Wow6432Node\\CLSID\\" + clsid + L"\\InprocServer32", L"", files.existing);
        planted.Str(root, L"Interface\\" + iface, L"", L"IKvWow");
        // The interface sits in the shared Interface key, while the base it names exists only
        // under Wow6432Node\Interface.
        planted.Str(root, L"Interface\\" + iface + L"\\BaseInterface", L"", base);
        planted.Str(root, L"Wow6432Node\\Interface\\" + base, L"", L"IKvWowBase");
        // The ProgId and the interface must both come out valid with nothing reported.
        Validation v = Validate(*validators, Structure::ProgId, root, progId);
        EXPECT_EQ(v.status, RSS_VALID);
        EXPECT_TRUE(v.problems.empty());
        v = Validate(*validators, Structure::Interface, root, L"Interface\\" + iface);
        EXPECT_EQ(v.status, RSS_VALID);
        EXPECT_TRUE(v.problems.empty());
    }
}

namespace {

// Replaces NtEnumerateValueKey in the hook table and fails every call, so no key's values can be
// listed while it is installed.
NTSTATUS NTAPI FailValueEnumeration(HANDLE, ULONG, KEY_VALUE_INFORMATION_CLASS, PVOID, ULONG, PULONG)
{
    return STATUS_INSUFFICIENT_RESOURCES;
}

// Set before the open hook is installed; the hook refuses any key whose object name contains it.
std::wstring g_deniedName;

NTSTATUS NTAPI DenyOneName(PHANDLE handle, ACCESS_MASK access, POBJECT_ATTRIBUTES oa)
{
    // The object name's Length counts bytes, hence the division by the character size. The match
    // is a case-sensitive substring search over the name as passed, whether full or relative.
    std::wstring_view name(oa->ObjectName->Buffer, oa->ObjectName->Length / sizeof(wchar_t));
    if (name.find(g_deniedName) != std::wstring_view::npos)
        return STATUS_ACCESS_DENIED;
    // Every other open goes through to the real entry point.
    return ScopedNtRegistryHook::Real().NtOpenKey(handle, access, oa);
}

} // namespace

// A registration that cannot be read completely is not judged, and one that
// cannot be opened (for a reason other than its absence) is not held
// against the registration that names it.
TEST(ClsidValidator, UnreadableRegistrationsAreNotJudged)
{
    ComFiles files;
    auto whitelist = MakeWhitelist(false);
    auto validators = CreateRegStructValidators(*whitelist);
    PlantedClasses planted;
    const std::wstring self = L"CLSID\\" + TestGuid(210), target = TestGuid(211);
    // The server names a missing file, and the TreatAs names a class that is never planted.
    planted.Str(HKEY_LOCAL_MACHINE, self + L"\\InprocServer32", L"", files.missing);
    planted.Str(HKEY_LOCAL_MACHINE, self + L"\\TreatAs", L"", target);
    {
        // The table starts as a copy of the real entry points with one replaced, and the hook is
        // held only for this block.
        NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
        table.NtEnumerateValueKey = &FailValueEnumeration;
        ScopedNtRegistryHook hook(table);
        // With value listing failing, the missing server is not reported, and the status carries
        // RSS_UNRECOGNISED_VALID instead.
        Validation v = Validate(*validators, Structure::Clsid, HKEY_LOCAL_MACHINE, self);
        EXPECT_EQ(v.status, RSS_UNRECOGNISED_VALID);
        EXPECT_TRUE(v.problems.empty());
    }
    {
        // The target GUID is refused at open, so the validator meets a refusal rather than an
        // absent key.
        g_deniedName = target;
        NtRegistryEntryPoints table = ScopedNtRegistryHook::Real();
        table.NtOpenKey = &DenyOneName;
        ScopedNtRegistryHook hook(table);
        CRegChainSet chain;
        // Checked directly, the refused reference yields RSS_NOT_FOUND and RSS_VALID combined.
        EXPECT_EQ(validators->CheckClsidReference(target, chain, nullptr), RSS_NOT_FOUND | RSS_VALID);
        Validation v = Validate(*validators, Structure::Clsid, HKEY_LOCAL_MACHINE, self);
        // The server is gone, the TreatAs cannot be judged: only the server goes.
        EXPECT_EQ(v.problems, (std::vector<ReportedProblem>{{ClassesPath(HKEY_LOCAL_MACHINE, self), L"InprocServer32",
                                                             files.missing, 12, 0x05000221}}));
    }
}
