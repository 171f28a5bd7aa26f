#include "editor/skydocument.h"
#include "editor/skycolumns.h"
#include "editor/sqlprofile.h"

#include <QBuffer>
#include <functional>
#include <gtest/gtest.h>

namespace {

QStringList linesOf(const TSkyStringList& store)
{
    QStringList out;
    for (int i = 0; i < store.Count(); ++i)
        out << store.Strings(i);
    return out;
}

TEST(SkyStringList, SplitsTextAtEveryKindOfLineEnd)
{
    struct Case {
        const char* text;
        QStringList lines;
    };
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\r\n", {"a", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"\r\n", {"", ""}},
        {"", {}},
        {"x\xc3\xa9\xe4\xb8\xad\r\ny", {QString::fromUtf8("x\xc3\xa9\xe4\xb8\xad"), "y"}},
    };
    for (const Case& c : cases) {
        TSkyStringList store;
        store.SetTextBytes(QByteArray(c.text));
        EXPECT_EQ(linesOf(store), c.lines) << c.text;
        store.SetTextStr(QString::fromUtf8(c.text));
        EXPECT_EQ(linesOf(store), c.lines) << c.text;
    }
    TSkyStringList store;
    store.SetTextStr(QStringLiteral("a\r\n"));
    EXPECT_EQ(store.GetTextStr(), QStringLiteral("a\r\n"));
}

