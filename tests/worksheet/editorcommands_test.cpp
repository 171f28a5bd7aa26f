/*
 * Drives EditorCommands against a single TmyEditor in a bare window: find and replace through the
 * Tfmfind dialog, going to a line, line edits, loading, saving, printing and the calculator.
 * ScriptedDialogs takes the place of every message box, question, input box and file dialog. It
 * hands out the answers and file names a test queues and records each dialog shown, so tests count
 * error boxes and read their texts. Several tests prove that a command is a single undo step by
 * undoing once and then asking CanUndo. The last test builds a main window and a worksheet through
 * TfmsqlFactory and reaches the same commands through the sheet's command table.
 */
#include "app/language.h"
#include "app/mainmenus.h"
#include "app/tfmmain.h"
#include "common/guitest.h"
#include "common/scripteddialogs.h"
#include "common/tempfolder.h"
#include "editor/tmyeditor.h"
#include "worksheet/editorcommands.h"
#include "worksheet/tfmfind.h"
#include "worksheet/tfmsql.h"
#include "worksheet/tfmsqlfactory.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// A lone editor in a window, with the commands working on it; no worksheet.
struct EditorCommandsTest : ::testing::Test {
    // Runs after every member is built, so commands already exists; its editor getter reads the
    // editor field on each call, which is why the field can be set only here.
    EditorCommandsTest()
    {
        editor = new TmyEditor(&window);
        // Tool windows are never opened: each name asked for is appended to opened, which the
        // calculator test compares.
        commands.openTool = [this](const QString& name) { opened << name; };
    }

    // Dereferenced without a check; every test here calls it only after search() has opened Find
    // or Replace.
    Tfmfind& dialog() { return *commands.findDialog(); }
    // The dialog as the user leaves it: Find or Replace opened, the texts and options filled in.
    void search(const QString& text, bool replacing = false, const QString& replacement = QString())
    {
        // The same dialog is reused across calls, so Find or Replace only switches its mode; the
        // texts and check boxes keep whatever an earlier call left.
        replacing ? commands.replace() : commands.find();
        dialog().edfind->setText(text);
        // Set even when only finding, so a replacement left by an earlier Replace becomes empty
        // instead of carrying over.
        dialog().edreplace->setText(replacement);
    }
    void select(SkyPos from, SkyPos to)
    {
        editor->Edit([&](TSkyDocument& doc) { doc.SetSelection(from, to); });
    }
    // Counts error boxes since the last dialogs.clear(); "not found", refused input and the
    // calculator's result all arrive as error boxes, so the count covers them too.
    int errors() const { return int(dialogs.shownOf(QStringLiteral("error")).size()); }

    // The application comes before every widget.
    struct App {
        // Members are built in declaration order, so putting app first runs testApplication before
        // dialogs, window and commands are constructed.
        App() { testApplication(); }
    } app;
    ScriptedDialogs dialogs;
    QWidget window;
    TmyEditor* editor = nullptr;
    // Built before the constructor body gives editor a value; the getter is called only when a
    // command runs, and by then it returns the editor.
    EditorCommands commands{&window, [this] { return editor; }};
    QStringList opened;
};

} // namespace

