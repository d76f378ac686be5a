#pragma once
// A button box whose buttons all have one size, with margins round each.
#include "ui/BaseButtonBox.h"

struct ButtonBoxMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The index-th button's rectangle inside its row.
RECT FixedButtonRect(const RECT& row, int index, int columns, const ButtonBoxMargins& margins, int width, int height);

class CBaseButtonBoxFixed : public CBaseButtonBox {
public:
    // Keeps the size (pixels) and sets the list's column width and row height.
    void SetButtonSize(const ButtonBoxMargins& margins, int width, int height);
    const ButtonBoxMargins& Margins() const noexcept { return m_margins; }
    int ButtonWidth() const noexcept { return m_width; }
    int ButtonHeight() const noexcept { return m_height; }
    int RowHeight() const noexcept { return m_margins.top + m_height + m_margins.bottom; }

    bool GetButtonRect(int index, RECT& rect) const override;

protected:
    CBaseButtonBoxFixed() = default;

private:
    ButtonBoxMargins m_margins;
    int m_width = 0;
    int m_height = 0;
};
