/*
 * Tests the common-SQL window against a library file in a TempFolder. A RecordingContext editor
 * receives the inserted code, and ScriptedDialogs give the answers set beforehand while recording
 * each dialog shown. Entries are typed into the title, function and code fields and committed. The
 * tree then shows titles with their functions, and a function's first child shows the start of its
 * code. Tests also cover what closing, deleting and choosing another file do when there are
 * unsaved edits or the file is broken.
 */
#include "common/guitest.h"
#include "common/recordingcontext.h"
#include "common/scripteddialogs.h"
#include "common/tempfolder.h"
#include "tools/tfmcomsql.h"

#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Returns the first child of the function item whose title and function text match exactly, or
// null when either is missing.
QTreeWidgetItem* codeNode(QTreeWidget* tree, const QString& title, const QString& function)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* t = tree->topLevelItem(i);
        if (t->text(0) != title)
            continue;
        for (int j = 0; j < t->childCount(); ++j) {
            if (t->child(j)->text(0) == function)
                return t->child(j)->child(0);
        }
    }
    return nullptr;
}

// Renders the tree as "title:function,..." strings in display order, so tree contents compare as
// one list.
QStringList treeText(QTreeWidget* tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* t = tree->topLevelItem(i);
        QStringList functions;
        for (int j = 0; j < t->childCount(); ++j)
            functions << t->child(j)->text(0);
        out << t->text(0) + QLatin1Char(':') + functions.join(QLatin1Char(','));
    }
    return out;
}

// Each test gets a fresh folder, a library path inside it and recording dialogs; testApplication
// runs before any window is built.
class CommonSqlWindow : public ::testing::Test {
protected:
    void SetUp() override { testApplication(); }

    // Fills the form from a cleared state and commits it, as a user adding an entry would.
    void store(Tfmcomsql& w, const QString& title, const QString& function, const QString& code)
    {
        w.clearAll();
        w.edtitle9->setText(title);
        w.edfun9->setText(function);
        w.edsql9->SetText(code);
        w.commitEntry();
    }

    TempFolder folder;
    QString path = folder.file(QStringLiteral("commonsql.dat"));
    RecordingContext context;
    ScriptedDialogs dialogs;
};

} // namespace

TEST_F(CommonSqlWindow, StoredSnippetIsFoundAgainAfterARestartAndGoesToTheEditorAsOneUndoStep)
{
    {
        Tfmcomsql w(context, path);
        store(w, QStringLiteral("Sessions"), QStringLiteral("Locks"), QStringLiteral("select *\r\nfrom v$lock"));
        store(w, QStringLiteral("Sessions"), QStringLiteral("Locks"), QStringLiteral("other"));
        // Storing the same title and function again is refused with one error, and the first code
        // is kept.
        ASSERT_EQ(dialogs.shownOf(QStringLiteral("error")).size(), 1);
        EXPECT_EQ(dialogs.shownOf(QStringLiteral("error")).at(0).message, QStringLiteral("This code is exist!"));
        w.reject(); // closing writes the library
    }
    Tfmcomsql w(context, path);
    EXPECT_EQ(treeText(w.tvsql9), QStringList{"Sessions:Locks"});
    QTreeWidgetItem* code = codeNode(w.tvsql9, QStringLiteral("Sessions"), QStringLiteral("Locks"));
    ASSERT_TRUE(code);
    EXPECT_EQ(code->text(0), QStringLiteral("select * …"));
    w.tvsql9->setCurrentItem(code);
    EXPECT_EQ(w.edsql9->Text(), QStringLiteral("select *\r\nfrom v$lock"));
    EXPECT_TRUE(w.edtitle9->isReadOnly());

    context.editor.SetText(QStringLiteral("begin\r\nend;"));
    // With the caret at the start of the second line, the code goes in front of "end;", and one
    // Undo removes the whole insert.
    context.editor.SetCaretXY(SkyPos{1, 2});
    w.editSql();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(context.editor.Text(), QStringLiteral("begin\r\nselect *\r\nfrom v$lockend;"));
    context.editor.Undo();
    EXPECT_EQ(context.editor.Text(), QStringLiteral("begin\r\nend;"));
}

