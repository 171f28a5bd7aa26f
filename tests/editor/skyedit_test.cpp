// The editor widget on the offscreen platform: keys, mouse, clipboard, input method and painting.
#include "editor/skycolors.h"
#include "editor/skycolumns.h"
#include "editor/sqlprofile.h"
#include "editor/tmyeditor.h"
#include "common/fulldisk.h"
#include "common/guitest.h"
#include "platform/atomicfile.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <cerrno>
#include <vector>

namespace {

// One step for press(): a non-empty text is typed character by character and the key code is then
// ignored; otherwise the key is clicked with its modifiers.
struct Key {
    int key;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    QString text = QString();
};

class SkyEditTest : public ::testing::Test {
protected:
    // testApplication() runs before the widget is built so the application object exists; show,
    // activation and focus are needed because key events go to the focused widget and selection
    // painting depends on focus.
    void SetUp() override
    {
        testApplication();
        ed = std::make_unique<TmyEditor>();
        ed->resize(640, 400);
        ed->show();
        QApplication::setActiveWindow(ed.get());
        ed->setFocus();
    }

    // Steps are sent in order, so a case can move the caret, change mode and type in one sequence.
    void press(const std::vector<Key>& keys)
    {
        for (const Key& k : keys) {
            if (!k.text.isEmpty())
                QTest::keyClicks(ed.get(), k.text);
            else
                QTest::keyClick(ed.get(), Qt::Key(k.key), k.mods);
        }
    }
    // The viewport pixel at the middle of a cell (0-based cell, 1-based line).
    QPoint cellPoint(int cell, int line) const
    {
        const int cw = ed->CharWidth();
        return QPoint(ed->GutterWidth() + 2 + (cell - ed->LeftCol() + 1) * cw + cw / 2,
                      2 + (line - ed->TopLine()) * ed->LineHeight() + ed->LineHeight() / 2);
    }
    // Also called with the result discarded, only to force a full paint pass over the current
    // text.
    QImage grab() const { return ed->viewport()->grab().toImage(); }
    // Whether any pixel of the cell's rectangle has exactly this colour.
    bool cellHas(const QImage& image, int cell, int line, QColor color) const
    {
        // The same origin as cellPoint without the half-cell offset; comparing rgb() ignores
        // alpha, so only an exact colour counts as a match.
        const int cw = ed->CharWidth();
        const int x = ed->GutterWidth() + 2 + (cell - ed->LeftCol() + 1) * cw;
        const int y = 2 + (line - ed->TopLine()) * ed->LineHeight();
        for (int yy = y; yy < y + ed->LineHeight(); ++yy)
            for (int xx = x; xx < x + cw; ++xx)
                if (image.pixelColor(xx, yy).rgb() == color.rgb())
                    return true;
        return false;
    }

