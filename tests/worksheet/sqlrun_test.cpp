// The execution commands in a real worksheet window on a local database.
#include "app/tfmmain.h"
#include "common/guitest.h"
#include "common/scripteddialogs.h"
#include "common/tempfolder.h"
#include "db/gridmodel.h"
#include "editor/tmyeditor.h"
#include "worksheet/sqlruncontroller.h"
#include "worksheet/tfmsql.h"

#include <QAction>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SqlRunWindow : public testing::Test {
protected:
    void SetUp() override
    {
        testApplication();
        Tfmmain::Options options;
        options.showSplash = false;
        main = std::make_unique<Tfmmain>(dir.folder(), options);
        sheet = new Tfmsql(*main, nullptr);
        db::ConnectParams record;
        record.kind = db::ConnectParams::Kind::Local;
        record.server = dir.file(QStringLiteral("local.db"));
        QString error;
        ASSERT_TRUE(sheet->setUp(1, record, error)) << error.toStdString();
        dialogs.clear();
    }
    void TearDown() override
    {
        delete sheet;
        main.reset();
    }

    TmyEditor& editor() { return *sheet->currentEditor(); }
    void type(const QString& text, int caretLine = 1)
    {
        editor().SetText(text);
        editor().SetCaretXY({1, caretLine});
    }
    void waitIdle()
    {
        QElapsedTimer clock;
        clock.start();
        while (sheet->runner().isRunning() && clock.elapsed() < 20000)
            QTest::qWait(5);
        ASSERT_FALSE(sheet->runner().isRunning());
    }
    void command(const char* name)
    {
        sheet->runCommand(QString::fromLatin1(name));
        waitIdle();
    }
    bool enabled(const char* name) const { return sheet->action(QString::fromLatin1(name))->isEnabled(); }

    TempFolder dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<Tfmmain> main;
    Tfmsql* sheet = nullptr;
};

const QString kEndless = QStringLiteral("with recursive r(i) as (select 1 union all select i + 1 from r) "
                                        "select count(*) from r");

} // namespace

TEST_F(SqlRunWindow, TheThreeSelectionCommandsRunTheirTextIntoTheGrid)
{
    type(QStringLiteral("  select * from dual"));
    command("acexecsql");
    EXPECT_EQ(sheet->statusText(1), QStringLiteral("1 record(s)"));
    EXPECT_TRUE(sheet->statusText(2).endsWith(QStringLiteral(" msec(s)")));
    EXPECT_EQ(sheet->resultModel()->rowCount(), 1);
    EXPECT_TRUE(sheet->activityLog().contains(QStringLiteral("select * from dual")));

    type(QStringLiteral("create table t(a integer)\n\ninsert into t values(1)\n"
                        "-- a second row\ninsert into t values(2)\n\nselect * from t"),
         4);
    command("acexestatement"); // the comment and the statement under the caret, sent together
    EXPECT_TRUE(dialogs.shownOf(QStringLiteral("error")).size() == 1); // SQLite takes one statement at a time
    dialogs.clear();
    editor().SetCaretXY({1, 1});
    command("acexeline");
    editor().SetCaretXY({1, 3});
    command("acexeline");
    EXPECT_EQ(sheet->statusText(1), QStringLiteral("1 record(s) affected"));
    editor().SetCaretXY({1, 2});
    command("acexestatement"); // a blank line: nothing happens
    EXPECT_EQ(sheet->statusText(1), QStringLiteral("1 record(s) affected"));
    editor().SetCaretXY({1, 7});
    command("acexeline");
    EXPECT_EQ(sheet->statusText(1), QStringLiteral("1 record(s)"));
    EXPECT_TRUE(dialogs.shownOf(QStringLiteral("error")).isEmpty());
    EXPECT_EQ(sheet->lastStatement(), QStringLiteral("select * from t"));

    type(QStringLiteral("CMD (5,1,10,4,2,2)"));
    command("acexecsql");
    EXPECT_EQ(editor().Document().LineCount(), 6);
    EXPECT_TRUE(editor().Document().LineText(2).isEmpty());
}