TEST(SkyStringList, DecodesLegacyBytesAndDropsAByteOrderMark)
{
    TSkyStringList store;
    store.SetTextBytes(QByteArray("\xd6\xd0\xce\xc4 x")); // GBK
    EXPECT_EQ(store.Strings(0), QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87 x"));

    QByteArray bytes("\xEF\xBB\xBFselect 1\r\nfrom dual");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    store.SetModified(true);
    store.LoadFromStream(buffer);
    EXPECT_EQ(linesOf(store), QStringList({"select 1", "from dual"}));
    EXPECT_FALSE(store.Modified());
}

TEST(SkyStringList, AByteOrderMarkInsideTheTextIsKeptAtALineStart)
{
    // Only a file's own mark goes on loading; a U+FEFF starting a line of the text is a character.
    const QChar mark(0xFEFF);
    TSkyStringList store;
    store.SetTextStr(mark + QStringLiteral("a\r\n") + mark + mark);
    EXPECT_EQ(linesOf(store), QStringList({mark + QStringLiteral("a"), QString(2, mark)}));
    EXPECT_EQ(store.Length(1), 2);
    QString scratch;
    EXPECT_EQ(store.View(0, scratch).text, mark + QStringLiteral("a"));
    EXPECT_FALSE(store.TakeSnapshot().IsBlank());
}

TEST(SkyStringList, EditsRunTheirHookAndOneChangeHandling)
{
    TSkyStringList store;
    QStringList calls;
    store.AfterAdd = [&](TSkyStringList& s) { calls << QStringLiteral("add %1").arg(s.Count() - 1); };
    store.AfterInsert = [&](int i) { calls << QStringLiteral("insert %1").arg(i); };
    store.AfterDelete = [&](int i) { calls << QStringLiteral("delete %1").arg(i); };
    store.AfterPut = [&](int i) { calls << QStringLiteral("put %1").arg(i); };
    store.OnChanged = [&]() { calls << QStringLiteral("changed"); };
    store.Add(QStringLiteral("a"));
    store.Insert(0, QStringLiteral("b"));
    store.Put(1, QString::fromUtf8("\xe4\xb8\xad"));
    store.BeginUpdate();
    store.Delete(0);
    store.Put(0, QStringLiteral("c"));
    store.EndUpdate();
    EXPECT_EQ(calls, QStringList({"add 0", "changed", "insert 0", "changed", "put 1", "changed", "delete 0",
                                  "put 0", "changed"}));
    EXPECT_EQ(linesOf(store), QStringList({"c"}));
    EXPECT_TRUE(store.Modified());
}

TEST(SkyStringList, MixedEditsKeepEveryLineInPlace)
{
    // Loaded lines, edited lines and line moves in every direction, against a plain list.
    TSkyStringList store;
    QStringList expected;
    for (int i = 0; i < 300; ++i)
        expected << (i % 7 == 0 ? QString::fromUtf8("\xe4\xb8\xad %1").arg(i) : QStringLiteral("line %1").arg(i));
    store.SetTextStr(expected.join(QStringLiteral("\r\n")));
    quint32 seed = 7;
    auto next = [&seed](int bound) { return int(((seed = seed * 1103515245u + 12345u) >> 8) % quint32(bound)); };
    for (int step = 0; step < 3000; ++step) {
        const QString text = QStringLiteral("edit %1").arg(step);
        switch (next(4)) {
        case 0: {
            const int at = next(int(expected.size()) + 1);
            store.Insert(at, text);
            expected.insert(at, text);
            break;
        }
        case 1:
            if (!expected.isEmpty()) {
                const int at = next(int(expected.size()));
                store.Delete(at);
                expected.removeAt(at);
            }
            break;
        case 2:
            if (!expected.isEmpty()) {
                const int at = next(int(expected.size()));
                store.Put(at, text);
                expected[at] = text;
            }
            break;
        default:
            store.Add(text);
            expected << text;
            break;
        }
    }
    EXPECT_EQ(linesOf(store), expected);
}

TEST(SkyColumns, WideCharactersTakeTwoColumnsAndTabsOne)
{
    const QString line = QString::fromUtf8("\xe4\xb8\xad" "a\t\xf0\x9f\x98\x80" "b"); // 中 a tab 😀 b
    EXPECT_EQ(SkyColumns::columnOfIndex(line, 1), 3);           // a
    EXPECT_EQ(SkyColumns::columnOfIndex(line, 3), 5);           // 😀 (two units)
    EXPECT_EQ(SkyColumns::columnOfIndex(line, 5), 7);           // b
    EXPECT_EQ(SkyColumns::endColumn(line), 8);
    EXPECT_EQ(SkyColumns::indexOfColumn(line, 2), 0);           // inside 中
    EXPECT_EQ(SkyColumns::indexOfColumn(line, 6), 3);           // inside 😀
    EXPECT_EQ(SkyColumns::indexOfColumn(line, 10), 8);          // two blanks past the end
    EXPECT_EQ(SkyColumns::snapColumn(line, 2, true), 1);
    EXPECT_EQ(SkyColumns::snapColumn(line, 2, false), 3);
    EXPECT_EQ(SkyColumns::snapColumn(line, 6, false), 7);
    EXPECT_EQ(SkyColumns::cellOfColumn(line, 7, 8), 13);        // the tab adds seven cells
    EXPECT_EQ(SkyColumns::cellOfColumn(QStringLiteral("a\tb"), 3, 8), 9);
    EXPECT_EQ(SkyColumns::cellOfColumn(QStringLiteral("a\t"), 3, 8), 9);
    EXPECT_EQ(SkyColumns::columnOfIndex(QString::fromUtf8("\xc3\xa9t\xc3\xa9"), 2), 3); // é is narrow
}

// --- The document: states, editing and undo ---------------------------------------------------------

class Document : public ::testing::Test {
protected:
    Document()
    {
        ApplySqlProfile(parser);
        doc.SetParser(&parser);
    }
    QStringList lines() const { return linesOf(doc.Lines()); }
    void type(const QString& text)
    {
        for (QChar c : text)
            doc.KeyPress(c);
    }
    qint32 state(int line) const
    {
        int block = 0;
        return SkyStateValue(doc.GetLineState(line, block), block);
    }
    std::vector<qint32> states() const
    {
        std::vector<qint32> out;
        for (int i = 0; i < doc.LineCount(); ++i)
            out.push_back(state(i));
        return out;
    }

    TSkyParser parser;
    TSkyDocument doc;
};

TEST_F(Document, RescanStopsWhereStatesConverge)
{
    QStringList text;
    for (int i = 0; i < 200; ++i)
        text << QStringLiteral("select x from t where a = 'b';");
    text[10] = QStringLiteral("/* open");
    text[14] = QStringLiteral("close */");
    doc.SetText(text.join(QStringLiteral("\r\n")));
    EXPECT_EQ(state(12), 4);
    EXPECT_EQ(state(14), 0);
    state(199); // every state known: edits now recompute what they change

    // A keystroke inside plain text computes its line and confirms the next.
    doc.SetCaret({5, 100});
    doc.KeyPress(QLatin1Char('x'));
    EXPECT_EQ(doc.LastRescanCount(), 2);

    // Removing the opener recomputes the lines it covered, up to the first unchanged one.
    doc.Lines().Delete(10);
    EXPECT_EQ(doc.LastRescanCount(), 5); // lines 9..13 of the new text
    EXPECT_EQ(state(11), 0);

    // A new line never stops the pass on its own: a closer inserted inside a comment ends it.
    doc.Lines().Put(9, QStringLiteral("/*"));
    EXPECT_EQ(state(11), 4);
    doc.Lines().Insert(11, QStringLiteral("*/"));
    EXPECT_EQ(state(11), 0);
    EXPECT_EQ(state(12), 0);
    EXPECT_EQ(state(13), 0);

    // Re-attaching the parser forgets every state; asked for again, they are the same.
    const std::vector<qint32> before = states();
    doc.SetParser(&parser);
    EXPECT_EQ(doc.LineStatesKnown(), 0);
    EXPECT_EQ(states(), before);
}

TEST_F(Document, PastingOrDeletingManyLinesScansTheTextBelowOnce)
{
    // Each comment of a pasted block opens and closes again; were the lines below rescanned
    // after every inserted line, a paste into a long text would cost lines x pasted lines.
    doc.SetText(QStringList(2000, QStringLiteral("select 1 from dual;")).join(QStringLiteral("\r\n")));
    state(1999);
    QStringList block;
    for (int i = 0; i < 50; ++i)
        block << QStringLiteral("/* note") << QStringLiteral("   more */") << QStringLiteral("x;");
    struct Counter : TSkyDocumentObserver {
        void LineStatesChanged(int first, int last) override { lines += last - first + 1; }
        int lines = 0;
    } counter;
    doc.SetObserver(&counter);
    doc.ReplaceSelection(block.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    EXPECT_LE(counter.lines, int(block.size()) + 2);
    EXPECT_EQ(state(0), 4);
    EXPECT_EQ(state(1), 0);

    counter.lines = 0;
    doc.SetSelection({1, 1}, {1, int(block.size()) + 1});
    doc.DeleteSelection();
    EXPECT_LE(counter.lines, 3);
    doc.SetObserver(nullptr);

    doc.Undo(); // the block comes back inside one edit too
    TSkyDocument fresh;
    fresh.SetParser(&parser);
    fresh.SetText(doc.GetText());
    for (int line = 0; line < doc.LineCount(); line += 7) {
        int b1 = 0, b2 = 0;
        ASSERT_EQ(doc.GetLineState(line, b1), fresh.GetLineState(line, b2)) << line;
    }
}

TEST_F(Document, LineStatesAreComputedAsFarAsAskedForAndStayExact)
{
    // A long text shows at once: states are computed down to the line asked for. Edits above,
    // inside and below the known states, and a comment opened at the top of everything, leave
    // every state as a scan of the whole text from the top gives it.
    QStringList text;
    for (int i = 0; i < 3 * TSkyDocument::RescanAhead; ++i)
        text << (i % 97 == 5 ? QStringLiteral("x /* open") : i % 97 == 40 ? QStringLiteral("*/ 'q' -- c")
                                                                         : QStringLiteral("select 'a' from t;"));
    doc.SetText(text.join(QStringLiteral("\r\n")));
    EXPECT_EQ(doc.LineStatesKnown(), 0);
    const SkyLexContext insideComment = doc.ContextAt(30);
    EXPECT_EQ(doc.LineStatesKnown(), 30);
    EXPECT_EQ(insideComment.state, SkyStateBlockComment);
    // Painting on from there keeps the states it reaches without scanning the lines again.
    SkyLexContext context = insideComment;
    std::vector<SkyTokenRun> runs;
    for (int line = 30; line < 90; ++line)
        doc.TokenizeLine(line, context, runs);
    EXPECT_EQ(doc.LineStatesKnown(), 90);

    auto expectExact = [&](const char* when) {
        const SkyLexer lexer(parser);
        qint32 value = 0;
        for (int line = 0; line < doc.LineCount(); ++line) {
            value = lexer.lineEndState(doc.LineText(line + 1), value);
            ASSERT_EQ(state(line), value) << when << " line " << line;
        }
    };
    struct Edit {
        const char* name;
        int knownThrough; // states asked for before the edit (-1: none)
        std::function<void()> edit;
    };
    const Edit edits[] = {
        {"type below the known states", 60, [&] { doc.SetCaret({1, 500}); type(QStringLiteral("/*")); }},
        {"type above them", 3000, [&] { doc.SetCaret({1, 20}); type(QStringLiteral("'/*")); }},
        {"open a comment at the top", 11000, [&] { doc.SetCaret({1, 1}); type(QStringLiteral("/*")); }},
        {"break lines inside them", 9000, [&] { doc.SetCaret({3, 7000}); doc.KeyReturn(); doc.KeyReturn(); }},
        {"paste across their end", 500, [&] { doc.SetSelection({1, 480}, {3, 520}); doc.ReplaceSelection(QStringLiteral("a\r\n/*\r\n")); }},
        {"delete lines at their end", 700, [&] { doc.SetSelection({1, 690}, {1, 702}); doc.DeleteSelection(); }},
        {"undo everything", 5000, [&] { while (doc.CanUndo()) doc.Undo(); }},
    };
    for (const Edit& e : edits) {
        state(e.knownThrough);
        e.edit();
        EXPECT_LE(doc.LastRescanCount(), TSkyDocument::RescanAhead) << e.name;
        expectExact(e.name);
        doc.SetParser(&parser); // forget again for the next case
    }
    EXPECT_TRUE(doc.GetText() == text.join(QStringLiteral("\r\n")));

    // Values left from an older text below the known states never count as known when lines
    // above them are deleted and the rest moves up.
    doc.SetCaret({1, 706});
    type(QStringLiteral("/*"));
    state(800);
    doc.SetParser(&parser);
    doc.Lines().Put(705, QStringLiteral("x")); // not known: nothing computed
    state(700);
    doc.SetSelection({1, 691}, {1, 697});
    doc.DeleteSelection();
    expectExact("delete above values of an older text");

    // An idle-time fill computes the rest piece by piece.
    doc.SetParser(&parser);
    int rounds = 0;
    while (!doc.ComputeLineStatesAhead(5000))
        ++rounds;
    EXPECT_EQ(rounds, (doc.LineCount() - 1) / 5000);
    EXPECT_EQ(doc.LineStatesKnown(), doc.LineCount());
}

TEST_F(Document, TokenRunsStartFromTheStoredStateOfTheLineAbove)
{
    doc.SetText(QString::fromUtf8("x /* a\r\n\xe4\xb8\xad */ select"));
    SkyLexContext context = doc.ContextAt(1);
    std::vector<SkyTokenRun> runs;
    doc.TokenizeLine(1, context, runs);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], (SkyTokenRun{0, 4, SkyAttrId::Comments}));
    EXPECT_EQ(runs[2], (SkyTokenRun{5, 6, SkyAttrId::Words1}));
}

