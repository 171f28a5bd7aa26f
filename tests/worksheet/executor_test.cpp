/*
 * Runs SqlExecutor through a TestHost that records what the executor reports: the status panels,
 * log entries, history, error boxes, questions and informs, lines added to the editor, tool and
 * launcher calls, and the result grid. ExecutorTest works on a local database file in a temporary
 * folder. ScriptedExecutorTest opens a session whose statements reach ScriptedDriver, which
 * records each text sent and replays scripted outcomes. A run is asynchronous: a test starts it
 * with runStatement or runBatch, then waits for runFinished, or for busyChanged where the work
 * reports no run, as with commit, rollback or fetching the rest. Host fields such as fetch,
 * update, answers, go and the batch settings steer the executor's choices for the next run.
 */
#include "common/guitest.h"
#include "common/localdb.h"
#include "common/scripteddriver.h"
#include "executorhost.h"

#include "base/tsqld01.h"
#include "db/dberror.h"

#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class ExecutorTest : public testing::Test {
protected:
    // folder is declared before host, so the temporary folder exists when host opens local.db
    // inside it; executor comes last because it is built over host.
    ExecutorTest() : host(localdb::openLocal(folder.file(QStringLiteral("local.db")))), executor(host)
    {
        testApplication();
    }

    // Starts work on the executor and waits for the end of the run it started.
    bool run(const std::function<bool()>& start, QString* error = nullptr)
    {
        // The spy is attached before start, so a run that ends inside start, as a comment-only
        // text does, is still seen.
        QSignalSpy spy(&executor, &SqlExecutor::runFinished);
        // Returns false only when start refused to begin, and then waits for nothing; a failed run
        // still returns true, with its message placed in error.
        if (!start())
            return false;
        // Waits only if the signal has not come yet; a run longer than 20 seconds fails the test
        // but still returns true.
        if (spy.isEmpty() && !spy.wait(20000))
            ADD_FAILURE() << "the run did not end";
        // The first argument of runFinished is the error text, which is empty after success.
        if (error && !spy.isEmpty())
            *error = spy.last().at(0).toString();
        return true;
    }
    bool runSql(const QString& text, QString* error = nullptr)
    {
        // With true, failures are shown in an error box; with false, the form a batch uses, no box
        // appears.
        return run([&] { return executor.runStatement(text, true); }, error);
    }
    bool runBatch(const QString& text)
    {
        return run([&] { return executor.runBatch(text); });
    }
    // Waits for work that reports no run (Commit, Rollback, Last).
    void waitIdle()
    {
        QSignalSpy spy(&executor, &SqlExecutor::busyChanged);
        if (executor.isBusy()) {
            ASSERT_TRUE(spy.wait(20000));
        }
    }
    // These run SQL directly on the host's session instead of through the executor, so they add no
    // logs, history or panel texts.
    void exec(const QString& sql) { localdb::exec(*host.session(), sql); }
    QStringList column(const QString& sql) { return localdb::column(*host.session(), sql); }
    void fillNumbers(int rows) { localdb::fillNumbers(*host.session(), rows); }

    TempFolder folder;
    TestHost host;
    SqlExecutor executor;
};

bool wholeMilliseconds(const QString& panel)
{
    // Static, so the expression is compiled only once. A time panel such as "12 msec(s)" matches
    // it, and "No information" does not.
    static const QRegularExpression re(QStringLiteral("^\\d+ msec\\(s\\)$"));
    return re.match(panel).hasMatch();
}

} // namespace

TEST_F(ExecutorTest, AQueryFillsTheGridAndIsLoggedAndRecorded)
{
    // Leading blanks are dropped from the text shown in panel 3 and from the text recorded in
    // history.
    ASSERT_TRUE(runSql(QStringLiteral("  select * from dual")));
    // Panels by index: 1 counts records, 2 holds the elapsed time and 3 the statement after
    // "SQL:".
    EXPECT_EQ(host.panels[1], QStringLiteral("1 record(s)"));
    EXPECT_TRUE(wholeMilliseconds(host.panels[2])) << host.panels[2].toStdString();
    EXPECT_EQ(host.panels[3], QStringLiteral("SQL:select * from dual"));
    EXPECT_EQ(host.grid.rowCount(), 1);
    EXPECT_EQ(host.grid.data(host.grid.index(0, 0)).toString(), QStringLiteral("X"));
    ASSERT_EQ(host.logs.size(), 1);
    EXPECT_EQ(host.logs[0].status, TSQLD01::Success);
    // The log's info joins the record-count panel and the time panel with a comma.
    EXPECT_EQ(host.logs[0].info, host.panels[1] + u',' + host.panels[2]);
    EXPECT_EQ(host.history, QStringList{QStringLiteral("select * from dual")});
    // The host hears running begin and then end, once each.
    EXPECT_EQ(host.running, (QList<bool>{true, false}));
    EXPECT_TRUE(host.errors.isEmpty());
}