    std::unique_ptr<TmyEditor> ed;
};

// Text() returns lines joined by CRLF, so the expected texts are built with it.
const QString CRLF = QStringLiteral("\r\n");

// Caret positions are SkyPos {column, line}, both 1-based: {3, 1} stands just past "ab". selected
// is the expected SelText() after the keys.
struct KeyCase {
    const char* name;
    QString text;
    SkyPos caret;
    std::vector<Key> keys;
    QString after;
    SkyPos caretAfter;
    QString selected;
};

TEST_F(SkyEditTest, KeyCommandsMoveEditAndUndoExactly)
{
    // Worked example for the first case: the caret at column 3 is past "ab", Right moves it into
    // blank space at column 4, and typing fills column 3 with a blank, giving "ab x" with the
    // caret at 5. Tab and Shift+Tab move eight columns (10 to 2).
    const KeyCase cases[] = {
        {"right into blank space, then type", "ab", {3, 1}, {{Qt::Key_Right}, {0, {}, "x"}}, "ab x", {5, 1}, ""},
        {"enter keeps indentation without storing it", "    abc", {8, 1}, {{Qt::Key_Return}}, "    abc" + CRLF, {5, 2}, ""},
        {"enter then a letter stores the indentation", "    abc", {8, 1}, {{Qt::Key_Return}, {0, {}, "x"}}, "    abc" + CRLF + "    x", {6, 2}, ""},
        {"backspace unindents to the line above", "    a" + CRLF + "        x", {9, 2}, {{Qt::Key_Backspace}}, "    a" + CRLF + "    x", {5, 2}, ""},
        {"backspace at column 1 joins", "ab" + CRLF + "cd", {1, 2}, {{Qt::Key_Backspace}}, "abcd", {3, 1}, ""},
        {"ctrl+backspace removes a word, then the word before", "abc def", {8, 1}, {{Qt::Key_Backspace, Qt::ControlModifier}, {Qt::Key_Backspace, Qt::ControlModifier}}, "", {1, 1}, ""},
        {"ctrl+right walks words and lines", "abc def" + CRLF + "x", {1, 1}, {{Qt::Key_Right, Qt::ControlModifier}, {Qt::Key_Right, Qt::ControlModifier}, {Qt::Key_Right, Qt::ControlModifier}}, "abc def" + CRLF + "x", {1, 2}, ""},
        {"ctrl+left to the word start", "abc def", {7, 1}, {{Qt::Key_Left, Qt::ControlModifier}}, "abc def", {5, 1}, ""},
        {"overwrite mode", "abc", {1, 1}, {{Qt::Key_Insert}, {0, {}, "xy"}, {Qt::Key_Insert}}, "xyc", {3, 1}, ""},
        {"typing over a selection", "abc def", {1, 1}, {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}, {0, {}, "Z"}}, "Zc def", {2, 1}, ""},
        {"shift+end selects to the line end", "abc def", {1, 1}, {{Qt::Key_End, Qt::ShiftModifier}}, "abc def", {8, 1}, "abc def"},
        {"ctrl+a selects everything", "ab" + CRLF + "cd", {1, 1}, {{Qt::Key_A, Qt::ControlModifier}}, "ab" + CRLF + "cd", {3, 2}, "ab" + CRLF + "cd"},
        {"left at column 1 goes to the previous line end", "ab" + CRLF + "cd", {1, 2}, {{Qt::Key_Left}}, "ab" + CRLF + "cd", {3, 1}, ""},
        {"ctrl+home and ctrl+end", "ab" + CRLF + "cde", {2, 1}, {{Qt::Key_End, Qt::ControlModifier}}, "ab" + CRLF + "cde", {4, 2}, ""},
        {"down keeps the column over a short line", "abcdef" + CRLF + "ab" + CRLF + "abcdef", {6, 1}, {{Qt::Key_Down}, {Qt::Key_Down}}, "abcdef" + CRLF + "ab" + CRLF + "abcdef", {6, 3}, ""},
        {"tab inserts a tab character", "ab", {1, 1}, {{Qt::Key_Tab}}, "\tab", {2, 1}, ""},
        {"shift+tab moves left a tab width", "ab", {10, 1}, {{Qt::Key_Backtab, Qt::ShiftModifier}}, "ab", {2, 1}, ""},
        {"delete at the line end joins", "ab" + CRLF + "cd", {3, 1}, {{Qt::Key_Delete}}, "abcd", {3, 1}, ""},
        {"delete keeps blanks that stand before text", "ab  c", {5, 1}, {{Qt::Key_Delete}}, "ab", {5, 1}, ""},
        {"right steps over a wide character", QStringLiteral("中文"), {1, 1}, {{Qt::Key_Right, Qt::ShiftModifier}}, QStringLiteral("中文"), {3, 1}, QStringLiteral("中")},
        {"backspace removes a wide character whole", QStringLiteral("a中"), {4, 1}, {{Qt::Key_Backspace}}, "a", {2, 1}, ""},
        {"delete removes a surrogate pair whole", QStringLiteral("a😀b"), {2, 1}, {{Qt::Key_Delete}}, "ab", {2, 1}, ""},
        {"ctrl+keypad 1, ctrl+f7 and ctrl+f9 do nothing", "ab", {2, 1}, {{Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier}, {Qt::Key_F7, Qt::ControlModifier}, {Qt::Key_F9, Qt::ControlModifier}}, "ab", {2, 1}, ""},
        {"up from a wide character's middle column", QStringLiteral("中文") + CRLF + "abcd", {2, 2}, {{Qt::Key_Up}}, QStringLiteral("中文") + CRLF + "abcd", {1, 1}, ""},
    };
    // Each case starts from SetText and SetCaretXY. Undoing everything must land exactly on
    // c.text, so the test relies on SetText leaving no history of its own.
    for (const KeyCase& c : cases) {
        // Failures inside the loop carry the case name.
        SCOPED_TRACE(c.name);
        ed->SetText(c.text);
        ed->SetCaretXY(c.caret);
        press(c.keys);
        EXPECT_EQ(ed->Text(), c.after);
        EXPECT_EQ(ed->CaretXY(), c.caretAfter);
        EXPECT_EQ(ed->SelText(), c.selected);
        // Every step undoes back to the text it started from, and redoes to the result.
        while (ed->CanUndo())
            ed->Undo();
        EXPECT_EQ(ed->Text(), c.text);
        while (ed->CanRedo())
            ed->Redo();
        EXPECT_EQ(ed->Text(), c.after);
    }
}

