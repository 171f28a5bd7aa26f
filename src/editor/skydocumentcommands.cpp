// What the editor widget needs of the document beyond typing and Enter: Backspace, Delete, Tab,
// word boundaries, word selection, dragging the selection, and lexing the visible start of a
// long line. Every deletion goes through deleteSelectionWithUndo, so undo puts back exactly what
// right-trimming took away.
#include "editor/skycolumns.h"
#include "editor/skydocument.h"

#include <algorithm>

// Walks the lines above upward and returns the indent of the first one whose indent is below
// `indent`, or 0 when none is. For example, with lines above indented 8 and then 4 and a caret
// indent of 8, the result is 4.
int TSkyDocument::smallerIndentAbove(int line, int indent) const
{
    for (int l = line - 1; l >= 1; --l) {
        const int n = indentOf(LineText(l));
        if (n < indent)
            return n;
    }
    return 0;
}

void TSkyDocument::settleCaret(bool collapse)
{
    // Collapsing is optional so that word selection and drag-and-drop can keep the selection they
    // just set.
    if (collapse)
        CollapseSelection(m_caret);
    // The caret column is stored in m_rememberedCol after each command that moves the caret.
    m_rememberedCol = m_caret.col;
    if (m_observer)
        m_observer->CaretMoved();
}

// Opens an undo group before deleting, and returns true only when there was a selection. A caller
// that gets true must add the matching ukGroupEnd, as KeyTab does, so that one undo restores both
// the deletion and what follows it.
bool TSkyDocument::deleteSelectionInGroup()
{
    if (!HasSelection())
        return false;
    m_undo.AddUndo(ukGroupBegin, m_anchor, m_active, QString(), false);
    deleteSelectionWithUndo();
    return true;
}

bool TSkyDocument::IsWordChar(QChar c) const
{
    // Every unit of 128 or above counts as a word character, including each half of a surrogate
    // pair, and so do digits. The remaining ASCII codes follow the parser's alphabet when there is
    // a parser, and letters and '_' otherwise.
    const char16_t u = c.unicode();
    if (u >= 128)
        return true;
    if (u >= '0' && u <= '9')
        return true;
    if (m_parser)
        return m_parser->alphabetSet().contains(u);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}

SkyPos TSkyDocument::WordLeft(SkyPos from) const
{
    // The column is turned into a unit index and capped at the text size, because the caret may
    // sit in virtual space past the line end.
    const int L = std::clamp(from.line, 1, LineCount());
    const QString text = LineText(L);
    const SkyPos previousEnd = L > 1 ? SkyPos{LineEndCol(L - 1), L - 1} : SkyPos{1, 1};
    const int index = std::min(SkyColumns::indexOfColumn(text, from.col), int(text.size()));
    // An empty line, or a caret inside or right after the leading blanks, jumps to the end of the
    // previous line, or to {1, 1} on the first line.
    if (text.isEmpty() || indentOf(text) >= index)
        return previousEnd;
    // The scan steps back over non-word characters and then over one word. For "  foo bar" with
    // the caret before 'b' (index 6), j goes to 5 and then to 2, the start of "foo".
    int j = index;
    while (j > 0 && !IsWordChar(text[j - 1]))
        --j;
    if (j == 0)
        return previousEnd;
    while (j > 0 && IsWordChar(text[j - 1]))
        --j;
    return SkyPos{SkyColumns::columnOfIndex(text, j), L};
}

SkyPos TSkyDocument::WordRight(SkyPos from) const
{
    const int L = std::clamp(from.line, 1, LineCount());
    const QString text = LineText(L);
    const int n = int(text.size());
    const int index = SkyColumns::indexOfColumn(text, from.col);
    // At or past the end of the text, the caret goes to column 1 of the next line, or to the end
    // of the last line.
    if (index >= n)
        return L < LineCount() ? SkyPos{1, L + 1} : SkyPos{LineEndCol(L), L};
    // The scan skips the rest of the current word and then the gap after it. For "foo, bar" from
    // index 0, j stops at 3 and then at 5, the start of "bar".
    int j = index;
    while (j < n && IsWordChar(text[j]))
        ++j;
    // The last character is not looked at as a word start: a word there ends at the line end.
    while (j < n - 1 && !IsWordChar(text[j]))
        ++j;
    if (j >= n - 1)
        return SkyPos{LineEndCol(L), L};
    return SkyPos{SkyColumns::columnOfIndex(text, j), L};
}

