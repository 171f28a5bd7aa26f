#pragma once
// The editor control: draws a TSkyDocument in fixed cells with a gutter, line numbers, syntax
// colours, the selection, the current-line band and a right margin, and turns keys, mouse,
// scroll bars and input-method text into document commands. It only observes the document:
// the text, undo history, caret and selection live there. Positions are (column, line) from 1;
// columns are display cells with a tab counting one column (drawn as TabWidth cells).
#include "editor/skycellfont.h"
#include "editor/skydocument.h"

#include <QAbstractScrollArea>
#include <QTimer>
#include <functional>

class QPainter;

class TCustomSkyEdit : public QAbstractScrollArea, protected TSkyDocumentObserver {
    Q_OBJECT
public:
    enum class ScrollBarsKind { None, Horizontal, Vertical, Both };
    enum class BorderStyleKind { None, Single };
    enum class AlignmentKind { Left, Right, Center };
    static constexpr int MaxColumns = 9000;

    explicit TCustomSkyEdit(QWidget* parent = nullptr);
    ~TCustomSkyEdit() override;

    // The document this control owns and draws.
    TSkyDocument& Document() { return m_doc; }
    const TSkyDocument& Document() const { return m_doc; }
    // Attaches a shared parser (not owned; nullptr draws plain text) and rescans the line states.
    void SetParser(TCustomSkyParser* parser);
    TCustomSkyParser* Parser() const { return m_doc.Parser(); }
    // Call after the attached parser's description or colours changed.
    void ParserChanged();

    // --- Whole text ---
    // The text with CR LF line ends.
    QString Text() const { return m_doc.GetText(); }
    // Replaces the text, caret and view to (1, 1); the undo history ends here.
    void SetText(const QString& text);
    // Replaces the text as one undoable step.
    void SetTextUndoable(const QString& text);
    // Loads a file through the line store (any line ends; a foreign file may be in the legacy code
    // page, an own one is UTF-8); false on failure.
    bool LoadFromFile(const QString& path, platform::TextOrigin origin = platform::TextOrigin::Foreign);
    // Takes in a text prepared on another thread (TSkyStringList::Prepare), as a load does.
    void LoadPrepared(TSkyStringList::Prepared text);
    // Saves as UTF-8 with `lineEnd` between lines (and a byte-order mark first when `bom`), replacing
    // the file atomically; clears Modified and the undo history. False on failure, with
    // "<path>: <reason>" in `error`, and the old file as it was.
    bool SaveToFile(const QString& path, QString* error = nullptr, QByteArrayView lineEnd = "\r\n",
                    bool bom = false);
    // The text's modified flag.
    bool Modified() const { return m_doc.Modified(); }
    void SetModified(bool on);

    // --- Caret and view (1-based) ---
    // The caret's (column, line).
    SkyPos CaretXY() const { return m_doc.Caret(); }
    // Moves the caret, collapses the selection there and scrolls it into view.
    void SetCaretXY(SkyPos pos);
    int CaretX() const { return m_doc.Caret().col; }
    int CaretY() const { return m_doc.Caret().line; }
    void SetCaretX(int col);
    void SetCaretY(int line);
    // First visible line and first visible cell column.
    int TopLine() const { return m_topLine + 1; }
    int LeftCol() const { return m_leftCell + 1; }
    void SetTopLine(int line);
    void SetLeftCol(int col);
    // Scroll the caret into view; true when the view scrolled.
    bool MakeCaretColVisible();
    bool MakeCaretLineVisible();
    // The caret's top-left pixel in the viewport, or (0, 0) when it is out of view.
    QPoint CaretPixelPos() const;
    int VisibleRows() const { return m_visibleRows; }
    int VisibleCols() const { return m_visibleCols; }
    // Nested; painting resumes with one repaint when the count returns to 0.
    void BeginPaintLock() override;
    void EndPaintLock() override;
    // Nested; the caret is updated when the count returns to 0.
    void BeginCaretLock();
    void EndCaretLock();
    // Caret and scroll position to (1, 1).
    void ResetView();

    // --- Selection ---
    SkyPos SelBegin() const { return m_doc.SelBegin(); }
    SkyPos SelEnd() const { return m_doc.SelEnd(); }
    bool HasSelection() const { return m_doc.HasSelection(); }
    void CollapseSelection(SkyPos pos);
    void ExtendSelection(SkyPos pos);
    // The selected text, lines joined by CR LF.
    QString SelText() const { return m_doc.GetSelText(); }
    // Replaces the selection without an undo record.
    virtual void SetSelText(const QString& text);
    // Replaces the selection (or inserts at the caret) as one undo step.
    void InsertText(const QString& text) { ReplaceSelection(text); }
    virtual void ReplaceSelection(const QString& text);
    // Selection as text offsets (a line break counts two).
    virtual int GetSelStart() const { return m_doc.GetSelStart(); }
    virtual void SetSelStart(int offset);
    virtual int GetSelLength() const { return m_doc.GetSelLength(); }
    virtual void SetSelLength(int length);
    void SelectAll();
    virtual void SelectWordAt(SkyPos pos);