TEST_F(SkyEditTest, SignalsReportEditsCaretSelectionAndModifiedAndKeysCanBeStopped)
{
    int changes = 0, selections = 0;
    std::vector<bool> modified;
    std::pair<int, int> caret;
    QObject::connect(ed.get(), &TCustomSkyEdit::OnChange, [&]() { ++changes; });
    QObject::connect(ed.get(), &TCustomSkyEdit::OnSelectionChanged, [&]() { ++selections; });
    QObject::connect(ed.get(), &TCustomSkyEdit::OnModifiedChanged, [&](bool on) { modified.push_back(on); });
    QObject::connect(ed.get(), &TCustomSkyEdit::OnUpdateCaret, [&](int row, int col) { caret = {row, col}; });
    // SetModified(false) and then clearing the vector ensure that only the typing below is
    // recorded.
    ed->SetText("ab");
    ed->SetModified(false);
    modified.clear();
    changes = 0;
    press({{Qt::Key_End}, {0, {}, "c"}});
    EXPECT_GE(changes, 1);
    EXPECT_EQ(modified, std::vector<bool>{true});
    // OnUpdateCaret reports line first: End puts the caret at column 3 after "ab", and typing "c"
    // moves it to column 4.
    EXPECT_EQ(caret, (std::pair<int, int>{1, 4}));
    selections = 0;
    press({{Qt::Key_Home, Qt::ShiftModifier}});
    // A single Shift+Home must raise exactly one selection signal, not one per internal step.
    EXPECT_EQ(selections, 1);
    ed->Undo();
    // Undoing the one edit returns to the state marked unmodified, so the flag goes back to false.
    EXPECT_EQ(modified, (std::vector<bool>{true, false}));

    // A listener may take a key before the editor sees it.
    ed->OnKeyDown = [](int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return)
            key = 0;
    };
    ed->SetText("ab");
    press({{Qt::Key_Return}, {0, {}, "x"}});
    // "xab" shows that the Return was swallowed and that SetText left the caret at column 1, where
    // "x" was typed.
    EXPECT_EQ(ed->Text(), "xab");
}

TEST_F(SkyEditTest, ReadOnlyEditorMovesButDoesNotEdit)
{
    ed->SetText("abc");
    ed->SetReadOnly(true);
    // Typing, Backspace, Delete and Return all leave the text alone; only Tab moves the caret,
    // from column 1 to 9.
    press({{0, {}, "x"}, {Qt::Key_Backspace}, {Qt::Key_Delete}, {Qt::Key_Return}, {Qt::Key_Tab}});
    EXPECT_EQ(ed->Text(), "abc");
    EXPECT_EQ(ed->CaretXY(), (SkyPos{9, 1})); // Tab only moves the caret
    ed->SelectAll();
    // Cut in read-only mode must not remove the text; whether it still copies is not checked.
    ed->CutToClipboard();
    EXPECT_EQ(ed->Text(), "abc");
}

TEST_F(SkyEditTest, ClipboardRoundTripKeepsCjkAndAcceptsAnyLineEnds)
{
    // Mixes wide CJK characters with ASCII so the round trip checks both the text and the caret
    // columns.
    const QString text = QStringLiteral("中文 select") + CRLF + QStringLiteral("x 表");
    ed->SetText(text);
    press({{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_C, Qt::ControlModifier}});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    // Delete on the Ctrl+A selection removes everything.
    press({{Qt::Key_Delete}});
    EXPECT_EQ(ed->Text(), "");
    press({{Qt::Key_V, Qt::ControlModifier}});
    EXPECT_EQ(ed->Text(), text);
    // The last line "x 表" spans columns 1, 2 and then 3–4 for the wide character, so the caret
    // ends at column 5.
    EXPECT_EQ(ed->CaretXY(), (SkyPos{5, 2}));

    // A lone LF and a lone CR each count as a line break; the paste stores both as CRLF.
    QGuiApplication::clipboard()->setText(QStringLiteral("a\nb\rc"));
    ed->SetText("");
    press({{Qt::Key_Insert, Qt::ShiftModifier}});
    EXPECT_EQ(ed->Text(), "a" + CRLF + "b" + CRLF + "c");
    // The whole paste is one undo step.
    ed->Undo();
    EXPECT_EQ(ed->Text(), "");
}

