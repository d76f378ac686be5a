// What each scanner of this area reports on a system that nobody broke: the
// throw-away prefix as Wine made it. Printed for people to judge.
#include "ScannerTestSupport.h"
#include "scanners/RegScannerAppPaths.h"
#include "scanners/RegScannerEmptyKeys.h"
#include "scanners/RegScannerFilePathRef.h"
#include "scanners/RegScannerFonts.h"
#include "scanners/RegScannerHelpFileInfo.h"
#include "scanners/RegScannerSharedDLLs.h"
#include "scanners/RegScannerSharedFolders.h"
#include "scanners/RegScannerShortcuts.h"
#include "scanners/RegScannerSoundAppEvents.h"
#include "scanners/RegScannerStartups.h"
#include "scanners/RegScannerUninstall.h"
#include <gtest/gtest.h>

namespace {

template <class T>
void Survey(const char* title)
{
    auto scanner = MakeTestScanner<T>();
    ScanRun run = RunScanner(*scanner);
    std::printf("[ survey ] %s: %d item(s) tested, %d exception(s)\n", title, run.tests, run.performTestExceptions);
    PrintProblems(*scanner, title);
}

} // namespace

// Run on demand: --gtest_also_run_disabled_tests --gtest_filter=*FreshPrefixSurvey*
TEST(FreshPrefixSurvey, DISABLED_PrintsWhatEachScannerReports)
{
    Survey<CRegScannerUninstall>("uninstall");
    Survey<CRegScannerFonts>("fonts");
    Survey<CRegScannerSharedDLLs>("shared dlls");
    Survey<CRegScannerAppPaths>("app paths");
    Survey<CRegScannerHelpFileInfo>("help files");
    Survey<CRegScannerStartups>("startups");
    Survey<CRegScannerFilePathRef>("file path references");
    Survey<CRegScannerShortcuts>("shortcuts");
    Survey<CRegScannerEmptyKeys>("empty keys");
    Survey<CRegScannerSharedFolders>("shared folders");
    Survey<CRegScannerSoundAppEvents>("sound events");
}
