/*
 * Holds the editor's text as a TSkyStringList of lines, together with the caret, the selection,
 * the undo records and the lexer's line states. Callbacks set in the constructor route each change
 * of the list into lineEdited. lineEdited moves the count of known states along with the lines. It
 * then either rescans at once or, between beginDeferredRescan and endDeferredRescan, widens a
 * dirty range that gets one rescan at the end. Otherwise, states are computed from the top when
 * they are asked for. Edits take a PaintLock, wrap changes of the list in BeginUpdate/EndUpdate
 * and add TSkyUndoItem records; Undo and Redo replay those records through replaceRange,
 * SetSelText and line splits and joins. A SkyPos is {col, line}, both counted from 1.
 */
#include "editor/skydocument.h"

#include "editor/skycolumns.h"

#include <algorithm>

namespace {

// Splits pasted or restored text into lines: CR LF, a lone CR and a lone LF each end a line,
// and a text ending with a line break ends with an empty line.
QStringList splitLines(const QString& text)
{
    // For example, "a\r\nb\n" gives ["a", "b", ""], and an empty text gives one empty line.
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        parts << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    parts << text.mid(start);
    return parts;
}

} // namespace

TSkyDocument::TSkyDocument()
{
    // An appended line is the last one; it shifts the later states by one.
    m_lines.AfterAdd = [this](TSkyStringList& lines) { lineEdited(lines.Count() - 1, lines.Count() - 1, 1); };
    // The rescan starts one line above the removed or inserted line, but never below 0.
    m_lines.AfterDelete = [this](int index) { lineEdited(std::max(index - 1, 0), index, -1); };
    m_lines.AfterInsert = [this](int index) { lineEdited(std::max(index - 1, 0), index, 1); };
    m_lines.AfterPut = [this](int index) { lineEdited(index, index, 0); };
    // States of a replaced text are computed as they are asked for, from the top.
    m_lines.AfterSetText = [this]() { forgetLineStates(0); };
    // A cleared list also ends the undo history, unless m_keepHistory is raised.
    m_lines.AfterClear = [this]() {
        endHistory();
        forgetLineStates(0);
    };
    m_lines.OnChanged = [this]() { storeChanged(); };
    m_lines.OnCleared = [this]() {
        if (m_observer)
            m_observer->TextChanged();
    };
    // The paint lock taken here is ended in AfterLoadOrSave, but only while a lock is still held.
    m_lines.BeforeLoad = [this]() {
        beginPaint();
        m_caret = {1, 1};
        m_anchor = m_active = m_caret;
        m_readOnly = false;
    };
    m_lines.AfterLoadOrSave = [this]() {
        if (m_paintLock > 0)
            endPaint();
        m_undo.ClearUndo();
        if (m_observer)
            m_observer->TextChanged();
    };
    // The document always holds at least one line; storeChanged adds one back if the list is
    // emptied.
    m_lines.Add(QString());
    m_lines.SetModified(false);
}

void TSkyDocument::beginPaint()
{
    // Locks nest, and the observer hears only about the outermost one.
    if (m_paintLock++ == 0 && m_observer)
        m_observer->BeginPaintLock();
}

void TSkyDocument::endPaint()
{
    // An endPaint with no lock held is ignored.
    if (m_paintLock > 0 && --m_paintLock == 0 && m_observer)
        m_observer->EndPaintLock();
}

void TSkyDocument::storeChanged()
{
    // Adding the empty line below can raise OnChanged again; the flag makes that inner call return
    // at once.
    if (m_inChangeHandling)
        return;
    m_inChangeHandling = true;
    {
        PaintLock lock(*this);
        if (m_lines.Count() == 0) {
            m_caret = {1, 1};
            m_lines.Add(QString());
        }
        m_caret = clampPos(m_caret);
        CollapseSelection(m_caret);
    }
    m_inChangeHandling = false;
    if (m_observer)
        m_observer->TextChanged();
}

// --- Parser and line states ----------------------------------------------------------------------

void TSkyDocument::SetParser(TCustomSkyParser* parser)
{
    m_parser = parser;
    ParserChanged();
}

void TSkyDocument::ParserChanged()
{
    // A new lexer makes every stored state stale.
    m_lexer = m_parser ? std::make_unique<SkyLexer>(*m_parser) : nullptr;
    forgetLineStates(0);
}

void TSkyDocument::forgetLineStates(int from)
{
    m_lastRescanCount = 0;
    // The count of known states only ever goes down here.
    m_statesKnown = std::min(m_statesKnown, std::max(from, 0));
    if (m_observer && m_lines.Count() > 0)
        m_observer->LineStatesChanged(std::min(from, m_lines.Count() - 1), m_lines.Count() - 1);
}

int TSkyDocument::GetLineState(int line, int& block) const
{
    block = 0;
    if (!m_lexer || line < 0 || line >= m_lines.Count())
        return SkyStateNormal;
    ensureLineStates(line);
    // A stored state below 0 is read as 0.
    const qint32 value = std::max(m_lines.LineState(line), 0);
    block = SkyBlockOf(value);
    return SkyStateOf(value);
}

