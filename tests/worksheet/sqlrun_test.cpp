// The execution commands in a real worksheet window on a local database.
#include "app/tfmmain.h"
#include "common/guitest.h"
#include "common/scripteddialogs.h"
#include "common/tempfolder.h"
#include "db/gridmodel.h"
#include "db/query.h"
#include "db/sqlite/sqlitedriver.h"
#include "editor/tmyeditor.h"
#include "worksheet/sqlruncontroller.h"
#include "transfer/tfmexport.h"
#include "tools/utilitytools.h"
#include "transfer/transfertools.h"
#include "worksheet/tfmsql.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QHeaderView>
#include <QPaintEvent>
#include <QTableView>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

class SqlRunWindow : public testing::Test {
protected:
    void SetUp() override
    {
        testApplication();
        Tfmmain::Options options;
        options.showSplash = false;
        main = std::make_unique<Tfmmain>(dir.folder(), options);
        if (fetchRows > 0)
            main->settings().fetchRows = fetchRows;
        RegisterTransferTools(main->tools());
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

    int fetchRows = 0; // the global setting's default unless set before SetUp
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
    EXPECT_TRUE(sheet->context().activityLog().contains(QStringLiteral("select * from dual")));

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

// Without a stand-in the batch parameters come from the dialog the worksheet opens by name.
TEST_F(SqlRunWindow, TheBatchParameterDialogIsOpenedByName)
{
    RegisterUtilityTools(main->tools(), *main);
    QTimer::singleShot(0, [] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        dialog->findChild<QLineEdit*>(QStringLiteral("edtag"))->setText(QStringLiteral("T1"));
        dialog->findChild<QPushButton*>(QStringLiteral("btgo"))->click();
    });
    type(QStringLiteral("select 1;\nselect 2;\n"));
    command("acexecbatch");
    EXPECT_TRUE(sheet->context().activityLog().contains(QStringLiteral("/*Tag:T1,2*/")))
        << sheet->context().activityLog().toStdString();
}

TEST_F(SqlRunWindow, ClosingWhileAStatementRunsAsksToCancelItFirst)
{
    type(kEndless);
    sheet->currentEditor()->SetModified(false); // as if saved: only the running statement is asked about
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
    const int step = sheet->context().fetchRows();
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

// "+" left the keyboard in the editor, so what the user typed next went into the SQL text, and the blank
// row it added was posted (a row of NULLs) once the user moved on or committed.
TEST_F(SqlRunWindow, PlusPutsTheKeyboardInTheNewRowAndARowNeverFilledInIsNotPosted)
{
    sheet->show();
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    type(QStringLiteral("create table p(id integer, name text)"));
    command("acexecsql");
    type(QStringLiteral("insert into p values(1, 'a')"));
    command("acexecsql");
    sheet->findChild<QToolButton*>(QStringLiteral("btmode"))->setChecked(true);
    const QString select = QStringLiteral("select id, name from p order by id");
    type(select);
    command("acexecsql");
    QAbstractItemModel& grid = *sheet->resultModel();
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(grid.rowCount(), 1);
    editor().setFocus();
    auto* plus = sheet->findChild<QAction*>(QStringLiteral("dninsert"));
    ASSERT_NE(plus, nullptr);
    ASSERT_TRUE(plus->isEnabled());

    plus->trigger();
    ASSERT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(QApplication::focusWidget(), sheet->resultView());
    EXPECT_EQ(sheet->resultView()->currentIndex(), grid.index(0, 0)) << "the new row's first cell";
    // Typed where the keyboard is, as a user does: the first key opens the cell's editor, Return closes it.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::qWait(10);
    EXPECT_EQ(editor().Text(), select) << "nothing typed reached the SQL text";
    EXPECT_EQ(grid.data(grid.index(0, 0)).toString(), QStringLiteral("2"));

    // A second "+" keeps the row typed into and adds another; leaving that one untouched takes it away.
    plus->trigger();
    ASSERT_EQ(grid.rowCount(), 3);
    sheet->resultView()->setCurrentIndex(grid.index(2, 1));
    QTest::qWait(10);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.data(grid.index(0, 0)).toString(), QStringLiteral("2"));
    EXPECT_EQ(sheet->resultView()->currentIndex(), grid.index(1, 1)) << "the row the user went to";

    // One more blank row, still the current one when Commit applies the edits: it is not sent.
    plus->trigger();
    ASSERT_EQ(grid.rowCount(), 3);
    command("accommit");
    EXPECT_EQ(dialogs.shownOf(QStringLiteral("inform")).size(), 1) << "Commit OK!";
    type(QStringLiteral("select count(*), count(id) from p"));
    command("acexecsql");
    EXPECT_EQ(grid.data(grid.index(0, 0)).toString(), QStringLiteral("2"));
    EXPECT_EQ(grid.data(grid.index(0, 1)).toString(), QStringLiteral("2"));
    EXPECT_TRUE(dialogs.shownOf(QStringLiteral("error")).isEmpty());
}

namespace {

// Where the driver's fetches ran, and how many ran at once.
struct FetchRecord {
    std::thread::id windowThread = std::this_thread::get_id();
    std::atomic<int> onWindowThread = 0;
    std::atomic<int> elsewhere = 0;
    std::atomic<int> running = 0;
    std::atomic<int> mostAtOnce = 0;
    std::atomic<int> workerDelayMs = 0; // a slow server: each fetch off the window's thread waits this long
};

class RecordingStatement : public db::Statement {
public:
    RecordingStatement(std::unique_ptr<db::Statement> inner, FetchRecord& record)
        : m_inner(std::move(inner)), m_record(record)
    {
    }
    void execute(const QString& sql, std::vector<db::Bind>& binds, bool needsResult) override
    {
        m_inner->execute(sql, binds, needsResult);
    }
    QList<db::FieldInfo> fields() const override { return m_inner->fields(); }
    int fetch(int maxRows, db::CellVector& cells, db::TextArena* texts) override
    {
        const bool onWorker = std::this_thread::get_id() != m_record.windowThread;
        ++(onWorker ? m_record.elsewhere : m_record.onWindowThread);
        if (onWorker && m_record.workerDelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_record.workerDelayMs));
        const int now = ++m_record.running;
        for (int most = m_record.mostAtOnce; now > most && !m_record.mostAtOnce.compare_exchange_weak(most, now);)
            ;
        struct Leave {
            std::atomic<int>& running;
            ~Leave() { --running; }
        } leave{m_record.running};
        return m_inner->fetch(maxRows, cells, texts);
    }
    qint64 rowsAffected() const override { return m_inner->rowsAffected(); }
    db::Value lastRowId() const override { return m_inner->lastRowId(); }

private:
    std::unique_ptr<db::Statement> m_inner;
    FetchRecord& m_record;
};

// The local driver, recording the fetches of its statements.
class RecordingConnection : public db::Connection {
public:
    explicit RecordingConnection(FetchRecord& record) : m_record(record) {}
    void open(const db::ConnectParams& params) override { m_inner.open(params); }
    void close() override { m_inner.close(); }
    bool isConnected() const override { return m_inner.isConnected(); }
    bool ping() override { return m_inner.ping(); }
    void cancel() override { m_inner.cancel(); }
    std::unique_ptr<db::Statement> createStatement() override
    {
        return std::make_unique<RecordingStatement>(m_inner.createStatement(), m_record);
    }
    QString rowIdName() const override { return m_inner.rowIdName(); }

private:
    db::SqliteConnection m_inner;
    FetchRecord& m_record;
};

class GridFetchWindow : public SqlRunWindow {
protected:
    GridFetchWindow()
    {
        fetchRows = 100;
        db::setDriverFactory([this](const db::ConnectParams&) { return std::make_unique<RecordingConnection>(record); });
    }
    ~GridFetchWindow() override { db::setDriverFactory({}); }

