#pragma once
// What the registry scan page asks of the page on its results tab.
class IScanResultsView {
public:
    virtual ~IScanResultsView() = default;
    // The current scan object is about to be destroyed because a new scan
    // starts: forget every problem of it (a list must never point into a
    // destroyed scan).
    virtual void ReleaseScanResults() = 0;
    // A scan that found problems ended while AutoRepair is on: the page
    // offers the automatic repair.
    virtual void StartAutoRepair() = 0;
};
