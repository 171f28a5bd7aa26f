#include "editor/skyundolist.h"

#include <algorithm>

void TSkyUndoList::AddUndo(TSkyUndoKind kind, SkyPos p1, SkyPos p2, const QString& text, bool merge, int prefix)
{
    m_items.erase(m_items.begin() + m_position, m_items.end());
    if (m_cleanPosition > m_position)
        m_cleanPosition = -1;
    if (int(m_items.size()) >= m_limit) {
        const int before = int(m_items.size());
        // The oldest group goes whole, so that no half group is left to undo.
        if (m_items.front().kind == ukGroupBegin) {
            while (!m_items.empty()) {
                const TSkyUndoKind k = m_items.front().kind;
                m_items.pop_front();
                if (k == ukGroupEnd)
                    break;
            }
        } else {
            m_items.pop_front();
        }
        m_position = std::min(m_position, int(m_items.size()));
        if (m_cleanPosition >= 0)
            m_cleanPosition -= before - int(m_items.size());
        if (m_cleanPosition < 0)
            m_cleanPosition = -1;
    }
    if (merge && mergeInto(kind, p1, p2, text, prefix)) {
        m_lastMerge = merge;
        return;
    }
    m_lastMerge = merge;
    m_items.push_back(TSkyUndoItem{text, kind, p1, p2, prefix});
    m_position = int(m_items.size());
}

bool TSkyUndoList::mergeInto(TSkyUndoKind kind, SkyPos p1, SkyPos p2, const QString& text, int prefix)
{
    if (!m_lastMerge) {
        m_groupMerge = 0;
        return false;
    }
    if (m_position == 0)
        return false;
    TSkyUndoItem& r = m_items[size_t(m_position - 1)];
    if (r.kind == ukReplace && kind == ukReplace) {
        if (p1 != r.p2)
            return false;
        r.p2 = p2; // typing continues the insertion
        return true;
    }
    if (r.kind != ukGroupEnd)
        return false;
    if (m_groupMerge == 0 && kind == ukReplace) {
        // Typing continues after a group that ended with an insertion (typing over a selection).
        if (m_position < 2)
            return false;
        TSkyUndoItem& before = m_items[size_t(m_position - 2)];
        if (before.kind != ukReplace || before.p2 != p1)
            return false;
        before.p2 = p2;
        r.p1 = r.p2 = p2;
        return true;
    }
    if (kind == ukGroupBegin) {
        const int lo = std::min(r.p1.col, r.p2.col);
        const int hi = std::max(r.p1.col, r.p2.col);
        if (p1.line == r.p2.line && p1.col >= lo && p1.col <= hi && endsWithOverwrite()) {
            m_groupMerge = 4; // the new group folds into the previous one
            return true;
        }
        m_groupMerge = 0;
        return false;
    }
    if (m_groupMerge != 4)
        return false;
    if (kind == ukGroupEnd) {
        // The folded group is complete; what follows folds only through a new group begin.
        r.p1 = p1;
        r.p2 = p2;
        m_groupMerge = 0;
        return true;
    }
    if (kind != ukReplace && kind != ukDelete)
        return false;
    int j = m_position - 2;
    for (; j >= 0; --j) {
        const TSkyUndoKind k = m_items[size_t(j)].kind;
        if (k == ukGroupBegin)
            return false;
        if (k == kind)
            break;
    }
    if (j < 0)
        return false;
    TSkyUndoItem& found = m_items[size_t(j)];
    if (kind == ukDelete) {
        // The text starts `prefix` columns before P1; whatever of it lies inside the range
        // collected so far was typed within this group and is not collected again.
        const int e = found.p2.col;
        if (p1.col >= e || e < p2.col) {
            const int drop = e - (p1.col - prefix);
            found.text += drop > 0 ? text.mid(drop) : text;
        }
    }
    found.p2 = p2;
    return true;
}

// Whether the group that ends before the position overwrote text up to where it ends: its
// deletion runs forwards on one line to the group's end. Only then can a following group
// continue its deletion and insertion records.
bool TSkyUndoList::endsWithOverwrite() const
{
    const TSkyUndoItem& end = m_items[size_t(m_position - 1)];
    for (int j = m_position - 2; j >= 0; --j) {
        const TSkyUndoItem& item = m_items[size_t(j)];
        if (item.kind == ukGroupBegin)
            return false;
        if (item.kind == ukDelete)
            return item.p1.line == item.p2.line && item.p1.col <= item.p2.col && item.p2 == end.p2;
    }
    return false;
}

TSkyUndoItem TSkyUndoList::PopUndo()
{
    m_lastMerge = false;
    if (m_position == 0)
        return {};
    --m_position;
    return m_items[size_t(m_position)];
}

TSkyUndoItem TSkyUndoList::PopRedo()
{
    if (RedoCount() == 0)
        return {};
    return m_items[size_t(m_position++)];
}

void TSkyUndoList::SetUndoText(const QString& text, int prefix)
{
    if (m_position > 0) {
        m_items[size_t(m_position - 1)].text = text;
        m_items[size_t(m_position - 1)].prefix = prefix;
    }
}

void TSkyUndoList::SetRedoText(const QString& text)
{
    if (RedoCount() > 0)
        m_items[size_t(m_position)].text = text;
}

void TSkyUndoList::SetUndoRange(SkyPos p1, SkyPos p2)
{
    if (m_position > 0) {
        m_items[size_t(m_position - 1)].p1 = p1;
        m_items[size_t(m_position - 1)].p2 = p2;
    }
}

void TSkyUndoList::SetRedoRange(SkyPos p1, SkyPos p2)
{
    if (RedoCount() > 0) {
        m_items[size_t(m_position)].p1 = p1;
        m_items[size_t(m_position)].p2 = p2;
    }
}

void TSkyUndoList::ClearUndo()
{
    m_items.clear();
    m_position = 0;
    m_lastMerge = false;
    m_groupMerge = 0;
    m_cleanPosition = 0;
}