qint32 TSkyDocument::endStateOf(int line, qint32 before, QString& scratch) const
{
    const TSkyStringList::LineView view = m_lines.View(line, scratch);
    // An ASCII line is lexed through its 8-bit view; scratch is the buffer handed to View and
    // reused from line to line.
    return view.isAscii ? m_lexer->lineEndState(view.ascii, before) : m_lexer->lineEndState(view.text, before);
}

qint32 TSkyDocument::splicedEndStateOf(int line, qint32 before, QString& scratch) const
{
    const TSkyStringList::LineView view = m_lines.View(line, scratch);
    if (view.isAscii)
        return m_lexer->lineEndState(view.ascii, before);
    // Trimming may have taken blanks of the typed text off the line's end.
    const int inserted = std::clamp(int(view.text.size()) - m_splice.at, 0, m_splice.inserted);
    return m_lexer->lineEndStateAfterEdit(view.text, before, m_lines.LineState(line), m_splice.at, m_splice.removed,
                                          inserted);
}

// Computing states the text already implies changes nothing a caller can see, so it may run
// behind a const accessor.
void TSkyDocument::ensureLineStates(int through) const
{
    through = std::min(through, m_lines.Count() - 1);
    if (!m_lexer || through < m_statesKnown)
        return;
    auto* self = const_cast<TSkyDocument*>(this);
    // Lexing starts from the end state of the last known line, or from 0 at the top.
    qint32 value = m_statesKnown > 0 ? m_lines.LineState(m_statesKnown - 1) : 0;
    QString scratch;
    for (int i = m_statesKnown; i <= through; ++i) {
        value = endStateOf(i, value, scratch);
        self->m_lines.SetLineState(i, value);
    }
    self->m_statesKnown = through + 1;
}

bool TSkyDocument::ComputeLineStatesAhead(int lines)
{
    if (!m_lexer)
        return true;
    ensureLineStates(m_statesKnown + std::max(lines, 1) - 1);
    return m_statesKnown >= m_lines.Count();
}

void TSkyDocument::lineEdited(int from, int at, int shift)
{
    // Known states move with the lines they belong to.
    if (shift != 0 && at < m_statesKnown)
        m_statesKnown += shift;
    // Without deferral, the edited line is rescanned at once.
    if (m_deferRescan == 0) {
        rescanLines(from, from, false, true);
        return;
    }
    // The first edit inside a deferral opens the dirty range.
    if (m_dirtyFrom < 0) {
        m_dirtyFrom = from;
        m_dirtyThrough = at;
        return;
    }
    if ((shift > 0 && at <= m_dirtyThrough) || (shift < 0 && at < m_dirtyThrough))
        m_dirtyThrough += shift;
    m_dirtyFrom = std::min(m_dirtyFrom, from);
    m_dirtyThrough = std::max(m_dirtyThrough, at);
}

void TSkyDocument::beginDeferredRescan() { ++m_deferRescan; }

void TSkyDocument::endDeferredRescan()
{
    // Only the outermost end runs the rescan, and only when an edit happened.
    if (--m_deferRescan > 0 || m_dirtyFrom < 0)
        return;
    const int from = m_dirtyFrom;
    const int through = m_dirtyThrough;
    m_dirtyFrom = m_dirtyThrough = -1;
    rescanLines(from, through, false, true);
}

void TSkyDocument::RescanLineStates(int from, bool force) { rescanLines(from, from, force, false); }

void TSkyDocument::rescanLines(int from, int through, bool force, bool afterEdit)
{
    m_lastRescanCount = 0;
    const int count = m_lines.Count();
    if (!m_lexer || count == 0)
        return;
    from = std::clamp(from, 0, count - 1);
    if (afterEdit && from >= m_statesKnown) {
        forgetLineStates(from); // nothing known there yet: states follow when asked for
        return;
    }
    // The lines above the start must be known, because the pass begins from the state of the line
    // above.
    ensureLineStates(from - 1);
    // Lines from here on hold values for an older text, so no value of theirs can end the pass.
    const int known = m_statesKnown;
    qint32 value = from > 0 ? m_lines.LineState(from - 1) : 0;
    QString scratch;
    int i = from;
    bool converged = false;
    for (; i < count; ++i) {
        // RescanAhead caps how many lines one edit rescans.
        if (afterEdit && (i >= known || i - from >= RescanAhead)) {
            // What lies further is computed when it is asked for, from the states now stored.
            m_statesKnown = i;
            break;
        }
        // The line being typed into is lexed incrementally from its old state, but only while that
        // old state is still valid.
        value = i == m_splice.line && i < known ? splicedEndStateOf(i, value, scratch) : endStateOf(i, value, scratch);
        ++m_lastRescanCount;
        // Once a line past the edited range ends with the state it already held, all later stored
        // states still hold, so the pass stops. force turns this stop off.
        if (!force && i > std::max(from, through) && i < known && m_lines.LineState(i) == value) {
            converged = true;
            break;
        }
        m_lines.SetLineState(i, value);
    }
    if (i >= count)
        m_statesKnown = count;
    // Without convergence, everything down to the last line is reported as changed.
    if (m_observer)
        m_observer->LineStatesChanged(from, converged ? i : count - 1);
}

