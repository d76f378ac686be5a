/*
 * Answers whether high contrast is on through a replaceable function pointer, by default
 * SystemParametersInfoW; a scoped object swaps the pointer in and puts the earlier one back when
 * destroyed.
 */
#include "ui/HighContrast.h"

namespace {

bool SystemHighContrast()
{
    HIGHCONTRASTW contrast{sizeof contrast};
    // A failed call counts as no high contrast.
    return ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

HighContrastQuery g_query = &SystemHighContrast;

} // namespace

bool IsHighContrast()
{
    return g_query();
}

ScopedHighContrastQuery::ScopedHighContrastQuery(HighContrastQuery query) : m_previous(g_query)
{
    g_query = query;
}

ScopedHighContrastQuery::~ScopedHighContrastQuery()
{
    g_query = m_previous;
}