    QAbstractItemModel& grid() { return *sheet->resultModel(); }
    QString cell(int row) { return grid().data(grid().index(row, 0)).toString(); }

    FetchRecord record;
};

// Past the first 100 rows, a row only every few million steps: the next rows take the server a long time.
const QString kSlowRows = QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n) "
                                         "select i from n where i <= 100 or i % 1000000 = 0");

} // namespace

TEST_F(GridFetchWindow, ScrollingToTheEndFetchesOnTheWorkerOneStepAtATime)
{
    QAbstractItemModelTester tester(&grid(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    type(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 10000) "
                        "select i, 'row ' || i from n"));
    command("acexecsql");
    ASSERT_EQ(grid().rowCount(), 100);
    record.onWindowThread = 0;

    int steps = 0;
    while (grid().canFetchMore({})) {
        const int before = grid().rowCount();
        grid().fetchMore({}); // as the view does when it is scrolled to the bottom
        ASSERT_TRUE(sheet->runner().isRunning()) << "the fetch returned before the rows came";
        grid().fetchMore({}); // scrolled again while it runs: no second fetch
        if (steps++ == 0) {
            EXPECT_TRUE(enabled("accancel"));
            EXPECT_FALSE(enabled("acexecsql"));
            EXPECT_EQ(sheet->resultView()->viewport()->cursor().shape(), Qt::BusyCursor);
        }
        waitIdle();
        ASSERT_LE(grid().rowCount() - before, 100) << "one step of fetch rows at a time";
    }
    EXPECT_EQ(steps, 100) << "99 steps of 100 rows, then one that finds the end";
    EXPECT_EQ(grid().rowCount(), 10000);
    EXPECT_EQ(cell(9999), QStringLiteral("10000"));
    EXPECT_EQ(record.onWindowThread, 0) << "no fetch ran on the window's thread";
    EXPECT_GE(record.elsewhere, 100);
    EXPECT_EQ(record.mostAtOnce, 1);
    EXPECT_FALSE(enabled("accancel"));
    EXPECT_TRUE(enabled("acexecsql"));
    EXPECT_NE(sheet->resultView()->viewport()->cursor().shape(), Qt::BusyCursor);
    EXPECT_TRUE(dialogs.shownOf(QStringLiteral("error")).isEmpty());
}