SkyLexContext TSkyDocument::ContextAt(int line) const
{
    int k = 0;
    const int state = GetLineState(line - 1, k);
    return SkyLexContext::fromValue(SkyStateValue(state, k));
}

void TSkyDocument::TokenizeLine(int line, SkyLexContext& context, std::vector<SkyTokenRun>& runs) const
{
    runs.clear();
    if (line < 0 || line >= m_lines.Count())
        return;
    QString scratch;
    tokenizeView(line, m_lines.View(line, scratch), context, runs);
}

void TSkyDocument::tokenizeView(int line, const TSkyStringList::LineView& view, SkyLexContext& context,
                                std::vector<SkyTokenRun>& runs) const
{
    runs.clear();
    ensureLineStates(line - 1);
    if (!m_lexer) {
        const int n = int(view.isAscii ? view.ascii.size() : view.text.size());
        if (n > 0)
            runs.push_back({0, n, SkyAttrId::NormalText});
        return;
    }
    // Painting the first line whose state is not known yet, from that line's own start state,
    // reaches the state to keep for it: the line need not be scanned again.
    const qint32 start = line > 0 ? m_lines.LineState(line - 1) : 0;
    // It learns only when painting starts exactly from the stored start state of the first unknown
    // line.
    const bool learns = line == m_statesKnown && m_lexer->paintingReachesLineStates()
        && context.value() == start;
    if (view.isAscii)
        m_lexer->tokenize(view.ascii, line, context, runs);
    else
        m_lexer->tokenize(view.text, line, context, runs);
    if (learns) {
        auto* self = const_cast<TSkyDocument*>(this);
        self->m_lines.SetLineState(line, context.value());
        self->m_statesKnown = line + 1;
    }
}

// --- Caret and selection -------------------------------------------------------------------------

QString TSkyDocument::LineText(int line) const
{
    // Takes a 1-based line; outside the text it gives an empty string.
    return line >= 1 && line <= m_lines.Count() ? m_lines.Strings(line - 1) : QString();
}

int TSkyDocument::LineEndCol(int line) const
{
    // An ASCII line's end column is just its length + 1, with no walk.
    if (line >= 1 && line <= m_lines.Count() && m_lines.IsAscii(line - 1))
        return m_lines.Length(line - 1) + 1;
    return SkyColumns::endColumn(LineText(line));
}

int TSkyDocument::CellOf(SkyPos pos, int tabWidth) const
{
    return SkyColumns::cellOfColumn(LineText(pos.line), pos.col, tabWidth);
}

SkyPos TSkyDocument::clampPos(SkyPos pos, bool moveLeft) const
{
    // The line is kept within 1..count and the column within 1..MaxColumn, then moved off the
    // inside of a wide character.
    pos.line = std::clamp(pos.line, 1, std::max(m_lines.Count(), 1));
    pos.col = SkyColumns::snapColumn(LineText(pos.line), std::clamp(pos.col, 1, MaxColumn), moveLeft);
    return pos;
}

void TSkyDocument::SetCaret(SkyPos pos, bool moveLeft) { m_caret = clampPos(pos, moveLeft); }

SkyPos TSkyDocument::selectionPos(SkyPos pos, bool moveLeft) const
{
    constexpr int lastCol = MaxColumn - 1;
    // A selection that reaches a line's end takes the whole line, however long: what is deleted,
    // replaced, copied or run is then what the user selected, not the part the view reaches.
    if (pos.col > lastCol) {
        const int line = std::clamp(pos.line, 1, std::max(m_lines.Count(), 1));
        const int end = LineEndCol(line);
        if (end > lastCol && pos.col >= end)
            return SkyPos{end, line};
    }
    pos = clampPos(pos, moveLeft);
    // Anywhere else, the column stays below MaxColumn.
    pos.col = std::min(pos.col, lastCol);
    return pos;
}

void TSkyDocument::CollapseSelection(SkyPos pos)
{
    m_anchor = m_active = selectionPos(pos, true);
}

void TSkyDocument::ExtendSelection(SkyPos pos, bool moveLeft)
{
    m_active = selectionPos(pos, moveLeft);
    // Blank space after a line cannot be selected on its own.
    const int end = LineEndCol(m_caret.line);
    if (m_anchor.line == m_caret.line && m_active.line == m_caret.line && m_anchor.col >= end && m_active.col >= end)
        m_anchor = m_active = SkyPos{m_caret.col, m_caret.line};
}

void TSkyDocument::SetSelection(SkyPos anchor, SkyPos active)
{
    // The anchor goes first, because CollapseSelection sets both ends.
    CollapseSelection(anchor);
    m_active = selectionPos(active, true);
}

SkyPos TSkyDocument::inText(SkyPos pos) const
{
    // Unlike clampPos, this has no MaxColumn cap, so undo positions beyond what the view reaches
    // survive.
    pos.line = std::clamp(pos.line, 1, std::max(m_lines.Count(), 1));
    pos.col = SkyColumns::snapColumn(LineText(pos.line), std::max(pos.col, 1), true);
    return pos;
}

