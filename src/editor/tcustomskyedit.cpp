/*
 * A text-editing widget on a scroll area that draws the lines of its document (m_doc) with syntax
 * colours, a line-number gutter, a selection, a right margin and a blinking caret, and turns keys,
 * input-method text, mouse and wheel input into document calls. The widget registers as the
 * document's observer, so edits come back through TextChanged, LineStatesChanged and CaretMoved.
 * Changes are batched by a paint-lock counter: only the outermost EndPaintLock recomputes the
 * visible area, marks the picture dirty and updates the caret. Painting renders the whole view
 * into an off-screen image only when it is dirty or resized, copies the exposed part, then draws
 * the caret and any input-method text over it. Lexer line states are filled in slices of a few
 * milliseconds by a zero-interval timer, so the view can lex each visible line from its stored
 * start state.
 */
#include "editor/tcustomskyedit.h"

#include "editor/skycolors.h"
#include "editor/skycolumns.h"
#include "platform/atomicfile.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>

namespace {

// How far past the last visible character a long line is lexed, so that a token cut there
// (always longer than any keyword) is coloured as the whole token would be.
constexpr int LexMargin = 1024;

// A line's text as the view walks it: ASCII bytes (the common case, no decoding) or text. Walks
// start at the line's start and stop at the column or cell looked for, which the column limit
// keeps small, so a megabyte line costs no more than a short one.
struct LineWalk {
    TSkyStringList::LineView view;
    int size = 0;

    // The store's View is given the line index and a scratch string; callers reuse one scratch
    // string across the lines they walk.
    LineWalk(const TSkyStringList& lines, int index, QString& scratch) : view(lines.View(index, scratch))
    {
        // Size is in the units of whichever form the view holds: bytes for ASCII lines, UTF-16
        // units for text.
        size = int(view.isAscii ? view.ascii.size() : view.text.size());
    }
    // The character at unit i: its code point, units and columns.
    char32_t at(int i, int& units, int& width) const
    {
        // Text is decoded by SkyColumns::charAt, which reports the units taken and the columns
        // filled; an ASCII byte is always one unit and one column.
        if (!view.isAscii)
            return SkyColumns::charAt(view.text, i, units, width);
        units = 1;
        width = 1;
        return char32_t(view.ascii[i].unicode());
    }
    // True when the first n units are ASCII without tabs: then unit, column and cell agree.
    bool plainUpTo(int n) const
    {
        // For a text view the short-circuit returns false without scanning. Example: n = 5 over
        // "ab\tcd" finds the tab, so the slow walk is needed.
        return view.isAscii && !std::memchr(view.ascii.data(), '\t', size_t(std::clamp(n, 0, size)));
    }
};

// A character's place on its row.
struct Step {
    int index = 0; // unit
    int col = 1;   // document column, 1-based
    int cell = 0;  // display cell, 0-based, tabs expanded
};

// Walks a line from its start until `done` says a character is not to be passed; the step
// returned stands at that character (or at the line end).
template <typename Done>
Step walkLine(const LineWalk& w, int tabWidth, Done done)
{
    // A walk starts at unit 0, column 1 and cell 0.
    Step s;
    while (s.index < w.size) {
        int units = 0, width = 0;
        const char32_t code = w.at(s.index, units, width);
        // A tab takes a fixed tabWidth cells wherever it stands, not the cells up to the next tab
        // stop: with tabWidth 4, the "b" in "a\tb" sits at cell 5.
        const int cells = code == U'\t' ? tabWidth : width;
        // done is asked before a character is passed, so the step returned points at the character
        // that stopped the walk.
        if (done(s, width, cells))
            break;
        s.index += units;
        s.col += width;
        s.cell += cells;
    }
    return s;
}

// The first character that reaches past `cell`.
Step stepToCell(const LineWalk& w, int cell, int tabWidth)
{
    // When the first cell+1 units are plain ASCII, unit, column and cell are equal. A cell past
    // the end is clamped: cell 10 on a 4-character line gives index 4, column 5, cell 4, not cell
    // 10.
    if (w.plainUpTo(cell + 1)) {
        Step s;
        s.index = std::clamp(cell, 0, w.size);
        s.col = s.index + 1;
        s.cell = s.index;
        return s;
    }
    // A cell that falls inside a tab or a wide character yields that character: with tabWidth 4,
    // cell 2 of "\tx" stops at the tab (0 + 4 > 2), index 0.
    return walkLine(w, tabWidth, [cell](const Step& s, int, int cells) { return s.cell + cells > cell; });
}

// The first visible row or cell after the least scrolling that brings `index` into a window of
// `visible` starting at `start`; a window too small for anything shows `index` first.
int startShowing(int index, int start, int visible)
{
    // Example: index 50, start 10, visible 20 scrolls so 50 is the last shown, giving 31; with
    // visible 0, max(visible, 1) gives 50 itself.
    if (index < start)
        return index;
    if (index >= start + visible)
        return index - std::max(visible, 1) + 1;
    return start;
}

} // namespace

TCustomSkyEdit::TCustomSkyEdit(QWidget* parent)
    : QAbstractScrollArea(parent),
      m_lineNumFont(QStringLiteral("Times New Roman"), 10),
      m_gutterColor(SkyColorBtnFace),
      m_selBkgColor(SkyColorHighlight),
      m_selFrgColor(SkyColorHighlightText),
      m_currBkgColor(SkyColors::fromRgb(128, 0, 128))
{
    // Registers the widget as observer, so document edits call TextChanged, LineStatesChanged,
    // CaretMoved and Beep; the destructor removes it again.
    m_doc.SetObserver(this);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Each paint covers the viewport from m_picture, so Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
    // Tracking makes mouseMoveEvent run with no button held, which keeps the cursor shape right
    // over the gutter and the selection.
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    QFont font(QStringLiteral("Noto Sans Mono CJK SC"), 10);
    font.setStyleHint(QFont::Monospace);
    setFont(font);
    m_cells.SetFont(font);
    m_numberCells.SetFont(m_lineNumFont);
    // The caret toggles at half the system flash time, at least every 100 ms, and each toggle
    // repaints only the caret's last rectangle.
    m_blink.setInterval(std::max(100, QApplication::cursorFlashTime() / 2));
    connect(&m_blink, &QTimer::timeout, this, [this]() {
        m_caretVisible = !m_caretVisible;
        viewport()->update(m_shownCaret);
    });
    // A zero interval runs fillStates whenever the event loop is idle, until fillStates stops the
    // timer.
    m_stateFill.setInterval(0);
    connect(&m_stateFill, &QTimer::timeout, this, &TCustomSkyEdit::fillStates);
    m_autoScroll.setInterval(50);
    connect(&m_autoScroll, &QTimer::timeout, this, &TCustomSkyEdit::autoScroll);
    SetScrollBars(ScrollBarsKind::Both);
    resize(200, 160);
    // Computes rows and columns for the initial size before anything is painted.
    updateVisibleArea();
    // Starting point for OnModifiedChanged, which fires only when the flag differs from this
    // value.
    m_reportedModified = m_doc.Modified();
}

// The document can make no observer calls into the widget while the widget is being destroyed.
TCustomSkyEdit::~TCustomSkyEdit() { m_doc.SetObserver(nullptr); }

// --- Parser and text -------------------------------------------------------------------------------

void TCustomSkyEdit::SetParser(TCustomSkyParser* parser)
{
    m_doc.SetParser(parser);
    repaint_();
}

void TCustomSkyEdit::ParserChanged()
{
    m_doc.ParserChanged();
    repaint_();
}

// The text replace, undo clear and view reset are drawn once, at EndPaintLock; the cleared history
// means the new text cannot be undone back to the old.
void TCustomSkyEdit::SetText(const QString& text)
{
    BeginPaintLock();
    m_doc.SetText(text);
    m_doc.ClearUndo();
    ResetView();
    EndPaintLock();
}

// Unlike SetText, the undo history is kept, so the replacement itself can be undone.
void TCustomSkyEdit::SetTextUndoable(const QString& text)
{
    BeginPaintLock();
    m_doc.SetTextUndoable(text);
    ResetView();
    EndPaintLock();
}

// Fails only when the file cannot be opened; the bytes are read whole and handed to the store's
// Prepare with the given origin.
bool TCustomSkyEdit::LoadFromFile(const QString& path, platform::TextOrigin origin)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    LoadPrepared(TSkyStringList::Prepare(file.readAll(), true, origin));
    return true;
}