TEST_F(Document, TypingMergesIntoOneUndoStep)
{
    doc.SetText(QStringLiteral("select"));
    doc.SetModified(false); // as after loading it from a file
    doc.SetCaret({7, 1});
    type(QStringLiteral(" abc"));
    EXPECT_EQ(lines(), QStringList({"select abc"}));
    doc.Undo();
    EXPECT_EQ(lines(), QStringList({"select"}));
    EXPECT_FALSE(doc.Modified()); // everything undone
    doc.Redo();
    EXPECT_EQ(lines(), QStringList({"select abc"}));
    EXPECT_EQ(doc.Caret(), (SkyPos{11, 1}));

    // Moving the caret between keystrokes makes two steps.
    doc.SetCaret({1, 1});
    type(QStringLiteral("ab"));
    doc.SetCaret({5, 1});
    type(QStringLiteral("c"));
    EXPECT_EQ(lines(), QStringList({"abseclect abc"}));
    doc.Undo();
    EXPECT_EQ(lines(), QStringList({"abselect abc"}));
    doc.Undo();
    EXPECT_EQ(lines(), QStringList({"select abc"}));

    // A new edit drops what could have been redone.
    EXPECT_TRUE(doc.CanRedo());
    type(QStringLiteral("z"));
    EXPECT_FALSE(doc.CanRedo());
}

TEST_F(Document, TypingBeyondTheLineEndInsertsTheBlanksNeeded)
{
    doc.SetText(QStringLiteral("ab"));
    doc.SetCaret({5, 1});
    type(QStringLiteral("x"));
    EXPECT_EQ(lines(), QStringList({"ab  x"}));
    doc.Undo();
    EXPECT_EQ(lines(), QStringList({"ab"}));
}