TEST_F(SkyEditTest, InputMethodCommitsTextAndShowsPreeditAtTheCaret)
{
    ed->SetText("ab");
    ed->SetCaretXY({3, 1});
    // A preedit-only event: its text is shown at the caret but never stored in the document.
    QInputMethodEvent preedit(QStringLiteral("zhong"), {});
    QApplication::sendEvent(ed.get(), &preedit);
    EXPECT_EQ(ed->Text(), "ab");
    const QRect caret = ed->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The caret at column 3 stands two cells past the text origin; the rectangle is in widget
    // coordinates, hence the viewport's offset, and starts one pixel left of the cell boundary.
    EXPECT_EQ(caret.left(), ed->viewport()->pos().x() + ed->GutterWidth() + 2 + 2 * ed->CharWidth() - 1);
    EXPECT_EQ(caret.height(), ed->LineHeight());

    // A commit with no preedit inserts at the caret: two wide characters take four columns, so the
    // caret goes from 3 to 7.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("中文"));
    QApplication::sendEvent(ed.get(), &commit);
    EXPECT_EQ(ed->Text(), QStringLiteral("ab中文"));
    EXPECT_EQ(ed->CaretXY(), (SkyPos{7, 1}));
    ed->Undo();
    EXPECT_EQ(ed->Text(), "ab");
    // The commit is a single undo step, and nothing from SetText sits before it.
    EXPECT_FALSE(ed->CanUndo());
}

TEST_F(SkyEditTest, ClicksPlaceTheCaretInBlankSpaceAndBesideTabs)
{
    ed->SetText("ab\r\na\tb");
    // Clicking in cell 10, past the end of "ab", puts the caret in blank space at column 11 rather
    // than snapping it to the line end.
    QTest::mouseClick(ed->viewport(), Qt::LeftButton, {}, cellPoint(10, 1));
    EXPECT_EQ(ed->CaretXY(), (SkyPos{11, 1}));
    // The tab covers cells 1..8 of line 2: cell 2 is nearer its start, cell 7 its end.
    QTest::mouseClick(ed->viewport(), Qt::LeftButton, {}, cellPoint(2, 2));
    EXPECT_EQ(ed->CaretXY(), (SkyPos{2, 2}));
    QTest::mouseClick(ed->viewport(), Qt::LeftButton, {}, cellPoint(7, 2));
    EXPECT_EQ(ed->CaretXY(), (SkyPos{3, 2}));
    // The caret before "b" stands in cell 9.
    EXPECT_EQ(ed->CaretPixelPos().x(), ed->GutterWidth() + 2 + 9 * ed->CharWidth());
    QTest::mouseClick(ed->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellPoint(0, 1));
    EXPECT_EQ(ed->SelText(), "ab\r\na\t");
}

TEST_F(SkyEditTest, DoubleClickSelectsTheWordToTheLeftOrTheWholeLine)
{
    ed->SetText("abc   def\r\n  ;; ");
    // Cell 4 lies in the blanks after "abc"; the word to the left is taken.
    QTest::mouseDClick(ed->viewport(), Qt::LeftButton, {}, cellPoint(4, 1));
    EXPECT_EQ(ed->SelText(), "abc");
    // A line of only blanks and punctuation is selected whole, trailing blank included.
    QTest::mouseDClick(ed->viewport(), Qt::LeftButton, {}, cellPoint(3, 2));
    EXPECT_EQ(ed->SelText(), "  ;; ");
}

TEST_F(SkyEditTest, DraggingTheSelectionMovesOrCopiesItAsOneUndoStep)
{
    // The move and copy runs share one setup, and each is checked for a single undo step.
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        ed->SetText("abc def");
        ed->SetCaretXY({1, 1});
        // Columns 1 to 4 select "abc".
        ed->ExtendSelection({4, 1});
        const Qt::KeyboardModifiers mods = copy ? Qt::ControlModifier : Qt::NoModifier;
        // The press lands inside the selection (cell 1 is "b"), which starts a drag instead of a
        // new selection.
        QTest::mousePress(ed->viewport(), Qt::LeftButton, {}, cellPoint(1, 1));
        QTest::mouseMove(ed->viewport(), cellPoint(7, 1));
        // The modifiers on release decide between move and copy; cell 7 is column 8, the end of
        // "abc def".
        QTest::mouseRelease(ed->viewport(), Qt::LeftButton, mods, cellPoint(7, 1));
        EXPECT_EQ(ed->Text(), copy ? "abc defabc" : " defabc");
        EXPECT_EQ(ed->SelText(), "abc");
        // Undo restores the text and selects "abc" again.
        ed->Undo();
        EXPECT_EQ(ed->Text(), "abc def");
        EXPECT_EQ(ed->SelText(), "abc");
    }
    // Released inside the selection: nothing moves and the selection collapses there.
    ed->SetCaretXY({1, 1});
    ed->ExtendSelection({8, 1});
    QTest::mousePress(ed->viewport(), Qt::LeftButton, {}, cellPoint(1, 1));
    // Cell 4 is column 5, inside the selection of columns 1 to 8, so the caret is only placed
    // there.
    QTest::mouseRelease(ed->viewport(), Qt::LeftButton, {}, cellPoint(4, 1));
    EXPECT_EQ(ed->Text(), "abc def");
    EXPECT_FALSE(ed->HasSelection());
    EXPECT_EQ(ed->CaretXY(), (SkyPos{5, 1}));
}