void TCustomSkyEdit::LoadPrepared(TSkyStringList::Prepared text)
{
    BeginPaintLock();
    m_doc.LoadPrepared(std::move(text));
    ResetView();
    EndPaintLock();
}

// The chain stops at the first failure: open, optional UTF-8 byte-order mark, the document's
// lines, then the atomic commit that puts the file in place.
bool TCustomSkyEdit::SaveToFile(const QString& path, QString* error, QByteArrayView lineEnd, bool bom)
{
    platform::AtomicFile file(path, platform::FileMode::Document);
    const bool opened = file.open(QIODevice::WriteOnly);
    if (opened && (!bom || file.write("\xEF\xBB\xBF", 3) == 3) && m_doc.SaveToStream(file, lineEnd) && file.commit())
        return true;
    // The line store took the text for saved when it wrote it out; it is not on the disk.
    if (opened)
        m_doc.SetModified(true);
    // The message is the path followed by the file's own error text.
    if (error)
        *error = path + QStringLiteral(": ") + file.errorString();
    return false;
}

void TCustomSkyEdit::SetModified(bool on) { m_doc.SetModified(on); }

// --- Observer --------------------------------------------------------------------------------------

void TCustomSkyEdit::BeginPaintLock() { ++m_paintLock; }

// An EndPaintLock with no lock held is ignored. In nested use, e.g. Edit's lock around a command
// whose CaretMoved takes its own, the inner end only counts 2 to 1 and the outer end does the
// refresh.
void TCustomSkyEdit::EndPaintLock()
{
    if (m_paintLock <= 0 || --m_paintLock > 0)
        return;
    updateVisibleArea();
    invalidate();
    updateCaret();
}

// OnChange fires for every change; OnModifiedChanged only when the modified flag changes from the
// last reported value.
void TCustomSkyEdit::TextChanged()
{
    emit OnChange();
    if (m_doc.Modified() != m_reportedModified) {
        m_reportedModified = m_doc.Modified();
        emit OnModifiedChanged(m_reportedModified);
    }
    // Under a paint lock the layout refresh waits for the final EndPaintLock.
    if (m_paintLock == 0) {
        updateVisibleArea();
        invalidate();
    }
}

// The changed range is ignored: any state change restarts the background fill and redraws the
// view.
void TCustomSkyEdit::LineStatesChanged(int, int)
{
    scheduleStateFill();
    repaint_();
}

void TCustomSkyEdit::scheduleStateFill()
{
    // Runs only with a parser, while some lines still lack a state, and never restarts a running
    // timer.
    if (m_doc.Parser() && m_doc.LineStatesKnown() < m_doc.LineCount() && !m_stateFill.isActive())
        m_stateFill.start();
}

// A slice stays within a few milliseconds, so keys and paints waiting behind it are not held up.
void TCustomSkyEdit::fillStates()
{
    // Steps of 256 lines run until the document reports that all states are computed; after 4 ms
    // the slice returns with the timer still running, so the next idle turn continues.
    constexpr int SliceMs = 4;
    constexpr int LinesPerStep = 256;
    QElapsedTimer slice;
    slice.start();
    while (!m_doc.ComputeLineStatesAhead(LinesPerStep))
        if (slice.elapsed() >= SliceMs)
            return;
    m_stateFill.stop();
}

void TCustomSkyEdit::Beep() { QApplication::beep(); }

// The document moved the caret itself; the lock makes the scroll into view and the caret update
// one refresh.
void TCustomSkyEdit::CaretMoved()
{
    BeginPaintLock();
    makeCaretVisible();
    EndPaintLock();
}

// --- Caret and view -----------------------------------------------------------------------------------

void TCustomSkyEdit::SetCaretXY(SkyPos pos)
{
    // The caret lock holds back updateCaret until EndCaretLock, after the caret, selection and
    // remembered column are set; scrolling into view follows.
    BeginPaintLock();
    BeginCaretLock();
    m_doc.SetCaret(pos);
    m_doc.CollapseSelection(m_doc.Caret());
    // The remembered column is taken from the caret as the document set it, which up and down
    // moves then aim for.
    m_doc.SetRememberedCol(m_doc.Caret().col);
    EndCaretLock();
    makeCaretVisible();
    EndPaintLock();
}

// The column is raised to at least 1; the selection, remembered column and scrolling are left
// alone.
void TCustomSkyEdit::SetCaretX(int col)
{
    BeginPaintLock();
    m_doc.SetCaret(SkyPos{std::max(col, 1), m_doc.Caret().line});
    EndPaintLock();
}

void TCustomSkyEdit::SetCaretY(int line)
{
    // The current-line band moves with the caret, so the view is drawn again.
    BeginPaintLock();
    m_doc.SetCaret(SkyPos{m_doc.Caret().col, line});
    EndPaintLock();
}

void TCustomSkyEdit::SetTopLine(int line)
{
    const int count = m_doc.LineCount();
    const int top = count > m_visibleRows ? std::clamp(line, 1, count) - 1 : 0;
    if (top == m_topLine)
        return;
    m_topLine = top;
    updateScrollBars();
    repaint_();
}

// The largest left cell is MaxColumns - visibleCols + 1, the same as the horizontal scroll bar's
// maximum; the argument is 1-based.
void TCustomSkyEdit::SetLeftCol(int col)
{
    const int left = std::clamp(col, 1, std::max(1, MaxColumns - m_visibleCols + 2)) - 1;
    if (left == m_leftCell)
        return;
    m_leftCell = left;
    updateScrollBars();
    repaint_();
}

// Lines outside the document, and plain ASCII prefixes, map column to cell one to one.
int TCustomSkyEdit::cellOf(SkyPos pos) const
{
    if (pos.line < 1 || pos.line > m_doc.LineCount())
        return pos.col - 1;
    // Read in place and only up to the column: this runs on every caret update, on any line.
    QString scratch;
    const LineWalk walk(m_doc.Lines(), pos.line - 1, scratch);
    if (walk.plainUpTo(pos.col - 1))
        return pos.col - 1;
    // Past the line end the missing columns count as cells. Example: "\tab", tabWidth 4, column 6:
    // the walk ends at column 4, cell 6, so the result is 6 + 2 = 8. A column inside a wide
    // character gives the cell after it.
    const Step s = walkLine(walk, m_tabWidth, [&pos](const Step& s, int, int) { return s.col >= pos.col; });
    return s.cell + std::max(0, pos.col - s.col);
}

int TCustomSkyEdit::caretCell() const { return cellOf(m_doc.Caret()); }

// Returns whether the view scrolled; SetLeftCol takes a 1-based column, hence the +1.
bool TCustomSkyEdit::MakeCaretColVisible()
{
    const int left = startShowing(caretCell(), m_leftCell, m_visibleCols);
    if (left == m_leftCell)
        return false;
    SetLeftCol(left + 1);
    return true;
}

// The top is set directly, not through SetTopLine, and is only kept from going below 0.
bool TCustomSkyEdit::MakeCaretLineVisible()
{
    const int top = startShowing(m_doc.Caret().line - 1, m_topLine, m_visibleRows);
    if (top == m_topLine)
        return false;
    m_topLine = std::max(top, 0);
    updateScrollBars();
    repaint_();
    return true;
}

void TCustomSkyEdit::makeCaretVisible()
{
    MakeCaretColVisible();
    MakeCaretLineVisible();
}

// A caret outside the visible rows or cells reports (0, 0); rows begin 2 pixels below the
// viewport's top.
QPoint TCustomSkyEdit::CaretPixelPos() const
{
    const int cell = caretCell();
    const int line = m_doc.Caret().line - 1;
    if (cell < m_leftCell || cell >= m_leftCell + m_visibleCols || line < m_topLine || line >= m_topLine + m_visibleRows)
        return QPoint(0, 0);
    return QPoint((cell - m_leftCell) * CharWidth() + textLeft(), (line - m_topLine) * LineHeight() + 2);
}

void TCustomSkyEdit::BeginCaretLock() { ++m_caretLock; }

// Only the last EndCaretLock sets the caret to itself and runs updateCaret; an unbalanced call is
// ignored.
void TCustomSkyEdit::EndCaretLock()
{
    if (m_caretLock > 0 && --m_caretLock == 0) {
        m_doc.SetCaret(m_doc.Caret());
        updateCaret();
    }
}