TEST_F(Document, WideCharactersMoveTheCaretTwoColumns)
{
    doc.SetText(QStringLiteral("ab"));
    doc.SetCaret({2, 1});
    doc.KeyPress(U'\u4e2d');
    doc.KeyPress(U'\U0001F600');
    doc.KeyPress(U'x');
    EXPECT_EQ(lines(), QStringList({QString::fromUtf8("a\xe4\xb8\xad\xf0\x9f\x98\x80xb")}));
    EXPECT_EQ(doc.Caret(), (SkyPos{7, 1}));
    EXPECT_EQ(doc.LineEndCol(1), 8); // no longer an ASCII line
    EXPECT_EQ(doc.CellOf(doc.Caret(), 8), 6);
    doc.Undo(); // one merged insertion of three characters
    EXPECT_EQ(lines(), QStringList({"ab"}));
}

TEST_F(Document, TypingOverASelectionThenMoreIsOneStep)
{
    doc.SetText(QStringLiteral("select abc from t"));
    doc.SetSelection({8, 1}, {11, 1});
    type(QStringLiteral("xy"));
    EXPECT_EQ(lines(), QStringList({"select xy from t"}));
    doc.Undo();
    EXPECT_EQ(lines(), QStringList({"select abc from t"}));
    EXPECT_EQ(doc.GetSelText(), QStringLiteral("abc"));
    EXPECT_FALSE(doc.CanUndo());
    doc.Redo();
    EXPECT_EQ(lines(), QStringList({"select xy from t"}));
}

TEST_F(Document, OverwriteModeGroupsTheOverwrittenCharacters)
{
    struct Case {
        QString before;
        int col;
        QString typed;
        QString after;
    };
    const Case cases[] = {
        {QStringLiteral("abc"), 1, QStringLiteral("xy"), QStringLiteral("xyc")},
        {QStringLiteral("xyz"), 1, QStringLiteral("abc"), QStringLiteral("abc")},
        {QStringLiteral("ab"), 2, QStringLiteral("cd"), QStringLiteral("acd")},              // runs past the end
        {QString::fromUtf8("\xe4\xb8\xad" "b"), 1, QStringLiteral("x"), QStringLiteral("x b")}, // half a wide character
        {QStringLiteral("a b"), 3, QStringLiteral(" "), QStringLiteral("a")},               // trailing blanks go
        {QStringLiteral("abc"), 1, QString::fromUtf8("\xe4\xb8\xad"), QString::fromUtf8("\xe4\xb8\xad" "c")}, // wide over two
        {QStringLiteral("abc"), 2, QString::fromUtf8("\xf0\x9f\x98\x80"), QString::fromUtf8("a\xf0\x9f\x98\x80")},
    };
    for (const Case& c : cases) {
        TSkyDocument d;
        d.SetText(c.before);
        d.SetInsertMode(false);
        d.SetCaret({c.col, 1});
        for (char32_t code : c.typed.toUcs4())
            d.KeyPress(code);
        // The line is edited in place; its end column, known without a scan for ASCII lines,
        // must still agree with one.
        auto endAgrees = [&d] { return d.LineEndCol(1) == SkyColumns::endColumn(d.LineText(1)); };
        EXPECT_EQ(d.GetText(), c.after) << c.before.toStdString();
        EXPECT_TRUE(endAgrees()) << c.before.toStdString();
        d.Undo();
        EXPECT_EQ(d.GetText(), c.before) << c.before.toStdString();
        EXPECT_TRUE(endAgrees()) << c.before.toStdString();
        EXPECT_FALSE(d.CanUndo()) << c.before.toStdString();
        d.Redo();
        EXPECT_EQ(d.GetText(), c.after) << c.before.toStdString();
        EXPECT_TRUE(endAgrees()) << c.before.toStdString();
    }
}

TEST_F(Document, LineBreaksUndoAndRedo)
{
    struct Case {
        QString before;
        SkyPos caret;
        QStringList after;
        SkyPos caretAfter;
    };
    const Case cases[] = {
        {QStringLiteral("abcdef"), {4, 1}, {"abc", "def"}, {1, 2}},
        {QStringLiteral("  abc def"), {7, 1}, {"  abc", "  def"}, {3, 2}},
        {QStringLiteral("    x"), {8, 1}, {"    x", ""}, {5, 2}},   // past the end: no blanks stored
        {QStringLiteral("abc"), {1, 1}, {"", "abc"}, {1, 2}},     // the line moves down whole
        {QStringLiteral(""), {1, 1}, {"", ""}, {1, 2}},
    };
    for (const Case& c : cases) {
        doc.SetText(c.before);
        doc.ClearUndo();
        doc.SetCaret(c.caret);
        doc.KeyReturn();
        EXPECT_EQ(lines(), c.after) << c.before.toStdString();
        EXPECT_EQ(doc.Caret(), c.caretAfter) << c.before.toStdString();
        doc.Undo();
        EXPECT_EQ(lines(), QStringList({c.before})) << c.before.toStdString();
        EXPECT_EQ(doc.Caret(), c.caret) << c.before.toStdString();
        doc.Redo();
        EXPECT_EQ(lines(), c.after) << c.before.toStdString();
    }
    // Typing after Enter in blank space stores the indentation with the letter.
    doc.SetText(QStringLiteral("    x"));
    doc.SetCaret({6, 1});
    doc.KeyReturn();
    type(QStringLiteral("y"));
    EXPECT_EQ(lines(), QStringList({"    x", "    y"}));
}