// Next on the last row shown fetches the next step on the worker and moves onto its first row once it
// has come: one press, as on any other row.
TEST_F(GridFetchWindow, NextPastTheRowsShownMovesOnceTheNextStepArrives)
{
    type(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 250) select i from n"));
    command("acexecsql");
    ASSERT_EQ(grid().rowCount(), 100);
    sheet->resultView()->setCurrentIndex(grid().index(99, 0));
    auto* next = sheet->findChild<QAction*>(QStringLiteral("dnnext"));
    ASSERT_NE(next, nullptr);
    next->trigger();
    waitIdle();
    QTest::qWait(10);
    EXPECT_GE(grid().rowCount(), 200) << "the view may fetch on as it scrolls to the row";
    EXPECT_EQ(sheet->resultView()->currentIndex().row(), 100);
    EXPECT_EQ(cell(sheet->resultView()->currentIndex().row()), QStringLiteral("101"));

    // A new result while a move waits: the old move is forgotten.
    sheet->resultView()->setCurrentIndex(grid().index(grid().rowCount() - 1, 0));
    next->trigger();
    type(QStringLiteral("select 1"));
    waitIdle();
    command("acexecsql");
    QTest::qWait(10);
    EXPECT_EQ(grid().rowCount(), 1);
    EXPECT_FALSE(sheet->resultView()->currentIndex().isValid()) << "a new result starts without a current cell";
}

