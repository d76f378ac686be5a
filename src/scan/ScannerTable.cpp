#include "scan/ScannerTable.h"
#include "scanners/BuiltInScanners.h"
#include <array>

namespace {

std::array<ScannerFactory, kProblemCategoryCount>& Overrides()
{
    static std::array<ScannerFactory, kProblemCategoryCount> overrides{};
    return overrides;
}

} // namespace

ScannerFactory GetScannerFactory(int category)
{
    if (category < 0 || category >= kProblemCategoryCount)
        return nullptr;
    if (ScannerFactory factory = Overrides()[category])
        return factory;
    return BuiltInScannerFactory(category);
}

ScannerFactory SetScannerFactory(int category, ScannerFactory factory)
{
    ScannerFactory previous = GetScannerFactory(category);
    Overrides()[category] = factory;
    return previous;
}