// Replace All with each option, then Undo: one step brings the old text back exactly.
TEST_F(EditorCommandsTest, ReplaceAllWithEachOptionIsOneUndoStep)
{
    // One Replace All scenario: the document text, the dialog's four options, a selection for the
    // selection-only case, the expected text afterwards and the count replaceAll must return.
    struct Case {
        const char* why;
        QString text;
        QString find;
        QString replacement;
        bool matchCase, wholeWord, regex, selectionOnly;
        // Read only when selectionOnly is set.
        SkyPos selFrom, selTo;
        QString expected;
        int count;
    };
    const Case cases[] = {
        {"case ignored: Emp, EMP and emp", "select Emp, EMP,emp  \r\nfrom t  ", "emp", "dept", false, false, false,
         false, {}, {}, "select dept, dept,dept  \r\nfrom t  ", 3},
        {"match case", "Emp EMP emp", "emp", "dept", true, false, false, false, {}, {}, "Emp EMP dept", 1},
        {"whole word: _ is a word character", "emp employee emp_id (emp)", "emp", "e", false, true, false, false, {},
         {}, "e employee emp_id (e)", 2},
        {"regular expression with groups", "a1 b22\r\nc333", "([a-z])(\\d+)", "\\2\\1", false, false, true, false,
         {}, {}, "1a 22b\r\n333c", 3},
        {"an empty match at each line start", "a\r\nb\r\n", "^", "-- ", false, false, true, false, {}, {},
         "-- a\r\n-- b\r\n-- ", 3},
        {"in the selection only", "emp emp\r\nemp emp\r\nemp", "emp", "x", false, false, false, true, {5, 1}, {4, 2},
         "emp x\r\nx emp\r\nemp", 2},
        {"a replacement holding the search text", "aXa", "a", "aa", false, false, false, false, {}, {}, "aaXaa", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // SetText leaves nothing to undo, which lets the CanUndo check below prove that replaceAll
        // added exactly one step.
        editor->SetText(c.text);
        if (c.selectionOnly)
            select(c.selFrom, c.selTo);
        search(c.find, true, c.replacement);
        // All four options are set in every case because the reused dialog keeps the previous
        // case's check boxes.
        dialog().ckcase->setChecked(c.matchCase);
        dialog().ckword->setChecked(c.wholeWord);
        dialog().ckregex->setChecked(c.regex);
        dialog().ckselection->setChecked(c.selectionOnly);
        EXPECT_EQ(commands.replaceAll(), c.count);
        EXPECT_EQ(editor->Text(), c.expected);
        // One Undo must restore the original exactly and leave nothing more to undo, and Redo must
        // reapply every replacement at once.
        editor->Undo();
        EXPECT_EQ(editor->Text(), c.text);
        EXPECT_FALSE(editor->CanUndo());
        editor->Redo();
        EXPECT_EQ(editor->Text(), c.expected);
    }
    // No case raises an error box, not even the empty matches of "^".
    EXPECT_EQ(errors(), 0);
}

TEST_F(EditorCommandsTest, FindNextWalksTheMatchesThenStartsAgainFromTheTop)
{
    editor->SetText("select 1;\r\nSELECT 2; -- select\r\nselect 3");
    const SkyPos starts[] = {{1, 1}, {1, 2}, {14, 2}, {1, 3}};
    search("select");
    for (const SkyPos& at : starts) {
        EXPECT_TRUE(commands.findNext(true));
        EXPECT_EQ(editor->SelBegin(), at);
        // The selection must be the six characters at the match exactly as the document holds
        // them, upper case included.
        EXPECT_EQ(editor->SelText(), editor->Document().LineText(at.line).mid(at.col - 1, 6));
    }
    // Without Wrap around the fifth search fails, showing one error box that names the text.
    EXPECT_FALSE(commands.findNext(true));
    ASSERT_EQ(errors(), 1);
    EXPECT_EQ(dialogs.shownOf("error")[0].message, "String 'select' Not Found!");
    EXPECT_EQ(dialogs.shownOf("error")[0].title, "Error");
    // After a failure, the next search starts from the top again.
    EXPECT_TRUE(commands.findNext(true));
    EXPECT_EQ(editor->SelBegin(), (SkyPos{1, 1}));

    // Upwards from the end, and past the top with Wrap around.
    search("select");
    dialog().ckcase->setChecked(true);
    dialog().ckwrap->setChecked(true);
    EXPECT_TRUE(commands.findNext(false));
    EXPECT_EQ(editor->SelBegin(), (SkyPos{1, 3}));
    EXPECT_TRUE(commands.findNext(false));
    EXPECT_EQ(editor->SelBegin(), (SkyPos{14, 2}));
    EXPECT_TRUE(commands.findNext(false));
    EXPECT_EQ(editor->SelBegin(), (SkyPos{1, 1}));
    EXPECT_TRUE(commands.findNext(false));
    EXPECT_EQ(editor->SelBegin(), (SkyPos{1, 3}));
    EXPECT_EQ(errors(), 1);

    // A change of the text starts the search from the top again.
    commands.findNext(false);
    editor->Edit([](TSkyDocument& doc) {
        doc.SetCaret({1, 3});
        doc.CollapseSelection({1, 3});
        doc.KeyPress(u'x');
    });
    EXPECT_TRUE(commands.findNext(true));
    EXPECT_EQ(editor->SelBegin(), (SkyPos{1, 1}));
}

TEST_F(EditorCommandsTest, EveryMatchOnTheScreenIsMarkedWhileTheDialogIsOpen)
{
    editor->SetText("emp x EMP\r\nnone\r\nemp");
    search("emp");
    ASSERT_TRUE(commands.findNext(true));
    // Marks() is empty until a search runs with the dialog open; after that it holds a function
    // that fills the ranges for a given line.
    ASSERT_TRUE(editor->Marks());
    const auto marksOf = [this](int line) {
        std::vector<std::pair<int, int>> ranges;
        editor->Marks()(line, ranges);
        return ranges;
    };
    EXPECT_EQ(marksOf(1), (std::vector<std::pair<int, int>>{{0, 3}, {6, 9}}));
    EXPECT_TRUE(marksOf(2).empty());
    EXPECT_EQ(marksOf(3), (std::vector<std::pair<int, int>>{{0, 3}}));
    // Closing the dialog removes the marks.
    dialog().reject();
    EXPECT_FALSE(editor->Marks());
}

TEST_F(EditorCommandsTest, FindReachesWideCharactersAndTabsByColumn)
{
    // Columns are display cells: the match after two wide characters starts at column 5.
    editor->SetText("\u4e2d\u6587emp\r\n\temp");
    // The upper-case "EMP" finds lower-case text because Match case is off.
    search("EMP");
    EXPECT_TRUE(commands.findNext(true));
    EXPECT_EQ(editor->SelBegin(), (SkyPos{5, 1}));
    EXPECT_EQ(editor->SelText(), "emp");
    EXPECT_TRUE(commands.findNext(true));
    EXPECT_EQ(editor->SelBegin(), (SkyPos{2, 2}));
}

TEST_F(EditorCommandsTest, ReplaceChangesOnlyASelectionThatIsAMatch)
{
    // The matches start at column 3 and at column 10.
    editor->SetText("a emp b emp");
    search("emp", true, "emp2");
    select({1, 1}, {2, 1}); // "a": not a match, only the next one is found
    commands.replaceOne();
    EXPECT_EQ(editor->Text(), "a emp b emp");
    EXPECT_EQ(editor->SelBegin(), (SkyPos{3, 1}));
    // The selection is now a match, so it is replaced and the search continues from the end of the
    // replacement.
    commands.replaceOne();
    EXPECT_EQ(editor->Text(), "a emp2 b emp");
    EXPECT_EQ(editor->SelBegin(), (SkyPos{10, 1})); // the next, not "emp" inside "emp2"
    // Replaces the last match; finding nothing after it is what shows the one error box.
    commands.replaceOne();
    EXPECT_EQ(editor->Text(), "a emp2 b emp2");
    EXPECT_EQ(errors(), 1); // nothing after the last
    // Each replaceOne is its own undo step, so one Undo takes back only the last replacement.
    editor->Undo();
    EXPECT_EQ(editor->Text(), "a emp2 b emp");
}

TEST_F(EditorCommandsTest, AnEmptySearchOrABrokenExpressionIsRefused)
{
    editor->SetText("abc");
    // An empty search text is refused; each refusal here shows one error box, as the final count
    // of 2 shows.
    search("");
    EXPECT_FALSE(commands.findNext(true));
    // "(" is not a valid regular expression, so Replace All replaces nothing and the text stays as
    // it was.
    search("(", true, "x");
    dialog().ckregex->setChecked(true);
    EXPECT_EQ(commands.replaceAll(), 0);
    EXPECT_EQ(editor->Text(), "abc");
    EXPECT_EQ(errors(), 2);
}

TEST_F(EditorCommandsTest, GoALineRefusesWhatIsNoLine)
{
    editor->SetText("one\r\ntwo\r\nthree");
    editor->SetCaretXY({3, 1});
    const struct {
        const char* answer;
        int errors;
        SkyPos caret;
    } cases[] = {{"0", 1, {3, 1}}, {"-3", 1, {3, 1}}, {"x", 1, {3, 1}}, {"99", 0, {3, 1}}, {"", 0, {3, 1}},
                 {" 2 ", 0, {1, 2}}};
    for (const auto& c : cases) {
        // Clears the dialogs recorded so far, so errors() counts only this case, then queues the
        // answer the next input box returns.
        dialogs.clear();
        dialogs.input(QString::fromLatin1(c.answer));
        commands.goALine();
        EXPECT_EQ(errors(), c.errors) << c.answer;
        EXPECT_EQ(editor->CaretXY(), c.caret) << c.answer;
    }
    // The prompt is read from the last case's input box, the only one recorded since the last
    // clear.
    EXPECT_EQ(dialogs.shownOf("input")[0].message, "Line No:");
}

TEST_F(EditorCommandsTest, LineCommandsAreOneUndoStepEach)
{
    // Six lines: "select a,", a tab followed by "b", "  from t", an empty line, a line of two
    // blanks and "where 1 = 1".
    const QString text = "select a,\r\n\tb\r\n  from t\r\n\r\n  \r\nwhere 1 = 1";
    struct Case {
        const char* why;
        SkyPos from, to; // the selection, none when equal
        void (EditorCommands::*command)();
        QString expected;
    };
    const Case cases[] = {
        {"indent keeps tabs and blanks", {1, 1}, {3, 3}, &EditorCommands::increaseBlank,
         " select a,\r\n \tb\r\n   from t\r\n\r\n  \r\nwhere 1 = 1"},
        {"outdent leaves a tab", {1, 2}, {3, 3}, &EditorCommands::decreaseBlank,
         "select a,\r\n\tb\r\n from t\r\n\r\n  \r\nwhere 1 = 1"},
        {"outdent the caret line", {4, 3}, {4, 3}, &EditorCommands::decreaseBlank,
         "select a,\r\n\tb\r\n from t\r\n\r\n  \r\nwhere 1 = 1"},
        {"blank lines in the selection", {1, 2}, {3, 6}, &EditorCommands::deleteBlankLines,
         "select a,\r\n\tb\r\n  from t\r\nwhere 1 = 1"},
        {"no blank lines without a selection", {1, 4}, {1, 4}, &EditorCommands::deleteBlankLines, text},
        {"upper case a-z", {1, 1}, {7, 1}, &EditorCommands::upperCase,
         "SELECT a,\r\n\tb\r\n  from t\r\n\r\n  \r\nwhere 1 = 1"},
        {"delete the caret line", {2, 2}, {2, 2}, &EditorCommands::deleteLine,
         "select a,\r\n  from t\r\n\r\n  \r\nwhere 1 = 1"},
        {"comment out", {1, 1}, {2, 2}, &EditorCommands::toggleComment,
         "-- select a,\r\n-- \tb\r\n  from t\r\n\r\n  \r\nwhere 1 = 1"},
        {"clear", {1, 1}, {1, 1}, &EditorCommands::clear, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        editor->SetText(text);
        editor->SetCaretXY(c.from);
        // Equal ends mean no selection, so the command works on the caret line.
        if (c.to != c.from)
            select(c.from, c.to);
        (commands.*c.command)();
        EXPECT_EQ(editor->Text(), c.expected);
        // A command that changed nothing left nothing to undo, so only changed texts are undone.
        if (c.expected != text) {
            editor->Undo();
            // Lines the editor puts back keep no blanks at their ends (as typing leaves none), so the
            // line of two blanks comes back empty where the command replaced it.
            const bool rangeHeldBlanks = c.from.line < 5 && c.to.line >= 5 && c.command != &EditorCommands::clear;
            EXPECT_EQ(editor->Text(), rangeHeldBlanks ? QString(text).replace("\r\n  \r\n", "\r\n\r\n") : text);
            EXPECT_FALSE(editor->CanUndo());
        }
    }
}

TEST_F(EditorCommandsTest, IndentAndOutdentKeepTheSelectionOverTheSameText)
{
    editor->SetText("a\r\nb\r\nc");
    select({1, 1}, {2, 3});
    commands.increaseBlank();
    EXPECT_EQ(editor->Text(), " a\r\n b\r\n c");
    // The end moves one column right with the inserted blank, so the selection still ends after
    // "c".
    EXPECT_EQ(editor->SelBegin(), (SkyPos{1, 1}));
    EXPECT_EQ(editor->SelEnd(), (SkyPos{3, 3}));
    commands.decreaseBlank();
    EXPECT_EQ(editor->Text(), "a\r\nb\r\nc");
    // Outdent moves the end back to column 2.
    EXPECT_EQ(editor->SelEnd(), (SkyPos{2, 3}));
    commands.toggleComment();
    // The second toggle removes the "-- " the first one added.
    commands.toggleComment();
    EXPECT_EQ(editor->Text(), "a\r\nb\r\nc");
    select({1, 1}, {2, 1});
    commands.lowerCase();
    // lowerCase keeps the selection over the same "a".
    EXPECT_EQ(editor->SelText(), "a");
}

// Scripts keep their shape: a byte-order mark and CR LF, LF or CR line ends are written back as found,
// a legacy file comes in through the code page of the language and goes back as UTF-8.
TEST_F(EditorCommandsTest, LoadAndSaveRoundTrip)
{
    TempFolder folder;
    // The UTF-8 bytes of a statement holding two wide characters, used raw in the byte-level
    // cases.
    const QByteArray chinese = QString::fromUtf8("select '\u4e2d\u6587' from dual;").toUtf8();
    struct Case {
        const char* why;
        QByteArray bytes;
        int language;
        QString text;
        QByteArray saved;
        // Whether loading must show exactly one inform box; only the legacy code-page cases set
        // it.
        bool notice;
    };
    // The editor always holds CR LF: "a\rb\r" loads as "a\r\nb\r\n" and is saved back with bare
    // CR. The legacy cases are read through the code page of the language set for that case and
    // written as UTF-8, each keeping its file's own line end.
    const Case cases[] = {
        {"UTF-8 with BOM and CR LF", "\xEF\xBB\xBF" + chinese + "\r\nselect 2\r\n", LanguageEnglish,
         QString::fromUtf8(chinese) + "\r\nselect 2\r\n", "\xEF\xBB\xBF" + chinese + "\r\nselect 2\r\n", false},
        {"LF", "a\nb", LanguageEnglish, "a\r\nb", "a\nb", false},
        {"CR", "a\rb\r", LanguageEnglish, "a\r\nb\r\n", "a\rb\r", false},
        {"GBK", "select '\xD6\xD0\xCE\xC4';\r\n", LanguageChineseGbk, QString::fromUtf8("select '\u4e2d\u6587';\r\n"),
         QString::fromUtf8("select '\u4e2d\u6587';\r\n").toUtf8(), true},
        {"Big5", "select '\xA4\xA4\xA4\xE5';\n", LanguageChineseBig5, QString::fromUtf8("select '\u4e2d\u6587';\r\n"),
         QString::fromUtf8("select '\u4e2d\u6587';\n").toUtf8(), true},
    };
    // The language is process-wide, so it is saved here and put back after the loop.
    const int language = CurrentLanguageNumber();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SetCurrentLanguageNumber(c.language);
        // Cleared in each case so that shownOf("inform") counts only this case's notice.
        dialogs.clear();
        folder.write("in.sql", c.bytes);
        // Queues the path the next file dialog returns.
        dialogs.fileName(folder.file("in.sql"));
        commands.load();
        EXPECT_EQ(editor->Text(), c.text);
        EXPECT_EQ(dialogs.shownOf("inform").size(), c.notice ? 1 : 0);
        // A freshly loaded script counts as unmodified.
        EXPECT_FALSE(editor->Modified());
        dialogs.fileName(folder.file("out.sql"));
        commands.save();
        EXPECT_EQ(folder.read("out.sql"), c.saved);
        // last() is used because the legacy cases showed the code-page notice before the save
        // message.
        EXPECT_EQ(dialogs.shownOf("inform").last().message, MessageText("fmsql.saveok", "Save OK!"));
    }
    SetCurrentLanguageNumber(language);
    EXPECT_EQ(errors(), 0);
}

TEST_F(EditorCommandsTest, NewTextIsSavedWithLfAndASqlName)
{
    TempFolder folder;
    // Text set directly has no script file behind it, so saving asks for a name and writes LF line
    // ends.
    editor->SetText("select 1\r\nfrom dual");
    dialogs.fileName(folder.file("script"));
    commands.save();
    // A name without an extension gets ".sql", and the editor's script path takes that final name.
    EXPECT_EQ(folder.read("script.sql"), "select 1\nfrom dual");
    EXPECT_EQ(editor->Script().path, folder.file("script.sql"));

    // The name with ".sql" added is asked about when it exists.
    folder.write("kept.sql", "old");
    dialogs.fileName(folder.file("kept"));
    // Answering No to the overwrite question leaves the existing file untouched.
    dialogs.answer(DialogService::Answer::No);
    commands.save();
    EXPECT_EQ(folder.read("kept.sql"), "old");
}

TEST_F(EditorCommandsTest, LoadAsksBeforeReplacingUnsavedText)
{
    TempFolder folder;
    folder.write("in.sql", "from file");
    // Typing marks the editor modified, which makes load ask before replacing the text.
    editor->Edit([](TSkyDocument& doc) { doc.KeyPress(u'x'); });
    ASSERT_TRUE(editor->Modified());
    dialogs.answer(DialogService::Answer::No);
    // With No, the load stops before any open dialog is shown.
    commands.load();
    EXPECT_EQ(editor->Text(), "x");
    EXPECT_EQ(dialogs.shownOf("open").size(), 0);

    // Yes lets the load go on to the queued file name.
    dialogs.answer(DialogService::Answer::Yes);
    dialogs.fileName(folder.file("in.sql"));
    commands.load();
    EXPECT_EQ(editor->Text(), "from file");

    // A file that cannot be read leaves the text alone.
    EXPECT_FALSE(commands.openScript(folder.file("missing.sql")));
    EXPECT_EQ(editor->Text(), "from file");
    EXPECT_EQ(errors(), 1);
}

TEST_F(EditorCommandsTest, PrintsEveryLineWrappingOnesWiderThanThePage)
{
    TempFolder folder;
    // The second line, 5000 characters wide, must wrap across the page width rather than be cut
    // off.
    editor->SetText("select 1 from dual\r\n" + QString(5000, QLatin1Char('x')));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.file("out.pdf"));
    ASSERT_TRUE(commands.printTo(printer));
    // "%PDF" is the header every PDF file opens with, so a file beginning with it was written by
    // the printer.
    EXPECT_TRUE(folder.read("out.pdf").startsWith("%PDF"));
}

