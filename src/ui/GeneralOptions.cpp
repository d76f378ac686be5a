/*
 * Keeps one process-wide source: its answer for an option wins, and with no source, or nullopt
 * from it, the stored setting decides.
 */
#include "ui/GeneralOptions.h"

namespace {
GeneralOptionSource& Source()
{
    static GeneralOptionSource source;
    return source;
}
} // namespace

bool IsGeneralOptionSet(const IntSetting& option)
{
    if (const auto& source = Source()) {
        if (const auto live = source(option))
            return *live;
    }
    return ReadSetting(option) != 0;
}

void SetGeneralOptionSource(GeneralOptionSource source)
{
    Source() = std::move(source);
}
