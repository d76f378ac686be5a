/*
 * Gives every column of the startup list case-insensitive text order, then sorts it.
 */
#include "ui/ListCtrlStartups.h"

void CListCtrlStartups::SetUpSorting()
{
    SetComparerForAllColumns(&TextComparerCI::Instance());
    SortBy(1, 0);
}
