#pragma once
// The automatic layout check of a shown dialog or page. It walks the visible
// children of the window and of every visible child dialog (pages, sub-pages)
// and finds three kinds of fault:
//   Outside   a child lies (partly) outside its parent's client area;
//   Overlap   two sibling controls that show text overlap. Group boxes,
//             tab controls and child dialogs hold other controls and never
//             count; pictures, icons, frames and progress bars show no text;
//   TextCut   a control's text does not fit it at the font it is drawn with
//             (& mnemonics as the control shows them). Plain statics and
//             buttons (push, check, radio, group caption) are measured at
//             their WM_GETFONT font; static text that wraps must fit in
//             height, anything else on one line. The program's owner-drawn
//             controls draw with fonts of their own, so the check asks the
//             C++ object behind the window (CWindow::FromHandle): a CLabel
//             at its label font and format, a CXPButton (tab selectors too)
//             at its painter's font inside the painter's text inset, a
//             CHyperLinkButton at its plain font (its small bitmap is not
//             counted). Other owner-drawn controls (HTML statics, image
//             labels, button boxes) draw what no single font measures and
//             are left out of this rule only. Statics with an ellipsis style
//             shorten their text on purpose and are left out of it too.
//
// Use in a window test, once the dialog is shown (and after a Pump):
//   uitest::ExpectSoundLayout(dialog.Handle());
//   uitest::ExpectSoundLayout(page, {.overlapAllowed = {{IDC_ICON, IDC_TITLE}}});
// Each fault is one test failure naming the control ids, their classes,
// texts and rectangles. LayoutFaults gives the same faults as values.
#include "base/Windows.h"
#include <string>
#include <utility>
#include <vector>

namespace uitest {

struct LayoutOptions {
    // Pairs of control ids (either order) allowed to overlap.
    std::vector<std::pair<int, int>> overlapAllowed;
    // Controls left out of every rule (for instance one placed partly
    // outside on purpose).
    std::vector<int> ignored;
};

enum class LayoutRule { Outside, Overlap, TextCut };

struct LayoutFault {
    LayoutRule rule;
    int id = 0;      // the control
    int otherId = 0; // the other control of an overlap
    std::wstring message;
};

std::vector<LayoutFault> LayoutFaults(HWND dialog, const LayoutOptions& options = {});
// Adds one test failure per fault.
void ExpectSoundLayout(HWND dialog, const LayoutOptions& options = {});

} // namespace uitest
