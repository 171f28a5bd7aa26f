#include "editor/skyundolist.h"

#include <algorithm>

void TSkyUndoList::AddUndo(TSkyUndoKind kind, SkyPos p1, SkyPos p2, const QString& text, bool merge)
{
    m_items.erase(m_items.begin() + m_position, m_items.end());
    if (int(m_items.size()) >= m_limit) {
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
    }
    if (merge && mergeInto(kind, p1, p2, text)) {
        m_lastMerge = merge;
        return;
    }
    m_lastMerge = merge;
    m_items.push_back(TSkyUndoItem{text, kind, p1, p2});
    m_position = int(m_items.size());
}

bool TSkyUndoList::mergeInto(TSkyUndoKind kind, SkyPos p1, SkyPos p2, const QString& text)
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
        if (p1.line == r.p2.line && p1.col >= lo && p1.col <= hi) {
            m_groupMerge = 4; // the new group folds into the previous one
            return true;
        }
        m_groupMerge = 0;
        return false;
    }
    if (m_groupMerge != 4)
        return false;
    if (kind == ukGroupEnd) {
        r.p1 = p1;
        r.p2 = p2;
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
        const int e = found.p2.col;
        if (p1.col >= e || e < p2.col) {
            const int drop = e - p1.col;
            found.text += drop > 0 ? text.mid(drop) : text;
        }
    }
    found.p2 = p2;
    return true;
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

void TSkyUndoList::SetUndoText(const QString& text)
{
    if (m_position > 0)
        m_items[size_t(m_position - 1)].text = text;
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
}