void TSkyDocument::selectRange(SkyPos anchor, SkyPos active)
{
    m_anchor = inText(anchor);
    m_active = inText(active);
}

QString TSkyDocument::GetSelText() const
{
    if (!HasSelection())
        return QString();
    const SkyPos b = SelBegin();
    const SkyPos e = SelEnd();
    const QString first = LineText(b.line);
    // A begin in blank space after the line is capped at the line's length and selects nothing
    // there.
    const int ib = std::min(SkyColumns::indexOfColumn(first, b.col), int(first.size()));
    if (b.line == e.line) {
        const int ie = std::min(SkyColumns::indexOfColumn(first, e.col), int(first.size()));
        return ie > ib ? first.mid(ib, ie - ib) : QString();
    }
    // Lines of the copied text are joined with CR LF.
    QString text = first.mid(ib) + QLatin1StringView("\r\n");
    for (int line = b.line + 1; line < e.line; ++line)
        text += LineText(line) + QLatin1StringView("\r\n");
    const QString last = LineText(e.line);
    text += last.left(std::min(SkyColumns::indexOfColumn(last, e.col), int(last.size())));
    return text;
}

int TSkyDocument::indexIn(SkyPos pos) const
{
    const QString text = LineText(pos.line);
    return std::min(SkyColumns::indexOfColumn(text, pos.col), int(text.size()));
}

int TSkyDocument::GetSelStart() const
{
    const SkyPos b = SelBegin();
    int offset = 0;
    for (int line = 1; line < b.line; ++line)
        offset += m_lines.Length(line - 1) + 2;
    return offset + indexIn(b);
}

int TSkyDocument::GetSelLength() const
{
    const SkyPos b = SelBegin();
    const SkyPos e = SelEnd();
    if (b.line == e.line)
        return std::max(indexIn(e) - indexIn(b), 0);
    int length = m_lines.Length(b.line - 1) - indexIn(b) + 2;
    for (int line = b.line + 1; line < e.line; ++line)
        length += m_lines.Length(line - 1) + 2;
    return length + indexIn(e);
}

SkyPos TSkyDocument::walk(int line, int index, int offset) const
{
    int n = index + offset;
    for (; line <= m_lines.Count(); ++line) {
        const int length = m_lines.Length(line - 1);
        if (n <= length)
            return SkyPos{SkyColumns::columnOfIndex(LineText(line), n), line};
        n -= length + 2;
        // A negative rest means the offset fell on the second unit of a break, and that maps to
        // the start of the next line.
        if (n < 0 && line < m_lines.Count())
            return SkyPos{1, line + 1}; // inside the line break
    }
    // An offset beyond the text lands at the end of the last line.
    const int last = m_lines.Count();
    return SkyPos{LineEndCol(last), last};
}

void TSkyDocument::SetSelStart(int offset)
{
    if (offset < 0)
        return;
    m_caret = clampPos(walk(1, 0, offset));
    CollapseSelection(m_caret);
}

void TSkyDocument::SetSelLength(int length)
{
    if (length <= 0)
        return;
    const SkyPos b = SelBegin();
    const SkyPos end = walk(b.line, indexIn(b), length);
    m_caret = clampPos(end);
    ExtendSelection(end);
}

// Pads the line with spaces so that the column exists, and returns that column's unit index.
int TSkyDocument::padTo(QString& text, int column)
{
    const int index = SkyColumns::indexOfColumn(text, column);
    if (index > text.size())
        text += QString(index - text.size(), QLatin1Char(' '));
    return index;
}

QString TSkyDocument::rightTrimmed(const QString& text)
{
    qsizetype n = text.size();
    // Every character of code 32 or less counts as blank, tabs and control codes included.
    while (n > 0 && text[n - 1].unicode() <= 32)
        --n;
    return text.left(n);
}

int TSkyDocument::indentOf(const QString& text)
{
    int n = 0;
    while (n < text.size() && text[n].unicode() <= 32)
        ++n;
    return n;
}

int TSkyDocument::indentAbove(int line) const
{
    // This is the indentation of the nearest non-empty line at or above `line`, or 0 when there is
    // none.
    for (int l = line; l >= 1; --l) {
        const QString text = LineText(l);
        if (!text.isEmpty())
            return indentOf(text);
    }
    return 0;
}