    // --- Commands ---
    // Runs a command on the document as one change of the view: painting waits until it is done,
    // then the caret is brought into view and a moved selection reported.
    void Edit(const std::function<void(TSkyDocument&)>& command);
    void Undo();
    void Redo();
    bool CanUndo() const { return m_doc.CanUndo(); }
    bool CanRedo() const { return m_doc.CanRedo(); }
    void ClearUndo() { m_doc.ClearUndo(); }
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    bool InsertMode() const { return m_doc.InsertMode(); }
    void SetInsertMode(bool on);

    // The key handlers (shift extends the selection; ctrl as in the key table).
    virtual void KeyBackspace(bool ctrl);
    virtual void KeyDelete(bool shift);
    virtual void KeyReturn();
    virtual void KeyTab(bool shift);
    virtual void KeyInsert(bool shift, bool ctrl);
    virtual void CaretLeft(bool shift, bool ctrl);
    virtual void CaretRight(bool shift, bool ctrl);
    virtual void CaretUp(bool shift, bool ctrl);
    virtual void CaretDown(bool shift, bool ctrl);
    virtual void CaretHome(bool shift, bool ctrl);
    virtual void CaretEnd(bool shift, bool ctrl);
    virtual void PageUp(bool shift, bool ctrl);
    virtual void PageDown(bool shift, bool ctrl);

