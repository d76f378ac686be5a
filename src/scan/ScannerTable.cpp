/*
 * Keeps two process-wide tables: test overrides per category and the registered built-in set.
 * Lookups prefer an override. Follow-up factories and the two makers come only from the built-in
 * set, and each gives null while nothing is registered.
 */
#include "scan/ScannerTable.h"

namespace {

std::array<ScannerFactory, kProblemCategoryCount>& Overrides()
{
    static std::array<ScannerFactory, kProblemCategoryCount> overrides{};
    return overrides;
}

BuiltInScannerSet& BuiltIn()
{
    static BuiltInScannerSet set;
    return set;
}

} // namespace

void SetBuiltInScanners(const BuiltInScannerSet& set)
{
    BuiltIn() = set;
}

ScannerFactory GetScannerFactory(int category)
{
    // An id outside the category range yields null rather than indexing the arrays.
    if (category < 0 || category >= kProblemCategoryCount)
        return nullptr;
    if (ScannerFactory factory = Overrides()[category])
        return factory;
    return BuiltIn().factories[category];
}

ScannerFactory GetFollowUpScannerFactory(int category)
{
    if (category < 0 || category >= kProblemCategoryCount)
        return nullptr;
    return BuiltIn().followUpFactories[category];
}

ScannerFactory SetScannerFactory(int category, ScannerFactory factory)
{
    // This is the factory in effect, which is the built-in one when no override was set, so
    // passing it back restores the same behaviour.
    ScannerFactory previous = GetScannerFactory(category);
    Overrides()[category] = factory;
    return previous;
}

std::shared_ptr<void> BeginScanThreadScope()
{
    auto begin = BuiltIn().beginScanThreadScope;
    return begin ? begin() : nullptr;
}

std::shared_ptr<CRegStructValidators> CreateScanValidators(const CWhiteListSifter& master)
{
    auto create = BuiltIn().createValidators;
    return create ? create(master) : nullptr;
}
