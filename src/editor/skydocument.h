#pragma once
// The editor's model: the line store with its per-line lexical states, the undo list, the caret
// and the selection, and the editing operations that write and apply undo records. The editor
// widget draws it and drives it; it learns about changes through TSkyDocumentObserver.
//
//     TSkyDocument doc;
//     doc.SetParser(&sqlParser);            // states of every line are computed
//     doc.SetText("select 1\r\nfrom dual");
//     doc.SetCaret({9, 1});
//     doc.KeyPress(U'0');                   // one undo record, states rescanned from line 0
//     doc.Undo();
#include "editor/skylexer.h"
#include "editor/skystringlist.h"
#include "editor/skyundolist.h"

#include <memory>

class TSkyDocumentObserver {
public:
    virtual ~TSkyDocumentObserver() = default;
    // Painting is suspended between the two; edits made meanwhile are drawn once at the end.
    virtual void BeginPaintLock() {}
    virtual void EndPaintLock() {}
    // The text changed (the editor's OnChange).
    virtual void TextChanged() {}
    // Stored line states changed from `first` to `last` (0-based), so those lines need redrawing.
    virtual void LineStatesChanged(int /*first*/, int /*last*/) {}
    // A command was refused (read-only).
    virtual void Beep() {}
    // The caret moved in a way that should bring it into view.
    virtual void CaretMoved() {}
};

class TSkyDocument {
public:
    static constexpr int MaxColumn = 9001;

    TSkyDocument();
    TSkyDocument(const TSkyDocument&) = delete;
    TSkyDocument& operator=(const TSkyDocument&) = delete;

    void SetObserver(TSkyDocumentObserver* observer) { m_observer = observer; }
    TSkyStringList& Lines() { return m_lines; }
    const TSkyStringList& Lines() const { return m_lines; }
    TSkyUndoList& UndoList() { return m_undo; }

    // --- Parser and line states -------------------------------------------------------------
    // Line states are computed from the top as far as someone asks for them (GetLineState,
    // ContextAt, TokenizeLine), so a long text shows at once; what is asked for is always exact.
    // An edit recomputes known states below it until they stop changing, or at most RescanAhead
    // lines, after which the rest is computed again when asked for.
    static constexpr int RescanAhead = 4096;
    // Attaching a parser forgets every state; none makes the editor draw plain text.
    void SetParser(TCustomSkyParser* parser);
    TCustomSkyParser* Parser() const { return m_parser; }
    // Call after changing the attached parser's description.
    void ParserChanged();
    // The end state of a line (0-based), computed up to it when not known yet; state 0 outside
    // the text. Cheap for lines above LineStatesKnown() and for the lines just below it. `block`
    // is the open block comment's index, or for an open string the code of its quote.
    int GetLineState(int line, int& block) const;
    // Recomputes stored states from `from` (0-based) on; unless forced, stops at the first line
    // past `from` whose stored value does not change.
    void RescanLineStates(int from, bool force);
    // Lines whose state the last rescan computed.
    int LastRescanCount() const { return m_lastRescanCount; }
    // How many lines from the top have their states computed.
    int LineStatesKnown() const { return m_statesKnown; }
    // Computes the states of up to `lines` more lines, for an idle-time fill; true when all are known.
    bool ComputeLineStatesAhead(int lines);
    // Token runs of a line for drawing, continuing the context of the line above.
    void TokenizeLine(int line, SkyLexContext& context, std::vector<SkyTokenRun>& runs) const;
    // As TokenizeLine for the first `units` units only: a view showing the start of a very long
    // line lexes what it shows, not the whole line. The context is not carried past the line.
    // `view` is the line as Lines().View gave it: the painter walks the same view for its
    // columns, so a line not in ASCII is decoded once per paint.
    void TokenizeLineStart(int line, const TSkyStringList::LineView& view, int units, SkyLexContext& context,
                           std::vector<SkyTokenRun>& runs) const;
    // The context at the start of a line, from the stored state of the line before it.
    SkyLexContext ContextAt(int line) const;

    // --- Caret and selection (columns in display cells, both counted from 1) ------------------
    SkyPos Caret() const { return m_caret; }
    // Limits the position into the text (column 1..9001) and off the inside of wide characters.
    // The selection stays; movement commands collapse or extend it themselves.
    void SetCaret(SkyPos pos, bool moveLeft = false);
    // The selection's ends stop at column 9000, except at a line's end: a selection made to the
    // end of a longer line (Select All, Shift+End, a whole line) ends there, beyond the caret.
    SkyPos SelAnchor() const { return m_anchor; }
    SkyPos SelActive() const { return m_active; }
    SkyPos SelBegin() const { return std::min(m_anchor, m_active); }
    SkyPos SelEnd() const { return std::max(m_anchor, m_active); }
    bool HasSelection() const { return m_anchor != m_active; }
    void CollapseSelection(SkyPos pos);
    // `moveLeft` as for SetCaret: the side of a wide character a position inside it goes to.
    void ExtendSelection(SkyPos pos, bool moveLeft = true);
    // Anchor and active end as given (limited into the text).
    void SetSelection(SkyPos anchor, SkyPos active);
    QString GetSelText() const;
    // Replaces the selection by the text without an undo record; the caret ends after the text.
    void SetSelText(const QString& text);
    // Text offsets of the selection, counting QString units with a line break as two.
    int GetSelStart() const;
    int GetSelLength() const;
    // Caret and collapsed selection at an offset; an offset past the text gives its end.
    void SetSelStart(int offset);
    // Extends the selection from its begin over `length` units.
    void SetSelLength(int length);
    int RememberedCol() const { return m_rememberedCol; }
    void SetRememberedCol(int col) { m_rememberedCol = col; }

