// The four COM scanners over the prefix's classes, with registrations of
// the tests' own planted in the machine's and the current user's classes.
#include "ComTestSupport.h"
#include "base/Text.h"
#include "registry/SimplePatternItCtrl.h"
#include "scan/ScannerTable.h"
#include "scanners/RegScannerProgId.h"
#include <gtest/gtest.h>

namespace {

// What the scan object hands the scanner factories.
struct ScanSetup {
    explicit ScanSetup(std::unique_ptr<CWhiteListSifter> w = MakeWhitelist(true))
        : whitelist(std::move(w)), validators(CreateRegStructValidators(*whitelist))
    {
    }
    std::unique_ptr<IScanner> Scanner(int category) const
    {
        ScannerContext context{GetNullBatch(), *whitelist, validators.get()};
        return GetScannerFactory(category)(context);
    }
    std::unique_ptr<CWhiteListSifter> whitelist;
    std::unique_ptr<CRegStructValidators> validators;
};

std::vector<ReportedProblem> Scan(const ScanSetup& setup, int category, const std::wstring& under)
{
    std::unique_ptr<IScanner> scanner = setup.Scanner(category);
    ScanRun run = RunScanner(*scanner);
    EXPECT_EQ(run.performTestExceptions, 0);
    return ReportedProblemsUnder(*scanner, under);
}

} // namespace

TEST(ComScanners, ProgIdExpressionChoosesTheKeys)
{
    auto ctrl = MakeRef<CSimplePatternItCtrl>();
    ctrl->AddLevel(CRegScannerProgId::kProgIdPattern);
    struct NameCase {
        const wchar_t* name;
        bool progId;
    };
    const NameCase cases[] = {
        {L"txtfile", true},         {L"Word.Document.8", true},  {L"KvTest.Prog", true},
        {L"Wow", true},             {L"xCLSID", true},           {L".txt", false},
        {L"CLSID", false},          {L"clsid", false},           {L"CLSIDFoo", false},
        {L"Software2", false},      {L"Interface", false},       {L"TypeLib", false},
        {L"*", false},              {L"{00000000-0000-0000-C000-000000000046}", false},
        {L"Windows Media Player", false}, {L"MIME", false},      {L"SVCID.Local", false},
        {L"CID", false},            {L"Component Categories", false},
    };
    for (const NameCase& c : cases) {
        TRefPtr<IIteratorCtrl> child;
        EXPECT_EQ(ctrl->Match(c.name, child) != 0, c.progId) << ToUtf8(c.name);
    }
}

// One run of each scanner over planted registrations: what each reports,
// under which category, and what it never opens.
TEST(ComScanners, ScannersReportThePlantedRegistrations)
{
    ComFiles files;
    PlantedClasses planted;
    const std::wstring emptyClass = TestGuid(1000), deadClass = TestGuid(1001), emptyIface = TestGuid(1002),
                       listedIface = TestGuid(1003), userLibrary = TestGuid(1004), deadIface = TestGuid(1005),
                       deadLibrary = TestGuid(1006);
    // ProgIds: one in the user's classes naming a class that is gone,
    // keys the expression refuses.
    planted.Str(HKEY_CURRENT_USER, L"KvTest.ScanProg", L"", L"Scan");
    planted.Str(HKEY_CURRENT_USER, L"KvTest.ScanProg\\CLSID", L"", deadClass);
    planted.Str(HKEY_LOCAL_MACHINE, L".kvtestext", L"", L"KvTest.ScanProg");
    planted.Key(HKEY_LOCAL_MACHINE, L"CLSIDKvTest");
    // Classes: an empty one, and one that is wholly invalid (named by the ProgId).
    planted.Key(HKEY_LOCAL_MACHINE, L"CLSID\\" + emptyClass);
    planted.Str(HKEY_LOCAL_MACHINE, L"CLSID\\" + deadClass + L"\\InprocServer32", L"", files.missing);
    // Interfaces: an empty one in the user's classes, two with a dead type
    // library, one of them covered by a type library exclusion.
    planted.Key(HKEY_CURRENT_USER, L"Interface\\" + emptyIface);
    for (const std::wstring& iface : {listedIface, deadIface}) {
        planted.Str(HKEY_LOCAL_MACHINE, L"Interface\\" + iface, L"", L"IKvTest");
        planted.Str(HKEY_LOCAL_MACHINE, L"Interface\\" + iface + L"\\TypeLib", L"", deadLibrary);
    }
    // A type library registered only for the current user.
    planted.Str(HKEY_CURRENT_USER, L"TypeLib\\" + userLibrary + L"\\1.0\\0\\win32", L"", files.missing);

    auto whitelist = MakeWhitelist(true);
    whitelist->AddItem(L"Interface\\" + listedIface + L"\\TypeLib", 1u << REGPROBLEM_TYPELIB);
    ScanSetup setup(std::move(whitelist));

    EXPECT_EQ(Scan(setup, REGPROBLEM_COM, L"{4B5E1A00"),
              (std::vector<ReportedProblem>{
                  {ClassesPath(HKEY_CURRENT_USER, L"Interface\\" + emptyIface), L"", L"", 14, 0x04000001},
                  {ClassesPath(HKEY_LOCAL_MACHINE, L"Interface\\" + deadIface), L"TypeLib", deadLibrary, 14,
                   0x04000121}}));
    {
        OpenCounter refusedExt(L".kvtestext"), refusedPrefix(L"CLSIDKvTest");
        // The class is walked for the ProgId; its own problem waits for the class scanner.
        EXPECT_EQ(Scan(setup, REGPROBLEM_FILE_ASSOC, L"KvTest"),
                  (std::vector<ReportedProblem>{
                      {ClassesPath(HKEY_CURRENT_USER, L"KvTest.ScanProg"), L"CLSID", deadClass, 10, 0x01000220}}));
        EXPECT_EQ(refusedExt.Attempts(), 0);
        EXPECT_EQ(refusedPrefix.Attempts(), 0);
    }
    EXPECT_EQ(Scan(setup, REGPROBLEM_INVALID_CLASS_KEY, L"{4B5E1A00"),
              (std::vector<ReportedProblem>{
                  {ClassesPath(HKEY_LOCAL_MACHINE, L"CLSID\\" + emptyClass), L"", L"", 12, 0x05000001},
                  {ClassesPath(HKEY_LOCAL_MACHINE, L"CLSID\\" + deadClass), L"", L"", 12, 0x05000031}}));
    EXPECT_EQ(Scan(setup, REGPROBLEM_TYPELIB, L"{4B5E1A00"),
              (std::vector<ReportedProblem>{
                  {ClassesPath(HKEY_CURRENT_USER, L"TypeLib\\" + userLibrary), L"", L"", 14, 0x03000031}}));
}
