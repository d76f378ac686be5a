#pragma once
// The rows of the problem list and their layout, without a window: group
// rows each followed by their problem rows, heights, which rows show, ticks.
// No cost grows with the number of rows where it can be avoided: heights of
// a group's problems are measured when the group first opens and kept as
// running totals, so finding the row at a height is a binary search.
#include "base/Windows.h"
#include <functional>
#include <string>
#include <vector>

class CNewRegProblem;

// The caller's record of a group: how many of its problems are listed and
// how many of them are ticked. The list keeps both up to date.
struct HTMLListGroupCounts {
    int Ticked = 0;
    int Listed = 0;
};

// One row. Data: a CNewRegProblem for a problem row (its ProblemSelected
// flag is the tick), an HTMLListGroupCounts for a group row.
struct HTMLLIST_ITEM {
    enum Kind { Problem = 1, Group = 2 };
    int Index = -1;          // position in the list, renumbered after a removal
    int Height = 0;          // pixels; 0 while not measured
    int Type = 0;            // Problem or Group
    std::wstring Text;       // problem: markup; group: plain text
    void* Data = nullptr;
    RECT Rect{};             // where it was drawn last (client coordinates)
    int Check = 0;           // 0 clear, 1 ticked, 2 partly ticked (groups)
    bool FixedHeight = false; // the caller gave the height: never measured
    bool Expanded = false;   // groups: the problem rows show

    CNewRegProblem* ProblemData() const { return Type == Problem ? static_cast<CNewRegProblem*>(Data) : nullptr; }
    HTMLListGroupCounts* GroupData() const { return Type == Group ? static_cast<HTMLListGroupCounts*>(Data) : nullptr; }
};

class CHTMLListRows {
public:
    // Height of a row at the current width.
    using Measurer = std::function<int(const HTMLLIST_ITEM&)>;
    void SetMeasurer(Measurer measurer) { m_measure = std::move(measurer); }

    // Appends a row: a problem row belongs to the last group row before it.
    // height 0: measured (a problem of a group that was never open: later).
    int Insert(std::wstring text, int type, void* data, int height);
    void Clear();
    // After a width change: every shown row again; groups that are closed
    // measure their problems when they next open.
    void Remeasure();

    int Count() const noexcept { return static_cast<int>(m_items.size()); }
    const HTMLLIST_ITEM& Item(int index) const { return m_items[index]; }
    HTMLLIST_ITEM& Item(int index) { return m_items[index]; }

    // ---- the shown rows, top to bottom; y counts from the first row's top ----
    int TotalHeight() const;
    int ItemAt(int y) const;      // -1 above the first or below the last row
    int TopOf(int index) const;   // -1 when the row does not show
    bool IsShown(int index) const;
    int First() const;            // -1 when empty
    int Last() const;
    int Next(int index) const;    // -1 after the last
    int Previous(int index) const;
    int GroupOf(int index) const; // the group row a problem row belongs to, -1 none

    // ---- changes ----
    void SetExpanded(int group, bool expanded);
    // A click on a row's box: a group ticks all its problems unless all are
    // ticked, then none; a problem row toggles its tick. Counts follow.
    void ClickBox(int index);
    // Removes a problem row, lowering its group's counts (ticked by
    // wasTicked), and the group row when no problem row is left under it.
    // Returns how many rows went (1 or 2).
    int RemoveProblem(int index, bool wasTicked);

private:
    // A group row and its problem rows (rows before the first group form a
    // segment without a header, always shown).
    struct Segment {
        int start = 0;           // first row of the segment
        bool header = false;     // rows[start] is a group row
        int count = 0;           // problem rows after the header
        bool measured = true;    // tops are valid
        std::vector<int> tops;   // tops[k]: height of problem rows before the k-th; count + 1 entries
        int FirstChild() const { return start + (header ? 1 : 0); }
        int End() const { return FirstChild() + count; }
    };

    bool Open(const Segment& s) const { return !s.header || m_items[s.start].Expanded; }
    int SegmentHeight(const Segment& s) const;
    int SegmentOf(int index) const;
    void Layout() const;
    void MeasureChildren(Segment& s);
    int Measure(const HTMLLIST_ITEM& item) const { return item.FixedHeight || !m_measure ? item.Height : m_measure(item); }
    void UpdateGroupCheck(const Segment& s);

    std::vector<HTMLLIST_ITEM> m_items;
    std::vector<Segment> m_segments;
    mutable std::vector<int> m_segmentTops; // running totals of shown heights per segment
    mutable bool m_layoutValid = false;
    Measurer m_measure;
};