    // --- Column helpers ------------------------------------------------------------------------
    int LineCount() const { return m_lines.Count(); }
    // Line `line` (1-based) as text; empty outside the text.
    QString LineText(int line) const;
    // The column after the last character of a line (1-based).
    int LineEndCol(int line) const;
    // The display cell (0-based, tabs expanded) of a position, as the view places the caret.
    int CellOf(SkyPos pos, int tabWidth) const;

    // --- Whole text -----------------------------------------------------------------------------
    QString GetText() const { return m_lines.GetTextStr(); }
    void SetText(const QString& text);
    // SetText, AssignLines and loading end the undo history: records made for the old text
    // would no longer fit the new one. Undoing edits made after them never clears Modified,
    // since the text they put in was never saved.
    // Assigning the Lines property: a copy of the list becomes the text and the caret goes to
    // (1, 1); a read-only document only beeps.
    void AssignLines(const QStringList& lines);
    // The new text as one undoable step (Replace All, Clear): undo brings the old text back exactly.
    void SetTextUndoable(const QString& text);
    bool LoadFromStream(QIODevice& stream, platform::TextOrigin origin = platform::TextOrigin::Foreign)
    {
        return m_lines.LoadFromStream(stream, origin);
    }
    bool LoadPrepared(TSkyStringList::Prepared text) { return m_lines.LoadPrepared(std::move(text)); }
    bool SaveToStream(QIODevice& stream, QByteArrayView lineEnd = "\r\n")
    {
        return m_lines.SaveToStream(stream, lineEnd);
    }
    bool Modified() const { return m_lines.Modified(); }
    void SetModified(bool on);
    int LineCountNonEmpty() const;
    void DeleteLine(int line);

    // --- Editing with undo records ------------------------------------------------------------
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    bool InsertMode() const { return m_insertMode; }
    void SetInsertMode(bool on) { m_insertMode = on; }
    // Typing one character at the caret, in insert or overwrite mode.
    void KeyPress(char32_t code);
    void KeyPress(QChar c) { KeyPress(char32_t(c.unicode())); }
    // Enter: splits or opens a line with the indentation of the line above.
    void KeyReturn();
    // Deletes the selection as one ukDelete record (Delete key, cut).
    void DeleteSelection();
    // Replaces the selection (or inserts at the caret) as one ukReplace record (paste).
    void ReplaceSelection(const QString& text);

    // --- Keyboard and mouse commands (skydocumentcommands.cpp) ------------------------------------
    // Word characters: digits, the parser's alphabet (letters and "_" without a parser) and every
    // character of code 128 or more.
    bool IsWordChar(QChar c) const;
    // The word boundary left or right of a position (Ctrl+Left, Ctrl+Right, Ctrl+Backspace).
    SkyPos WordLeft(SkyPos from) const;
    SkyPos WordRight(SkyPos from) const;
    // Backspace: the selection, one character, a word (ctrl), a line break or a level of indentation.
    void KeyBackspace(bool ctrl);
    // Delete without Shift: the selection, the character at the caret, or the line break after it.
    void KeyDelete();
    // Tab: a tab character or tabWidth blanks at the caret; past the line end only the caret moves.
    void KeyTab(int tabWidth, bool tabAsByte);
    // Selects the word at a position, a wide character alone, or the whole line when it has no word.
    void SelectWordAt(SkyPos pos);
    // Moves (or copies) the selected text to a position outside the selection as one undo step;
    // the moved text ends up selected.
    void MoveSelectionTo(SkyPos drop, bool copy);