TEST_F(ExecutorTest, StatementsCommentsAndWithAreClassifiedBeforeRunning)
{
    // Table t gets three rows for the cases below.
    fillNumbers(3);
    // A leading comment or a WITH clause does not hide the kind of statement: a WITH feeding an
    // insert still reports affected rows, and the select over ids above 1 finds 2 of the 3 rows.
    struct Case {
        const char* text;
        const char* panel1;
    } cases[] = {
        {"/* a note */ select id from t", "3 record(s)"},
        {"with q as (select id from t where id > 1) select * from q", "2 record(s)"},
        {"-- first the comment\ndelete from t where id = 3", "1 record(s) affected"},
        {"with q(i) as (select 7) insert into t(id) select i from q", "1 record(s) affected"},
        {"update t set name = 'x'", "3 record(s) affected"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(runSql(QString::fromUtf8(c.text))) << c.text;
        EXPECT_EQ(host.panels[1], QLatin1String(c.panel1)) << c.text;
    }
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join(u'\n').toStdString();

    // Blank or comment-only texts run nothing at all.
    host.logs.clear();
    host.panels[1] = QStringLiteral("before");
    // Whitespace alone is refused before any run starts.
    EXPECT_FALSE(executor.runStatement(QStringLiteral(" \r\n\t"), true));
    QString error;
    // A comment-only text starts a run that ends without error and without a log entry.
    EXPECT_TRUE(runSql(QStringLiteral("-- only a comment"), &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(host.logs.isEmpty());
}

TEST_F(ExecutorTest, ARejectedStatementIsShownAndLoggedButNotRecorded)
{
    QString error;
    ASSERT_TRUE(runSql(QStringLiteral("select * from no_such_table"), &error));
    // The error text begins with CR LF and names the missing table.
    EXPECT_TRUE(error.startsWith(QStringLiteral("\r\n")));
    EXPECT_TRUE(error.contains(QStringLiteral("no_such_table")));
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.errors[0].startsWith(QStringLiteral("Error:")));
    // A failure leaves no count and no time in the panels.
    EXPECT_EQ(host.panels[1], QStringLiteral("0 record"));
    EXPECT_EQ(host.panels[2], QStringLiteral("No information"));
    EXPECT_EQ(host.panels[3], QStringLiteral("SQL:select * from no_such_table"));
    ASSERT_EQ(host.logs.size(), 1);
    EXPECT_EQ(host.logs[0].status, TSQLD01::Fail);
    // Only successes are recorded in history.
    EXPECT_TRUE(host.history.isEmpty());

    // Batch runs keep quiet: the failure goes to the summary.
    host.errors.clear();
    // With false the run still ends, but no error box appears.
    EXPECT_TRUE(run([&] { return executor.runStatement(QStringLiteral("select * from no_such_table"), false); }));
    EXPECT_TRUE(host.errors.isEmpty());
}

TEST_F(ExecutorTest, AFiveMegabyteStatementRunsAndTheStatusBarKeepsItsHead)
{
    // 5 MiB of "x" in a single literal.
    const QString literal(5 * 1024 * 1024, u'x');
    ASSERT_TRUE(runSql(QStringLiteral("select length('") + literal + QStringLiteral("') from dual")));
    EXPECT_EQ(host.panels[1], QStringLiteral("1 record(s)"));
    // Panel 3 keeps "SQL:" plus the first 1000 characters of a successful statement.
    EXPECT_EQ(host.panels[3].size(), 4 + 1000);
    EXPECT_EQ(host.query.field(0).asString(), QString::number(literal.size()));
    ASSERT_TRUE(runSql(QStringLiteral("select no_such_column, '") + literal + QStringLiteral("' from dual")));
    // A failing statement's panel is kept to at most "SQL:" plus 10000 characters.
    EXPECT_LE(host.panels[3].size(), 4 + 10000);
    // The log keeps the whole statement: the literal plus 35 characters around it, 24 in "select
    // no_such_column, '" and 11 in "' from dual".
    EXPECT_EQ(host.logs.last().statement.size(), literal.size() + 35);
}

TEST_F(ExecutorTest, FetchSizeGivesMinusOneUntilLastFetchesEverything)
{
    fillNumbers(100);
    // With the host's default fetch size the grid shows 30 rows, and the count reads -1 because
    // the total is not yet known.
    ASSERT_TRUE(runSql(QStringLiteral("select * from t")));
    EXPECT_EQ(host.panels[1], QStringLiteral("-1 record(s)"));
    EXPECT_EQ(host.grid.rowCount(), 30);
    QSignalSpy last(&executor, &SqlExecutor::lastFetched);
    // fetchLast fetches the rest in the background and signals lastFetched, after which the true
    // count of 100 is shown.
    ASSERT_TRUE(executor.fetchLast());
    ASSERT_TRUE(last.wait(20000));
    EXPECT_EQ(host.panels[1], QStringLiteral("100 record(s)"));
    EXPECT_EQ(host.grid.rowCount(), 100);

    // A fetch size of -1 fetches everything at once, so the count is known straight away.
    host.fetch = -1;
    ASSERT_TRUE(runSql(QStringLiteral("select * from t")));
    EXPECT_EQ(host.panels[1], QStringLiteral("100 record(s)"));
    host.fetch = 30;
    // 29 rows fit in one page of 30, so the result ends within the first fetch and its count is
    // known.
    ASSERT_TRUE(runSql(QStringLiteral("select * from t where id <= 29")));
    EXPECT_EQ(host.panels[1], QStringLiteral("29 record(s)"));
}

TEST_F(ExecutorTest, AQueryFailingHalfWayThroughFetchingIsAFailure)
{
    // Row 50 overflows, so the server fails the query after 49 good rows.
    const QString failingAt50 = QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100) "
        "select case when i = 50 then abs(-9223372036854775808) else i end from n");
    // Fetching everything at once meets the failure inside the run itself, so the whole run counts
    // as failed.
    host.fetch = -1;
    ASSERT_TRUE(runSql(failingAt50));
    EXPECT_EQ(host.errors.size(), 1);
    EXPECT_EQ(host.logs.last().status, TSQLD01::Fail);
    EXPECT_TRUE(host.history.isEmpty());

    // Paged, the first step succeeds; the next step and Last meet the failure, report it and keep the rows
    // that came.
    host.fetch = 30;
    for (bool last : {false, true}) {
        host.errors.clear();
        ASSERT_TRUE(runSql(failingAt50));
        EXPECT_EQ(host.panels[1], QStringLiteral("-1 record(s)"));
        // Attached before the call so the end of the background fetch is not missed.
        QSignalSpy busy(&executor, &SqlExecutor::busyChanged);
        ASSERT_TRUE(last ? executor.fetchLast() : executor.fetchMore());
        ASSERT_TRUE(busy.wait(20000));
        EXPECT_EQ(host.errors.size(), 1) << last;
        EXPECT_EQ(host.panels[1], QStringLiteral("-1 record(s)")) << last;
        // The rows fetched before row 50 are kept: 30 from the first page and 19 more, 49 in all.
        EXPECT_EQ(host.grid.rowCount(), 49) << last;
        EXPECT_EQ(host.query.recordCount(), 49) << last;
        EXPECT_FALSE(executor.fetchMore()) << "the result ended with the failure";
    }
}