TEST_F(Document, DeletingASelectionEndingInBlankSpaceRestoresTheBlanks)
{
    doc.SetText(QStringLiteral("abc xyz\r\nnext"));
    doc.SetSelection({5, 1}, {12, 1});
    doc.DeleteSelection();
    EXPECT_EQ(lines(), QStringList({"abc", "next"}));
    doc.Undo();
    EXPECT_EQ(lines(), QStringList({"abc xyz", "next"}));
    EXPECT_EQ(doc.SelBegin(), (SkyPos{5, 1}));
    doc.Redo();
    EXPECT_EQ(lines(), QStringList({"abc", "next"}));

    // Over several lines, starting in blank space after a line: the rest keeps its column.
    doc.SetText(QStringLiteral("abc\r\nxyz\r\nend"));
    doc.SetSelection({6, 1}, {2, 2});
    doc.DeleteSelection();
    EXPECT_EQ(lines(), QStringList({"abc  yz", "end"}));
    doc.Undo();
    EXPECT_EQ(lines(), QStringList({"abc", "xyz", "end"}));
    doc.Redo();
    EXPECT_EQ(lines(), QStringList({"abc  yz", "end"}));
    doc.Undo();
    EXPECT_EQ(lines(), QStringList({"abc", "xyz", "end"}));
}

TEST_F(Document, WholeTextOperations)
{
    doc.SetText(QStringLiteral("one\r\ntwo"));
    doc.SetTextUndoable(QStringLiteral("three"));
    EXPECT_EQ(doc.GetText(), QStringLiteral("three"));
    doc.Undo();
    EXPECT_EQ(doc.GetText(), QStringLiteral("one\r\ntwo"));

    struct Case {
        int line;
        QStringList after;
        SkyPos caret;
    };
    const Case cases[] = {{1, {"b", "c"}, {1, 1}}, {2, {"a", "c"}, {1, 2}}, {3, {"a", "b"}, {2, 2}}};
    for (const Case& c : cases) {
        doc.SetText(QStringLiteral("a\r\nb\r\nc"));
        doc.DeleteLine(c.line);
        EXPECT_EQ(lines(), c.after) << c.line;
        EXPECT_EQ(doc.Caret(), c.caret) << c.line;
        doc.Undo();
        EXPECT_EQ(lines(), QStringList({"a", "b", "c"})) << c.line;
    }
    doc.SetText(QString());
    EXPECT_EQ(doc.LineCount(), 1);
    EXPECT_EQ(doc.LineCountNonEmpty(), 0);

    // Saving ends the undo history and clears Modified.
    type(QStringLiteral("x"));
    EXPECT_TRUE(doc.Modified());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    doc.SaveToStream(buffer);
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.Modified());
    EXPECT_EQ(buffer.data(), QByteArray("x"));

    // Loading starts a fresh history at (1, 1) with editing allowed again.
    type(QStringLiteral("yz"));
    doc.SetReadOnly(true);
    QByteArray bytes("a\r\nb");
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    doc.LoadFromStream(input);
    EXPECT_EQ(lines(), QStringList({"a", "b"}));
    EXPECT_EQ(doc.Caret(), (SkyPos{1, 1}));
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.Modified());
    EXPECT_FALSE(doc.ReadOnly());

    // Assigning lines; a read-only document refuses them.
    type(QStringLiteral("q"));
    const QStringList assigned = {"select", "", "from dual", ""};
    doc.AssignLines(assigned);
    EXPECT_EQ(lines(), assigned);
    EXPECT_EQ(doc.Caret(), (SkyPos{1, 1}));
    doc.SetReadOnly(true);
    doc.AssignLines({"x"});
    EXPECT_EQ(lines(), assigned);
    doc.SetReadOnly(false);
    doc.AssignLines({});
    EXPECT_EQ(lines(), QStringList({""}));

    // Clearing the store outside an update also ends the history and leaves one empty line.
    doc.Lines().Clear();
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_EQ(lines(), QStringList({""}));
}

TEST_F(Document, UndoAfterAssignLinesNeverAppliesOldRecords)
{
    // Every way of putting a whole new text in without an undo step of its own ends the history:
    // the records made for the old text would change the new one at their old positions.
    const QString assigned = QStringLiteral("one\r\ntwo");
    struct Case {
        const char* name;
        std::function<void(TSkyDocument&)> assign;
        bool modified;
    };
    const Case cases[] = {
        {"AssignLines", [&](TSkyDocument& d) { d.AssignLines(assigned.split(QStringLiteral("\r\n"))); }, true},
        {"SetText", [&](TSkyDocument& d) { d.SetText(assigned); }, true},
        {"store SetTextStr", [&](TSkyDocument& d) { d.Lines().SetTextStr(assigned); }, true},
        {"store SetTextBytes", [&](TSkyDocument& d) { d.Lines().SetTextBytes(assigned.toUtf8()); }, true},
        {"store Clear inside an update",
         [&](TSkyDocument& d) {
             d.Lines().BeginUpdate();
             d.Lines().Clear();
             d.Lines().Add(QStringLiteral("one"));
             d.Lines().Add(QStringLiteral("two"));
             d.Lines().EndUpdate();
         },
         true},
        {"LoadFromStream",
         [&](TSkyDocument& d) {
             QByteArray bytes = assigned.toUtf8();
             QBuffer buffer(&bytes);
             buffer.open(QIODevice::ReadOnly);
             d.LoadFromStream(buffer);
         },
         false},
    };
    for (const Case& c : cases) {
        TSkyDocument d;
        d.SetParser(&parser);
        d.SetText(QStringLiteral("select a\r\nfrom b\r\nwhere c"));
        d.SetCaret({9, 1});
        d.KeyPress(QLatin1Char('x'));
        d.SetSelection({1, 2}, {5, 3});
        d.DeleteSelection();
        d.SetCaret({2, 1});
        d.KeyReturn();
        c.assign(d);
        EXPECT_EQ(d.GetText(), assigned) << c.name;
        EXPECT_FALSE(d.CanUndo()) << c.name;
        d.Undo();
        EXPECT_EQ(d.GetText(), assigned) << c.name;

        // Edits after it undo back to the assigned text, which stays modified unless it was loaded.
        d.SetCaret({4, 2});
        d.KeyPress(QLatin1Char('!'));
        d.Undo();
        EXPECT_EQ(d.GetText(), assigned) << c.name;
        EXPECT_FALSE(d.CanUndo()) << c.name;
        EXPECT_EQ(d.Modified(), c.modified) << c.name;
    }
}