TEST_F(SkyEditTest, WheelScrollBarsAndAutoScrollLeaveOrMoveTheCaretAsMeant)
{
    QStringList lines;
    for (int i = 1; i <= 500; ++i)
        lines << QString::number(i);
    ed->SetText(lines.join(CRLF));
    // At least four rows are needed so that a page scroll differs from a notch scroll.
    const int rows = ed->VisibleRows();
    ASSERT_GT(rows, 3);

    // Builds a vertical wheel event whose angle delta is delta (120 per notch) and sends it
    // straight to the viewport.
    auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
        QWheelEvent e(QPointF(100, 100), ed->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(ed->viewport(), &e);
    };
    wheel(-120, {});
    EXPECT_EQ(ed->TopLine(), 1 + QApplication::wheelScrollLines());
    // Ctrl turns a notch into a page of VisibleRows() lines.
    wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(ed->TopLine(), 1 + QApplication::wheelScrollLines() + rows);
    wheel(60, {}); // part of a notch scrolls nothing
    EXPECT_EQ(ed->TopLine(), 1 + QApplication::wheelScrollLines() + rows);

    ed->verticalScrollBar()->setValue(200);
    EXPECT_EQ(ed->TopLine(), 201);
    EXPECT_EQ(ed->CaretXY(), (SkyPos{1, 1}));
    EXPECT_EQ(ed->CaretPixelPos(), QPoint(0, 0));
    // 500 lines give a maximum of 499, which lets the last line scroll to the top.
    EXPECT_EQ(ed->verticalScrollBar()->maximum(), 499);

    // Held more than 40 pixels below the window, every 50 ms tick scrolls a page.
    ed->SetTopLine(1);
    QTest::mousePress(ed->viewport(), Qt::LeftButton, {}, cellPoint(0, 1));
    // 60 pixels below the viewport is past the 40-pixel threshold.
    const QPoint below(50, ed->viewport()->height() + 60);
    // The move carries LeftButton as held and no release follows yet, so the auto-scroll timer
    // keeps running.
    QMouseEvent move(QEvent::MouseMove, below, ed->viewport()->mapToGlobal(below), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(ed->viewport(), &move);
    // Waits up to 5 seconds for at least two pages to have scrolled.
    EXPECT_TRUE(QTest::qWaitFor([&]() { return ed->TopLine() >= 1 + 2 * rows; }, 5000));
    QTest::mouseRelease(ed->viewport(), Qt::LeftButton, {}, QPoint(50, ed->viewport()->height() + 60));
    EXPECT_EQ((ed->TopLine() - 1) % rows, 0); // whole pages
    // While dragging, the caret follows to the last visible row and the anchor stays at the press
    // point {1, 1}.
    EXPECT_EQ(ed->CaretXY().line, ed->TopLine() + rows - 1);
    EXPECT_EQ(ed->SelBegin(), (SkyPos{1, 1}));
}

TEST_F(SkyEditTest, PaintsKeywordStringAndCommentColoursInTheirCells)
{
    // The parser lives on the stack while the fixture's editor outlives this body, so it is
    // detached at the end.
    TSkyParser parser;
    ApplySqlProfile(parser);
    const QColor keyword(200, 0, 0), string(0, 150, 0), comment(0, 0, 210), selection(250, 200, 0);
    // Each token kind gets its own colour, distinct from the others, so a colour found in a cell
    // identifies the kind that painted it.
    auto setColour = [&](SkyAttrId id, QColor c) {
        parser.Attr(id).SetUseDefFrgColor(false);
        parser.Attr(id).SetFrgColor(SkyColors::fromRgb(c.red(), c.green(), c.blue()));
        parser.Attr(id).SetStyle(0);
    };
    setColour(SkyAttrId::Words1, keyword);
    setColour(SkyAttrId::Strings, string);
    setColour(SkyAttrId::Comments, comment);
    ed->SetParser(&parser);
    ed->SetCurrHighlight(false);
    ed->SetSelBkgColor(SkyColors::fromRgb(selection.red(), selection.green(), selection.blue()));
    ed->SetText("select 'WWW' -- MMMM\r\n/* MM\r\nMM */ from");
    QImage image = grab();
    EXPECT_TRUE(cellHas(image, 1, 1, keyword));
    EXPECT_TRUE(cellHas(image, 8, 1, string));
    EXPECT_TRUE(cellHas(image, 17, 1, comment));
    EXPECT_TRUE(cellHas(image, 0, 3, comment)); // the block comment carries over lines
    EXPECT_TRUE(cellHas(image, 9, 3, keyword));
    // The keyword cell must not also carry the string colour.
    EXPECT_FALSE(cellHas(image, 1, 1, string));

    // The selection is drawn with focus, and hidden without it while HideSelection is on.
    ed->SetCaretXY({1, 1});
    // Columns 1 to 4 cover cell 1, which is checked for the selection colour.
    ed->ExtendSelection({4, 1});
    EXPECT_TRUE(cellHas(grab(), 1, 1, selection));
    ed->clearFocus();
    EXPECT_FALSE(cellHas(grab(), 1, 1, selection));
    ed->SetHideSelection(false);
    EXPECT_TRUE(cellHas(grab(), 1, 1, selection));
    ed->SetParser(nullptr);
}

TEST_F(SkyEditTest, WideCharacterHalfScrolledOutIsStillDrawn)
{
    const QColor ink(0, 0, 0);
    ed->SetFontColor(SkyColors::fromRgb(0, 0, 0));
    ed->SetColor(SkyColors::fromRgb(255, 255, 255));
    ed->SetCurrHighlight(false);
    ed->SetText(QStringLiteral("中中中中"));
    ed->SetLeftCol(2); // the first character's right half is in cell 1
    const QImage image = grab();
    bool inked = false;
    // Cell 0 of the view, one character wide; any pixel darker than mid lightness shows black ink
    // on the white background.
    const int x = ed->GutterWidth() + 2;
    for (int yy = 2; yy < 2 + ed->LineHeight(); ++yy)
        for (int xx = x; xx < x + ed->CharWidth(); ++xx)
            inked = inked || image.pixelColor(xx, yy).lightness() < 128;
    EXPECT_TRUE(inked);
}

TEST_F(SkyEditTest, BadTextPaintsAndTheCaretNeverSplitsACharacter)
{
    // Covers NUL, lone surrogates, control characters, right-to-left Hebrew, an emoji pair, CJK, a
    // tab and mixed line ends in one text.
    QString text = QStringLiteral("a");
    text += QChar(0);
    text += QChar(0xD800); // lone high surrogate
    text += QStringLiteral("b\x01\x1F");
    text += QChar(0xDC00); // lone low surrogate
    text += QStringLiteral("\u05E9\u05DC\u05D5\u05DD 😀中\tx\r\n\r\nmixed\rends\nhere");
    ed->SetText(text);
    // Undo is compared with what the editor stored, not with the input, since the line ends are
    // normalised.
    const QString stored = ed->Text();
    grab();
    const QString line = ed->Document().LineText(1);
    // Stepping two columns past the end also checks the caret in the blank space after the text.
    const int end = SkyColumns::endColumn(line);
    for (int i = 0; i < end + 2; ++i) {
        const int col = ed->CaretX();
        // A caret already on a character boundary is returned unchanged by snapColumn, so any
        // change means the caret was inside a character.
        EXPECT_EQ(SkyColumns::snapColumn(line, col, true), col) << "caret inside a character at " << col;
        press({{Qt::Key_Right}});
    }
    ed->SetCaretXY({4, 1});
    // The edits are made near the lone surrogates, with a paint pass afterwards.
    press({{0, {}, "x"}, {Qt::Key_Delete}, {Qt::Key_Backspace}, {Qt::Key_Return}});
    grab();
    while (ed->CanUndo())
        ed->Undo();
    EXPECT_EQ(ed->Text(), stored);
    // CRLF, CRLF, CR and LF each end a line: the bad line, an empty line, "mixed", "ends" and
    // "here" make five.
    EXPECT_EQ(ed->Document().LineCount(), 5);
}

TEST_F(SkyEditTest, IdleTimeFillsEveryLineStateAndStartsAgainAfterAnEditBelowTheRescan)
{
    TSkyParser parser;
    ApplySqlProfile(parser);
    ed->SetParser(&parser);
    QStringList text;
    for (int i = 0; i < 10 * TSkyDocument::RescanAhead; ++i)
        text << (i % 5000 == 4990 ? QStringLiteral("x /* open") : i % 5000 == 4999 ? QStringLiteral("*/ 'q' -- c")
                                                                                : QStringLiteral("select 'a' from t;"));
    const TSkyDocument& doc = ed->Document();
    // Polls every 5 ms, for up to 30 seconds, until idle scanning has stored a state for every
    // line.
    auto filled = [&] {
        QElapsedTimer waited;
        waited.start();
        while (doc.LineStatesKnown() < doc.LineCount() && waited.elapsed() < 30000)
            QTest::qWait(5);
        return doc.LineStatesKnown() == doc.LineCount();
    };
    // The stored values themselves, not GetLineState, which would compute what is missing.
    auto expectFreshScan = [&](const char* when) {
        // Recomputes each line's end state from state 0 and compares it with the stored value,
        // line by line.
        const SkyLexer lexer(parser);
        qint32 value = 0;
        for (int line = 0; line < doc.LineCount(); ++line) {
            value = lexer.lineEndState(doc.LineText(line + 1), value);
            ASSERT_EQ(doc.Lines().LineState(line), value) << when << ", line " << line;
        }
    };

    ed->SetText(text.join(QStringLiteral("\r\n")));
    EXPECT_LT(doc.LineStatesKnown(), doc.LineCount()); // loading itself scans nothing
    ASSERT_TRUE(filled());
    expectFreshScan("after loading");

    // A comment opened at the top changes the states below further than an edit rescans.
    ed->SetCaretXY({1, 1});
    // Calls the document directly, so no key event or OnKeyDown listener is involved.
    ed->Document().KeyPress(U'/');
    ed->Document().KeyPress(U'*');
    EXPECT_EQ(ed->Document().LineText(1), QStringLiteral("/*select 'a' from t;"));
    // The edit leaves the states below unknown, so idle work must start again and refill them.
    EXPECT_LT(doc.LineStatesKnown(), doc.LineCount());
    ASSERT_TRUE(filled());
    expectFreshScan("after opening a comment at the top");
    ed->SetParser(nullptr);
}

TEST_F(SkyEditTest, TenMegabyteLineAndMillionEmptyLinesPaintEditAndUndo)
{
    // A wide character followed by 10 MiB of "x" makes one line far longer than the column limit.
    const QString line = QStringLiteral("中") + QString(10 * 1024 * 1024, QLatin1Char('x'));
    ed->SetText(line);
    press({{Qt::Key_End}});
    EXPECT_EQ(ed->CaretX(), TSkyDocument::MaxColumn); // the column limit, far before the line's end
    grab();
    // Types at the column limit, then removes two characters there.
    press({{0, {}, "y"}, {Qt::Key_Backspace}, {Qt::Key_Backspace}});
    grab();
    while (ed->CanUndo())
        ed->Undo();
    // EXPECT_TRUE keeps a failure from printing two ten-million-character strings, which EXPECT_EQ
    // would do.
    EXPECT_TRUE(ed->Text() == line);

    // One million CRLFs make 1,000,001 lines, the last one empty.
    ed->SetText(QStringLiteral("\r\n").repeated(1000000));
    EXPECT_EQ(ed->Document().LineCount(), 1000001);
    press({{Qt::Key_End, Qt::ControlModifier}});
    EXPECT_EQ(ed->CaretXY(), (SkyPos{1, 1000001}));
    // Ctrl+End scrolls so that the last line sits on the bottom visible row.
    EXPECT_EQ(ed->TopLine(), 1000001 - ed->VisibleRows() + 1);
    grab();
}

TEST_F(SkyEditTest, SelectingToALineEndPastTheCaretLimitTakesTheWholeLine)
{
    // The caret stops at column 9001, but Select All, Shift+End and Ctrl+Shift+End select to the
    // real end of a 20,000-column line: deleting, pasting over and copying the selection (the text
    // a run of the selection sends) take all of it.
    const QString longLine = QStringLiteral("select '") + QString(20000, QLatin1Char('x')) + QStringLiteral("' from dual");
    const QString text = QStringLiteral("-- head") + CRLF + longLine;
    const QString pasted = QStringLiteral("select 2 from dual");
    struct Case {
        const char* name;
        SkyPos caret;
        Key key;
        QString selected;
        QString before; // the text before the selection
        QString afterDelete; // as `before`, without blanks that end the line
    };
    const Case cases[] = {
        {"ctrl+a", {1, 1}, {Qt::Key_A, Qt::ControlModifier}, text, "", ""},
        {"shift+end", {1, 2}, {Qt::Key_End, Qt::ShiftModifier}, longLine, "-- head" + CRLF, "-- head" + CRLF},
        {"ctrl+shift+end", {4, 1}, {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier}, "head" + CRLF + longLine, "-- ", "--"},
    };
    // Each use reloads the text, since the previous delete or paste changed it.
    auto select = [&](const Case& c) {
        ed->SetText(text);
        ed->SetCaretXY(c.caret);
        press({c.key});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c);
        // Only the size is printed on failure, since the text is over 20,000 characters.
        EXPECT_TRUE(ed->SelText() == c.selected) << ed->SelText().size();
        press({{Qt::Key_C, Qt::ControlModifier}});
        EXPECT_TRUE(QGuiApplication::clipboard()->text() == c.selected);
        // For ctrl+shift+end the line keeps "-- ", and its trailing blank is dropped, giving "--".
        press({{Qt::Key_Delete}});
        EXPECT_EQ(ed->Text(), c.afterDelete);
        ed->Undo();
        EXPECT_TRUE(ed->Text() == text);

        // The selection is made again because Undo does not leave it as it was before the delete.
        select(c);
        QGuiApplication::clipboard()->setText(pasted);
        press({{Qt::Key_V, Qt::ControlModifier}});
        EXPECT_EQ(ed->Text(), c.before + pasted);
    }
}