TEST_F(ExecutorTest, WorkstationCommands)
{
    // Mode 5 writes random numbers into the editor; here four numbers arrive as two lines of two,
    // each with two decimals and between 1 and 10.
    ASSERT_TRUE(runSql(QStringLiteral("CMD (5,10,1,4,2,2)")));
    ASSERT_EQ(host.editor.size(), 1);
    const QStringList lines = host.editor[0].split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines) {
        const QStringList numbers = line.split(u' ', Qt::SkipEmptyParts);
        ASSERT_EQ(numbers.size(), 2) << line.toStdString();
        for (const QString& n : numbers) {
            EXPECT_EQ(n.section(u'.', 1).size(), 2) << n.toStdString();
            EXPECT_GE(n.toDouble(), 1.0);
            EXPECT_LE(n.toDouble(), 10.0);
        }
    }
    // A successful command is recorded in history like a statement.
    EXPECT_EQ(host.history.size(), 1);

    ASSERT_TRUE(runSql(QStringLiteral("CMD (7,x)")));
    // An unknown mode shows "Wrong Command!" without an error box.
    EXPECT_EQ(host.panels[1], QStringLiteral("Wrong Command!"));
    EXPECT_TRUE(host.errors.isEmpty());

    ASSERT_TRUE(runSql(QStringLiteral("CMD (0, xterm -e top)")));
    ASSERT_TRUE(runSql(QStringLiteral("CMD (2,ls -l | wc -l)")));
    ASSERT_TRUE(runSql(QStringLiteral("CMD (1,0,open,/tmp/a b.txt,,/tmp)")));
    // Mode 0 becomes a start call, mode 2 an sh call and mode 1 a shell call, whose fields are
    // joined with "|" with the empty one kept.
    EXPECT_EQ(host.launch.calls, (QStringList{QStringLiteral("start:xterm -e top"), QStringLiteral("sh:ls -l | wc -l"),
                                              QStringLiteral("shell:open|/tmp/a b.txt||/tmp")}));
    EXPECT_EQ(host.panels[1], QStringLiteral("Error Level:0"));

    ASSERT_TRUE(runSql(QStringLiteral("CMD (FMSQLLOAD,emp.csv)")));
    // A mode naming a tool window passes the tool and its argument to the host as one "|"-joined
    // entry.
    EXPECT_EQ(host.tools, QStringList{QStringLiteral("FMSQLLOAD|emp.csv")});
    EXPECT_EQ(host.panels[1], QStringLiteral("0 record"));

    // Failures of the run: no ")", a mode or count that is not a number, a count too large to write.
    const char* failing[] = {"CMD (5,1,10", "CMD (x,1)", "CMD (5,1,10,many,2,2)", "CMD (5,1,10,10000000,2,2)"};
    for (const char* text : failing) {
        host.errors.clear();
        host.history.clear();
        ASSERT_TRUE(runSql(QString::fromUtf8(text))) << text;
        EXPECT_EQ(host.errors.size(), 1) << text;
        EXPECT_EQ(host.logs.last().status, TSQLD01::Fail) << text;
        EXPECT_TRUE(host.history.isEmpty()) << text;
    }
    // The five entries are the random numbers, "Wrong Command!" and the three launcher results.
    EXPECT_EQ(host.editor.size(), 5) << "a failure or a tool window adds nothing to the editor";
}

