// Type library and interface registrations.
#include "ComCaseTable.h"
#include "base/Text.h"

namespace {

// Each case is a label, the values planted under the library key as {subkey, value name, data},
// the expected status, and the expected problems as {subkey, value name, data, code}. A problem at
// subkey "" with status RSS_INVALID means the library is refused as a whole. A problem with status
// RSS_VALID leaves the library standing, with just that subkey or value reported.
const std::vector<ComCase> kTypeLibCases = {
    {"sound library",
     {{L"1.0", L"", L"Test Library"}, {L"1.0\\0\\win32", L"", L"{E}"}, {L"1.0\\FLAGS", L"", L"0"},
      {L"1.0\\HELPDIR", L"", L""}},
     RSS_VALID,
     {}},
    {"empty platform file among sound ones",
     {{L"1.0\\0\\win32", L"", L""}, {L"1.0\\0\\win64", L"", L"{E}"}},
     RSS_VALID,
     {{L"1.0\\0", L"win32", L"", 0x03000301}}},
    {"the only platform file gone: the library goes as one",
     {{L"1.0\\0\\win32", L"", L"{M}"}, {L"1.0\\FLAGS", L"", L"0"}},
     RSS_INVALID,
     {{L"", L"", L"", 0x03000031}}},
    {"a dead locale beside a sound one",
     {{L"1.0\\0\\win32", L"", L"{E}"}, {L"1.0\\409\\win32", L"", L"{M}"}},
     RSS_VALID,
     {{L"1.0\\409", L"", L"", 0x03000231}}},
    {"an empty version beside a sound one",
     {{L"1.0\\0\\win32", L"", L"{E}"}, {L"2.0"}},
     RSS_VALID,
     {{L"2.0", L"", L"", 0x03000101}}},
    {"empty library key", {{L""}}, RSS_INVALID, {{L"", L"", L"", 0x03000001}}},
    {"other names in a locale block partial repair",
     {{L"1.0\\0\\win32", L"", L"{M}"}, {L"1.0\\0\\win64", L"", L"{E}"}, {L"1.0\\0\\arm64", L"", L"{E}"}},
     RSS_VALID,
     {}},
};

// Paths starting with "~" plant the key a value refers to. The BaseInterface value naming {G3} is
// accepted when ~Interface\{G3} is planted and reported when it is not. The TypeLib value is
// reported alike when no library is planted and when the planted one is wholly invalid. Status 0
// goes with an interface that is kept while one of its values is bad.
const std::vector<ComCase> kInterfaceCases = {
    {"sound interface",
     {{L"", L"", L"IKvTest"}, {L"NumMethods", L"", L"4"}, {L"ProxyStubClsid32", L"", L"{G1}"},
      {L"TypeLib", L"", L"{G2}"}, {L"TypeLib", L"Version", L"1.0"}, {L"~CLSID\\{G1}\\InprocServer32", L"", L"{E}"},
      {L"~TypeLib\\{G2}\\1.0\\0\\win32", L"", L"{E}"}},
     RSS_VALID,
     {}},
    {"TypeLib naming no library",
     {{L"", L"", L"IKvTest"}, {L"TypeLib", L"", L"{G2}"}},
     0,
     {{L"", L"TypeLib", L"{G2}", 0x04000121}}},
    {"TypeLib naming a wholly invalid library",
     {{L"", L"", L"IKvTest"}, {L"TypeLib", L"", L"{G2}"}, {L"~TypeLib\\{G2}\\1.0\\0\\win32", L"", L"{M}"}},
     0,
     {{L"", L"TypeLib", L"{G2}", 0x04000121}}},
    {"empty TypeLib", {{L"", L"", L"IKvTest"}, {L"TypeLib"}}, 0, {{L"", L"TypeLib", L"", 0x04000101}}},
    {"BaseInterface naming no interface",
     {{L"", L"", L"IKvTest"}, {L"BaseInterface", L"", L"{G3}"}},
     0,
     {{L"", L"BaseInterface", L"{G3}", 0x04000321}}},
    {"BaseInterface naming a sound interface",
     {{L"", L"", L"IKvTest"}, {L"BaseInterface", L"", L"{G3}"}, {L"~Interface\\{G3}", L"", L"IKvBase"}},
     RSS_VALID,
     {}},
    {"BaseInterface naming itself is a cycle",
     {{L"", L"", L"IKvTest"}, {L"BaseInterface", L"", L"{S}"}},
     0,
     {{L"", L"BaseInterface", L"{S}", 0x04000321}}},
    {"empty interface key", {{L""}}, RSS_INVALID, {{L"", L"", L"", 0x04000001}}},
    {"a proxy-stub class naming nothing is bad but has no report of its own",
     {{L"", L"", L"IKvTest"}, {L"ProxyStubClsid32", L"", L"{G1}"}},
     0,
     {}},
    {"only entry a dead proxy-stub class: the interface goes",
     {{L"ProxyStubClsid32", L"", L"{G1}"}},
     RSS_INVALID,
     {{L"", L"", L"", 0x04000031}}},
    {"a name outside the vocabulary blocks partial repair",
     {{L"", L"", L"IKvTest"}, {L"TypeLib", L"", L"{G2}"}, {L"Extra"}},
     RSS_UNRECOGNISED,
     {}},
};

} // namespace