    // --- Properties (published by TSkyEdit) ---
    SkyColor Color() const { return m_color; }
    void SetColor(SkyColor c);
    SkyColor FontColor() const { return m_fontColor; }
    void SetFontColor(SkyColor c);
    SkyColor GutterColor() const { return m_gutterColor; }
    void SetGutterColor(SkyColor c);
    // The gutter's width in pixels: the width set, widened while the line numbers are shown so that
    // the last line's number fits (it narrows again as lines go). A gutter set to 0 stays hidden.
    int GutterWidth() const { return m_gutterWidth; }
    void SetGutterWidth(int width);
    bool ShowLineNum() const { return m_showLineNum; }
    void SetShowLineNum(bool on);
    QFont LineNumFont() const { return m_lineNumFont; }
    void SetLineNumFont(const QFont& font);
    SkyColor SelBkgColor() const { return m_selBkgColor; }
    void SetSelBkgColor(SkyColor c);
    SkyColor SelFrgColor() const { return m_selFrgColor; }
    void SetSelFrgColor(SkyColor c);
    bool CurrHighlight() const { return m_currHighlight; }
    void SetCurrHighlight(bool on);
    SkyColor CurrBkgColor() const { return m_currBkgColor; }
    void SetCurrBkgColor(SkyColor c);
    bool HideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool on);
    bool RowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool on);
    bool ReadOnly() const { return m_doc.ReadOnly(); }
    void SetReadOnly(bool on) { m_doc.SetReadOnly(on); }
    ScrollBarsKind ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(ScrollBarsKind kind);
    BorderStyleKind BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(BorderStyleKind style);
    bool WantTabs() const { return m_wantTabs; }
    void SetWantTabs(bool on) { m_wantTabs = on; }
    bool WantReturns() const { return m_wantReturns; }
    void SetWantReturns(bool on) { m_wantReturns = on; }
    AlignmentKind Alignment() const { return m_alignment; }
    void SetAlignment(AlignmentKind a) { m_alignment = a; }
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int n) { m_maxLength = n; }
    int TabWidth() const { return m_tabWidth; }
    void SetTabWidth(int width);
    bool TabAsByte() const { return m_tabAsByte; }
    void SetTabAsByte(bool on) { m_tabAsByte = on; }
    int RightMargin() const { return m_rightMargin; }
    void SetRightMargin(int cell);
    // Cell size in pixels, from the font.
    int CharWidth() const { return m_cells.CellWidth(); }
    int LineHeight() const { return m_cells.LineHeight(); }

    // Marks drawn behind the text (the matches of a search): for a line (from 1), the unit ranges
    // [start, end) to mark. Asked only for the lines on the screen; none by default.
    using MarkFinder = std::function<void(int line, std::vector<std::pair<int, int>>& ranges)>;
    void SetMarkFinder(MarkFinder finder);
    const MarkFinder& Marks() const { return m_marks; }

    // Raised around each drawn character when set: (painter, x, y, 1-based line, column). While
    // either is set, characters are drawn one by one.
    std::function<void(QPainter&, int, int, int, int)> OnBeforePaintText;
    std::function<void(QPainter&, int, int, int, int)> OnAfterPaintText;

    // Raised before a key is handled; setting the key to 0 stops it (the input assistant's hook).
    std::function<void(int& key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
    // Raised after a typed character was handled (also for characters below 32, which type nothing).
    std::function<void(char32_t code)> OnKeyPress;

    // The (column, line) under a viewport pixel; `forCaret` takes the nearer side of a tab.
    SkyPos PositionAt(QPoint pixel, bool forCaret = true) const;
    // The caret rectangle for the input method's candidate window, among the usual answers.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // The text changed.
    void OnChange();
    // The selection moved.
    void OnSelectionChanged();
    // Every caret update, with the 1-based caret line and column.
    void OnUpdateCaret(int iRow, int iCol);
    // The modified flag changed.
    void OnModifiedChanged(bool modified);
    // Mouse notifications in viewport pixels, raised as the control handles them.
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void OnMouseMove(Qt::KeyboardModifiers modifiers, int x, int y);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void OnDblClick();
    void OnKeyUp(int key, Qt::KeyboardModifiers modifiers);

protected:
    // TSkyDocumentObserver
    void TextChanged() override;
    void LineStatesChanged(int first, int last) override;
    void Beep() override;
    void CaretMoved() override;

    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Row painting: the text of visible lines with colours and selection, from the stored states.
    // The whole view into the off-screen picture, which is kept until something changes.
    void renderPicture(qreal ratio);
    // Backgrounds of the visible rows; their characters go to m_inks.
    void paintRows(QPainter& p);
    // The gutter; its line numbers go to m_numberGlyphs.
    void paintGutter(QPainter& p);
    void paintCaret(QPainter& p);
    QColor qcolor(SkyColor c) const;
    void fontChanged();
    // Visible rows and columns from the viewport and the gutter, then the scroll bars; cheap enough
    // for every edit, where the line count may have changed the gutter.
    void updateVisibleArea();
    // Sets the gutter's width from the width set and the last line's number.
    void fitGutter();
    void updateScrollBars();
    // Something drawn changed: the picture is made again at the next paint.
    void repaint_();
    void invalidate();
    void updateCaret();
    // Both MakeCaret...Visible: after anything that may move the caret out of view.
    void makeCaretVisible();
    // Typing one character (or an input method's text) at the caret.
    void typeText(const QString& text);
    void emitSelectionChanged();
    // Movement common to the caret keys: collapse or extend the selection around the move.
    void moveCaret(SkyPos to, bool shift, bool moveLeft, bool vertical);
    // The vertical-move rule: the remembered column, off the inside of wide characters.
    SkyPos verticalTarget(int line) const;
    int caretCell() const;
    // The display cell (0-based, tabs expanded) of a position.
    int cellOf(SkyPos pos) const;
    QRect caretRect() const;
    void restartBlink();
    void autoScroll();
    bool insideSelection(SkyPos pos) const;
    int textLeft() const { return m_gutterWidth + 2; }

    TSkyDocument m_doc;
    SkyCellFont m_cells;
    QFont m_lineNumFont;
    SkyCellFont m_numberCells;
    int m_topLine = 0;  // 0-based
    int m_leftCell = 0; // 0-based
    int m_visibleCols = 25;
    int m_visibleRows = 10;
    int m_paintLock = 0;
    int m_caretLock = 0;
    int m_tabWidth = 8;
    int m_rightMargin = 80;
    int m_gutterWidth = 30; // in use
    int m_gutterWidthSet = 30;
    bool m_showLineNum = true;
    SkyColor m_color = SkyColorWindow;
    SkyColor m_fontColor = SkyColorWindowText;
    SkyColor m_gutterColor;
    SkyColor m_selBkgColor;
    SkyColor m_selFrgColor;
    bool m_currHighlight = true;
    SkyColor m_currBkgColor;
    bool m_hideSelection = true;
    bool m_rowSelect = false;
    ScrollBarsKind m_scrollBars = ScrollBarsKind::Both;
    BorderStyleKind m_borderStyle = BorderStyleKind::Single;
    bool m_wantTabs = true;
    bool m_wantReturns = true;
    AlignmentKind m_alignment = AlignmentKind::Left;
    int m_maxLength = 0;
    bool m_tabAsByte = true;

    // Caret and selection as last reported.
    SkyPos m_reportedAnchor{0, 0};
    SkyPos m_reportedActive{0, 0};
    bool m_reportedModified = false;
    bool m_caretVisible = false;
    QRect m_shownCaret;
    QTimer m_blink;
    // Computes the line states not known yet in short slices while the user is idle, so that a
    // jump far down a large text finds them ready.
    QTimer m_stateFill;
    QString m_preedit;
    // The view as last drawn; a caret blink or an expose only copies from it.
    QImage m_picture;
    bool m_dirty = true;
    struct Ink {
        quint8 style;
        QRgb color;
        std::vector<SkyCellFont::Glyph> glyphs;
    };
    std::vector<Ink> m_inks;
    std::vector<SkyCellFont::Glyph> m_numberGlyphs;
    bool m_scrolling = false; // the scroll bars are being set from the view
    MarkFinder m_marks;

    // Mouse state.
    bool m_dragging = false;
    bool m_afterDoubleClick = false;
    bool m_mouseDown = false;
    QPoint m_mousePos;
    QTimer m_autoScroll;

    void scheduleStateFill();
    void fillStates();
};
