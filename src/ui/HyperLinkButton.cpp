#include "ui/HyperLinkButton.h"

bool LinkEmphasised(int underlineMode, UINT itemState, bool hovered)
{
    if (underlineMode == kLinkUnderlineAlways)
        return true;
    if (underlineMode != kLinkUnderlineHover)
        return false;
    return hovered || (itemState & (ODS_SELECTED | ODS_DEFAULT)) != 0;
}
