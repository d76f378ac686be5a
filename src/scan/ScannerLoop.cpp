/*
 * Drives one scanner through start, the test loop and end. It catches every exception so that one
 * failing scanner or item never stops the scan, and it counts what ran.
 */
#include "scan/ScannerLoop.h"
#include "logs/DebuggingLog.h"

ScannerLoopRun RunScannerLoop(IScanner& scanner, const ScannerLoopHooks& hooks)
{
    ScannerLoopRun run;
    auto cancelled = [&] { return hooks.cancelled && hooks.cancelled(); };
    try {
        scanner.OnStartScan();
    } catch (const CScanInitException& e) {
        LogExceptionToBatch(hooks.batch, e, L"Scan skipped due to error in OnStartScan");
        // A scanner that cannot start gets no loop and no OnEndScan.
        run.started = false;
        return run;
    } catch (...) {
        LogCaughtException(hooks.batch, L"OnStartScan");
    }

    int failuresInARow = 0;
    while (!cancelled()) {
        bool more;
        try {
            more = scanner.NextTest();
            if (more && hooks.location)
                hooks.location(scanner.GetCurrentLocation());
            // Only failures in a row count: 99 throws followed by one success reset the count to
            // 0.
            failuresInARow = 0;
        } catch (...) {
            LogCaughtException(hooks.batch, L"NextTest");
            if (++failuresInARow >= kMaxNextTestFailures)
                break;
            // Retries NextTest without calling PerformTest and without counting a test.
            continue;
        }
        if (!more)
            break;
        ++run.tests;
        try {
            scanner.PerformTest();
        } catch (...) {
            ++run.performTestExceptions;
            LogCaughtException(hooks.batch, L"PerformTest");
        }
    }

    try {
        scanner.OnEndScan(cancelled());
    } catch (...) {
        LogCaughtException(hooks.batch, L"OnEndScan");
    }
    return run;
}