void TSkyDocument::KeyBackspace(bool ctrl)
{
    if (refuseEdit())
        return;
    PaintLock lock(*this);
    // Selects the range and deletes it through the undo path. An empty range only collapses the
    // selection.
    auto removeRange = [this](SkyPos anchor, SkyPos active) {
        SetSelection(anchor, active);
        if (HasSelection())
            deleteSelectionWithUndo();
        else
            CollapseSelection(m_caret);
    };
    // With Ctrl held, an existing selection is dropped and the deletion works from the caret.
    if (HasSelection() && !ctrl) {
        deleteSelectionWithUndo();
    } else {
        CollapseSelection(m_caret);
        const SkyPos at = m_caret;
        const int L = at.line;
        const int c = at.col;
        const QString text = LineText(L);
        const int end = SkyColumns::endColumn(text);
        const SkyPos previousEnd = L > 1 ? SkyPos{LineEndCol(L - 1), L - 1} : SkyPos{1, 1};
        // On an empty line, column 1 joins the line to the previous one. A caret further right in
        // virtual space moves back to one past the next smaller indent above and deletes nothing.
        if (text.isEmpty()) {
            if (c == 1) {
                if (L > 1)
                    removeRange(previousEnd, at);
            } else {
                m_caret.col = smallerIndentAbove(L, c - 1) + 1;
                CollapseSelection(m_caret);
            }
        } else if (c > end) {
            if (ctrl)
                removeRange(WordLeft(SkyPos{end, L}), at);
            else
                m_caret.col = c - 1;
        } else if (c == 1) {
            if (L > 1)
                removeRange(previousEnd, at);
        } else {
            const int indent = indentOf(text);
            const int index = SkyColumns::indexOfColumn(text, c);
            // The caret is right after the leading blanks, and the columns before it map one to
            // one onto units.
            const bool atIndentEnd = index == indent && index == c - 1;
            if (!atIndentEnd) {
                if (ctrl) {
                    removeRange(WordLeft(at), at);
                } else {
                    // One unit is removed, or two when the unit before the caret is the low half
                    // of a surrogate pair.
                    int before = index - 1;
                    if (before > 0 && text[before].isLowSurrogate() && text[before - 1].isHighSurrogate())
                        --before;
                    removeRange(SkyPos{SkyColumns::columnOfIndex(text, before), L}, at);
                }
            } else if (!ctrl || L == 1) {
                // Removes indent - d leading blanks so that the line takes the next smaller indent
                // above. With an indent of 8 and d = 4, columns 1 to 4 go and the caret lands on
                // column 5.
                const int d = smallerIndentAbove(L, indent);
                removeRange(SkyPos{1, L}, SkyPos{indent - d + 1, L});
                m_caret = SkyPos{d + 1, L};
            } else {
                removeRange(previousEnd, at);
            }
        }
    }
    m_caret = clampPos(m_caret, true);
    settleCaret();
}