void TSkyDocument::SetSelText(const QString& text)
{
    if (refuseEdit())
        return;
    PaintLock lock(*this);
    // Deferring the rescan makes the whole edit rescan once, over its full dirty range, before
    // EndUpdate.
    m_lines.BeginUpdate();
    beginDeferredRescan();
    if (HasSelection()) {
        const SkyPos b = SelBegin();
        const SkyPos e = SelEnd();
        if (b.line == e.line) {
            const int ib = indexIn(b);
            m_lines.SpliceTrimmed(b.line - 1, ib, std::max(indexIn(e) - ib, 0), {});
        } else {
            QString first = LineText(b.line);
            // The text after the selection lands at the begin column, also when that lies in
            // blank space after the begin line, so that undo finds the place again.
            const QString last = LineText(e.line);
            const int ie = std::min(SkyColumns::indexOfColumn(last, e.col), int(last.size()));
            const int head = padTo(first, b.col);
            first = first.left(head) + last.mid(ie);
            // The list index b.line is the line after the begin line, so each call removes the
            // next line of the selection.
            for (int line = b.line + 1; line <= e.line; ++line)
                m_lines.Delete(b.line);
            putLine(b.line, rightTrimmed(first));
        }
        m_caret = b;
    }
    if (!text.isEmpty()) {
        const QStringList parts = splitLines(text);
        if (parts.size() == 1) {
            // No copy of the line may live while it is edited in place.
            const int index = SkyColumns::indexOfColumn(LineText(m_caret.line), m_caret.col);
            m_lines.SpliceTrimmed(m_caret.line - 1, index, 0, text);
            // The caret moves by the text's width in columns, not by its length in units.
            m_caret.col += SkyColumns::endColumn(text) - 1;
        } else {
            QString line = LineText(m_caret.line);
            const int index = padTo(line, m_caret.col);
            const QString after = line.mid(index);
            putLine(m_caret.line, rightTrimmed(line.left(index) + parts.front()));
            int at = m_caret.line; // 1-based line of the last inserted part
            for (qsizetype i = 1; i + 1 < parts.size(); ++i)
                m_lines.Insert(at++, rightTrimmed(parts[i]));
            const QString last = rightTrimmed(parts.back() + after);
            m_lines.Insert(at++, last);
            m_caret.line = at;
            // Trimming may have shortened the last line, so the caret stays within the column
            // after the typed text.
            m_caret.col = std::min(SkyColumns::endColumn(last), SkyColumns::endColumn(parts.back()));
        }
    }
    // Undo records need the end of the insert before it is clamped.
    m_insertEnd = m_caret;
    m_caret = clampPos(m_caret);
    endDeferredRescan();
    m_lines.EndUpdate();
    CollapseSelection(m_caret);
    m_rememberedCol = m_caret.col;
    if (m_observer)
        m_observer->CaretMoved();
}

// --- Whole text ------------------------------------------------------------------------------------

void TSkyDocument::SetText(const QString& text)
{
    m_lines.SetTextStr(text);
    m_caret = {1, 1};
    CollapseSelection(m_caret);
    m_rememberedCol = m_caret.col;
    if (m_observer)
        m_observer->CaretMoved();
}

void TSkyDocument::endHistory()
{
    // While m_keepHistory is raised, the undo records are kept.
    if (m_keepHistory > 0)
        return;
    m_undo.ClearUndo();
    m_undo.SetCleanPosition(-1);
}

void TSkyDocument::ClearUndo()
{
    m_undo.ClearUndo();
    // After the records are cleared, a modified text can never become clean again.
    if (Modified())
        m_undo.SetCleanPosition(-1);
}

QString TSkyDocument::replaceRange(SkyPos p1, SkyPos p2, const QString& text)
{
    selectRange(p1, p2);
    m_caret = SelBegin();
    // A range over the whole text replaces the whole text, so the line list is replaced in one
    // step.
    if (coversWholeText(p1, p2)) {
        const QString old = GetText();
        replaceWholeText(text);
        return old;
    }
    const QString old = GetSelText();
    SetSelText(text);
    return old;
}

bool TSkyDocument::coversWholeText(SkyPos a, SkyPos b) const
{
    const SkyPos begin = std::min(a, b);
    const SkyPos end = std::max(a, b);
    const int count = m_lines.Count();
    return begin == SkyPos{1, 1} && (end.line > count || (end.line == count && end.col >= LineEndCol(count)));
}

void TSkyDocument::replaceWholeText(const QString& text)
{
    // The raised count keeps endHistory from clearing the undo records while SetTextStr replaces
    // the list.
    ++m_keepHistory;
    m_lines.SetTextStr(text);
    --m_keepHistory;
    const int count = m_lines.Count();
    m_insertEnd = count == 0 ? SkyPos{1, 1} : SkyPos{LineEndCol(count), count};
    m_caret = clampPos(m_insertEnd);
    CollapseSelection(m_caret);
    m_rememberedCol = m_caret.col;
}

void TSkyDocument::AssignLines(const QStringList& lines)
{
    if (refuseEdit())
        return;
    SetText(lines.join(QLatin1StringView("\r\n")));
}

void TSkyDocument::SetTextUndoable(const QString& text)
{
    PaintLock lock(*this);
    m_lines.BeginUpdate();
    // The whole new text is recorded as one replace inside a group, so one Undo restores the old
    // text.
    m_undo.AddUndo(ukGroupBegin, m_anchor, m_active, QString(), false);
    const QString old = GetText();
    ++m_keepHistory;
    SetText(text);
    --m_keepHistory;
    const int count = m_lines.Count();
    const SkyPos end = count == 0 ? SkyPos{1, 1} : SkyPos{LineEndCol(count), count};
    m_undo.AddUndo(ukReplace, SkyPos{1, 1}, end, old, false);
    m_undo.AddUndo(ukGroupEnd, m_anchor, m_active, QString(), false);
    m_lines.EndUpdate();
}