TEST_F(Document, UndoingAWholeTextReplacementRestoresItExactly)
{
    // Replace All and Clear put a new text in as one step; undo brings back the old one with the
    // blanks at its line ends, and the edits made before it still undo in place.
    const QString loaded = QStringLiteral("select a  \r\n\tfrom b \r\n\r\n  ");
    doc.SetText(loaded);
    doc.SetCaret({1, 3});
    type(QStringLiteral("x"));
    const QString edited = doc.GetText();
    for (const QString& replacement : {QStringLiteral("new  \r\ntext "), QString()}) {
        doc.SetTextUndoable(replacement);
        EXPECT_EQ(doc.GetText(), replacement);
        doc.Undo();
        EXPECT_TRUE(doc.GetText() == edited);
        doc.Redo();
        EXPECT_TRUE(doc.GetText() == replacement);
        doc.Undo();
    }
    doc.Undo();
    EXPECT_TRUE(doc.GetText() == loaded);
    EXPECT_FALSE(doc.CanUndo());

    // Selecting everything and deleting it is undone as exactly.
    doc.SetSelection({1, 1}, {3, 4});
    doc.DeleteSelection();
    EXPECT_EQ(doc.GetText(), QString());
    doc.Undo();
    EXPECT_TRUE(doc.GetText() == loaded);
}

TEST_F(Document, UndoClearsModifiedOnlyWhereTheTextWasSaved)
{
    // Back at the undo count where the text was last saved, it is unmodified; anywhere else,
    // including an undo count of 0 that no longer leads to the saved text, it stays modified.
    doc.SetCaret({1, 1});
    type(QStringLiteral("ab"));
    doc.SetCaret({1, 1});
    type(QStringLiteral("c"));
    doc.SetModified(false); // saved here
    doc.SetCaret({1, 1});
    type(QStringLiteral("d"));
    doc.Undo();
    EXPECT_FALSE(doc.Modified());
    doc.Undo();
    EXPECT_TRUE(doc.Modified());
    doc.Undo();
    EXPECT_EQ(doc.GetText(), QString());
    EXPECT_TRUE(doc.Modified());

    // Records dropped at the limit take the saved state with them.
    TSkyDocument d;
    d.UndoList().SetLimit(3);
    for (const QChar c : QStringLiteral("abcd")) {
        d.SetCaret({1, 1});
        d.KeyPress(c);
    }
    while (d.CanUndo())
        d.Undo();
    EXPECT_EQ(d.GetText(), QStringLiteral("a"));
    EXPECT_TRUE(d.Modified());
}

TEST_F(Document, SelectionTextAcrossLinesAndWideCharacters)
{
    doc.SetText(QString::fromUtf8("ab\xe4\xb8\xad" "cd\r\nxy"));
    doc.SetSelection({4, 1}, {2, 2}); // column 4 is inside the wide character
    EXPECT_EQ(doc.GetSelText(), QString::fromUtf8("\xe4\xb8\xad" "cd\r\nx"));
    doc.SetCaret({4, 1});
    EXPECT_EQ(doc.Caret(), (SkyPos{5, 1})); // the caret never stands inside it
    doc.SetCaret({4, 1}, true);
    EXPECT_EQ(doc.Caret(), (SkyPos{3, 1}));

    doc.SetSelection({3, 1}, {3, 1});
    doc.ReplaceSelection(QStringLiteral("1\r\n2"));
    EXPECT_EQ(lines(), QStringList({"ab1", QString::fromUtf8("2\xe4\xb8\xad" "cd"), "xy"}));
    EXPECT_EQ(doc.Caret(), (SkyPos{2, 2}));
    doc.Undo();
    EXPECT_EQ(lines(), QStringList({QString::fromUtf8("ab\xe4\xb8\xad" "cd"), "xy"}));
}

TEST_F(Document, SelectionOffsetsCountALineBreakAsTwo)
{
    doc.SetText(QString::fromUtf8("ab\r\n\xe4\xb8\xad" "d\r\nxyz"));
    struct Case {
        SkyPos anchor, active;
        int start, length;
    };
    const Case cases[] = {
        {{3, 1}, {1, 2}, 2, 2},   // end of one line to column 1 of the next
        {{1, 1}, {4, 3}, 0, 11},
        {{4, 2}, {3, 2}, 5, 1},   // backwards, after the wide character
        {{9, 1}, {2, 3}, 2, 7},   // from blank space after a line
    };
    for (const Case& c : cases) {
        doc.SetSelection(c.anchor, c.active);
        EXPECT_EQ(doc.GetSelStart(), c.start) << c.start;
        EXPECT_EQ(doc.GetSelLength(), c.length) << c.start;
    }
    doc.SetSelStart(5);
    EXPECT_EQ(doc.Caret(), (SkyPos{3, 2}));
    doc.SetSelStart(3); // inside the first line break
    EXPECT_EQ(doc.Caret(), (SkyPos{1, 2}));
    doc.SetSelLength(4);
    EXPECT_EQ(doc.GetSelText(), QString::fromUtf8("\xe4\xb8\xad" "d\r\n"));
    doc.SetSelStart(100);
    EXPECT_EQ(doc.Caret(), (SkyPos{4, 3}));
    doc.SetSelStart(12); // one past the text: the last line has no line break to fall into
    EXPECT_EQ(doc.Caret(), (SkyPos{4, 3}));
    doc.SetSelStart(8);
    doc.SetSelLength(4);
    EXPECT_EQ(doc.GetSelText(), QStringLiteral("xyz"));
}