void TSkyDocument::KeyDelete()
{
    if (refuseEdit())
        return;
    PaintLock lock(*this);
    if (HasSelection()) {
        deleteSelectionWithUndo();
    } else {
        const SkyPos at = m_caret;
        const QString text = LineText(at.line);
        const int index = SkyColumns::indexOfColumn(text, at.col);
        // At or past the text end, the line break (and any gap of virtual space) is deleted by
        // selecting back from column 1 of the next line. On the last line nothing happens.
        if (index >= text.size()) {
            if (at.line < LineCount()) {
                SetSelection(SkyPos{1, at.line + 1}, at);
                deleteSelectionWithUndo();
            }
        } else {
            // One character is deleted, which is two units for a surrogate pair.
            int units = 1;
            if (text[index].isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
                units = 2;
            SetSelection(SkyPos{SkyColumns::columnOfIndex(text, index + units), at.line}, at);
            deleteSelectionWithUndo();
        }
        // Forward deletion leaves the caret where it was.
        m_caret = at;
    }
    settleCaret();
}

void TSkyDocument::KeyTab(int tabWidth, bool tabAsByte)
{
    if (refuseEdit())
        return;
    PaintLock lock(*this);
    // A selection is replaced by the tab, and the group opened here is closed at the end so that
    // one undo restores both.
    const bool hadSelection = deleteSelectionInGroup();
    tabWidth = std::max(tabWidth, 1);
    const SkyPos at = m_caret;
    const QString line = LineText(at.line);
    // The width is counted in units, so with tabAsByte the caret advances one column in insert
    // mode, while at the line end it always advances tabWidth columns.
    const QString inserted = tabAsByte ? QStringLiteral("\t") : QString(tabWidth, QLatin1Char(' '));
    const int width = int(inserted.size());
    if (at.col >= SkyColumns::endColumn(line)) {
        // A tab or blanks at the line end would be trimmed away at once: only the caret moves.
        m_caret = clampPos(SkyPos{at.col + tabWidth, at.line});
    } else if (m_insertMode) {
        CollapseSelection(at);
        ReplaceSelection(inserted);
        m_caret = clampPos(SkyPos{at.col + width, at.line});
    } else {
        // Overwrites the characters under the inserted text; a wide character cut in half leaves a blank.
        int col = at.col;
        int index = SkyColumns::indexOfColumn(line, col);
        // Each step moves to the column of the next unit, or one column on when that column does
        // not advance. For example, overwriting with 4 blanks from column 3 when a two-column
        // character covers columns 6 and 7 stops at column 8, so one padding blank is added.
        while (index < line.size() && col < at.col + width) {
            const int next = SkyColumns::columnOfIndex(line, index + 1);
            col = next > col ? next : col + 1;
            index = SkyColumns::indexOfColumn(line, col);
        }
        SetSelection(at, SkyPos{col, at.line});
        ReplaceSelection(inserted + QString(std::max(col - at.col - width, 0), QLatin1Char(' ')));
        m_caret = clampPos(SkyPos{at.col + width, at.line});
    }
    if (hadSelection)
        m_undo.AddUndo(ukGroupEnd, m_caret, m_caret, QString(), false);
    settleCaret();
}

void TSkyDocument::SelectWordAt(SkyPos pos)
{
    pos = clampPos(pos);
    const QString text = LineText(pos.line);
    const int n = int(text.size());
    // Only ASCII word characters join into words. A non-ASCII character is selected alone, as one
    // unit or as a surrogate pair.
    auto isWord = [this](QChar c) { return c.unicode() < 128 && IsWordChar(c); };
    auto wideAt = [&](int i) { // the units of the non-ASCII character starting at i
        return text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate() ? 2 : 1;
    };
    int from = -1;
    int to = -1;
    const int index = std::min(SkyColumns::indexOfColumn(text, pos.col), n);
    const int indent = indentOf(text);
    // The scan looks left over non-word characters down to the indent. A non-ASCII character met
    // there is selected on its own.
    int j = index;
    while (j > indent && !isWord(text[j - 1])) {
        if (text[j - 1].unicode() >= 128) {
            to = j;
            from = j - 1;
            if (text[from].isLowSurrogate() && from > 0 && text[from - 1].isHighSurrogate())
                --from;
            break;
        }
        --j;
    }
    // The scan stopped at a word character, so the word is grown both ways. For "  foo  bar" with
    // the caret at index 6, j stops at 5 and the selection is "foo" (units 2 to 5).
    if (from < 0 && j > indent) {
        from = j - 1;
        while (from > 0 && isWord(text[from - 1]))
            --from;
        to = j;
        while (to < n && isWord(text[to]))
            ++to;
    }
    if (from < 0) {
        // Nothing was found to the left, so the scan looks right. Reaching the line end selects
        // the whole line.
        int k = index;
        while (k < n && !isWord(text[k]) && text[k].unicode() < 128)
            ++k;
        if (k >= n) {
            from = 0;
            to = n;
        } else if (text[k].unicode() >= 128) {
            from = k;
            to = k + wideAt(k);
        } else {
            from = to = k;
            while (to < n && isWord(text[to]))
                ++to;
        }
    }
    const SkyPos begin{SkyColumns::columnOfIndex(text, from), pos.line};
    const SkyPos end{SkyColumns::columnOfIndex(text, to), pos.line};
    SetSelection(begin, end);
    // The caret goes to the end of the word, and the selection is kept.
    m_caret = clampPos(end);
    settleCaret(false);
}

void TSkyDocument::MoveSelectionTo(SkyPos drop, bool copy)
{
    if (refuseEdit() || !HasSelection())
        return;
    drop = clampPos(drop);
    const SkyPos b = SelBegin();
    const SkyPos e = SelEnd();
    // A drop inside the selection, from its start up to but not including its end, does nothing.
    if (!(drop < b) && drop < e)
        return; // dropped onto itself
    PaintLock lock(*this);
    const QString text = GetSelText();
    // The whole move is one undo group, closed below.
    m_undo.AddUndo(ukGroupBegin, m_anchor, m_active, QString(), false);
    // Inserts the text at a collapsed caret. The end of the insertion is read from m_insertEnd
    // after SetSelText and recorded as a ukReplace.
    auto insertAt = [this, &text](SkyPos at) {
        m_caret = at;
        CollapseSelection(at);
        SetSelText(text);
        const SkyPos end = m_insertEnd;
        m_undo.AddUndo(ukReplace, at, end, QString(), false);
        return end;
    };
    SkyPos start = drop;
    SkyPos end;
    // A drop before the selection is not moved by deleting the source, so the source is deleted
    // first.
    if (drop < b) {
        if (!copy)
            deleteSelectionWithUndo();
        end = insertAt(drop);
    } else {
        // A drop after the selection is inserted first, which keeps b and e valid. Then the source
        // is removed and the new range is shifted back. For "abcXYZdef" with "XYZ" at columns 4 to
        // 7 dropped at column 10, the insertion ends at 13, and the range becomes columns 7 to 10.
        end = insertAt(drop);
        if (!copy) {
            const int removedLines = e.line - b.line;
            const bool endOnSameLine = end.line == drop.line;
            SetSelection(b, e);
            deleteSelectionWithUndo();
            if (drop.line == e.line) {
                start.col -= e.col - b.col;
                if (endOnSameLine)
                    end.col -= e.col - b.col;
            }
            start.line -= removedLines;
            end.line -= removedLines;
        }
    }
    SetSelection(start, end);
    m_caret = clampPos(end);
    m_undo.AddUndo(ukGroupEnd, m_anchor, m_active, QString(), false);
    settleCaret(false);
}

void TSkyDocument::TokenizeLineStart(int line, const TSkyStringList::LineView& view, int units,
                                     SkyLexContext& context, std::vector<SkyTokenRun>& runs) const
{
    // A line outside the list yields no runs.
    if (line < 0 || line >= m_lines.Count()) {
        runs.clear();
        return;
    }
    const qsizetype size = view.isAscii ? view.ascii.size() : view.text.size();
    // Without a lexer, or when the line fits within `units`, the whole line is lexed with the
    // caller's context.
    if (!m_lexer || size <= units) {
        tokenizeView(line, view, context, runs);
        return;
    }
    runs.clear();
    // Only a prefix is lexed, so the work is done on a copy, and the caller's context is not
    // advanced to a line end it never reached.
    SkyLexContext c = context;
    if (view.isAscii) {
        m_lexer->tokenize(view.ascii.first(units), line, c, runs);
    } else {
        // When the cut falls after the high half of a surrogate pair, one more unit is taken so
        // that the pair stays whole.
        const qsizetype n = view.text[units - 1].isHighSurrogate() ? units + 1 : units;
        m_lexer->tokenize(view.text.first(n), line, c, runs);
    }
}