void TSkyDocument::SetModified(bool on)
{
    // Marking the text unmodified also makes the current undo count the clean position.
    if (!on)
        m_undo.SetCleanPosition(m_undo.UndoCount());
    if (m_lines.Modified() == on)
        return;
    m_lines.SetModified(on);
    if (m_observer)
        m_observer->TextChanged();
}

int TSkyDocument::LineCountNonEmpty() const
{
    const int count = m_lines.Count();
    // A single empty line counts as no lines.
    return count == 1 && m_lines.Length(0) == 0 ? 0 : count;
}

void TSkyDocument::DeleteLine(int line)
{
    if (refuseEdit())
        return;
    const int count = m_lines.Count();
    if (line < 1 || line > count || (count == 1 && m_lines.Length(0) == 0))
        return;
    PaintLock lock(*this);
    m_undo.AddUndo(ukGroupBegin, m_anchor, m_active, QString(), false);
    SkyPos from{1, line};
    SkyPos to{1, line + 1};
    // The last line has no line after it to delete up to, so the range runs from the end of the
    // line above to its own end.
    if (line == count) {
        from = line > 1 ? SkyPos{LineEndCol(line - 1), line - 1} : SkyPos{1, 1};
        to = SkyPos{LineEndCol(line), line};
    }
    SetSelection(from, to);
    m_undo.AddUndo(ukDelete, from, to, GetSelText(), false);
    SetSelText(QString());
    if (line < count)
        m_caret = {1, line};
    else if (line > 1)
        m_caret = {LineEndCol(line - 1), line - 1};
    else
        m_caret = {1, 1};
    CollapseSelection(m_caret);
    m_undo.AddUndo(ukGroupEnd, m_caret, m_caret, QString(), false);
}

// --- Editing with undo records -----------------------------------------------------------------------

QString TSkyDocument::trimmedBlanksBeforeSelection() const
{
    const SkyPos b = SelBegin();
    const SkyPos e = SelEnd();
    // When text follows the selection, no trimming happens.
    if (e.col < LineEndCol(e.line))
        return QString(); // text after the selection keeps the blanks in place
    const QString first = LineText(b.line);
    const QString before = first.left(std::min(SkyColumns::indexOfColumn(first, b.col), int(first.size())));
    // For "ab  cd" with the selection from column 5 to the end, the result is the two blanks that
    // deleting would trim.
    return before.mid(rightTrimmed(before).size());
}

bool TSkyDocument::refuseEdit()
{
    if (!m_readOnly)
        return false;
    if (m_observer)
        m_observer->Beep();
    return true;
}

void TSkyDocument::deleteSelectionWithUndo()
{
    const QString blanks = trimmedBlanksBeforeSelection();
    // The prefix count tells undo how many columns before the range the restored text must start.
    m_undo.AddUndo(ukDelete, m_anchor, m_active, blanks + GetSelText(), false, int(blanks.size()));
    SetSelText(QString());
}

void TSkyDocument::DeleteSelection()
{
    if (refuseEdit())
        return;
    if (!HasSelection())
        return;
    PaintLock lock(*this);
    deleteSelectionWithUndo();
}

void TSkyDocument::ReplaceSelection(const QString& text)
{
    if (refuseEdit())
        return;
    PaintLock lock(*this);
    const SkyPos start = HasSelection() ? SelBegin() : m_caret;
    // A selection made backwards is recorded with its ends swapped, so undo restores it in the
    // same direction.
    const bool backwards = m_active < m_anchor;
    const QString old = GetSelText();
    SetSelText(text);
    const SkyPos end = m_insertEnd;
    m_undo.AddUndo(ukReplace, backwards ? end : start, backwards ? start : end, old, false);
    if (m_observer)
        m_observer->TextChanged();
}