TEST_F(SkyEditTest, TheGutterWidensForLineNumbersPastSixDigitsAndNarrowsAgain)
{
    // Line numbers end 2 pixels before the gutter's edge; the gutter grows with the last line's
    // number so that no digit is cut, and never below the width set.
    ed->SetGutterWidth(6 * ed->CharWidth()); // as a worksheet sets it
    const int set = ed->GutterWidth();
    const int digit = QFontMetrics(ed->LineNumFont()).horizontalAdvance(QLatin1Char('0'));
    // Digits must fit in the gutter with the 2-pixel margin left over.
    auto holds = [&](int digits) { return ed->GutterWidth() >= digits * digit + 2; };
    // 999,998 CRLFs make 999,999 lines, the last number with six digits.
    ed->SetText(QStringLiteral("\r\n").repeated(999998));
    EXPECT_TRUE(holds(6));
    const int sixDigits = ed->GutterWidth();
    EXPECT_GE(sixDigits, set);
    press({{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Return}});
    EXPECT_EQ(ed->Document().LineCount(), 1000000);
    EXPECT_TRUE(holds(7));
    EXPECT_GT(ed->GutterWidth(), sixDigits);
    grab();
    // Undoing the added line narrows the gutter back to its six-digit width.
    ed->Undo();
    EXPECT_EQ(ed->GutterWidth(), sixDigits);
    ed->SetText(QStringLiteral("a"));
    // A single line needs less than the set width, so the gutter returns exactly to it.
    EXPECT_EQ(ed->GutterWidth(), set);
    ed->SetGutterWidth(0);
    EXPECT_EQ(ed->GutterWidth(), 0) << "a hidden gutter stays hidden";
}

} // namespace

// Saving on a full disk used to report success and leave an empty file, with the text taken as saved.
TEST_F(SkyEditTest, ASaveThatFailsKeepsTheOldFileAndTheTextModified)
{
    // Skipped where no small tmpfs can be mounted.
    SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "no small tmpfs can be mounted here";
    disk.write("script.sql", "select 1 from dual");
    // Filling the disk leaves no room for the new contents.
    disk.fill();
    ed->SetText(QStringLiteral("select 2 from dual"));
    ed->SetModified(true);
    QString error;
    EXPECT_FALSE(ed->SaveToFile(disk.file("script.sql"), &error));
    // The error is the path, ": " and the system text for ENOSPC.
    EXPECT_EQ(error, disk.file("script.sql") + ": " + platform::systemErrorText(ENOSPC));
    EXPECT_EQ(disk.read("script.sql"), "select 1 from dual");
    // A failed save leaves the modified flag set.
    EXPECT_TRUE(ed->Modified());
}