// The result text of a program, file or shell command, and "Wrong Command!", went only to the status bar.
TEST_F(ExecutorTest, EveryCommandModesResultTextIsAddedToTheEditorLikeRandomNumbers)
{
    struct Case {
        const char* statement;
        const char* result;
    } cases[] = {{"CMD (0,xterm)", "Error Level:0"},
                 {"CMD (1,0,open,/tmp/a.txt,,/tmp)", "Error Level:0"},
                 {"CMD (2,true)", "Error Level:0"},
                 {"CMD (9,x)", "Wrong Command!"}};
    // Each mode's result text must also be the single line added to the editor.
    for (const Case& c : cases) {
        host.editor.clear();
        ASSERT_TRUE(runSql(QString::fromUtf8(c.statement))) << c.statement;
        EXPECT_EQ(host.panels[1], QString::fromUtf8(c.result)) << c.statement;
        EXPECT_EQ(host.editor, QStringList{QString::fromUtf8(c.result)}) << c.statement;
    }
}

TEST_F(ExecutorTest, ThePostQuestionAppliesDiscardsOrStopsWithoutEndingTheTransaction)
{
    fillNumbers(2);
    // Makes the grid editable, so an edit stays pending in the query.
    host.update = true;
    auto editFirstName = [&](const QString& name) {
        ASSERT_TRUE(runSql(QStringLiteral("select id, name from t order by id")));
        ASSERT_TRUE(host.grid.setData(host.grid.index(0, 1), name)) << host.grid.lastError().toStdString();
        ASSERT_TRUE(host.query.updatesPending());
    };

    editFirstName(QStringLiteral("applied"));
    // A pending edit makes the next run ask first; Yes applies the edit before the new statement
    // runs.
    host.answers = {DialogService::Answer::Yes};
    ASSERT_TRUE(runSql(QStringLiteral("select 1 from dual")));
    EXPECT_EQ(column(QStringLiteral("select name from t where id = 1")), QStringList{QStringLiteral("applied")});

    editFirstName(QStringLiteral("dropped"));
    // No discards the edit, so the name applied earlier stays.
    host.answers = {DialogService::Answer::No};
    ASSERT_TRUE(runSql(QStringLiteral("select 1 from dual")));
    EXPECT_EQ(column(QStringLiteral("select name from t where id = 1")), QStringList{QStringLiteral("applied")});

    editFirstName(QStringLiteral("kept"));
    // Cancel stops the new run from starting and leaves both the edit pending and the rows in
    // place.
    host.answers = {DialogService::Answer::Cancel};
    EXPECT_FALSE(executor.runStatement(QStringLiteral("select 1 from dual"), true));
    EXPECT_TRUE(host.query.updatesPending());
    EXPECT_EQ(host.query.recordCount(), 2);
    EXPECT_EQ(host.questions.size(), 3);

    // Neither answer committed: rolling back takes the applied edit away again.
    host.answers = {DialogService::Answer::No};
    host.update = false;
    // The "kept" edit is still pending, so the rollback run asks again, and the queued No discards
    // it.
    ASSERT_TRUE(runSql(QStringLiteral("rollback")));
    // name1 is the name fillNumbers gave row 1, so the rollback undid even the edit applied with
    // Yes.
    EXPECT_EQ(column(QStringLiteral("select name from t where id = 1")), QStringList{QStringLiteral("name1")});
}