TEST_F(GridFetchWindow, CancelStopsASlowFetchAndKeepsTheRowsWhileANewStatementWaits)
{
    QAbstractItemModelTester tester(&grid(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    type(kSlowRows);
    command("acexecsql");
    ASSERT_EQ(grid().rowCount(), 100);
    EXPECT_EQ(sheet->statusText(1), QStringLiteral("-1 record(s)"));
    record.onWindowThread = 0;

    grid().fetchMore({});
    ASSERT_TRUE(sheet->runner().isRunning());
    QTest::qWait(300);
    EXPECT_NE(sheet->statusText(2), QStringLiteral("0 msec(s)")) << "the window answers and shows the time";

    // A new statement waits for the fetch: its command is off, and asked directly it does not start.
    type(QStringLiteral("select 7"));
    EXPECT_FALSE(enabled("acexecsql"));
    sheet->runCommand(QStringLiteral("acexecsql"));
    EXPECT_FALSE(sheet->runner().executor().runStatement(QStringLiteral("select 7"), true));
    EXPECT_EQ(sheet->context().qumain()->sql().join(u' '), kSlowRows);

    sheet->action(QStringLiteral("accancel"))->trigger();
    waitIdle();
    EXPECT_TRUE(dialogs.shownOf(QStringLiteral("error")).isEmpty()) << "Cancel is no failure";
    const int kept = grid().rowCount();
    EXPECT_GE(kept, 100);
    EXPECT_EQ(cell(99), QStringLiteral("100"));
    EXPECT_EQ(sheet->statusText(1), QString::number(kept) + QStringLiteral(" record(s)"));
    EXPECT_FALSE(grid().canFetchMore({}));
    EXPECT_EQ(record.onWindowThread, 0);

    command("acexecsql");
    EXPECT_EQ(sheet->statusText(1), QStringLiteral("1 record(s)"));
    EXPECT_EQ(cell(0), QStringLiteral("7"));
}

// Ctrl+End stopped at the last row fetched so far.
TEST_F(GridFetchWindow, CtrlEndFetchesTheRestOnTheWorkerAndGoesToTheLastRow)
{
    QAbstractItemModelTester tester(&grid(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    type(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
                        "select i, 'row ' || i from n"));
    command("acexecsql");
    ASSERT_EQ(grid().rowCount(), 100);
    record.onWindowThread = 0;
    QTableView& view = *sheet->resultView();
    view.setCurrentIndex(grid().index(5, 1));
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(sheet->runner().isRunning()) << "the rest comes on the worker";
    EXPECT_TRUE(enabled("accancel"));
    waitIdle();
    QTest::qWait(10);
    EXPECT_EQ(grid().rowCount(), 1000);
    EXPECT_EQ(view.currentIndex(), grid().index(999, 1));
    EXPECT_EQ(sheet->statusText(1), QStringLiteral("1000 record(s)"));
    EXPECT_TRUE(sheet->statusText(2).endsWith(QStringLiteral(" msec(s)")));
    EXPECT_EQ(record.onWindowThread, 0);

    // Everything held: straight to the last row.
    view.setCurrentIndex(grid().index(0, 0));
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_FALSE(sheet->runner().isRunning());
    EXPECT_EQ(view.currentIndex(), grid().index(999, 0));

    // A slow rest: Cancel stops it, keeps what came and shows how long it ran.
    type(kSlowRows);
    command("acexecsql");
    ASSERT_EQ(grid().rowCount(), 100);
    view.setCurrentIndex(grid().index(0, 0));
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(sheet->runner().isRunning());
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier); // waits, as the Last button does
    QTest::qWait(300);
    sheet->action(QStringLiteral("accancel"))->trigger();
    waitIdle();
    EXPECT_GE(grid().rowCount(), 100);
    EXPECT_FALSE(grid().canFetchMore({}));
    EXPECT_NE(sheet->statusText(2), QStringLiteral("0 msec(s)"));
    EXPECT_TRUE(sheet->statusText(2).endsWith(QStringLiteral(" msec(s)")));
    EXPECT_TRUE(dialogs.shownOf(QStringLiteral("error")).isEmpty());
}

namespace {

// What a part of the grid (its cells or its row numbers) was painted at: the row-number header's offset
// then, and the part painted.
class PaintRecord : public QObject {
public:
    PaintRecord(QTableView& view, QWidget& part) : m_view(view) { part.installEventFilter(this); }

    // The part painted at the header's present offset since it last changed.
    QRegion paintedAtPresentOffset() const { return m_offset == m_view.verticalHeader()->offset() ? m_painted : QRegion(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const int offset = m_view.verticalHeader()->offset();
            if (offset != m_offset)
                m_painted = {};
            m_offset = offset;
            m_painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }

private:
    QTableView& m_view;
    int m_offset = -1;
    QRegion m_painted;
};

} // namespace

// At the end of the rows fetched so far the grid cuts the top row; when the next step arrived, the cells
// moved to whole rows but the row numbers stayed painted where they were, part of a row off.
TEST_F(GridFetchWindow, RowsArrivingAtTheEndKeepTheRowNumbersBesideTheirCells)
{
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    type(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) select i from n"));
    command("acexecsql");
    ASSERT_EQ(grid().rowCount(), 100);
    QTableView& view = *sheet->resultView();
    const int rowHeight = view.verticalHeader()->defaultSectionSize();
    // A height that holds no whole number of rows, so that showing the last one cuts the first.
    for (int height = 8 * rowHeight; view.viewport()->height() % rowHeight < rowHeight / 3; ++height) {
        ASSERT_LT(height, 10 * rowHeight);
        view.setFixedHeight(height);
        QTest::qWait(5);
    }
    record.workerDelayMs = 400;
    view.scrollToBottom(); // the view asks for the next step, which comes on the worker
    QTest::qWait(100);     // the end is painted before the step comes
    ASSERT_TRUE(sheet->runner().isRunning());
    ASSERT_NE(view.verticalHeader()->offset() % rowHeight, 0) << "the first row shown is cut";
    PaintRecord cells(view, *view.viewport());
    PaintRecord numbers(view, *view.verticalHeader()->viewport());
    waitIdle();
    QTest::qWait(50);
    ASSERT_EQ(grid().rowCount(), 200);
    EXPECT_EQ(view.verticalHeader()->offset() % rowHeight, 0) << "whole rows again";
    EXPECT_TRUE((QRegion(view.viewport()->rect()) - cells.paintedAtPresentOffset()).isEmpty())
        << "the cells are painted where the rows now are";
    EXPECT_TRUE((QRegion(view.verticalHeader()->viewport()->rect()) - numbers.paintedAtPresentOffset()).isEmpty())
        << "so are the row numbers";
}

namespace {

// Save Grid opens the export dialog on the grid's rows; an export into the editor lands below the
// sheet's text as one undo step, and the grid shows its rows again afterwards.
TEST_F(SqlRunWindow, SaveGridExportsTheGridsRowsIntoTheEditor)
{
    type(QStringLiteral("select 1 a, 'x' b union all select 2, 'y'"));
    command("acexecsql");
    ASSERT_EQ(sheet->findChild<QTableView*>(QStringLiteral("dgecho"))->model()->rowCount(), 2);
    bool seen = false;
    QTimer::singleShot(0, [&seen] {
        auto* dialog = qobject_cast<Tfmexport*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        seen = true;
        dialog->findChild<QComboBox*>(QStringLiteral("cbtype"))->setCurrentIndex(Tfmexport::TypeEditor);
        QSignalSpy finished(dialog, &Tfmexport::exportFinished);
        dialog->findChild<QPushButton*>(QStringLiteral("btok"))->click();
        ASSERT_TRUE(finished.wait(20000));
        if (dialog->isVisible())
            dialog->close();
    });
    sheet->runCommand(QStringLiteral("acsavegrid"));
    ASSERT_TRUE(seen);
    const QString text = editor().Text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("select 1 a"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("x")) && text.contains(QStringLiteral("y"))) << text.toStdString();
    editor().Undo();
    EXPECT_EQ(editor().Text().trimmed(), QStringLiteral("select 1 a, 'x' b union all select 2, 'y'"));
    EXPECT_EQ(sheet->findChild<QTableView*>(QStringLiteral("dgecho"))->model()->rowCount(), 2);
}

} // namespace