TEST_F(Document, DeletingThroughReplaceUndoesAgainAfterRedo)
{
    // The Delete command replaces the selection by nothing; after a redo its record covers no
    // text, so the next undo puts the deleted text back without replacing what follows it.
    doc.SetText(QString::fromUtf8("ab\xe4\xb8\xad" "cd"));
    doc.SetSelection({2, 1}, {5, 1});
    doc.ReplaceSelection(QString());
    EXPECT_EQ(doc.GetText(), QStringLiteral("acd"));
    for (int round = 0; round < 2; ++round) {
        doc.Undo();
        EXPECT_EQ(doc.GetText(), QString::fromUtf8("ab\xe4\xb8\xad" "cd")) << round;
        doc.Redo();
        EXPECT_EQ(doc.GetText(), QStringLiteral("acd")) << round;
    }
}

TEST_F(Document, EditsNearTheLastCaretColumnUndoExactly)
{
    // The caret stops at column 9001 and a selection at 9000, but text reaches further: a paste
    // that ends beyond them, or a character typed at the last caret column of a longer line,
    // must still be taken away whole by undo.
    const QString longLine(9990, QLatin1Char('a'));
    struct Case {
        int col;
        QString text;
    };
    const Case cases[] = {
        {8990, QStringLiteral("0123456789abcdefghij")},
        {8995, QStringLiteral("xy\r\nz")},
        {TSkyDocument::MaxColumn, QStringLiteral("q")},
    };
    for (const Case& c : cases) {
        doc.SetText(longLine);
        doc.SetCaret({c.col, 1});
        doc.ReplaceSelection(c.text);
        const QString edited = doc.GetText();
        EXPECT_EQ(edited.size(), longLine.size() + c.text.size()) << c.col;
        for (int round = 0; round < 2; ++round) {
            doc.Undo();
            EXPECT_TRUE(doc.GetText() == longLine) << c.col;
            doc.Redo();
            EXPECT_TRUE(doc.GetText() == edited) << c.col;
        }
    }
    doc.SetText(longLine);
    doc.ClearUndo();
    doc.SetCaret({TSkyDocument::MaxColumn, 1});
    doc.KeyPress(QLatin1Char('x'));
    doc.SetInsertMode(false);
    doc.SetCaret({TSkyDocument::MaxColumn, 1});
    doc.KeyPress(QLatin1Char('y'));
    while (doc.CanUndo())
        doc.Undo();
    EXPECT_TRUE(doc.GetText() == longLine);
}

TEST_F(Document, UndoKeepsAByteOrderMarkThatCameToStartALine)
{
    // Deleting the "e" leaves U+FEFF first on its line; the deletion of that line and the undo of
    // both put whole texts back through the line store, which must not take it for a file's mark.
    const QString text = QStringLiteral("e") + QChar(0xFEFF);
    doc.SetText(text);
    doc.SetSelection({1, 1}, {2, 1});
    doc.DeleteSelection();
    doc.DeleteLine(1);
    EXPECT_EQ(doc.GetText(), QString());
    while (doc.CanUndo())
        doc.Undo();
    EXPECT_EQ(doc.GetText(), text);
    while (doc.CanRedo())
        doc.Redo();
    EXPECT_EQ(doc.GetText(), QString());
}

TEST_F(Document, ASelectionToTheEndOfALongLineTakesTheWholeLine)
{
    // Selection ends stop at column 9000 except at a line's end, so every way of selecting up to
    // the end of a longer line takes all of it, and undo puts all of it back.
    const QString longLine(20000, QLatin1Char('-'));
    const QString text = QStringLiteral("select\r\n") + longLine;
    const int end = longLine.size() + 1;
    struct Case {
        const char* name;
        std::function<void()> select;
        QString selected;
    };
    const Case cases[] = {
        {"the whole text", [&] { doc.SetSelection({1, 1}, {end, 2}); }, text},
        {"backwards from the line end", [&] { doc.SetSelection({end, 2}, {3, 2}); }, longLine.mid(2)},
        {"past the line end", [&] { doc.SetSelection({2, 2}, {end + 50, 2}); }, longLine.mid(1)},
        {"by offsets", [&] { doc.SetSelStart(8); doc.SetSelLength(longLine.size()); }, longLine},
        {"a line without a word", [&] { doc.SelectWordAt({9500, 2}); }, longLine},
    };
    for (const Case& c : cases) {
        doc.SetText(text);
        c.select();
        EXPECT_TRUE(doc.GetSelText() == c.selected) << c.name << ": " << doc.GetSelText().size();
        doc.DeleteSelection();
        EXPECT_EQ(doc.GetText().size(), text.size() - c.selected.size()) << c.name;
        doc.Undo();
        EXPECT_TRUE(doc.GetText() == text) << c.name;
    }
    // Inside the line a selection still stops at the last column the view reaches.
    doc.SetText(text);
    doc.SetSelection({1, 2}, {15000, 2});
    EXPECT_EQ(doc.GetSelText().size(), TSkyDocument::MaxColumn - 2);
    // Deleting the last line takes it whole.
    doc.DeleteLine(2);
    EXPECT_EQ(doc.GetText(), QStringLiteral("select"));
    doc.Undo();
    EXPECT_TRUE(doc.GetText() == text);
}