void TSkyDocument::KeyPress(char32_t code)
{
    // Control codes, DEL, surrogates and code points beyond U+10FFFF insert nothing.
    if (code < 32 || code == 127 || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF)
        return;
    if (refuseEdit())
        return;
    PaintLock lock(*this);
    m_lines.BeginUpdate();
    const bool hadSelection = deleteSelectionInGroup();
    const SkyPos at = m_caret;
    const QString c = QString::fromUcs4(&code, 1);
    const int width = SkyColumns::charWidth(code);
    // Typing at or past the line's end always inserts, even in overwrite mode.
    const bool pastEnd = at.col >= LineEndCol(at.line);
    if (m_insertMode || pastEnd) {
        const int index = SkyColumns::indexOfColumn(LineText(at.line), at.col);
        // An insert is recorded as replacing the typed range with empty text, so undo removes that
        // range.
        m_undo.AddUndo(ukReplace, at, SkyPos{at.col + width, at.line}, QString(), true);
        typeIntoLine(at.line, index, QString(), c);
    } else {
        // The characters that start under the typed one are overwritten; the uncovered part of
        // a wide character becomes blanks. The line's copy goes before the line is edited in place.
        int index = 0;
        int j = 0;
        int col = at.col;
        QString overwritten;
        QString trimmedBlanks;
        {
            const QString line = LineText(at.line);
            index = SkyColumns::indexOfColumn(line, at.col);
            j = index;
            // Typing 'a' over a wide character takes both of its columns; the uncovered column
            // becomes one blank.
            while (j < line.size() && col < at.col + width) {
                int units = 0, columns = 0;
                SkyColumns::charAt(line, j, units, columns);
                col += columns;
                j += units;
            }
            overwritten = line.mid(index, j - index);
            // A blank typed where only blanks follow trims the blanks before it too.
            if (code == U' ' && std::all_of(line.cbegin() + j, line.cend(), [](QChar ch) { return ch.unicode() <= 32; })) {
                qsizetype kept = index;
                while (kept > 0 && line[kept - 1].unicode() <= 32)
                    --kept;
                trimmedBlanks = line.mid(kept, index - kept);
            }
        }
        const SkyPos after{col, at.line};
        // Without a selection, a group of its own holds the delete and the insert.
        if (!hadSelection)
            m_undo.AddUndo(ukGroupBegin, at, at, QString(), true);
        m_undo.AddUndo(ukDelete, at, after, trimmedBlanks + overwritten, true, int(trimmedBlanks.size()));
        // The typed character may reach past what it overwrote, at the end of the line.
        m_undo.AddUndo(ukReplace, at, SkyPos{std::max(after.col, at.col + width), at.line}, QString(), true);
        if (!hadSelection) {
            const SkyPos typed{at.col + width, at.line};
            m_undo.AddUndo(ukGroupEnd, typed, typed, QString(), true);
        }
        typeIntoLine(at.line, index, overwritten, c + QString(std::max(col - at.col - width, 0), QLatin1Char(' ')));
    }
    m_caret = SkyPos{at.col + width, at.line};
    m_lines.EndUpdate();
    CollapseSelection(m_caret);
    // When a selection was deleted, its group is closed here, after the typed character.
    if (hadSelection)
        m_undo.AddUndo(ukGroupEnd, m_caret, m_caret, QString(), true);
    m_rememberedCol = m_caret.col;
    if (m_observer)
        m_observer->CaretMoved();
}

void TSkyDocument::typeIntoLine(int line, int index, const QString& removed, const QString& text)
{
    // The splice is set only while the line is edited, so splicedEndStateOf can lex that line from
    // its old state.
    m_splice = LineSplice{line - 1, index, removed, int(text.size())};
    m_lines.SpliceTrimmed(line - 1, index, int(removed.size()), text);
    m_splice = LineSplice{};
}

void TSkyDocument::KeyReturn()
{
    if (refuseEdit())
        return;
    PaintLock lock(*this);
    const bool hadSelection = deleteSelectionInGroup();
    const SkyPos at = m_caret;
    const int L = at.line;
    const bool last = L == m_lines.Count();
    const QString text = LineText(L);
    const int indent = indentOf(text);
    int col = at.col;
    bool broke = false;
    SkyPos breakAt = at;
    QString moved;
    // Overwrite mode only opens a new line after the last one; it is undone like a break there.
    auto appendLine = [&]() {
        m_lines.Add(QString());
        breakAt = SkyPos{SkyColumns::endColumn(text), L};
        broke = true;
    };
    m_lines.BeginUpdate();
    // On an empty line, the new line goes above it and the caret moves down with the empty line,
    // indented like the nearest text above.
    if (text.isEmpty()) {
        if (m_insertMode || last) {
            m_lines.Insert(L - 1, QString());
            broke = true;
        }
        col = indentAbove(L) + 1;
    } else if (at.col >= SkyColumns::endColumn(text)) {
        if (m_insertMode || last) {
            m_lines.Insert(L, QString());
            broke = true;
        }
        col = (m_insertMode ? indentAbove(L) : indentAbove(L + 1)) + 1;
    } else if (at.col - 1 <= indent) {
        // At column 1 or inside the indentation the whole line moves down.
        if (m_insertMode) {
            putLine(L, QString());
            m_lines.Insert(L, text);
            moved = text;
            broke = true;
        } else if (last) {
            appendLine();
        }
    } else if (m_insertMode) {
        const int index = SkyColumns::indexOfColumn(text, at.col);
        const QString head = text.left(index);
        const QString kept = rightTrimmed(head);
        putLine(L, kept);
        m_lines.Insert(L, QString(indent, QLatin1Char(' ')) + text.mid(index));
        moved = head.mid(kept.size()) + text.mid(index);
        col = indent + 1;
        broke = true;
    } else {
        // In overwrite mode the caret just moves to the next line's indentation, and a line is
        // appended first when there is no next line.
        if (last)
            appendLine();
        col = indentOf(LineText(L + 1)) + 1;
    }
    m_caret = clampPos(SkyPos{col, L + 1});
    m_lines.EndUpdate();
    CollapseSelection(m_caret);
    if (broke)
        m_undo.AddUndo(ukLineBreak, breakAt, m_caret, moved, false);
    if (hadSelection)
        m_undo.AddUndo(ukGroupEnd, m_caret, m_caret, QString(), false);
    m_rememberedCol = m_caret.col;
    if (m_observer)
        m_observer->CaretMoved();
}

void TSkyDocument::Undo()
{
    if (refuseEdit())
        return;
    if (!CanUndo())
        return;
    {
        PaintLock lock(*this);
        undoOne();
    }
    if (m_observer)
        m_observer->CaretMoved();
    // Reaching the clean position by undo marks the text as unmodified again.
    if (m_undo.UndoCount() == m_undo.CleanPosition())
        SetModified(false);
}