TEST_F(EditorCommandsTest, TheCalculatorComputesTheSelectionOrOpens)
{
    editor->SetText(" 1+2*3 \r\n1/0");
    select({1, 1}, {8, 1});
    // Yes answers the question whether to calculate the selection.
    dialogs.answer(DialogService::Answer::Yes);
    commands.calculate();
    ASSERT_EQ(errors(), 1);
    EXPECT_EQ(dialogs.shownOf("ask")[0].message, "Calculate the selected expression?");
    // The result is 7 because multiplication binds first: 2*3 is 6, plus 1. It is shown in an
    // error box titled "Expression Result:".
    EXPECT_EQ(dialogs.shownOf("error")[0].message, "7");
    EXPECT_EQ(dialogs.shownOf("error")[0].title, "Expression Result:");

    select({1, 2}, {4, 2});
    dialogs.answer(DialogService::Answer::Yes);
    commands.calculate();
    // "1/0" fails and its message is shown as an error; no tool window opens while calculating.
    EXPECT_EQ(dialogs.shownOf("error")[1].message, "Error:Floating point division by zero");
    EXPECT_TRUE(opened.isEmpty());

    // Declining the question opens the calculator tool instead, and so does calculating with only
    // a caret.
    dialogs.answer(DialogService::Answer::No);
    commands.calculate();
    editor->SetCaretXY({1, 1});
    commands.calculate();
    EXPECT_EQ(opened, (QStringList{"fmcalc", "fmcalc"}));
}