void TCustomSkyEdit::ResetView()
{
    BeginPaintLock();
    m_doc.SetCaret(SkyPos{1, 1});
    m_doc.CollapseSelection(SkyPos{1, 1});
    m_doc.SetRememberedCol(1);
    m_topLine = 0;
    m_leftCell = 0;
    EndPaintLock();
}

QRect TCustomSkyEdit::caretRect() const
{
    // The caret starts one pixel left of its cell; it is 2 pixels wide in insert mode and a whole
    // cell wide otherwise.
    const int x = textLeft() + (caretCell() - m_leftCell) * CharWidth() - 1;
    const int y = 2 + (m_doc.Caret().line - 1 - m_topLine) * LineHeight();
    const int width = m_doc.InsertMode() ? 2 : CharWidth();
    return QRect(x, y, width, LineHeight());
}

void TCustomSkyEdit::restartBlink()
{
    // Each caret update shows the caret at once and restarts the blink; without focus the caret
    // stays hidden.
    m_caretVisible = hasFocus();
    if (hasFocus())
        m_blink.start();
    else
        m_blink.stop();
}

void TCustomSkyEdit::updateCaret()
{
    // Under a caret lock nothing is reported or drawn; EndCaretLock calls this again.
    if (m_caretLock > 0)
        return;
    const SkyPos caret = m_doc.Caret();
    emit OnUpdateCaret(caret.line, caret.col);
    restartBlink();
    // The caret is drawn over the picture: where it stood is copied back from the picture.
    viewport()->update(m_shownCaret);
    m_shownCaret = caretRect();
    viewport()->update(m_shownCaret);
    emitSelectionChanged();
}

void TCustomSkyEdit::emitSelectionChanged()
{
    // OnSelectionChanged fires only when the anchor or active end differs from the last one
    // reported.
    if (m_doc.SelAnchor() == m_reportedAnchor && m_doc.SelActive() == m_reportedActive)
        return;
    m_reportedAnchor = m_doc.SelAnchor();
    m_reportedActive = m_doc.SelActive();
    emit OnSelectionChanged();
}

// repaint_ defers the repaint under a paint lock, while invalidate always schedules one; both make
// the next paint render the picture again.
void TCustomSkyEdit::repaint_()
{
    m_dirty = true;
    if (m_paintLock == 0)
        viewport()->update();
}

void TCustomSkyEdit::invalidate()
{
    m_dirty = true;
    viewport()->update();
}

// --- Selection ---------------------------------------------------------------------------------------

void TCustomSkyEdit::CollapseSelection(SkyPos pos)
{
    m_doc.CollapseSelection(pos);
    repaint_();
    emitSelectionChanged();
}

void TCustomSkyEdit::ExtendSelection(SkyPos pos)
{
    m_doc.ExtendSelection(pos);
    repaint_();
    emitSelectionChanged();
}

void TCustomSkyEdit::SetSelText(const QString& text) { m_doc.SetSelText(text); }

void TCustomSkyEdit::ReplaceSelection(const QString& text) { m_doc.ReplaceSelection(text); }

// Both setters run under a paint lock, so the document's caret notifications give one refresh.
void TCustomSkyEdit::SetSelStart(int offset)
{
    BeginPaintLock();
    m_doc.SetSelStart(offset);
    EndPaintLock();
}

void TCustomSkyEdit::SetSelLength(int length)
{
    BeginPaintLock();
    m_doc.SetSelLength(length);
    EndPaintLock();
}

// An empty document selects nothing; otherwise the caret goes to the end of the last line and is
// scrolled into view.
void TCustomSkyEdit::SelectAll()
{
    const int last = m_doc.LineCount();
    if (last < 1)
        return;
    BeginPaintLock();
    const SkyPos end{m_doc.LineEndCol(last), last};
    m_doc.SetSelection(SkyPos{1, 1}, end);
    m_doc.SetCaret(end);
    makeCaretVisible();
    EndPaintLock();
}

void TCustomSkyEdit::SelectWordAt(SkyPos pos) { m_doc.SelectWordAt(pos); }

// --- Commands ------------------------------------------------------------------------------------------

void TCustomSkyEdit::Edit(const std::function<void(TSkyDocument&)>& command)
{
    BeginPaintLock();
    command(m_doc);
    makeCaretVisible();
    emitSelectionChanged();
    EndPaintLock();
}

void TCustomSkyEdit::SetMarkFinder(MarkFinder finder)
{
    m_marks = std::move(finder);
    invalidate();
}

void TCustomSkyEdit::Undo() { m_doc.Undo(); }

void TCustomSkyEdit::Redo() { m_doc.Redo(); }

// Nothing is copied without a selection, so the clipboard keeps its content.
void TCustomSkyEdit::CopyToClipboard()
{
    if (m_doc.HasSelection())
        QGuiApplication::clipboard()->setText(m_doc.GetSelText());
}

void TCustomSkyEdit::CutToClipboard()
{
    // A read-only document only beeps; without a selection nothing happens.
    if (m_doc.ReadOnly()) {
        Beep();
        return;
    }
    if (!m_doc.HasSelection())
        return;
    CopyToClipboard();
    m_doc.DeleteSelection();
}

void TCustomSkyEdit::PasteFromClipboard()
{
    // Only clipboard content with text is pasted, replacing the selection.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    m_doc.ReplaceSelection(data->text());
}

void TCustomSkyEdit::SetInsertMode(bool on)
{
    m_doc.SetInsertMode(on);
    invalidate();
}

void TCustomSkyEdit::KeyBackspace(bool ctrl) { m_doc.KeyBackspace(ctrl); }

void TCustomSkyEdit::KeyDelete(bool shift)
{
    // Shift+Delete with a selection cuts it; otherwise the document deletes as for a plain Delete.
    if (shift && m_doc.HasSelection())
        CutToClipboard();
    else
        m_doc.KeyDelete();
}

void TCustomSkyEdit::KeyReturn() { m_doc.KeyReturn(); }

// Shift+Tab moves the caret tabWidth columns left, not below column 1, without editing; in a
// read-only document Tab moves right the same distance; otherwise the document inserts the tab.
void TCustomSkyEdit::KeyTab(bool shift)
{
    const SkyPos caret = m_doc.Caret();
    if (shift)
        moveCaret(SkyPos{std::max(1, caret.col - m_tabWidth), caret.line}, false, true, false);
    else if (m_doc.ReadOnly())
        moveCaret(SkyPos{caret.col + m_tabWidth, caret.line}, false, false, false);
    else
        m_doc.KeyTab(m_tabWidth, m_tabAsByte);
}

void TCustomSkyEdit::KeyInsert(bool shift, bool ctrl)
{
    // Ctrl copies, Shift pastes, and Insert alone toggles insert mode.
    if (ctrl)
        CopyToClipboard();
    else if (shift)
        PasteFromClipboard();
    else
        SetInsertMode(!m_doc.InsertMode());
}

// With Shift and no selection, the selection is anchored at the old caret first so the move
// extends from there. Vertical moves keep the remembered column, so up and down across a short
// line come back to the wider column.
void TCustomSkyEdit::moveCaret(SkyPos to, bool shift, bool moveLeft, bool vertical)
{
    BeginPaintLock();
    if (shift && !m_doc.HasSelection())
        m_doc.CollapseSelection(m_doc.Caret());
    m_doc.SetCaret(to, moveLeft);
    // The target, not the caret: the caret stops at its last column, but a selection made to a
    // line's end (Shift+End) takes the whole line.
    if (shift)
        m_doc.ExtendSelection(to, moveLeft);
    else
        m_doc.CollapseSelection(m_doc.Caret());
    if (!vertical)
        m_doc.SetRememberedCol(m_doc.Caret().col);
    makeCaretVisible();
    EndPaintLock();
}

SkyPos TCustomSkyEdit::verticalTarget(int line) const
{
    // The line is clamped into the document, the column comes from the remembered column.
    return SkyPos{m_doc.RememberedCol(), std::clamp(line, 1, m_doc.LineCount())};
}

void TCustomSkyEdit::CaretLeft(bool shift, bool ctrl)
{
    const SkyPos c = m_doc.Caret();
    SkyPos to = c;
    if (ctrl)
        to = m_doc.WordLeft(c);
    else if (c.col > 1)
        to.col = c.col - 1;
    else if (c.line > 1)
        to = SkyPos{m_doc.LineEndCol(c.line - 1), c.line - 1};
    moveCaret(to, shift, true, false);
}