void TSkyDocument::undoOne()
{
    const TSkyUndoItem item = m_undo.PopUndo();
    switch (item.kind) {
    case ukNone:
        break;
    case ukReplace: {
        // The old text comes back, and what it replaced becomes the redo text.
        m_undo.SetRedoText(replaceRange(item.p1, item.p2, item.text));
        SkyPos p1 = item.p1;
        SkyPos p2 = item.p2;
        (p2 < p1 ? p1 : p2) = m_insertEnd;
        // An empty restore leaves redo an empty range at the start.
        if (item.text.isEmpty()) {
            const SkyPos start = std::min(p1, p2);
            m_undo.SetRedoRange(start, start);
        } else {
            m_undo.SetRedoRange(p1, p2);
        }
        SetSelection(p1, p2);
        m_caret = clampPos(p2);
        break;
    }
    case ukDelete: {
        // Only the start of the deleted range still exists in the text. The text goes back where
        // it stood, blanks before it included, whatever trimming removed since.
        const SkyPos begin = std::min(item.p1, item.p2);
        m_caret = inText(SkyPos{begin.col - item.prefix, begin.line});
        m_anchor = m_active = m_caret;
        // Into an empty document, the text comes back as a whole-text replace.
        if (LineCountNonEmpty() == 0 && m_caret == SkyPos{1, 1})
            replaceWholeText(item.text);
        else
            SetSelText(item.text);
        SetSelection(item.p1, item.p2);
        m_caret = clampPos(item.p2);
        break;
    }
    case ukLineBreak: {
        m_undo.SetRedoRange(item.p1, m_caret);
        const int L = std::clamp(item.p1.line, 1, m_lines.Count());
        // Joining appends the moved text to line L and deletes the line after it.
        const QString joined = LineText(L) + item.text;
        m_undo.SetRedoText(LineText(L + 1));
        m_lines.BeginUpdate();
        if (L < m_lines.Count())
            m_lines.Delete(L);
        putLine(L, rightTrimmed(joined));
        m_lines.EndUpdate();
        m_caret = clampPos(item.p1);
        CollapseSelection(m_caret);
        break;
    }
    case ukGroupBegin:
        SetSelection(item.p1, item.p2);
        m_caret = clampPos(item.p2);
        break;
    case ukGroupEnd:
        // Undo runs back to the matching group begin; an inner group end does the same
        // recursively, so nested groups are taken whole.
        while (m_undo.UndoCount() >= 1 && m_undo.PeekUndoKind() != ukGroupBegin)
            undoOne();
        undoOne();
        break;
    }
}

void TSkyDocument::Redo()
{
    if (refuseEdit())
        return;
    if (!CanRedo())
        return;
    {
        PaintLock lock(*this);
        redoOne();
    }
    if (m_observer) {
        m_observer->CaretMoved();
        // TextChanged is sent when the last redo step has been taken.
        if (m_undo.RedoCount() == 0)
            m_observer->TextChanged();
    }
}

void TSkyDocument::redoOne()
{
    const TSkyUndoItem item = m_undo.PopRedo();
    switch (item.kind) {
    case ukNone:
        break;
    case ukReplace: {
        m_undo.SetUndoText(replaceRange(item.p1, item.p2, item.text));
        SkyPos p1 = item.p1;
        SkyPos p2 = item.p2;
        if (item.text.isEmpty())
            p1 = p2 = m_insertEnd; // nothing was put in, so undo must not take the text after it away
        else
            (p2 < p1 ? p1 : p2) = m_insertEnd;
        m_undo.SetUndoRange(p1, p2);
        break;
    }
    case ukDelete: {
        // The delete is run again on the range it had, and the blanks it trims are kept for undo
        // once more.
        selectRange(item.p1, item.p2);
        const QString blanks = trimmedBlanksBeforeSelection();
        m_undo.SetUndoText(blanks + GetSelText(), int(blanks.size()));
        SetSelText(QString());
        break;
    }
    case ukLineBreak: {
        const int L = std::clamp(item.p1.line, 1, m_lines.Count());
        QString line = LineText(L);
        // The split happens again at the recorded column, and the stored text becomes the new next
        // line.
        const int index = padTo(line, item.p1.col);
        const QString head = line.left(index);
        const QString kept = rightTrimmed(head);
        m_lines.BeginUpdate();
        putLine(L, kept);
        m_lines.Insert(L, item.text);
        m_lines.EndUpdate();
        m_undo.SetUndoText(head.mid(kept.size()) + line.mid(index));
        m_caret = clampPos(item.p2);
        CollapseSelection(m_caret);
        break;
    }
    case ukGroupBegin:
        // Redo runs forward to the matching group end.
        while (m_undo.RedoCount() >= 1 && m_undo.PeekRedoKind() != ukGroupEnd)
            redoOne();
        redoOne();
        break;
    case ukGroupEnd:
        SetSelection(item.p1, item.p2);
        m_caret = clampPos(item.p1);
        break;
    }
}
