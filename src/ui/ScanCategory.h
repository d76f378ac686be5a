#pragma once
// A category of the results list: the record behind its group row. The list
// keeps the two counts (problems listed, problems ticked) up to date as the
// user ticks and ignores.
#include "ui/HTMLListRows.h"
#include <string>

class CScanCategory : public HTMLListGroupCounts {
public:
    CScanCategory(int category, std::wstring displayName);

    int Category() const noexcept { return m_category; }
    const std::wstring& DisplayName() const noexcept { return m_displayName; }

private:
    int m_category;
    std::wstring m_displayName;
};