void TCustomSkyEdit::CaretRight(bool shift, bool ctrl)
{
    const SkyPos c = m_doc.Caret();
    // Moves one column right, or to the document's next word with Ctrl; no wrap to the next line
    // is made here.
    SkyPos to = ctrl ? m_doc.WordRight(c) : SkyPos{c.col + 1, c.line};
    moveCaret(to, shift, false, false);
}

void TCustomSkyEdit::CaretUp(bool shift, bool ctrl)
{
    const SkyPos c = m_doc.Caret();
    if (!ctrl) {
        moveCaret(verticalTarget(c.line - 1), shift, true, true);
        return;
    }
    // Ctrl+Up scrolls one line and keeps the caret; a caret off screen is first brought into view
    // without scrolling further.
    if (c.line - 1 < m_topLine || c.line - 1 >= m_topLine + m_visibleRows) {
        MakeCaretLineVisible();
        return;
    }
    BeginPaintLock();
    if (m_topLine > 0)
        --m_topLine;
    if (c.line - 1 >= m_topLine + m_visibleRows)
        moveCaret(verticalTarget(c.line - 1), shift, true, true);
    updateScrollBars();
    EndPaintLock();
}

void TCustomSkyEdit::CaretDown(bool shift, bool ctrl)
{
    const SkyPos c = m_doc.Caret();
    if (!ctrl) {
        moveCaret(verticalTarget(c.line + 1), shift, true, true);
        return;
    }
    if (c.line - 1 < m_topLine || c.line - 1 >= m_topLine + m_visibleRows) {
        MakeCaretLineVisible();
        return;
    }
    BeginPaintLock();
    // Scrolls only when the document is taller than the window and a later line exists; a caret
    // left above the new top moves to the top line.
    if (m_topLine + 1 < m_doc.LineCount() && m_doc.LineCount() > m_visibleRows)
        ++m_topLine;
    if (c.line - 1 < m_topLine)
        moveCaret(verticalTarget(m_topLine + 1), shift, true, true);
    updateScrollBars();
    EndPaintLock();
}

void TCustomSkyEdit::CaretHome(bool shift, bool ctrl)
{
    const SkyPos c = m_doc.Caret();
    // Ctrl+Home goes to the document's start, Home alone to column 1 of the caret's line.
    moveCaret(ctrl ? SkyPos{1, 1} : SkyPos{1, c.line}, shift, true, false);
}

void TCustomSkyEdit::CaretEnd(bool shift, bool ctrl)
{
    // Ctrl+End goes to the end of the last line, End alone to the end of the caret's line.
    const int line = ctrl ? m_doc.LineCount() : m_doc.Caret().line;
    moveCaret(SkyPos{m_doc.LineEndCol(line), line}, shift, false, false);
}

void TCustomSkyEdit::PageUp(bool shift, bool ctrl)
{
    const SkyPos c = m_doc.Caret();
    BeginPaintLock();
    // Ctrl+PageUp puts the caret on the first visible line without scrolling; PageUp moves both
    // the top and the caret a page up, each clamped.
    if (ctrl) {
        moveCaret(verticalTarget(m_topLine + 1), shift, true, true);
    } else {
        m_topLine = std::max(0, m_topLine - m_visibleRows);
        moveCaret(verticalTarget(c.line - m_visibleRows), shift, true, true);
    }
    updateScrollBars();
    EndPaintLock();
}

void TCustomSkyEdit::PageDown(bool shift, bool ctrl)
{
    const SkyPos c = m_doc.Caret();
    BeginPaintLock();
    // Ctrl+PageDown puts the caret on the last whole visible line; PageDown advances the top only
    // when the document is taller than the window, clamped to the last line.
    if (ctrl) {
        moveCaret(verticalTarget(m_topLine + m_visibleRows), shift, true, true);
    } else {
        const int count = m_doc.LineCount();
        if (count > m_visibleRows)
            m_topLine = std::clamp(m_topLine + m_visibleRows, 0, count - 1);
        moveCaret(verticalTarget(c.line + m_visibleRows), shift, true, true);
    }
    updateScrollBars();
    EndPaintLock();
}

// --- Properties ----------------------------------------------------------------------------------------

void TCustomSkyEdit::SetColor(SkyColor c) { m_color = c; repaint_(); }
void TCustomSkyEdit::SetFontColor(SkyColor c) { m_fontColor = c; repaint_(); }
void TCustomSkyEdit::SetGutterColor(SkyColor c) { m_gutterColor = c; repaint_(); }
// Showing numbers can widen the gutter, so the visible columns are computed again.
void TCustomSkyEdit::SetShowLineNum(bool on)
{
    m_showLineNum = on;
    updateVisibleArea();
    repaint_();
}
void TCustomSkyEdit::SetSelBkgColor(SkyColor c) { m_selBkgColor = c; repaint_(); }
void TCustomSkyEdit::SetSelFrgColor(SkyColor c) { m_selFrgColor = c; repaint_(); }
void TCustomSkyEdit::SetCurrHighlight(bool on) { m_currHighlight = on; repaint_(); }
void TCustomSkyEdit::SetCurrBkgColor(SkyColor c) { m_currBkgColor = c; repaint_(); }
void TCustomSkyEdit::SetHideSelection(bool on) { m_hideSelection = on; repaint_(); }

// The width is kept between 0 and MaxColumns; 0 hides the gutter, even with line numbers on.
void TCustomSkyEdit::SetGutterWidth(int width)
{
    m_gutterWidthSet = std::clamp(width, 0, MaxColumns);
    updateVisibleArea();
    repaint_();
}

void TCustomSkyEdit::SetLineNumFont(const QFont& font)
{
    m_lineNumFont = font;
    m_numberCells.SetFont(font);
    updateVisibleArea();
    repaint_();
}

// Row selection shows an arrow cursor, and paintCaret draws no caret.
void TCustomSkyEdit::SetRowSelect(bool on)
{
    m_rowSelect = on;
    viewport()->setCursor(on ? Qt::ArrowCursor : Qt::IBeamCursor);
    repaint_();
}

void TCustomSkyEdit::SetScrollBars(ScrollBarsKind kind)
{
    // Each bar is either always shown or always hidden, never shown as needed.
    m_scrollBars = kind;
    const bool h = kind == ScrollBarsKind::Horizontal || kind == ScrollBarsKind::Both;
    const bool v = kind == ScrollBarsKind::Vertical || kind == ScrollBarsKind::Both;
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    updateScrollBars();
}

