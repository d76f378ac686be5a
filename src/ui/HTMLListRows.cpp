/*
 * Keeps the problem list's rows in one vector and splits them into segments, each a group row
 * followed by its problem rows, so layout questions are answered per segment. A group's problem
 * heights are measured only when it opens, through SetExpanded or Remeasure calling
 * MeasureChildren, and are stored as running totals in the segment's tops. Layout caches running
 * totals of each segment's shown height in m_segmentTops and rebuilds them lazily after any change
 * clears m_layoutValid. ItemAt and TopOf pair a binary search over those totals with one inside
 * the segment, while ClickBox and RemoveProblem keep ticks, group counts and Index numbering in
 * step.
 */
#include "ui/HTMLListRows.h"
#include "scan/NewRegProblem.h"
#include <algorithm>

int CHTMLListRows::Insert(std::wstring text, int type, void* data, int height)
{
    HTMLLIST_ITEM item;
    item.Index = Count();
    item.Type = type;
    item.Text = std::move(text);
    item.Data = data;
    item.FixedHeight = height > 0;
    item.Height = height > 0 ? height : 0;
    // A problem row takes its tick from the problem's ProblemSelected flag, a group row starts
    // ticked, and any other row starts clear.
    if (const CNewRegProblem* problem = item.ProblemData())
        item.Check = problem->Has(CNewRegProblem::ProblemSelected) ? 1 : 0;
    else if (type == HTMLLIST_ITEM::Group)
        item.Check = 1;

    // A group row opens a new segment, so every problem row inserted after it joins that segment
    // until the next group row arrives.
    if (type == HTMLLIST_ITEM::Group) {
        item.Height = Measure(item);
        Segment s;
        s.start = item.Index;
        s.header = true;
        s.measured = false; // closed: its problems are measured when it opens
        m_segments.push_back(std::move(s));
    } else {
        // Problem rows before any group row form a headerless segment, which always shows and is
        // therefore measured from the start, with tops beginning as {0}.
        if (m_segments.empty()) {
            Segment s;
            s.start = item.Index;
            s.tops.push_back(0);
            m_segments.push_back(std::move(s));
        }
        Segment& s = m_segments.back();
        // Only a measured segment grows its tops here, which keeps count + 1 entries: tops {0,20}
        // plus a 30-pixel row becomes {0,20,50}.
        if (s.measured) {
            item.Height = Measure(item);
            s.tops.push_back(s.tops.back() + item.Height);
        }
        ++s.count;
    }
    m_items.push_back(std::move(item));
    m_layoutValid = false;
    return m_items.back().Index;
}

void CHTMLListRows::Clear()
{
    m_items.clear();
    m_segments.clear();
    m_layoutValid = false;
}

void CHTMLListRows::MeasureChildren(Segment& s)
{
    // Resets tops to {0} and adds each problem's height, so heights 20 and 30 give {0,20,50}.
    s.tops.assign(1, 0);
    s.tops.reserve(s.count + 1);
    for (int i = s.FirstChild(); i < s.End(); ++i) {
        HTMLLIST_ITEM& item = m_items[i];
        item.Height = Measure(item);
        s.tops.push_back(s.tops.back() + item.Height);
    }
    s.measured = true;
    m_layoutValid = false;
}

void CHTMLListRows::Remeasure()
{
    for (Segment& s : m_segments) {
        if (s.header)
            m_items[s.start].Height = Measure(m_items[s.start]);
        // A closed group marks its tops stale so that the new width is applied when the group next
        // opens.
        if (Open(s))
            MeasureChildren(s);
        else
            s.measured = false;
    }
    m_layoutValid = false;
}

int CHTMLListRows::SegmentHeight(const Segment& s) const
{
    int height = s.header ? m_items[s.start].Height : 0;
    if (Open(s) && s.measured)
        height += s.tops.back();
    return height;
}