TEST_F(ExecutorTest, BatchesCountRunsAndStopAtTheErrorLimit)
{
    exec(QStringLiteral("create table b(v varchar(20))"));
    host.batch.errorCount = QStringLiteral("0");
    // The semicolon inside the quoted literal does not split the statement, so three statements
    // run.
    ASSERT_TRUE(runBatch(QStringLiteral("insert into b values('a;b');\ninsert into b values('c');\nselect * from b;")));
    EXPECT_EQ(host.panels[3], QStringLiteral("3 SQL has been executed,0 errors,detail is in the log information."));
    EXPECT_EQ(host.informs.last(),
              QStringLiteral("3 SQL has been executed successfully,details are in the log information."));
    EXPECT_EQ(column(QStringLiteral("select v from b")), (QStringList{QStringLiteral("a;b"), QStringLiteral("c")}));
    // Each statement gets the tag and its number in a leading comment; the second keeps the line
    // break that followed the previous semicolon.
    EXPECT_EQ(host.history.first(), QStringLiteral("/*Tag:10_15_30,1*/insert into b values('a;b')"));
    EXPECT_EQ(host.history.at(1), QStringLiteral("/*Tag:10_15_30,2*/\ninsert into b values('c')"));
    // The progress panel ends at "0/0" once the batch is done.
    EXPECT_EQ(host.progress.last(), QStringLiteral("0/0"));

    const QString fourWithTwoFailing = QStringLiteral("insert into b values('1');select * from nope;"
                                                      "insert into b values('3');select * from nope2");
    // With a limit of 0 the batch stops at the first failure, statement 2, so 2 ran with 1 error;
    // with a limit of 5 all four run and both failures count.
    struct Case {
        const char* limit;
        int executed;
        int errors;
    } cases[] = {{"0", 2, 1}, {"5", 4, 2}};
    for (const Case& c : cases) {
        host.batch.errorCount = QLatin1String(c.limit);
        // Yes answers the summary's question, which then opens one error box listing every
        // failure.
        host.answers = {DialogService::Answer::Yes};
        host.errors.clear();
        ASSERT_TRUE(runBatch(fourWithTwoFailing));
        EXPECT_EQ(host.panels[3], QStringLiteral("%1 SQL has been executed,%2 errors,detail is in the log information.")
                                      .arg(c.executed).arg(c.errors));
        EXPECT_EQ(host.questions.last(),
                  QStringLiteral("%1 SQL has been executed,%2 errors,details are in the log information,show all errors now?")
                      .arg(c.executed).arg(c.errors));
        ASSERT_EQ(host.errors.size(), 1);
        EXPECT_TRUE(host.errors[0].startsWith(QStringLiteral("SQL Execute Error Log:SQL 2(/*Tag:10_15_30,2*/select * from nope):\r\n")))
            << host.errors[0].toStdString();
        // Each failure in the list is followed by a line of dashes, so the number of dash lines
        // equals the error count.
        EXPECT_EQ(host.errors[0].count(QStringLiteral("---------------------")), c.errors);
    }

    // An error count that is not a number stops before anything runs, whichever button closed the dialog.
    host.errors.clear();
    host.logs.clear();
    host.batch.errorCount = QStringLiteral("two");
    // The limit must be a number: "two" is refused with one error box before anything is logged.
    EXPECT_FALSE(executor.runBatch(QStringLiteral("insert into b values('x')")));
    EXPECT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.logs.isEmpty());
    host.batch.errorCount = QStringLiteral("0");
    // With go false the batch does not start and nothing is logged.
    host.go = false;
    EXPECT_FALSE(executor.runBatch(QStringLiteral("insert into b values('x')")));
    EXPECT_TRUE(host.logs.isEmpty());
}

TEST_F(ExecutorTest, ABatchRunsAPlsqlStyleUnitWholeAndCommandsInOrder)
{
    exec(QStringLiteral("create table b(v integer)"));
    host.batch.tag = QStringLiteral("t");
    // The "/" line ends the trigger as one unit, so the semicolon inside its body does not split
    // it; the inserts and the command then follow in order.
    ASSERT_TRUE(runBatch(QStringLiteral("create trigger tr after insert on b begin\n"
                                        "  insert into b select 100 where new.v = 1;\nend;\n/\n"
                                        "insert into b values(1);\nCMD (7,x);\ninsert into b values(2);")));
    // Four statements ran: the trigger, both inserts and the command, and "Wrong Command!" counts
    // as no error.
    EXPECT_EQ(host.panels[3], QStringLiteral("4 SQL has been executed,0 errors,detail is in the log information."));
    // Inserting 1 fires the trigger, which adds 100; inserting 2 does not.
    EXPECT_EQ(column(QStringLiteral("select v from b order by v")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("100")}));
}