TEST_F(Document, UndoingEveryEditRestoresTheTextAndRedoReturns)
{
    // Random commands at random places, blank space and wide characters included: undoing all of
    // them gives back the original text, redoing all of them the edited one, and the line states
    // kept up along the way are those of a fresh scan.
    const QString original = QString::fromUtf8("select a,\r\n  b \xe4\xb8\xad\xe6\x96\x87 from t\r\n\r\n    where x = 'y' -- c\r\nend;");
    const char32_t typed[] = {U'x', U' ', U'\'', U'\u4e2d', U'/', U'*', U'1'};
    for (quint32 seed = 1; seed <= 300; ++seed) {
        TSkyDocument d;
        d.SetParser(&parser);
        d.SetText(original);
        quint32 state = seed;
        auto next = [&state](int bound) { return int(((state = state * 1103515245u + 12345u) >> 8) % quint32(bound)); };
        for (int step = 0; step < 100; ++step) {
            const SkyPos pos{1 + next(14), 1 + next(d.LineCount())};
            switch (next(8)) {
            case 0:
                d.SetSelection(pos, SkyPos{1 + next(14), 1 + next(d.LineCount())});
                d.DeleteSelection();
                break;
            case 1:
                d.SetCaret(pos);
                d.KeyReturn();
                break;
            case 2:
                d.SetSelection(pos, SkyPos{1 + next(14), pos.line});
                d.ReplaceSelection(next(2) ? QStringLiteral("p\r\nq") : QString::fromUtf8("\xe6\x96\x87"));
                break;
            case 3:
                d.DeleteLine(pos.line);
                break;
            case 4:
                d.SetInsertMode(!d.InsertMode());
                break;
            case 5:
                d.SetSelection(pos, SkyPos{1 + next(14), pos.line});
                d.KeyPress(typed[next(7)]);
                break;
            default:
                d.SetCaret(pos);
                for (int i = next(4); i >= 0; --i)
                    d.KeyPress(typed[next(7)]);
                break;
            }
            // Painting computes states down to some line, so edits meet known states too.
            int block = 0;
            d.GetLineState(next(d.LineCount()), block);
        }
        const QString edited = d.GetText();
        // The states kept up line by line equal those of a fresh scan.
        TSkyDocument fresh;
        fresh.SetParser(&parser);
        fresh.SetText(edited);
        for (int line = 0; line < d.LineCount(); ++line) {
            int b1 = 0, b2 = 0;
            ASSERT_EQ(d.GetLineState(line, b1), fresh.GetLineState(line, b2)) << "seed " << seed << " line " << line;
            ASSERT_EQ(b1, b2);
        }
        while (d.CanUndo())
            d.Undo();
        ASSERT_EQ(d.GetText(), original) << "seed " << seed;
        while (d.CanRedo())
            d.Redo();
        ASSERT_EQ(d.GetText(), edited) << "seed " << seed;
    }
}

struct RecordingObserver : TSkyDocumentObserver {
    void BeginPaintLock() override { ++locks; }
    void EndPaintLock() override { --locks; ++paints; }
    void TextChanged() override { ++changes; }
    void LineStatesChanged(int first, int last) override { statesFrom = first, statesTo = last; }
    void Beep() override { ++beeps; }
    int locks = 0, paints = 0, changes = 0, beeps = 0, statesFrom = -1, statesTo = -1;
};

TEST_F(Document, ObserverSeesOnePaintAndOneChangePerEdit)
{
    RecordingObserver seen;
    doc.SetObserver(&seen);
    doc.SetText(QStringLiteral("a\r\nb\r\nc\r\nd"));
    doc.SetCaret({2, 1});
    seen = RecordingObserver();
    type(QStringLiteral("/*"));
    EXPECT_EQ(seen.locks, 0);
    EXPECT_EQ(seen.paints, 2);
    EXPECT_EQ(seen.changes, 2);
    EXPECT_EQ(seen.statesFrom, 0); // the opener recoloured every line below it
    EXPECT_EQ(seen.statesTo, 3);

    doc.SetReadOnly(true);
    seen = RecordingObserver();
    doc.KeyPress(QLatin1Char('x'));
    doc.KeyReturn();
    doc.Undo();
    doc.Redo();
    doc.DeleteLine(1);
    doc.ReplaceSelection(QStringLiteral("y"));
    EXPECT_EQ(seen.beeps, 6);
    EXPECT_EQ(seen.changes, 0);
    EXPECT_EQ(doc.GetText(), QStringLiteral("a/*\r\nb\r\nc\r\nd"));
    doc.SetObserver(nullptr);
}

TEST(SkyUndoList, LimitDropsTheOldestRecordOrWholeGroup)
{
    TSkyUndoList list;
    list.SetLimit(5);
    list.AddUndo(ukGroupBegin, {1, 1}, {1, 1}, QString(), false);
    list.AddUndo(ukDelete, {1, 1}, {2, 1}, QStringLiteral("a"), false);
    list.AddUndo(ukReplace, {1, 1}, {2, 1}, QString(), false);
    list.AddUndo(ukGroupEnd, {2, 1}, {2, 1}, QString(), false);
    list.AddUndo(ukReplace, {5, 1}, {6, 1}, QString(), false);
    list.AddUndo(ukReplace, {9, 1}, {10, 1}, QString(), false); // the whole group goes
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(0).p1, (SkyPos{5, 1}));
    list.AddUndo(ukDelete, {1, 2}, {2, 2}, QStringLiteral("x"), false);
    list.AddUndo(ukDelete, {1, 3}, {2, 3}, QStringLiteral("y"), false);
    list.AddUndo(ukDelete, {1, 4}, {2, 4}, QStringLiteral("z"), false);
    list.AddUndo(ukDelete, {1, 5}, {2, 5}, QStringLiteral("w"), false); // only the oldest record goes
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Item(0).p1, (SkyPos{9, 1}));
    EXPECT_EQ(list.UndoCount(), 5);

    // Merging stops after an undo.
    list.ClearUndo();
    list.AddUndo(ukReplace, {1, 1}, {2, 1}, QString(), true);
    list.AddUndo(ukReplace, {2, 1}, {3, 1}, QString(), true);
    EXPECT_EQ(list.Count(), 1);
    list.PopUndo();
    list.AddUndo(ukReplace, {1, 1}, {2, 1}, QString(), true);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(0).p2, (SkyPos{2, 1}));
    list.AddUndo(ukReplace, {2, 1}, {3, 1}, QString(), true);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(0).p2, (SkyPos{3, 1}));
}

} // namespace