TEST_F(CommonSqlWindow, UpdateUnderANewFunctionNameReplacesTheOldAndDeleteAsksFirst)
{
    Tfmcomsql w(context, path);
    store(w, QStringLiteral("Space"), QStringLiteral("Free"), QStringLiteral("select 1"));
    store(w, QStringLiteral("Space"), QStringLiteral("Used"), QStringLiteral("select 2"));
    w.tvsql9->setCurrentItem(codeNode(w.tvsql9, QStringLiteral("Space"), QStringLiteral("Free")));
    w.edfun9->setText(QStringLiteral("Free MB"));
    w.edsql9->SetText(QStringLiteral("select 3"));
    // Yes is set before commitEntry, which asks once before updating. The selected entry is
    // renamed to Free MB rather than added beside Free.
    dialogs.answer(DialogService::Answer::Yes);
    w.commitEntry();
    EXPECT_EQ(dialogs.shownOf(QStringLiteral("ask")).last().message,
              QStringLiteral("Are you sure to update the code(title:Space...,fun:Free...)?"));
    EXPECT_EQ(treeText(w.tvsql9), QStringList{"Space:Free MB,Used"});
    EXPECT_EQ(w.library().code(QStringLiteral("Space"), QStringLiteral("Free MB")), QStringLiteral("select 3"));

    // No keeps the entry; Yes removes it; removing a title takes it whole.
    w.tvsql9->setCurrentItem(codeNode(w.tvsql9, QStringLiteral("Space"), QStringLiteral("Used")));
    dialogs.answer(DialogService::Answer::No);
    w.deleteEntry();
    EXPECT_EQ(treeText(w.tvsql9), QStringList{"Space:Free MB,Used"});
    w.tvsql9->setCurrentItem(codeNode(w.tvsql9, QStringLiteral("Space"), QStringLiteral("Used")));
    dialogs.answer(DialogService::Answer::Yes);
    w.deleteEntry();
    EXPECT_EQ(treeText(w.tvsql9), QStringList{"Space:Free MB"});
    // Selecting the title item makes deleteEntry ask about the whole node and then remove every
    // function under it.
    w.tvsql9->setCurrentItem(w.tvsql9->topLevelItem(0));
    dialogs.answer(DialogService::Answer::Yes);
    w.deleteEntry();
    EXPECT_EQ(dialogs.shownOf(QStringLiteral("ask")).last().message,
              QStringLiteral("Are you sure to delete the whole node(title:Space)?"));
    EXPECT_TRUE(treeText(w.tvsql9).isEmpty());
}

TEST_F(CommonSqlWindow, FilterShowsMatchingTitlesFunctionsAndCode)
{
    Tfmcomsql w(context, path);
    store(w, QStringLiteral("Locks"), QStringLiteral("Waits"), QStringLiteral("select * from v$session_wait"));
    store(w, QStringLiteral("Locks"), QStringLiteral("Blockers"), QStringLiteral("select 1"));
    store(w, QStringLiteral("Space"), QStringLiteral("Free"), QStringLiteral("select * from dba_free_space"));
    // The filter matches titles, function names and code without regard to case, and shows only
    // the matching functions. Clearing it brings back both titles.
    w.edfilter->setText(QStringLiteral("LOCK"));
    EXPECT_EQ(treeText(w.tvsql9), QStringList{"Locks:Blockers,Waits"});
    w.edfilter->setText(QStringLiteral("free_space"));
    EXPECT_EQ(treeText(w.tvsql9), QStringList{"Space:Free"});
    w.edfilter->setText(QStringLiteral("session_wait"));
    EXPECT_EQ(treeText(w.tvsql9), QStringList{"Locks:Waits"});
    w.edfilter->clear();
    EXPECT_EQ(treeText(w.tvsql9).size(), 2);
}

TEST_F(CommonSqlWindow, ABrokenLibraryIsNeverOverwrittenAndClosingAsksBeforeLosingEdits)
{
    // With no anchor line and a stray byte, the file cannot be loaded, so the window shows one
    // load error.
    const QByteArray broken = QByteArray("#commonsql\r\n#T\r\n[f]:select '\xff'\r\n");
    folder.write(QStringLiteral("commonsql.dat"), broken);
    {
        Tfmcomsql w(context, path);
        ASSERT_EQ(dialogs.shownOf(QStringLiteral("error")).size(), 1);
        EXPECT_TRUE(dialogs.shownOf(QStringLiteral("error")).at(0).message.startsWith(QStringLiteral("Load File Failed!(Filename:")));
        store(w, QStringLiteral("New"), QStringLiteral("Entry"), QStringLiteral("select 1"));
        // With edits unsaved, No on closing leaves the result at the 42 set just before and the
        // window open. Yes closes without saving, and the broken file keeps its bytes.
        dialogs.answer(DialogService::Answer::No); // do not close
        w.setResult(42);
        w.reject();
        EXPECT_EQ(w.result(), 42) << "the window stays open";
        EXPECT_TRUE(w.library().isModified());
        dialogs.answer(DialogService::Answer::Yes); // close and lose the edits
        w.reject();
    }
    EXPECT_EQ(folder.read(QStringLiteral("commonsql.dat")), broken);
}

TEST_F(CommonSqlWindow, TheFileButtonAsksBeforeDroppingUnsavedEdits)
{
    Tfmcomsql w(context, path);
    store(w, QStringLiteral("T"), QStringLiteral("f"), QStringLiteral("select 1"));
    // Cancel on the save question stops chooseFile before the open dialog appears. Yes saves to
    // the current path first, and then the chosen file is loaded.
    dialogs.answer(DialogService::Answer::Cancel);
    w.chooseFile();
    EXPECT_TRUE(dialogs.shownOf(QStringLiteral("open")).isEmpty()) << "Cancel keeps the edits and the file";
    EXPECT_TRUE(w.library().isModified());

    dialogs.answer(DialogService::Answer::Yes); // save first
    dialogs.fileName(folder.file(QStringLiteral("second.dat")));
    w.chooseFile();
    EXPECT_EQ(w.edfname->text(), folder.file(QStringLiteral("second.dat")));
    EXPECT_TRUE(treeText(w.tvsql9).isEmpty());
    CommonSqlLibrary first;
    ASSERT_TRUE(first.load(path));
    EXPECT_EQ(first.code(QStringLiteral("T"), QStringLiteral("f")), QStringLiteral("select 1"));
}