void TCustomSkyEdit::SetBorderStyle(BorderStyleKind style)
{
    m_borderStyle = style;
    setFrameShape(style == BorderStyleKind::Single ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TCustomSkyEdit::SetTabWidth(int width)
{
    // Tab width is kept between 1 and 64 cells.
    m_tabWidth = std::clamp(width, 1, 64);
    repaint_();
}

void TCustomSkyEdit::SetRightMargin(int cell)
{
    m_rightMargin = std::clamp(cell, 0, MaxColumns);
    repaint_();
}

// --- Geometry and scroll bars ------------------------------------------------------------------------

void TCustomSkyEdit::fontChanged()
{
    m_cells.SetFont(font());
    updateVisibleArea();
    repaint_();
}

// The set width is a minimum that grows to fit the line count's digits plus 4 pixels. Example:
// 12345 lines gives 5 digits; at 7 pixels a digit and a set width of 30 the gutter becomes 39. A
// set width of 0 stays 0.
void TCustomSkyEdit::fitGutter()
{
    int width = m_gutterWidthSet;
    if (width > 0 && m_showLineNum) {
        int digits = 1;
        for (int n = m_doc.LineCount(); n >= 10; n /= 10)
            ++digits;
        // The numbers end 2 pixels before the gutter's edge; as many stay free before them.
        width = std::clamp(digits * m_numberCells.CellWidth() + 4, width, MaxColumns);
    }
    // The picture is marked dirty only when the width really changes.
    if (width != m_gutterWidth) {
        m_gutterWidth = width;
        m_dirty = true;
    }
}

void TCustomSkyEdit::updateVisibleArea()
{
    fitGutter();
    const QSize size = viewport()->size();
    // Partly visible columns and rows are not counted.
    m_visibleCols = std::max(0, (size.width() - m_gutterWidth) / CharWidth());
    m_visibleRows = std::max(0, size.height() / LineHeight());
    updateScrollBars();
}

void TCustomSkyEdit::updateScrollBars()
{
    // Setting the bars' values makes Qt call scrollContentsBy; the flag keeps that from feeding
    // the values back while they are being set.
    if (m_scrolling)
        return;
    m_scrolling = true;
    const int count = m_doc.LineCount();
    if (m_topLine >= count)
        m_topLine = std::max(0, count - 1);
    QScrollBar* v = verticalScrollBar();
    // The range reaches count - 1 so the last line can be scrolled to the top, or the current top
    // if that is further.
    const int vmax = count > m_visibleRows ? count - 1 : 0;
    v->setRange(0, std::max(vmax, m_topLine));
    v->setPageStep(std::max(1, m_visibleRows));
    v->setSingleStep(1);
    v->setValue(m_topLine);
    v->setEnabled(v->maximum() > 0);
    QScrollBar* h = horizontalScrollBar();
    // The horizontal range depends only on MaxColumns, not on the longest line.
    h->setRange(0, std::max(0, MaxColumns - m_visibleCols + 1));
    h->setPageStep(std::max(1, m_visibleCols));
    h->setSingleStep(1);
    h->setValue(m_leftCell);
    m_scrolling = false;
}

void TCustomSkyEdit::scrollContentsBy(int, int)
{
    // The scroll offsets are ignored: the top line and left cell are read from the bars and the
    // whole picture is drawn again.
    if (m_scrolling)
        return;
    m_topLine = verticalScrollBar()->value();
    m_leftCell = horizontalScrollBar()->value();
    repaint_();
}

void TCustomSkyEdit::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateVisibleArea();
}

void TCustomSkyEdit::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange)
        fontChanged();
    else if (e->type() == QEvent::PaletteChange)
        repaint_();
    QAbstractScrollArea::changeEvent(e);
}

// --- Painting ------------------------------------------------------------------------------------------

QColor TCustomSkyEdit::qcolor(SkyColor c) const { return SkyColors::toQColor(c, palette()); }

void TCustomSkyEdit::paintEvent(QPaintEvent* e)
{
    // Nothing is painted under a paint lock; EndPaintLock schedules the paint that follows.
    if (m_paintLock > 0)
        return;
    emitSelectionChanged();
    const QSize size = viewport()->size();
    const qreal ratio = viewport()->devicePixelRatioF();
    // The picture is rendered again when dirty or when its size no longer matches the viewport at
    // the current pixel ratio.
    if (m_dirty || m_picture.size() != size * ratio) {
        renderPicture(ratio);
        m_dirty = false;
    }
    QPainter p(viewport());
    // Only the exposed rectangle is copied, its source scaled by the pixel ratio; the caret goes
    // on top each time, so a blink repaint just restores the picture and redraws the caret.
    p.drawImage(e->rect(), m_picture, QRectF(QPointF(e->rect().topLeft()) * ratio, QSizeF(e->rect().size()) * ratio));
    paintCaret(p);
}

void TCustomSkyEdit::renderPicture(qreal ratio)
{
    const QSize size = viewport()->size();
    if (m_picture.size() != size * ratio) {
        m_picture = QImage(size * ratio, QImage::Format_RGB32);
        m_picture.setDevicePixelRatio(ratio);
    }
    const int width = size.width();
    const int height = size.height();
    // Characters are blended into the picture directly unless the screen scales pixels or
    // someone draws around each character.
    const bool composite = ratio == 1.0 && !OnBeforePaintText && !OnAfterPaintText;
    const QRect textArea(textLeft(), 0, std::max(0, width - textLeft()), height);
    const QRect numberArea(0, 0, std::max(0, m_gutterWidth - 2), height);
    QPainter p(&m_picture);
    p.fillRect(0, 0, width, height, qcolor(m_color));
    // The margin line stands at cell m_rightMargin from the left cell: right margin 80, left cell
    // 10, 8-pixel cells give 560 + textLeft. It is skipped once scrolled past.
    const int margin = (m_rightMargin - m_leftCell) * CharWidth() + textLeft();
    p.save();
    p.setClipRect(textArea);
    paintRows(p);
    if (margin >= textLeft()) {
        p.setPen(qcolor(SkyColors::marginColor(m_color)));
        p.drawLine(margin, 0, margin, height);
    }
    if (!composite)
        for (const Ink& ink : m_inks)
            m_cells.Draw(p, ink.glyphs, ink.style, QColor::fromRgba(ink.color));
    p.restore();
    // A two-pixel strip in the background colour separates gutter and text.
    p.fillRect(m_gutterWidth, 0, 2, height, qcolor(m_color));
    paintGutter(p);
    const QColor numberColor = qcolor(SkyColorWindowText);
    if (!composite) {
        p.setClipRect(numberArea);
        m_numberCells.Draw(p, m_numberGlyphs, 0, numberColor);
    }
    // The painter is ended before the direct pixel writes, so these come after all painted
    // backgrounds.
    p.end();
    if (composite) {
        for (const Ink& ink : m_inks)
            m_cells.Composite(m_picture, ink.glyphs, ink.style, ink.color, textArea);
        m_numberCells.Composite(m_picture, m_numberGlyphs, 0, numberColor.rgb(), numberArea);
    }
}