TEST_F(SqlRunWindow, CancelBreaksARunningQueryWhileTheWindowAnswers)
{
    EXPECT_FALSE(enabled("accancel"));
    type(kEndless);
    sheet->runCommand(QStringLiteral("acexecsql"));
    ASSERT_TRUE(sheet->runner().isRunning());
    EXPECT_FALSE(enabled("acexecsql"));
    EXPECT_FALSE(enabled("accommit"));
    EXPECT_FALSE(enabled("actestconn"));
    EXPECT_TRUE(enabled("accancel"));
    EXPECT_EQ(sheet->resultView()->viewport()->cursor().shape(), Qt::BusyCursor);

    // The event loop keeps running: the elapsed time ticks in panel 2.
    QTest::qWait(300);
    EXPECT_TRUE(sheet->statusText(2).endsWith(QStringLiteral(" msec(s)")));
    EXPECT_NE(sheet->statusText(2), QStringLiteral("0 msec(s)"));
    // A second run waits its turn; Commit is refused the same way.
    sheet->runCommand(QStringLiteral("acexecsql"));
    sheet->runner().commit();

    sheet->action(QStringLiteral("accancel"))->trigger();
    waitIdle();
    ASSERT_EQ(dialogs.shownOf(QStringLiteral("error")).size(), 1);
    EXPECT_FALSE(enabled("accancel"));
    EXPECT_TRUE(enabled("acexecsql"));

    type(QStringLiteral("select * from dual"));
    command("acexecsql");
    EXPECT_EQ(sheet->statusText(1), QStringLiteral("1 record(s)"));
}

TEST_F(SqlRunWindow, ABatchShowsItsProgressAndSummary)
{
    sheet->runner().setBatchParameterSource([](BatchParameters& p) {
        p = {QStringLiteral("12_00_00"), QStringLiteral(";"), QStringLiteral("0")};
        return true;
    });
    type(QStringLiteral("create table b(v text);\ninsert into b values('x;y');\nselect * from b;\n"));
    command("acexecbatch");
    EXPECT_EQ(sheet->statusText(3), QStringLiteral("3 SQL has been executed,0 errors,detail is in the log information."));
    ASSERT_EQ(dialogs.shownOf(QStringLiteral("inform")).size(), 1);
    EXPECT_EQ(sheet->resultModel()->rowCount(), 1);
    EXPECT_EQ(sheet->resultModel()->data(sheet->resultModel()->index(0, 0)).toString(), QStringLiteral("x;y"));
    auto* progress = sheet->findChild<QProgressBar*>(QStringLiteral("pbbatch"));
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isVisible());
}

TEST_F(SqlRunWindow, ClosingWhileAStatementRunsAsksToCancelItFirst)
{
    type(kEndless);
    sheet->runCommand(QStringLiteral("acexecsql"));
    ASSERT_TRUE(sheet->runner().isRunning());
    dialogs.answer(DialogService::Answer::No);
    EXPECT_FALSE(sheet->close());
    EXPECT_TRUE(sheet->runner().isRunning());

    dialogs.answer(DialogService::Answer::Yes); // cancel the statement
    dialogs.answer(DialogService::Answer::No);  // do not commit: roll back
    EXPECT_TRUE(sheet->close());
    EXPECT_FALSE(sheet->runner().isRunning());
}

TEST_F(SqlRunWindow, TheNavigatorsLastFetchesEverythingAndShowsTheFullCount)
{
    type(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
                        "select i from n"));
    command("acexecsql");
    const int step = sheet->fetchRows();
    ASSERT_GT(step, 0);
    EXPECT_EQ(sheet->statusText(1), QStringLiteral("-1 record(s)"));
    EXPECT_EQ(sheet->resultModel()->rowCount(), step);

    auto* last = sheet->findChild<QAction*>(QStringLiteral("dnlast"));
    ASSERT_NE(last, nullptr);
    last->trigger();
    waitIdle();
    EXPECT_EQ(sheet->statusText(1), QStringLiteral("1000 record(s)"));
    EXPECT_EQ(sheet->resultModel()->rowCount(), 1000);
    EXPECT_EQ(sheet->resultView()->currentIndex().row(), 999);
}
