#pragma once
// What the scanning page tells the results page about the scan it ran: the
// status line it ended with and a number that changes with every new scan,
// so the results list is loaded (and ticked) once per scan, not per showing.
#include <string>

class IScanProgressSource {
public:
    virtual ~IScanProgressSource() = default;
    virtual std::wstring ScanStatusText() const = 0;
    virtual unsigned ScanSerial() const noexcept = 0;
};