TEST_F(ExecutorTest, CancelBreaksAnEndlessQueryAndTheSessionStaysUsable)
{
    // The recursive query never ends, so only cancel can stop it.
    const QString endless = QStringLiteral("with recursive r(i) as (select 1 union all select i + 1 from r) "
                                           "select count(*) from r");
    QString error;
    ASSERT_TRUE(run(
        [&] {
            if (!executor.runStatement(endless, true))
                return false;
            // Fires after 150 ms from the event loop that run() keeps turning while it waits.
            QTimer::singleShot(150, &executor, [&] {
                EXPECT_TRUE(executor.isBusy());
                executor.cancel();
            });
            return true;
        },
        &error));
    // The cancel's message leads the error text.
    EXPECT_TRUE(error.startsWith(QStringLiteral("\r\nThe statement was cancelled.\r\n"))) << error.toStdString();
    EXPECT_EQ(host.errors.size(), 1);
    EXPECT_TRUE(host.history.isEmpty());
    EXPECT_EQ(host.logs.last().status, TSQLD01::Fail);

    // The same session then runs the next statement normally.
    ASSERT_TRUE(runSql(QStringLiteral("select * from dual"), &error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(host.panels[1], QStringLiteral("1 record(s)"));

    // A batch stops after the broken statement and counts only what ran.
    host.answers = {DialogService::Answer::No};
    // The queued No declines showing all errors when the batch ends.
    ASSERT_TRUE(run([&] {
        if (!executor.runBatch(QStringLiteral("select 1 from dual;") + endless + QStringLiteral(";select 2 from dual")))
            return false;
        QTimer::singleShot(150, &executor, [&] { executor.cancel(); });
        return true;
    }));
    // The first select and the cancelled query ran; the last select never did.
    EXPECT_EQ(host.panels[3], QStringLiteral("2 SQL has been executed,1 errors,detail is in the log information."));
}

// After Cancel the time panel read "0 msec(s)" (it ticked on while the error window showed), and after a
// batch stopped at a failure it read "No information".
TEST_F(ExecutorTest, TheTimePanelShowsHowLongARunWentUntilItsCancelOrItsStop)
{
    // Gives -1 for a panel that is not a whole-millisecond time, which fails the checks for at
    // least 200.
    auto msec = [](const QString& panel) { return wholeMilliseconds(panel) ? panel.section(u' ', 0, 0).toLongLong() : -1; };
    // With errorBoxMs at 1500, a clock left running until the error box closes would reach 1500
    // ms, so a panel under 1500 shows the time stopped at the cancel.
    host.errorBoxMs = 1500;
    const QString endless = QStringLiteral("with recursive r(i) as (select 1 union all select i + 1 from r) "
                                           "select count(*) from r");
    auto cancelAfter = [&](const QString& text, bool batch) {
        return run([&] {
            if (!(batch ? executor.runBatch(text) : executor.runStatement(text, true)))
                return false;
            QTimer::singleShot(200, &executor, [&] { executor.cancel(); });
            return true;
        });
    };
    ASSERT_TRUE(cancelAfter(endless, false));
    ASSERT_EQ(host.errors.size(), 1);
    EXPECT_GE(msec(host.panels[2]), 200) << host.panels[2].toStdString();
    EXPECT_LT(msec(host.panels[2]), 1500) << "the time until the cancel, not until the error window closed";

    host.errorBoxMs = 0;
    // A limit of 5 means the cancel, not the limit, is what stops the batch.
    host.batch.errorCount = QStringLiteral("5");
    host.answers = {DialogService::Answer::No};
    ASSERT_TRUE(cancelAfter(QStringLiteral("select 1 from dual;") + endless + QStringLiteral(";select 2 from dual"), true));
    EXPECT_GE(msec(host.panels[2]), 200) << host.panels[2].toStdString();

    // A batch stopped by its failures: the time of the whole run, however the stop came.
    const char* stopping[] = {"select 1 from dual;select * from nope;select 2 from dual", "select 1 from dual;CMD (x,1);select 2"};
    // One batch stops at a failing select, the other at a command whose mode is not a number; with
    // a limit of 0 both stop after two statements.
    for (const char* script : stopping) {
        host.batch.errorCount = QStringLiteral("0");
        // Cleared so the panel checked below is the one this batch wrote.
        host.panels[2].clear();
        host.answers = {DialogService::Answer::No};
        ASSERT_TRUE(runBatch(QString::fromUtf8(script))) << script;
        EXPECT_TRUE(host.panels[3].startsWith(QStringLiteral("2 SQL has been executed,1 errors"))) << script;
        EXPECT_TRUE(wholeMilliseconds(host.panels[2])) << script << ": " << host.panels[2].toStdString();
    }
}

TEST_F(ExecutorTest, RunSqlForWindowReportsBareMessagesAndRecordsSuccesses)
{
    fillNumbers(3);
    // A separate query on the host's session receives the rows, as a tool window's own query
    // would.
    db::Query tool(host.session());
    // An empty result means success, and the log's info counts records without the "(s)" the
    // panels use.
    EXPECT_TRUE(executor.runSqlForWindow(&tool, QStringLiteral("select * from t"), true, true).isEmpty());
    EXPECT_EQ(tool.recordCount(), 3);
    EXPECT_TRUE(host.logs.last().info.startsWith(QStringLiteral("3 records,")));
    EXPECT_TRUE(executor.runSqlForWindow(&tool, QStringLiteral("delete from t"), true, false).isEmpty());
    EXPECT_TRUE(host.logs.last().info.startsWith(QStringLiteral("3 records affected,")));
    EXPECT_EQ(host.history.size(), 2);
    // A failure's text comes back bare, without the leading CR LF, and is neither shown in a box
    // nor recorded in history.
    const QString error = executor.runSqlForWindow(&tool, QStringLiteral("drop table nope"), false, false);
    EXPECT_TRUE(error.contains(QStringLiteral("nope")));
    EXPECT_FALSE(error.startsWith(QStringLiteral("\r\n")));
    EXPECT_TRUE(host.errors.isEmpty());
    EXPECT_EQ(host.history.size(), 2);
}

// Oracle texts through the scripted driver: what the server receives and what the copies show.
class ScriptedExecutorTest : public testing::Test {
protected:
    // The session is opened in the initializer, before executor is built over host.
    ScriptedExecutorTest() : host(connect()), executor(host) { testApplication(); }

    std::unique_ptr<db::Session> connect()
    {
        auto s = std::make_unique<db::Session>();
        s->setUser(QStringLiteral("scott"));
        s->setServer(QStringLiteral("ORCL"));
        // With auto-commit off, commit and rollback are sent to the server as statements of their
        // own.
        s->setAutoCommit(false);
        s->open();
        return s;
    }
    void waitRun(const std::function<bool()>& start)
    {
        QSignalSpy finished(&executor, &SqlExecutor::runFinished);
        QSignalSpy busy(&executor, &SqlExecutor::busyChanged);
        ASSERT_TRUE(start());
        // Commit and rollback report no run, so this waits on busyChanged until the executor is
        // idle instead of waiting on runFinished.
        while (executor.isBusy())
            ASSERT_TRUE(busy.wait(20000));
    }

    // Declared first, so the driver exists before connect() opens the session whose statements it
    // receives.
    ScriptedDriver driver;
    TestHost host;
    SqlExecutor executor;
};

TEST_F(ScriptedExecutorTest, CommitRollbackTagsAndMaskedPasswords)
{
    // Each onCount or onError call scripts the outcome for one text. "commit" is scripted twice:
    // it succeeds the first time and fails the second.
    driver.onCount(QStringLiteral("/*Tag:09_00_00,1*/insert into emp values(1)"), 1);
    driver.onCount(QStringLiteral("/*Tag:09_00_00,3*/alter user scott identified by tiger"), 0);
    driver.onCount(QStringLiteral("commit"), 0);
    driver.onError(QStringLiteral("commit"), QStringLiteral("ORA-02091: transaction rolled back"), 2091);
    driver.onCount(QStringLiteral("rollback"), 0);
    host.batch.tag = QStringLiteral("09_00_00");
    // The empty statement between the two semicolons sends nothing but still takes number 2, so
    // the tags read 1 and 3.
    waitRun([&] { return executor.runBatch(QStringLiteral("insert into emp values(1);;alter user scott identified by tiger")); });
    waitRun([&] { return executor.commit(); });
    waitRun([&] { return executor.rollback(); });
    EXPECT_EQ(driver.sentTexts(), (QStringList{QStringLiteral("/*Tag:09_00_00,1*/insert into emp values(1)"),
                                               QStringLiteral("/*Tag:09_00_00,3*/alter user scott identified by tiger"),
                                               QStringLiteral("commit"), QStringLiteral("rollback")}));
    // History shows the password after "identified by" as "***", and it records Commit and
    // Rollback by name.
    EXPECT_EQ(host.history, (QStringList{QStringLiteral("/*Tag:09_00_00,1*/insert into emp values(1)"),
                                         QStringLiteral("/*Tag:09_00_00,3*/alter user scott identified by ***"),
                                         QStringLiteral("Commit"), QStringLiteral("Rollback")}));
    // The first inform is the batch summary, which is skipped here.
    EXPECT_EQ(host.informs.mid(1), (QStringList{QStringLiteral("Commit OK!"), QStringLiteral("Rollback OK!")}));
    // No log entry keeps the password.
    for (const TestHost::Log& log : host.logs)
        EXPECT_FALSE(log.statement.contains(QStringLiteral("tiger")));

    // A failing commit is shown and not recorded; a lost session fails the next statement.
    waitRun([&] { return executor.commit(); });
    EXPECT_EQ(host.errors.last(), QStringLiteral("Error:ORA-02091: transaction rolled back"));
    EXPECT_EQ(host.history.last(), QStringLiteral("Rollback"));
    // After the connection is lost, the next statement fails and adds the second error box.
    driver.loseConnections();
    waitRun([&] { return executor.runStatement(QStringLiteral("select * from emp"), true); });
    EXPECT_EQ(host.logs.last().status, TSQLD01::Fail);
    EXPECT_EQ(host.errors.size(), 2);
}

TEST(ExecutorSlices, ALongBatchIsRecordedInSlicesSoTheWindowKeepsAnswering)
{
    // Recording an outcome (its log entry, its history record) costs the window's thread time; a
    // batch's outcomes were once all recorded in one go, freezing the window for the whole batch.
    testApplication();
    // Every log entry takes at least 2 ms and counts toward the current turn of the event loop.
    struct SlowHost : TestHost {
        using TestHost::TestHost;
        void addActivityLog(const QString& kind, const QString& statement, int status, const QString& info) override
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            TestHost::addActivityLog(kind, statement, status, info);
            ++sinceLastTurn;
        }
        int sinceLastTurn = 0;
    };
    TempFolder folder;
    SlowHost host(localdb::openLocal(folder.file(QStringLiteral("local.db"))));
    localdb::exec(*host.session(), QStringLiteral("create table b(v integer)"));
    SqlExecutor executor(host);
    constexpr int Statements = 300;
    QString script;
    for (int i = 0; i < Statements; ++i)
        script += QStringLiteral("insert into b values(%1);\n").arg(i);

    // Each turn of the event loop: the most outcomes recorded between two turns.
    int mostInOneTurn = 0;
    QTimer turn;
    turn.setInterval(0);
    // A zero-interval timer fires on each pass of the event loop, so sinceLastTurn holds the
    // outcomes recorded between two passes and is reset on each pass.
    QObject::connect(&turn, &QTimer::timeout, [&] {
        mostInOneTurn = std::max(mostInOneTurn, host.sinceLastTurn);
        host.sinceLastTurn = 0;
    });
    turn.start();
    QSignalSpy finished(&executor, &SqlExecutor::runFinished);
    qsizetype loggedAtEnd = -1;
    // Taken when runFinished arrives, so it shows how many outcomes were recorded by the end of
    // the run.
    QObject::connect(&executor, &SqlExecutor::runFinished, [&] { loggedAtEnd = host.logs.size(); });
    ASSERT_TRUE(executor.runBatch(script));
    ASSERT_TRUE(finished.wait(60000));
    // At 2 ms per outcome, a 20 ms slice records about 10 outcomes, well under the 30 (3 * 20 / 2)
    // that the check below allows.
    turn.stop();

    EXPECT_EQ(loggedAtEnd, Statements) << "the run ends once every outcome is recorded";
    // The last statement is number 300 with the value 299, and it keeps the line break left after
    // the previous semicolon.
    EXPECT_EQ(host.logs.last().statement, QStringLiteral("/*Tag:10_15_30,%1*/\ninsert into b values(%2)")
                                              .arg(Statements).arg(Statements - 1));
    // A slice is 20 ms and each outcome takes at least 2 ms here.
    EXPECT_LE(mostInOneTurn, 3 * SqlExecutor::SliceMs / 2) << "outcomes recorded without letting the window answer";
    EXPECT_EQ(host.progress.last(), QStringLiteral("0/0"));
}

// A tag holding "*/" ended its own comment, and the server received the rest of the tag as SQL.
TEST_F(ScriptedExecutorTest, ABatchTagThatCouldEndItsCommentIsRefusedBeforeAnythingIsSent)
{
    struct Case {
        const char* tag;
        const char* named; // what the message names
    } refused[] = {{"a*/ drop table t --", "'*/'"}, {"a;b", "';'"}, {"x/*y", "'/'"}, {"line\nbreak", "'U+000A'"}};
    for (const Case& c : refused) {
        host.errors.clear();
        host.batch.tag = QString::fromUtf8(c.tag);
        // Refused before anything runs: one error box, no log entry and nothing sent.
        EXPECT_FALSE(executor.runBatch(QStringLiteral("select 1 from dual"))) << c.tag;
        ASSERT_EQ(host.errors.size(), 1) << c.tag;
        EXPECT_TRUE(host.errors[0].contains(QString::fromUtf8(c.named))) << host.errors[0].toStdString();
        EXPECT_TRUE(host.logs.isEmpty()) << c.tag;
    }
    EXPECT_TRUE(driver.sentTexts().isEmpty());

    // Letters (of any script), digits, "_", "-", "." and blanks make a tag.
    host.errors.clear();
    const QString fine = QStringLiteral("Run 2-b_v1.0 \u65e5\u5831");
    const QString sent = QStringLiteral("/*Tag:") + fine + QStringLiteral(",1*/select 1 from dual");
    // Scripts a one-row result for exactly this text, so the run succeeds only if the tag reaches
    // the server unchanged.
    driver.onRows(sent, {QStringLiteral("1")}, {{db::Value::fromInteger(1)}});
    host.batch.tag = fine;
    waitRun([&] { return executor.runBatch(QStringLiteral("select 1 from dual")); });
    EXPECT_TRUE(host.errors.isEmpty()) << host.errors.join(u'|').toStdString();
    EXPECT_EQ(driver.sentTexts(), QStringList{sent});
}
