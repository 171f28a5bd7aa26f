#pragma once
// The edit history of an editor: replace, delete and line-break records bracketed into groups,
// with runs of typing merged into single records and a limit on the number of records.
#include <QString>
#include <deque>

// A text position: column (display cells) and line, both counted from 1.
struct SkyPos {
    int col = 1;
    int line = 1;
    bool operator==(const SkyPos&) const = default;
    bool operator<(const SkyPos& o) const { return line != o.line ? line < o.line : col < o.col; }
};

enum TSkyUndoKind : quint8 {
    ukNone = 0,
    ukReplace = 1,
    ukDelete = 2,
    ukLineBreak = 3,
    ukGroupBegin = 4,
    ukGroupEnd = 5,
};

struct TSkyUndoItem {
    QString text;
    TSkyUndoKind kind = ukNone;
    SkyPos p1;
    SkyPos p2;
    // For ukDelete: how many leading blanks of the text stood before the range's start (blanks
    // that right-trimming removed along with the deletion).
    int prefix = 0;
};

class TSkyUndoList {
public:
    static constexpr int DefaultLimit = 65536;

    void AddUndo(TSkyUndoKind kind, SkyPos p1, SkyPos p2, const QString& text, bool merge, int prefix = 0);
    int UndoCount() const { return m_position; }
    int RedoCount() const { return int(m_items.size()) - m_position; }

    // kind is ukNone when there is nothing to take.
    TSkyUndoItem PopUndo();
    TSkyUndoItem PopRedo();
    TSkyUndoKind PeekUndoKind() const { return m_position > 0 ? m_items[size_t(m_position - 1)].kind : ukNone; }
    TSkyUndoKind PeekRedoKind() const { return RedoCount() > 0 ? m_items[size_t(m_position)].kind : ukNone; }

    void SetUndoText(const QString& text, int prefix = 0);
    void SetRedoText(const QString& text);
    void SetUndoRange(SkyPos p1, SkyPos p2);
    void SetRedoRange(SkyPos p1, SkyPos p2);
    // The record before the position, or nullptr.
    TSkyUndoItem* LastRecord() { return m_position > 0 ? &m_items[size_t(m_position - 1)] : nullptr; }
    void ClearUndo();

    // The undo count at which the text equals the one last saved or loaded, or -1 when no undo
    // or redo can bring that text back (records were dropped, or a new edit cut off the redo
    // records leading to it). An emptied list is clean at 0.
    int CleanPosition() const { return m_cleanPosition; }
    void SetCleanPosition(int position) { m_cleanPosition = position; }

    int Limit() const { return m_limit; }
    void SetLimit(int limit) { m_limit = limit > 0 ? limit : 1; }
    const TSkyUndoItem& Item(int index) const { return m_items[size_t(index)]; }
    int Count() const { return int(m_items.size()); }

private:
    bool mergeInto(TSkyUndoKind kind, SkyPos p1, SkyPos p2, const QString& text, int prefix);
    bool endsWithOverwrite() const;

    std::deque<TSkyUndoItem> m_items;
    int m_position = 0;
    int m_limit = DefaultLimit;
    bool m_lastMerge = false;
    int m_groupMerge = 0;
    int m_cleanPosition = 0;
};
