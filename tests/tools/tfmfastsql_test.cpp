/*
 * Checks the quick-SQL window. It is built from CRLF-separated "snippet>>shortcut" lines and
 * refuses a shortcut already in use. It keeps snippets that contain ">>" themselves, and on OK it
 * passes the callback the joined list even when that list is empty.
 */
#include "common/guitest.h"
#include "common/scripteddialogs.h"
#include "tools/tfmfastsql.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

TEST(FastSqlWindow, KeysAreUniqueSnippetsMayHoldTheSeparatorAndAnEmptyListIsStored)
{
    testApplication();
    ScriptedDialogs dialogs;
    QStringList applied;
    // The shortcut is the text after the last ">>", so "select 1>>2 from dual" keeps its inner
    // separator and claims Shift+F1.
    Tfmfastsql w(QStringLiteral("select 1>>2 from dual>>Shift+F1\r\nselect sysdate from dual>>Shift+F5"),
                 [&applied](const QString& list) { applied << list; });
    ASSERT_EQ(w.ls1->count(), 2);

    w.eddstr->setText(QStringLiteral("x"));
    w.cbsc->setCurrentText(QStringLiteral("Shift+F5"));
    // Shift+F5 already belongs to the second line, so the add is refused with one error and
    // nothing is appended.
    w.add();
    ASSERT_EQ(dialogs.shownOf(QStringLiteral("error")).size(), 1);
    EXPECT_EQ(dialogs.shownOf(QStringLiteral("error")).at(0).message, QStringLiteral("Short Cut has been existed!"));
    EXPECT_EQ(w.ls1->count(), 2);

    w.eddstr->setText(QStringLiteral("a >> b"));
    w.cbsc->setCurrentText(QStringLiteral("Shift+F2"));
    w.add();
    // A stored entry joins the snippet and the shortcut with ">>" even though the snippet holds "
    // >> " itself; a successful add empties the snippet box.
    EXPECT_EQ(w.ls1->item(2)->text(), QStringLiteral("a >> b>>Shift+F2"));
    EXPECT_TRUE(w.eddstr->text().isEmpty());
    w.eddstr->setText(QStringLiteral("y"));
    w.cbsc->setCurrentText(QStringLiteral("Shift+F1"));
    w.add();
    EXPECT_EQ(dialogs.shownOf(QStringLiteral("error")).size(), 2) << "Shift+F1 is taken by \"select 1>>2 from dual\"";

    // Emptying the list row by row still leaves OK something to apply: the callback gets one empty
    // string rather than no call.
    while (w.ls1->count() > 0) {
        w.ls1->setCurrentRow(0);
        w.remove();
    }
    w.ok();
    EXPECT_EQ(applied, QStringList{QString()});
    EXPECT_EQ(w.result(), QDialog::Accepted);
}
