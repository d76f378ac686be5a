#pragma once
// The scan driver's loop over one category's scanner, also run by the tests
// that drive a scanner on its own: OnStartScan, then NextTest and PerformTest
// until the walk is over or the run is cancelled, then OnEndScan.
#include "scan/Scanner.h"
#include <functional>
#include <string>

class CLogBatch;

// A scanner whose NextTest throws this many times in a row is stuck: its
// category ends rather than the scan spinning for ever.
constexpr int kMaxNextTestFailures = 100;

struct ScannerLoopHooks {
    CLogBatch* batch = nullptr;                          // where caught exceptions are logged
    std::function<bool()> cancelled;                     // asked before every test; none: never
    std::function<void(std::wstring location)> location; // each test's location; none: not read
};

struct ScannerLoopRun {
    bool started = true;            // false: OnStartScan threw CScanInitException, nothing else ran
    int tests = 0;                  // NextTest calls that found a test
    int performTestExceptions = 0;  // caught around PerformTest
};

// Any other exception is logged under the batch and the loop goes on; a
// scanner that cannot start is logged as skipped.
ScannerLoopRun RunScannerLoop(IScanner& scanner, const ScannerLoopHooks& hooks);