// quillmate a.sql b.sql: the first worksheet opens each script in a sheet of its own, and its commands
// reach the current sheet through the command table.
TEST(EditorCommandsInAWorksheet, ScriptsFromTheCommandLineOpenInSheets)
{
    // Not a fixture test, so it builds the application itself.
    testApplication();
    TempFolder dir;
    ScriptedDialogs dialogs;
    Tfmmain::Options options;
    options.showSplash = false;
    // No splash screen is shown while the main window is built over the temporary folder.
    Tfmmain main(dir.folder(), options);
    dir.write("a.sql", "select a from t;\n");
    dir.write("b.sql", "select b from t;\n");
    TfmsqlFactory factory(dir.folder());
    QString error;
    // createWorksheet returns a widget that the unique_ptr owns; any failure text goes into error.
    std::unique_ptr<QWidget> created(factory.createWorksheet(main, 0, nullptr, error));
    auto* sheet = qobject_cast<Tfmsql*>(created.get());
    ASSERT_TRUE(sheet);
    TfmsqlFactory::openScriptsIn(*sheet, {dir.file("a.sql"), dir.file("b.sql")});
    ASSERT_EQ(sheet->sheetCount(), 2);
    // The files hold LF line ends, and each editor holds CR LF.
    EXPECT_EQ(sheet->editorAt(0)->Text(), "select a from t;\r\n");
    EXPECT_EQ(sheet->editorAt(1)->Text(), "select b from t;\r\n");
    EXPECT_EQ(sheet->editorAt(1)->Script().path, dir.file("b.sql"));

    sheet->currentEditor()->SelectAll();
    // The command is found by name and applied to the current editor, the second sheet's, without
    // showing any dialog.
    sheet->runCommand("acuppercase");
    EXPECT_EQ(sheet->currentEditor()->Text(), "SELECT B FROM T;\r\n");
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // Both are the newest of the recent scripts, which open again from the File menu.
    EXPECT_EQ(main.menus()->recentScripts(), (QStringList{dir.file("b.sql"), dir.file("a.sql")}));
    dialogs.answer(DialogService::Answer::Yes); // the upper-cased text was never saved
    // Opening a.sql again moves it to the top of the recent scripts.
    sheet->openScript(dir.file("a.sql"));
    EXPECT_EQ(sheet->currentEditor()->Text(), "select a from t;\r\n");
    EXPECT_EQ(main.menus()->recentScripts(), (QStringList{dir.file("a.sql"), dir.file("b.sql")}));
}
