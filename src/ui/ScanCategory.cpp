/*
 * Holds a results-list category's number and display name.
 */
#include "ui/ScanCategory.h"

CScanCategory::CScanCategory(int category, std::wstring displayName)
    : m_category(category), m_displayName(std::move(displayName))
{
}