    void Undo();
    void Redo();
    bool CanUndo() const { return m_undo.UndoCount() > 0; }
    bool CanRedo() const { return m_undo.RedoCount() > 0; }
    void ClearUndo();

private:
    struct PaintLock {
        explicit PaintLock(TSkyDocument& d) : doc(d) { doc.beginPaint(); }
        ~PaintLock() { doc.endPaint(); }
        TSkyDocument& doc;
    };
    void beginPaint();
    void endPaint();
    void storeChanged();
    // The text was replaced wholesale outside an undoable step: the records no longer fit it.
    void endHistory();
    // Whether P1..P2 spans the whole text. Undoing or redoing such a record puts the text back
    // exactly, blanks at line ends included, instead of trimming it line by line.
    bool coversWholeText(SkyPos a, SkyPos b) const;
    // Undo and redo of a replacement: puts the text over P1..P2 and answers what stood there.
    QString replaceRange(SkyPos p1, SkyPos p2, const QString& text);
    // Puts a whole text in as part of an undoable step; the caret ends after it.
    void replaceWholeText(const QString& text);
    // Limits a position into the text and moves it off the inside of a wide character.
    SkyPos clampPos(SkyPos pos, bool moveLeft = true) const;
    // As clampPos with the selection's column limit, which a line's end passes.
    SkyPos selectionPos(SkyPos pos, bool moveLeft) const;
    // As clampPos without the caret's column limit: undo and redo reach text beyond it.
    SkyPos inText(SkyPos pos) const;
    void selectRange(SkyPos anchor, SkyPos active);
    // Index into line text of a column; pads the line in `text` with blanks when the column lies beyond it.
    static int padTo(QString& text, int column);
    static QString rightTrimmed(const QString& text);
    static int indentOf(const QString& text);
    int indentAbove(int line) const;
    // The indentation of the nearest line above `line` that is indented less than `indent`.
    int smallerIndentAbove(int line, int indent) const;
    // The blanks before the selection begin that deleting the selection would trim away.
    QString trimmedBlanksBeforeSelection() const;
    // Typing, Enter and Tab replace a selection: it is deleted inside an undo group, which the
    // command closes. False (and no group) when nothing was selected.
    bool deleteSelectionInGroup();
    // The end of a command: the selection collapses at the caret (unless the command made one),
    // the caret's column is remembered for vertical moves and the caret is brought into view.
    void settleCaret(bool collapse = true);
    // Beeps and answers true when the document is read-only.
    bool refuseEdit();
    // Records the selection (with the blanks a deletion trims before it) and deletes it.
    void deleteSelectionWithUndo();
    // A line hook: rescans from `from` at once, or, while a multi-line edit defers rescanning,
    // widens the range of lines the one pass at its end must compute. `at` is the line the pass
    // must reach; `shift` is +1 for a line inserted there, -1 for one deleted, 0 for new text.
    void lineEdited(int from, int at, int shift);
    // A paste or deletion of many lines would otherwise rescan the text below once per line.
    void beginDeferredRescan();
    void endDeferredRescan();
    // As RescanLineStates, never stopping before passing line `through`. After an edit the pass
    // goes no further than the known states and RescanAhead lines.
    void rescanLines(int from, int through, bool force, bool afterEdit);
    // States from line `from` on are to be computed again when asked for.
    void forgetLineStates(int from);
    void ensureLineStates(int through) const;
    // TokenizeLine of a line already read (0-based, inside the text): a line not in ASCII is
    // decoded once per paint, not once more for its runs.
    void tokenizeView(int line, const TSkyStringList::LineView& view, SkyLexContext& context,
                      std::vector<SkyTokenRun>& runs) const;
    // The state at the end of a line, given the one at the end of the line before.
    qint32 endStateOf(int line, qint32 before, QString& scratch) const;
    // As endStateOf for the line m_splice edited, whose stored value is still the one before the edit.
    qint32 splicedEndStateOf(int line, qint32 before, QString& scratch) const;
    void undoOne();
    void redoOne();
    void putLine(int line, const QString& text) { m_lines.Put(line - 1, text); }
    // Types into a line in place: `removed` (the units at `index`, 0-based) gives way to `text`.
    // The rescan that follows reads the line only as far as the change matters.
    void typeIntoLine(int line, int index, const QString& removed, const QString& text);
    // The unit index of a position's column, limited to its line.
    int indexIn(SkyPos pos) const;
    // The position `offset` units after unit `index` of `line`.
    SkyPos walk(int line, int index, int offset) const;

    TSkyStringList m_lines;
    TSkyUndoList m_undo;
    TCustomSkyParser* m_parser = nullptr;
    std::unique_ptr<SkyLexer> m_lexer;
    TSkyDocumentObserver* m_observer = nullptr;
    SkyPos m_caret;
    SkyPos m_anchor;
    SkyPos m_active;
    // Where the last SetSelText ended, before the caret was limited to its last column.
    SkyPos m_insertEnd;
    int m_rememberedCol = 1;
    bool m_readOnly = false;
    bool m_insertMode = true;
    bool m_inChangeHandling = false;
    // Set while a whole text goes in as part of an undoable step, which keeps the history.
    int m_keepHistory = 0;
    int m_paintLock = 0;
    int m_lastRescanCount = 0;
    // Lines 0 .. m_statesKnown - 1 hold the exact states of the current text.
    int m_statesKnown = 0;
    // The in-place edit whose rescan is running, so that the edited line's end state can be found
    // from its old one (line -1: none).
    struct LineSplice {
        int line = -1;
        int at = 0;
        QString removed;
        int inserted = 0;
    };
    LineSplice m_splice;
    int m_deferRescan = 0;
    int m_dirtyFrom = -1;
    int m_dirtyThrough = -1;
};
