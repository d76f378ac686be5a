#pragma once
// The "file named by a registry value must exist" scanner base.
#include "registry/RegStringIterator.h"
#include "scan/BaseScanner.h"

// Requires the file named by a string value to exist. The chain ends in a
// string value link (SetValueIterator); each value is judged with
// IsValidFilePath and a dead one is reported for deletion of the value.
class CBaseRegScannerFileOnRegValPath : public CBaseRegScanner {
public:
    using CBaseRegScanner::CBaseRegScanner;
    void PerformTest() override;

protected:
    // The value link, which is also the scanner's test iterator (owned).
    void SetValueIterator(CRegStringIterator* values);
    CRegStringIterator* ValueIterator() const noexcept { return m_values; }

private:
    CRegStringIterator* m_values = nullptr;
};