void TCustomSkyEdit::paintRows(QPainter& p)
{
    const TSkyStringList& lines = m_doc.Lines();
    const int count = lines.Count();
    if (count == 0)
        return;
    const int cw = CharWidth();
    const int lh = LineHeight();
    const int width = viewport()->width();
    // x0 is the pixel of cell 0 and is negative when the view is scrolled right.
    const int x0 = textLeft() - m_leftCell * cw;
    // Two cells past the last whole cell, so partly visible characters are drawn too.
    const int lastCell = m_leftCell + std::max(0, width - textLeft()) / cw + 2;
    // HideSelection hides the selection only while the widget lacks focus.
    const bool showSelection = m_doc.HasSelection() && !(m_hideSelection && !hasFocus());
    const SkyPos B = m_doc.SelBegin();
    const SkyPos E = m_doc.SelEnd();
    const SkyPos caret = m_doc.Caret();
    const QColor textColor = qcolor(m_fontColor);
    const QColor selBkg = qcolor(m_selBkgColor);
    const QColor selFrg = qcolor(m_selFrgColor);
    const TCustomSkyParser* parser = m_doc.Parser();
    const TSkySyntaxAttr plain;
    const bool perCharacter = bool(OnBeforePaintText) || bool(OnAfterPaintText);

    // The lexer starts from the state stored for the top line, not from the document's start.
    SkyLexContext context = m_doc.ContextAt(m_topLine);
    std::vector<SkyTokenRun> runs;
    std::vector<SkyCellFont::Glyph> glyphs;
    // Text is drawn after every background, gathered per style and colour over the screen.
    for (Ink& ink : m_inks)
        ink.glyphs.clear();
    // Finds the list for a style and colour pair by linear search, appending a new entry the first
    // time a pair is seen.
    auto inkFor = [this](quint8 style, QRgb color) -> std::vector<SkyCellFont::Glyph>& {
        for (Ink& ink : m_inks)
            if (ink.style == style && ink.color == color)
                return ink.glyphs;
        m_inks.push_back({style, color, {}});
        return m_inks.back().glyphs;
    };
    QString scratch;
    std::vector<std::pair<int, int>> marks;
    const QColor markColor(255, 236, 139);
    // Rows run to visibleRows inclusive, which draws the partly visible row at the bottom.
    for (int r = 0; r <= m_visibleRows && m_topLine + r < count; ++r) {
        const int line0 = m_topLine + r;
        const int line = line0 + 1;
        const int top = 2 + r * lh;
        const int baseline = top + m_cells.Ascent();
        // The current-line band is drawn only when nothing is selected.
        const bool currentBand = m_currHighlight && line == caret.line && !m_doc.HasSelection();
        if (currentBand)
            p.fillRect(textLeft(), top, width - textLeft(), lh, qcolor(m_currBkgColor));
        // The finder gives [from, to) unit ranges for the line; each is turned into columns, then
        // cells, and filled at least one cell wide.
        if (m_marks) {
            marks.clear();
            m_marks(line, marks);
            if (!marks.empty()) {
                const QString text = m_doc.LineText(line);
                for (const auto& [from, to] : marks) {
                    const int a = cellOf(SkyPos{SkyColumns::columnOfIndex(text, from), line});
                    const int b = cellOf(SkyPos{SkyColumns::columnOfIndex(text, to), line});
                    p.fillRect(x0 + a * cw, top, std::max(b - a, 1) * cw, lh, markColor);
                }
            }
        }
        // The selected columns of this line: [selFrom, selTo), selTo 0 meaning to the line's end and beyond.
        int selFrom = 0, selTo = 0;
        bool selected = showSelection && line >= B.line && line <= E.line;
        if (selected) {
            // The first selected line starts at the begin column, later lines at column 1; the
            // last stops at the end column, others run on.
            selFrom = line == B.line ? B.col : 1;
            selTo = line == E.line ? E.col : INT_MAX;
            // On every selected line but the last, the background is filled from the selection
            // start to the viewport's right edge, past the line's end; a begin column past the end
            // starts at the end.
            if (line < E.line) {
                const int fromCell = line == B.line ? cellOf(SkyPos{std::min(B.col, m_doc.LineEndCol(line)), line}) : 0;
                const int x = std::max(x0 + fromCell * cw, textLeft());
                p.fillRect(x, top, width - x, lh, selBkg);
            }
        }
        const LineWalk walk(lines, line0, scratch);
        Step s = stepToCell(walk, m_leftCell, m_tabWidth);
        // Lexing stops a little past the last visible character, beyond the longest keyword.
        const int lexUnits = stepToCell(walk, lastCell, m_tabWidth).index + LexMargin;
        // The document lexes from the line start up to lexUnits units and fills runs with start,
        // length and attribute.
        m_doc.TokenizeLineStart(line0, walk.view, std::max(lexUnits, 1), context, runs);
        // Finds the run holding the first visible character. Example: runs starting at 0, 5 and 9,
        // index 7: upper_bound gives the run at 9, stepping back gives the one at 5.
        auto run = std::upper_bound(runs.begin(), runs.end(), s.index,
                                    [](int index, const SkyTokenRun& run) { return index < run.start; });
        if (run != runs.begin())
            --run;
        // Characters are gathered into pieces of one attribute and one selection state.
        const TSkySyntaxAttr* pieceAttr = nullptr;
        bool pieceSelected = false;
        int pieceX = 0;
        int pieceEnd = 0;
        // Draws the piece's background and passes its glyphs on; a piece without attribute or
        // width only drops its glyphs.
        auto flush = [&]() {
            if (!pieceAttr || pieceEnd <= pieceX) {
                glyphs.clear();
                return;
            }
            QColor fg;
            if (pieceSelected) {
                p.fillRect(pieceX, top, pieceEnd - pieceX, lh, selBkg);
                fg = selFrg;
            } else {
                // A token's own background is skipped when it equals the editor colour or the
                // current-line band is shown.
                if (!pieceAttr->UseDefBkgColor() && pieceAttr->BkgColor() != m_color && !currentBand)
                    p.fillRect(pieceX, top, pieceEnd - pieceX, lh, qcolor(pieceAttr->BkgColor()));
                // Without a parser every piece uses the editor's text colour.
                fg = pieceAttr->UseDefFrgColor() || !parser ? textColor : qcolor(pieceAttr->FrgColor());
            }
            const quint8 style = pieceAttr->Style();
            // Italic glyphs are placed one pixel higher.
            if (style & SkyStyleItalic)
                for (SkyCellFont::Glyph& g : glyphs)
                    --g.y;
            // With per-character callbacks glyphs are drawn at once, so they interleave with what
            // the callbacks paint; otherwise they wait in the ink lists until all backgrounds are
            // done.
            if (perCharacter) {
                m_cells.Draw(p, glyphs, style, fg);
            } else {
                std::vector<SkyCellFont::Glyph>& ink = inkFor(style, fg.rgba());
                ink.insert(ink.end(), glyphs.begin(), glyphs.end());
            }
            glyphs.clear();
        };
        while (s.index < walk.size && s.cell < lastCell) {
            int units = 0, width1 = 0;
            const char32_t code = walk.at(s.index, units, width1);
            // Runs that end at or before the current unit are passed.
            while (run != runs.end() && s.index >= run->start + run->length)
                ++run;
            // Characters beyond the last run, or with no parser, take the plain attribute.
            const TSkySyntaxAttr* attr = parser && run != runs.end() ? &parser->Attr(run->attr) : &plain;
            const bool inSelection = selected && s.col >= selFrom && s.col < selTo;
            const int cells = code == U'\t' ? m_tabWidth : width1;
            const int x = x0 + s.cell * cw;
            // A new piece starts when the attribute or selection state changes, and for every
            // character when callbacks are set.
            if (attr != pieceAttr || inSelection != pieceSelected || perCharacter) {
                flush();
                pieceAttr = attr;
                pieceSelected = inSelection;
                pieceX = x;
            }
            if (OnBeforePaintText)
                OnBeforePaintText(p, x, top, line, s.col);
            // Spaces and tabs produce no glyph but still extend the piece, so their background is
            // filled.
            if (code != U'\t' && code != U' ')
                glyphs.push_back({code, x, baseline});
            pieceEnd = x + cells * cw;
            if (perCharacter)
                flush();
            s.index += units;
            s.col += width1;
            s.cell += cells;
            // The after-callback gets the pixel just past the character and the column after it.
            if (OnAfterPaintText)
                OnAfterPaintText(p, x0 + s.cell * cw, top, line, s.col);
        }
        flush();
        // Lines below are lexed from the stored states, so skipping a line's tail costs nothing.
        context = m_doc.ContextAt(line0 + 1);
    }
}

void TCustomSkyEdit::paintGutter(QPainter& p)
{
    // The number glyphs are emptied on each render, so a hidden gutter or hidden numbers leave
    // none behind.
    m_numberGlyphs.clear();
    if (m_gutterWidth <= 0)
        return;
    const int height = viewport()->height();
    p.fillRect(0, 0, m_gutterWidth, height, qcolor(m_gutterColor));
    // A light line then a dark line form the gutter's right edge.
    p.setPen(qcolor(SkyColorBtnHighlight));
    p.drawLine(m_gutterWidth - 1, 0, m_gutterWidth - 1, height);
    p.setPen(qcolor(SkyColorBtnShadow));
    p.drawLine(m_gutterWidth, 0, m_gutterWidth, height);
    if (!m_showLineNum)
        return;
    const int lh = LineHeight();
    const int digitWidth = m_numberCells.CellWidth();
    const int count = m_doc.LineCount();
    std::vector<SkyCellFont::Glyph>& glyphs = m_numberGlyphs;
    for (int r = 0; r <= m_visibleRows && m_topLine + r < count; ++r) {
        const QByteArray number = QByteArray::number(m_topLine + r + 1);
        const int top = 2 + r * lh;
        // Numbers are centred in the row by the number font's own height.
        const int baseline = top + (lh - m_numberCells.LineHeight()) / 2 + m_numberCells.Ascent();
        // Numbers are right-aligned to end 2 pixels before the gutter's edge, each digit taking
        // one number cell.
        int x = m_gutterWidth - 2 - int(number.size()) * digitWidth;
        for (char c : number) {
            glyphs.push_back({char32_t(c), x, baseline});
            x += digitWidth;
        }
    }
}

void TCustomSkyEdit::paintCaret(QPainter& p)
{
    // No caret is drawn without focus or in row-select mode.
    if (!hasFocus() || m_rowSelect)
        return;
    QRect r = caretRect();
    if (!m_preedit.isEmpty()) {
        // The text being composed stands at the caret, underlined, until the input method commits it.
        std::vector<SkyCellFont::Glyph> glyphs;
        int x = r.left() + 1;
        for (char32_t code : m_preedit.toUcs4()) {
            glyphs.push_back({code, x, r.top() + m_cells.Ascent()});
            x += SkyColumns::charWidth(code) * CharWidth();
        }
        // The background fill hides the text under the composed string; the caret then moves to
        // just after it.
        p.fillRect(r.left() + 1, r.top(), x - r.left() - 1, r.height(), qcolor(m_color));
        m_cells.Draw(p, glyphs, SkyStyleUnderline, qcolor(m_fontColor));
        r.moveLeft(x - 1);
    }
    // The caret is skipped while blinked off, over the gutter, above the top, or when less than
    // half a line shows at the bottom.
    if (!m_caretVisible || r.left() < m_gutterWidth || r.top() < 0 || r.top() > viewport()->height() - LineHeight() / 2)
        return;
    // Insert mode draws a solid bar in the text colour; overwrite mode a translucent grey block
    // over the cell.
    if (m_doc.InsertMode())
        p.fillRect(r, qcolor(m_fontColor));
    else
        p.fillRect(r, QColor(128, 128, 128, 128));
}