void CHTMLListRows::Layout() const
{
    if (m_layoutValid)
        return;
    // m_segmentTops holds one entry more than there are segments: entry k is segment k's top and
    // the last entry is the total height.
    m_segmentTops.assign(1, 0);
    for (const Segment& s : m_segments)
        m_segmentTops.push_back(m_segmentTops.back() + SegmentHeight(s));
    m_layoutValid = true;
}

int CHTMLListRows::TotalHeight() const
{
    Layout();
    return m_segmentTops.back();
}

int CHTMLListRows::SegmentOf(int index) const
{
    // Finds the first segment starting after index and steps back one: with starts {0,5,9}, index
    // 7 stops at position 2, giving segment 1.
    const auto after = std::upper_bound(m_segments.begin(), m_segments.end(), index,
                                        [](int i, const Segment& s) { return i < s.start; });
    return static_cast<int>(after - m_segments.begin()) - 1;
}

int CHTMLListRows::ItemAt(int y) const
{
    Layout();
    if (y < 0 || y >= m_segmentTops.back())
        return -1;
    // Same search on y: with segment tops {0,40,100}, y 55 gives k 1 and offset 15.
    const int k = static_cast<int>(std::upper_bound(m_segmentTops.begin(), m_segmentTops.end(), y) -
                                   m_segmentTops.begin()) - 1;
    const Segment& s = m_segments[k];
    int offset = y - m_segmentTops[k];
    if (s.header) {
        if (offset < m_items[s.start].Height)
            return s.start;
        offset -= m_items[s.start].Height;
    }
    // The last entry of tops equals the segment's problem height, so an offset inside it yields a
    // child below count.
    const int child = static_cast<int>(std::upper_bound(s.tops.begin(), s.tops.end(), offset) - s.tops.begin()) - 1;
    return child < s.count ? s.FirstChild() + child : -1;
}

bool CHTMLListRows::IsShown(int index) const
{
    if (index < 0 || index >= Count())
        return false;
    const Segment& s = m_segments[SegmentOf(index)];
    // A segment's first row always shows; its other rows show only when the segment is open, which
    // headerless segments always are.
    return index == s.start || Open(s);
}

int CHTMLListRows::TopOf(int index) const
{
    if (!IsShown(index))
        return -1;
    Layout();
    const int k = SegmentOf(index);
    const Segment& s = m_segments[k];
    if (s.header && index == s.start)
        return m_segmentTops[k];
    // A problem's top is its segment's top, plus the header height, plus the running total of the
    // problems above it.
    return m_segmentTops[k] + (s.header ? m_items[s.start].Height : 0) + s.tops[index - s.FirstChild()];
}

int CHTMLListRows::First() const
{
    return m_items.empty() ? -1 : 0;
}

int CHTMLListRows::Last() const
{
    if (m_segments.empty())
        return -1;
    const Segment& s = m_segments.back();
    // The last shown row is the final problem of an open last segment, otherwise that segment's
    // first row.
    return Open(s) && s.count > 0 ? s.End() - 1 : s.start;
}

int CHTMLListRows::Next(int index) const
{
    if (index < 0 || index >= Count())
        return -1;
    const Segment& s = m_segments[SegmentOf(index)];
    // From a closed group's row, its hidden problems are skipped, landing on the next segment's
    // first row.
    const int next = index == s.start && !Open(s) ? s.End() : index + 1;
    return next < Count() ? next : -1;
}

int CHTMLListRows::Previous(int index) const
{
    if (index <= 0 || index > Count())
        return -1;
    const int previous = index - 1;
    const Segment& s = m_segments[SegmentOf(previous)];
    // index may equal Count(), which yields the last shown row; a row above that sits in a closed
    // segment is hidden, so its group row is returned instead.
    return Open(s) ? previous : s.start;
}

int CHTMLListRows::GroupOf(int index) const
{
    if (index < 0 || index >= Count())
        return -1;
    const Segment& s = m_segments[SegmentOf(index)];
    return s.header ? s.start : -1;
}

void CHTMLListRows::SetExpanded(int group, bool expanded)
{
    if (group < 0 || group >= Count() || m_items[group].Type != HTMLLIST_ITEM::Group)
        return;
    Segment& s = m_segments[SegmentOf(group)];
    m_items[group].Expanded = expanded;
    if (expanded && !s.measured)
        MeasureChildren(s);
    m_layoutValid = false;
}

