// A sheet's recovery file follows its edits and goes when the sheet is closed normally.
#include "common/guitest.h"
#include "common/tempfolder.h"
#include "editor/tmyeditor.h"
#include "worksheet/recoverystore.h"
#include "worksheet/sheetrecovery.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(SheetRecovery, TheFileHoldsTheEditedTextAndGoesWhenTheSheetIsForgotten)
{
    testApplication();
    TempFolder dir;
    RecoveryStore store(dir.folder(), "run");
    SheetRecovery recovery(store);
    TmyEditor editor;
    // A loaded text stays in the line store's buffer while edited lines are kept apart: the file
    // has to join both, in order, with non-ASCII text intact.
    dir.write("script.sql", "select 1 from dual;\r\n-- \xe4\xb8\xad\xe6\x96\x87\r\nselect 2 from dual;");
    ASSERT_TRUE(editor.LoadFromFile(dir.file("script.sql")));
    recovery.watch(&editor);
    const QString path = store.pathOf(1);

    editor.SetCaretXY({1, 2});
    editor.InsertText(QStringLiteral("typed\r\n"));
    editor.SetCaretXY({9, 4});
    editor.InsertText(QStringLiteral(" -- end"));
    recovery.flushAndWait();
    EXPECT_EQ(editor.Text(), QString::fromUtf8("select 1 from dual;\r\ntyped\r\n-- 中文\r\nselect 2 -- end from dual;"))
        << "the edits landed where meant";
    EXPECT_EQ(dir.read(QFileInfo(path).fileName()), editor.Text().toUtf8());

    editor.SetText(QStringLiteral("  \r\n\t"));
    recovery.flushAndWait();
    EXPECT_FALSE(QFile::exists(path)) << "a blank text keeps no file";

    // Closed while its write may still be under way: nothing is left behind.
    editor.SetText(QString(200000, u'x'));
    recovery.flush();
    recovery.forget(&editor);
    store.waitForWrites();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(SheetRecovery, AReopenedTextTakesOverItsOldFilesWithoutWritingThemAgain)
{
    testApplication();
    TempFolder dir;
    dir.write("quillmate_recover_dead_1.txt", "select 1 from dual");
    dir.write("quillmate_recover_dead_2.txt", "a");
    dir.write("quillmate_recover_dead_3.txt", "b");
    RecoveryStore store(dir.folder(), "run");
    SheetRecovery recovery(store);
    TmyEditor one;
    TmyEditor joined;
    recovery.watch(&one);
    recovery.watch(&joined);

    ASSERT_TRUE(one.LoadFromFile(dir.file("quillmate_recover_dead_1.txt")));
    const QDateTime written = QFileInfo(dir.file("quillmate_recover_dead_1.txt")).lastModified();
    recovery.adopt(&one, {dir.file("quillmate_recover_dead_1.txt")}, true);
    joined.SetText("a\r\n\r\nb");
    recovery.adopt(&joined, {dir.file("quillmate_recover_dead_2.txt"), dir.file("quillmate_recover_dead_3.txt")}, false);
    recovery.flushAndWait();

    EXPECT_EQ(QDir(dir.path()).entryList({"*.txt"}),
              (QStringList{"quillmate_recover_run_1.txt", "quillmate_recover_run_2.txt"}));
    EXPECT_EQ(dir.read("quillmate_recover_run_1.txt"), "select 1 from dual");
    EXPECT_EQ(QFileInfo(store.pathOf(1)).lastModified(), written) << "renamed, not written again";
    EXPECT_EQ(dir.read("quillmate_recover_run_2.txt"), "a\r\n\r\nb");
}