// --- Keyboard --------------------------------------------------------------------------------------------

namespace {

// Backspace, Delete and Insert count here as well as the caret-moving keys.
bool isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Backspace: case Qt::Key_Delete: case Qt::Key_Insert: case Qt::Key_Home: case Qt::Key_End:
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TCustomSkyEdit::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // The editor's own keys win over window shortcuts while it has the focus; other Ctrl
        // keys (undo, redo, run) stay with the window's menus.
        auto* k = static_cast<QKeyEvent*>(e);
        // The keypad flag is dropped, so keypad arrows and Enter match like the main keys.
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        const bool ctrl = mods & Qt::ControlModifier;
        const bool alt = mods & Qt::AltModifier;
        const int key = k->key();
        bool mine = false;
        if (ctrl && !alt)
            mine = key == Qt::Key_A || key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X || isNavigationKey(key);
        else if (!alt)
            // Shift+Enter stays with the window: it runs the sheet as a batch.
            mine = isNavigationKey(key)
                   || ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(mods & Qt::ShiftModifier))
                   || (key == Qt::Key_Tab && m_wantTabs) || (key == Qt::Key_Backtab && m_wantTabs)
                   || (!k->text().isEmpty() && k->text()[0].unicode() >= 32 && k->text()[0].unicode() != 127);
        // Accepting the override makes Qt deliver the key to keyPressEvent instead of a shortcut.
        if (mine) {
            e->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

// Returning false while tabs are wanted stops Tab and Backtab from moving the focus, so they reach
// keyPressEvent.
bool TCustomSkyEdit::focusNextPrevChild(bool next)
{
    if (m_wantTabs)
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// Each code point goes to the document, then to OnKeyPress, all drawn once at the end.
void TCustomSkyEdit::typeText(const QString& text)
{
    BeginPaintLock();
    for (char32_t code : text.toUcs4()) {
        m_doc.KeyPress(code);
        if (OnKeyPress)
            OnKeyPress(code);
    }
    EndPaintLock();
}

void TCustomSkyEdit::keyReleaseEvent(QKeyEvent* e)
{
    emit OnKeyUp(e->key(), e->modifiers());
    QAbstractScrollArea::keyReleaseEvent(e);
}

void TCustomSkyEdit::keyPressEvent(QKeyEvent* e)
{
    // The handler gets a copy of the key; setting it to 0 swallows the key, other values do not
    // change the dispatch below.
    if (OnKeyDown) {
        int key = e->key();
        OnKeyDown(key, e->modifiers());
        if (key == 0)
            return;
    }
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    if (ctrl && !alt) {
        switch (e->key()) {
        case Qt::Key_A: SelectAll(); return;
        case Qt::Key_C: CopyToClipboard(); return;
        case Qt::Key_V: PasteFromClipboard(); return;
        case Qt::Key_X: CutToClipboard(); return;
        default: break;
        }
    }
    switch (e->key()) {
    case Qt::Key_Backspace: KeyBackspace(ctrl); return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Without wanted tabs, Tab falls through; its text is a control character, so it goes to
        // OnKeyPress and the base class.
        if (!m_wantTabs)
            break;
        KeyTab(shift || e->key() == Qt::Key_Backtab);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: KeyReturn(); return;
    case Qt::Key_PageUp: PageUp(shift, ctrl); return;
    case Qt::Key_PageDown: PageDown(shift, ctrl); return;
    case Qt::Key_End: CaretEnd(shift, ctrl); return;
    case Qt::Key_Home: CaretHome(shift, ctrl); return;
    case Qt::Key_Left: CaretLeft(shift, ctrl); return;
    case Qt::Key_Up: CaretUp(shift, ctrl); return;
    case Qt::Key_Right: CaretRight(shift, ctrl); return;
    case Qt::Key_Down: CaretDown(shift, ctrl); return;
    case Qt::Key_Insert: KeyInsert(shift, ctrl); return;
    case Qt::Key_Delete: KeyDelete(shift); return;
    default: break;
    }
    const QString text = e->text();
    // Ctrl with Alt is AltGr on many keyboards, which types characters.
    if (!text.isEmpty() && (!ctrl || alt) && text[0].unicode() >= 32 && text[0].unicode() != 127) {
        typeText(text);
        return;
    }
    // Control characters that reach here go to OnKeyPress, then the base class.
    if (OnKeyPress && text.size() == 1 && text[0].unicode() < 32)
        OnKeyPress(text[0].unicode());
    QAbstractScrollArea::keyPressEvent(e);
}

void TCustomSkyEdit::inputMethodEvent(QInputMethodEvent* e)
{
    // Committed text is typed like keys; the preedit string is kept for paintCaret to draw at the
    // caret.
    const QString commit = e->commitString();
    if (!commit.isEmpty())
        typeText(commit);
    m_preedit = e->preeditString();
    invalidate();
    e->accept();
}

QVariant TCustomSkyEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return caretRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImSurroundingText:
        // The surrounding text is the caret's line; the cursor and anchor are both the caret's
        // unit index, clamped to the line's length for a caret past its end.
        return m_doc.LineText(m_doc.Caret().line);
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition: {
        const QString text = m_doc.LineText(m_doc.Caret().line);
        return std::min(SkyColumns::indexOfColumn(text, m_doc.Caret().col), int(text.size()));
    }
    case Qt::ImHints:
        return int(Qt::ImhMultiLine | Qt::ImhNoPredictiveText);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TCustomSkyEdit::focusInEvent(QFocusEvent* e)
{
    // Focus changes start or stop the blink and redraw, since the caret and a hidden selection
    // depend on focus.
    QAbstractScrollArea::focusInEvent(e);
    restartBlink();
    invalidate();
}

void TCustomSkyEdit::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    restartBlink();
    invalidate();
}

// --- Mouse -------------------------------------------------------------------------------------------------

SkyPos TCustomSkyEdit::PositionAt(QPoint pixel, bool forCaret) const
{
    const int cw = CharWidth();
    const int lh = LineHeight();
    const int count = std::max(1, m_doc.LineCount());
    const int dy = pixel.y() - 2;
    // Floor division: dy = -1 gives row -1, dy = -lh - 1 gives row -2.
    int row = dy >= 0 ? dy / lh : -1 - (-dy - 1) / lh;
    // The partly visible row at the bottom counts as the last whole one.
    if (row >= m_visibleRows && m_visibleRows > 0)
        --row;
    const int line = std::clamp(m_topLine + 1 + row, 1, count);
    const int dx = pixel.x() - textLeft();
    const int cell = m_leftCell + (dx >= 0 ? dx / cw : -1 - (-dx - 1) / cw);
    // Points left of the text area give column 1.
    if (cell < 0)
        return SkyPos{1, line};
    QString scratch;
    const LineWalk walk(m_doc.Lines(), line - 1, scratch);
    const Step s = stepToCell(walk, cell, m_tabWidth);
    if (s.index >= walk.size)
        return SkyPos{s.col + (cell - s.cell), line};
    int units = 0, width = 0;
    const char32_t code = walk.at(s.index, units, width);
    if (s.cell == cell)
        return SkyPos{s.col, line};
    if (code == U'\t') {
        // Inside a tab: the caret takes the nearer side, the selection test the tab itself.
        const int remaining = s.cell + m_tabWidth - cell;
        // Example: tabWidth 4, tab at cell 0; a click at cell 3 leaves 1 cell, at most 2, so the
        // caret goes after the tab; at cell 1 it goes before.
        return SkyPos{forCaret && remaining <= m_tabWidth / 2 ? s.col + 1 : s.col, line};
    }
    return SkyPos{forCaret ? s.col + width : s.col, line}; // the second half of a wide character
}

bool TCustomSkyEdit::insideSelection(SkyPos pos) const
{
    if (!m_doc.HasSelection())
        return false;
    const SkyPos B = m_doc.SelBegin();
    const SkyPos E = m_doc.SelEnd();
    // On the selection's last line, positions at or past the line end do not count.
    const bool inText = pos.col < m_doc.LineEndCol(pos.line);
    if (B.line == E.line)
        return pos.line == B.line && pos.col >= B.col && pos.col < E.col && inText;
    if (pos.line > B.line && pos.line < E.line)
        return true;
    // On the first line of a multi-line selection any column from the begin counts, past the line
    // end too, matching the background filled to the edge.
    if (pos.line == B.line)
        return pos.col >= B.col;
    return pos.line == E.line && pos.col < E.col && inText;
}

bool TCustomSkyEdit::viewportEvent(QEvent* e)
{
    // Leaving the viewport restores the normal cursor unless a selection drag is in progress.
    if (e->type() == QEvent::Leave && !m_dragging)
        viewport()->setCursor(m_rowSelect ? Qt::ArrowCursor : Qt::IBeamCursor);
    return QAbstractScrollArea::viewportEvent(e);
}

void TCustomSkyEdit::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    m_mousePos = pos;
    const bool left = e->button() == Qt::LeftButton;
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    BeginPaintLock();
    // A left press inside the selection starts a drag; the caret follows the mouse and the
    // selection stays.
    if (left && !m_afterDoubleClick && insideSelection(PositionAt(pos, false))) {
        m_dragging = true;
        viewport()->setCursor(Qt::DragMoveCursor);
        m_doc.SetCaret(PositionAt(pos));
    } else if (!m_afterDoubleClick && (left || !m_doc.HasSelection() || !insideSelection(PositionAt(pos, false)))) {
        if (shift && !m_doc.HasSelection())
            m_doc.CollapseSelection(m_doc.Caret());
        m_doc.SetCaret(PositionAt(pos));
        if (shift)
            m_doc.ExtendSelection(m_doc.Caret());
        else
            m_doc.CollapseSelection(m_doc.Caret());
    }
    m_doc.SetRememberedCol(m_doc.Caret().col);
    EndPaintLock();
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    m_mouseDown = left;
    // The auto-scroll timer runs while the left button is held, to follow the mouse outside the
    // viewport.
    if (left && !m_afterDoubleClick)
        m_autoScroll.start();
    emit OnMouseDown(e->button(), e->modifiers(), pos.x(), pos.y());
}

