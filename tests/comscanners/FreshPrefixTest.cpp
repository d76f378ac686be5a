// A scan of the prefix as Wine made it: every problem reported must be one
// that is truly broken there.
#include "ComTestSupport.h"
#include "base/Text.h"
#include "scan/ScannerTable.h"
#include <gtest/gtest.h>

TEST(FreshPrefix, ReportsOnlyWhatIsBroken)
{
    auto whitelist = MakeWhitelist(true);
    auto validators = CreateRegStructValidators(*whitelist);
    std::vector<ReportedProblem> found;
    for (int category : {REGPROBLEM_COM, REGPROBLEM_FILE_ASSOC, REGPROBLEM_INVALID_CLASS_KEY, REGPROBLEM_TYPELIB}) {
        ScannerContext context{GetNullBatch(), *whitelist, validators.get()};
        std::unique_ptr<IScanner> scanner = GetScannerFactory(category)(context);
        ScanRun run = RunScanner(*scanner);
        EXPECT_GT(run.tests, 0) << category;
        EXPECT_EQ(run.performTestExceptions, 0) << category;
        for (ReportedProblem& p : ReportedProblems(*scanner))
            found.push_back(std::move(p));
    }
    // Wine's help protocol registration names versioned ProgIds in CurVer
    // that it never registers.
    const std::wstring classes = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\";
    const std::vector<ReportedProblem> expected = {
        {classes + L"ITSProtocol", L"CurVer", L"ITSProtocol1.0", 10, 0x01000120},
        {classes + L"MSFSStore", L"CurVer", L"MSFSStore1.0", 10, 0x01000120},
        {classes + L"MSITStore", L"CurVer", L"MSITStore1.0", 10, 0x01000120},
    };
    EXPECT_EQ(found, expected);
}