void CHTMLListRows::UpdateGroupCheck(const Segment& s)
{
    if (!s.header)
        return;
    HTMLLIST_ITEM& group = m_items[s.start];
    if (const HTMLListGroupCounts* counts = group.GroupData())
        group.Check = counts->Ticked <= 0 ? 0 : (counts->Ticked >= counts->Listed ? 1 : 2);
}

void CHTMLListRows::ClickBox(int index)
{
    if (index < 0 || index >= Count())
        return;
    HTMLLIST_ITEM& item = m_items[index];
    const Segment& s = m_segments[SegmentOf(index)];
    if (item.Type == HTMLLIST_ITEM::Group) {
        HTMLListGroupCounts* counts = item.GroupData();
        // With counts, a group is fully ticked only when it lists at least one problem and all of
        // them are ticked; without counts, its own Check decides.
        const bool allTicked = counts ? counts->Ticked >= counts->Listed && counts->Listed != 0 : item.Check == 1;
        const bool tick = !allTicked;
        for (int i = s.FirstChild(); i < s.End(); ++i) {
            HTMLLIST_ITEM& child = m_items[i];
            if (CNewRegProblem* problem = child.ProblemData())
                tick ? problem->Set(CNewRegProblem::ProblemSelected) : problem->Clear(CNewRegProblem::ProblemSelected);
            child.Check = tick ? 1 : 0;
        }
        if (counts)
            counts->Ticked = tick ? counts->Listed : 0;
        item.Check = tick ? 1 : 0;
        return;
    }
    const bool tick = item.Check != 1;
    if (CNewRegProblem* problem = item.ProblemData())
        tick ? problem->Set(CNewRegProblem::ProblemSelected) : problem->Clear(CNewRegProblem::ProblemSelected);
    item.Check = tick ? 1 : 0;
    // A problem inside a group moves Ticked by one, then the group's three-state box is recomputed
    // from the counts.
    if (s.header) {
        if (HTMLListGroupCounts* counts = m_items[s.start].GroupData())
            counts->Ticked += tick ? 1 : -1;
        UpdateGroupCheck(s);
    }
}

int CHTMLListRows::RemoveProblem(int index, bool wasTicked)
{
    if (index < 0 || index >= Count() || m_items[index].Type != HTMLLIST_ITEM::Problem)
        return 0;
    const int k = SegmentOf(index);
    Segment& s = m_segments[k];
    if (s.header) {
        if (HTMLListGroupCounts* counts = m_items[s.start].GroupData()) {
            if (wasTicked)
                --counts->Ticked;
            --counts->Listed;
        }
    }
    // Drops the removed child's end entry and shifts later entries up: tops {0,20,50,60} losing
    // child 1 (30 pixels) becomes {0,20,30}.
    if (s.measured) {
        const int child = index - s.FirstChild();
        const int height = s.tops[child + 1] - s.tops[child];
        s.tops.erase(s.tops.begin() + child + 1);
        for (size_t j = child + 1; j < s.tops.size(); ++j)
            s.tops[j] -= height;
    }
    --s.count;
    int from = index, removed = 1;
    // Removing a group's last problem also removes the group row, two rows starting at the group.
    if (s.count == 0 && s.header) {
        from = s.start;
        removed = 2;
    }
    m_items.erase(m_items.begin() + from, m_items.begin() + from + removed);
    if (removed == 2 || (s.count == 0 && !s.header))
        m_segments.erase(m_segments.begin() + k);
    else
        UpdateGroupCheck(s);
    // Segments starting after the removed rows move up by removed, and each later row's Index is
    // renumbered to its new position.
    for (size_t j = 0; j < m_segments.size(); ++j)
        if (m_segments[j].start > from)
            m_segments[j].start -= removed;
    for (int i = from; i < Count(); ++i)
        m_items[i].Index = i;
    m_layoutValid = false;
    return removed;
}