void TCustomSkyEdit::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    m_mousePos = pos;
    // During a drag only the caret moves, showing the drop place, and is redrawn straight away as
    // no paint lock is held.
    if (m_dragging) {
        m_doc.SetCaret(PositionAt(pos));
        updateCaret();
        emit OnMouseMove(e->modifiers(), pos.x(), pos.y());
        return;
    }
    const bool overGutter = pos.x() <= m_gutterWidth;
    if (overGutter || m_rowSelect || insideSelection(PositionAt(pos, false)))
        viewport()->setCursor(Qt::ArrowCursor);
    else
        viewport()->setCursor(Qt::IBeamCursor);
    // The selection is extended only while the mouse is inside the viewport; outside, autoScroll
    // moves it.
    if (m_mouseDown && (e->buttons() & Qt::LeftButton) && !m_afterDoubleClick && viewport()->rect().contains(pos)) {
        BeginPaintLock();
        if (!m_doc.HasSelection())
            m_doc.CollapseSelection(m_doc.Caret());
        m_doc.SetCaret(PositionAt(pos));
        m_doc.ExtendSelection(m_doc.Caret());
        m_doc.SetRememberedCol(m_doc.Caret().col);
        makeCaretVisible();
        EndPaintLock();
    }
    emit OnMouseMove(e->modifiers(), pos.x(), pos.y());
}

void TCustomSkyEdit::mouseReleaseEvent(QMouseEvent* e)
{
    m_autoScroll.stop();
    m_mouseDown = false;
    const QPoint pos = e->position().toPoint();
    if (m_dragging) {
        m_dragging = false;
        viewport()->setCursor(m_rowSelect ? Qt::ArrowCursor : Qt::IBeamCursor);
        const SkyPos drop = PositionAt(pos);
        // A drop inside the selection collapses it at the drop; a drop on either end keeps it;
        // anywhere else the selection is moved, with Ctrl passed on to the document.
        if (insideSelection(PositionAt(pos, false)) || drop == m_doc.SelBegin() || drop == m_doc.SelEnd()) {
            BeginPaintLock();
            m_doc.SetCaret(drop);
            if (drop != m_doc.SelBegin() && drop != m_doc.SelEnd())
                m_doc.CollapseSelection(m_doc.Caret());
            EndPaintLock();
        } else {
            m_doc.MoveSelectionTo(drop, e->modifiers() & Qt::ControlModifier);
        }
        m_doc.SetRememberedCol(m_doc.Caret().col);
    }
    // Cleared on each release, so the next press acts normally after a double-click.
    m_afterDoubleClick = false;
    emit OnMouseUp(e->button(), e->modifiers(), pos.x(), pos.y());
}

void TCustomSkyEdit::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    BeginPaintLock();
    SelectWordAt(PositionAt(e->position().toPoint()));
    EndPaintLock();
    emit OnDblClick();
    // Presses and moves are ignored until the release that ends the double-click, so the selected
    // word is kept.
    m_afterDoubleClick = true;
}

void TCustomSkyEdit::autoScroll()
{
    const QPoint pos = m_mousePos;
    const int width = viewport()->width();
    const int height = viewport()->height();
    SkyPos to = m_doc.Caret();
    bool moved = false;
    BeginPaintLock();
    // Left of the gutter's edge the view scrolls 1 cell within 20 pixels of it, else 4; right of
    // the viewport likewise, and the caret goes to the edge column.
    if (pos.x() < m_gutterWidth) {
        SetLeftCol(LeftCol() - (pos.x() > m_gutterWidth - 20 ? 1 : 4));
        to = PositionAt(QPoint(textLeft(), std::clamp(pos.y(), 2, std::max(2, height - 1))));
        moved = true;
    } else if (pos.x() > width) {
        SetLeftCol(LeftCol() + (pos.x() < width + 20 ? 1 : 4));
        to = PositionAt(QPoint(textLeft() + std::max(0, m_visibleCols - 1) * CharWidth(), std::clamp(pos.y(), 2, std::max(2, height - 1))));
        moved = true;
    }
    if (pos.y() < 0 || pos.y() > height) {
        const int distance = pos.y() < 0 ? -pos.y() : pos.y() - height;
        // Vertical speed: more than 40 pixels outside scrolls a page, more than 20 scrolls 8
        // lines, else 1.
        const int lines = distance > 40 ? std::max(1, m_visibleRows) : distance > 20 ? 8 : 1;
        SetTopLine(TopLine() + (pos.y() < 0 ? -lines : lines));
        const int line = pos.y() < 0 ? m_topLine + 1 : std::min(m_doc.LineCount(), m_topLine + std::max(1, m_visibleRows));
        // The caret goes to the first or last visible line, keeping the remembered column unless a
        // horizontal scroll already set one.
        to = SkyPos{moved ? to.col : m_doc.RememberedCol(), line};
        moved = true;
    }
    if (moved) {
        if (!m_dragging && !m_doc.HasSelection())
            m_doc.CollapseSelection(m_doc.Caret());
        m_doc.SetCaret(to, true);
        // During a drag only the caret moves; otherwise the selection follows it.
        if (!m_dragging)
            m_doc.ExtendSelection(m_doc.Caret());
        if (pos.x() < m_gutterWidth || pos.x() > width)
            m_doc.SetRememberedCol(m_doc.Caret().col);
    }
    EndPaintLock();
}

void TCustomSkyEdit::wheelEvent(QWheelEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    bool shift = e->modifiers() & Qt::ShiftModifier;
    int delta = e->angleDelta().y();
    if (delta == 0) {
        // A horizontal wheel counts as Shift, scrolling columns.
        delta = e->angleDelta().x();
        shift = true;
    }
    const int notches = delta / 120;
    // Deltas under one notch (120) are accepted and dropped, not summed.
    if (notches == 0) {
        e->accept();
        return;
    }
    int distance = notches * QApplication::wheelScrollLines();
    // Ctrl scrolls a page of rows, or of columns with Shift; a positive delta scrolls up or left.
    if (ctrl)
        distance = notches * (shift ? m_visibleCols : m_visibleRows);
    if (shift)
        SetLeftCol(LeftCol() - distance);
    else
        SetTopLine(TopLine() - distance);
    e->accept();
}