TEST(TypeLibValidator, Table)
{
    // Each table starts from its own number, 500 here and 600 for interfaces, and the name test
    // below draws its GUIDs from 700 upward.
    RunComTable(Structure::TypeLib, kTypeLibCases, 500);
}

TEST(InterfaceValidator, Table)
{
    RunComTable(Structure::Interface, kInterfaceCases, 600);
}

// Version names are "major.minor" in hexadecimal digits (as type library
// registration writes them); locale ids are one to four hexadecimal digits
// without a leading zero.
TEST(TypeLibValidator, VersionAndLocaleNames)
{
    // One version name and one locale name, with whether each is expected to be accepted. The rows
    // try three dotted parts, a letter prefix, a hexadecimal minor and a version with no dot, and
    // locales with a leading zero, five digits, a non-hexadecimal digit and the four-digit FFFF.
    struct NameCase {
        const wchar_t* version;
        const wchar_t* lcid;
        bool versionAccepted;
        bool lcidAccepted;
    };
    const NameCase cases[] = {
        {L"1.0", L"409", true, true},   {L"1.0.0", L"409", false, true}, {L"v1", L"409", false, true},
        {L"1.a", L"409", true, true},   {L"12", L"0", true, true},       {L"1.0", L"0409", true, false},
        {L"1.0", L"10409", true, false}, {L"1.0", L"4g9", true, false},  {L"1.0", L"FFFF", true, true},
    };
    ComFiles files;
    auto whitelist = MakeWhitelist(false);
    auto validators = CreateRegStructValidators(*whitelist);
    int index = 700;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(ToUtf8(std::wstring(c.version) + L"\\" + c.lcid));
        PlantedClasses planted;
        const std::wstring library = L"TypeLib\\" + TestGuid(index++);
        const std::wstring locale = std::wstring(c.version) + L"\\" + c.lcid;
        // A missing win32 file sits beside an existing win64 one, so an accepted locale keeps the
        // library valid but still has its win32 value reported.
        planted.Str(HKEY_LOCAL_MACHINE, library + L"\\" + locale + L"\\win32", L"", files.missing);
        planted.Str(HKEY_LOCAL_MACHINE, library + L"\\" + locale + L"\\win64", L"", files.existing);
        Validation v = Validate(*validators, Structure::TypeLib, HKEY_LOCAL_MACHINE, library);
        std::vector<ReportedProblem> expected;
        // A refused version sinks the whole library at its key. An accepted version and locale
        // give the one win32 report. An accepted version with a refused locale, such as 0409 or
        // 4g9, expects no report at all and still RSS_VALID.
        if (!c.versionAccepted)
            expected.push_back({ClassesPath(HKEY_LOCAL_MACHINE, library), L"", L"", 14, 0x03000031});
        else if (c.lcidAccepted)
            expected.push_back(
                {ClassesPath(HKEY_LOCAL_MACHINE, library + L"\\" + locale), L"win32", files.missing, 14, 0x03000311});
        EXPECT_EQ(v.problems, expected);
        EXPECT_EQ(v.status, c.versionAccepted ? RSS_VALID : RSS_INVALID);
    }
}
