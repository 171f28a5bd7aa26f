// The session half of a worksheet without any window: opening on a local file, tool work through the
// context's run, and the order in which it is torn down.
#include "common/guitest.h"
#include "common/localdb.h"
#include "common/tempfolder.h"
#include "db/query.h"
#include "db/session.h"
#include "db/sqlite/sqlitedriver.h"
#include "db/storedproc.h"
#include "executorhost.h"
#include "worksheet/worksheetsession.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace {

// What happened to the connections and statements of the local driver, in order.
class DriverEvents {
public:
    // Both methods lock because driver events can come from the worksheet's worker thread while
    // the test thread reads them. events() returns a copy taken under the lock.
    void add(const QString& event)
    {
        std::lock_guard lock(m_lock);
        m_events.append(event);
    }
    QStringList events()
    {
        std::lock_guard lock(m_lock);
        return m_events;
    }

private:
    std::mutex m_lock;
    QStringList m_events;
};

// Forwards every call to the wrapped SQLite statement and records only its own destruction, which
// the teardown test checks against the connection's.
class EventStatement : public db::Statement {
public:
    EventStatement(std::unique_ptr<db::Statement> inner, DriverEvents& events) : m_inner(std::move(inner)), m_events(events) {}
    ~EventStatement() override { m_events.add(QStringLiteral("statement freed")); }
    void execute(const QString& sql, std::vector<db::Bind>& binds, bool needsResult) override
    {
        m_inner->execute(sql, binds, needsResult);
    }
    QList<db::FieldInfo> fields() const override { return m_inner->fields(); }
    int fetch(int maxRows, db::CellVector& cells, db::TextArena* texts) override
    {
        return m_inner->fetch(maxRows, cells, texts);
    }
    qint64 rowsAffected() const override { return m_inner->rowsAffected(); }
    db::Value lastRowId() const override { return m_inner->lastRowId(); }

private:
    std::unique_ptr<db::Statement> m_inner;
    DriverEvents& m_events;
};

// Wraps a SqliteConnection and records close, cancel and its own destruction. Statements it
// creates are wrapped too, so their destruction is recorded as well.
class EventConnection : public db::Connection {
public:
    explicit EventConnection(DriverEvents& events) : m_events(events) {}
    ~EventConnection() override { m_events.add(QStringLiteral("connection freed")); }
    void open(const db::ConnectParams& params) override { m_inner.open(params); }
    void close() override
    {
        m_events.add(QStringLiteral("close"));
        m_inner.close();
    }
    bool isConnected() const override { return m_inner.isConnected(); }
    bool ping() override { return m_inner.ping(); }
    void cancel() override
    {
        m_events.add(QStringLiteral("cancel"));
        m_inner.cancel();
    }
    std::unique_ptr<db::Statement> createStatement() override
    {
        return std::make_unique<EventStatement>(m_inner.createStatement(), m_events);
    }
    QString rowIdName() const override { return m_inner.rowIdName(); }

private:
    db::SqliteConnection m_inner;
    DriverEvents& m_events;
};

// The executor's host for a session that owns its own session and result query.
class SessionHost : public TestHost {
public:
    SessionHost() : TestHost(nullptr) {}
    // Both lookups go through worksheet, which must be set before the executor asks; the fixture
    // sets it right after creating the session.
    db::Session* session() override { return worksheet->session(); }
    db::Query* resultQuery() override { return worksheet->qumain(); }
    // A detach followed by an attach shows up in held as {true, false}.
    void detachResult() override { held << true; }
    void attachResult() override { held << false; }

    WorksheetSession* worksheet = nullptr;
    QList<bool> held; // true while the grid has let go of the result
};

// The window side: an editor text, and when the logout entry asked for it.
class RecordingWindow : public WorksheetWindow {
public:
    explicit RecordingWindow(DriverEvents& events) : m_events(events) {}
    // The teardown test takes the first read of the editor text as the moment logout happened.
    QString editorText() const override
    {
        m_events.add(QStringLiteral("editor text read"));
        return text;
    }
    void insertAtCaret(const QString& inserted) override { text += inserted; }
    void replaceEditorText(const QString& replaced, int) override { text = replaced; }
    bool compileObject(const QString&, const QString&, const QString&) override { return false; }

    QString text = QStringLiteral("select 'last words' from dual");

private:
    DriverEvents& m_events;
};

// A recursive query with no stopping condition, so count(*) keeps running until it is cancelled.
const QString kEndless = QStringLiteral("with recursive r(i) as (select 1 union all select i + 1 from r) "
                                        "select count(*) from r");

class WorksheetSessionTest : public testing::Test {
protected:
    WorksheetSessionTest() : window(events)
    {
        testApplication();
        // Installed before the session is built, so every connection it opens is an
        // EventConnection recording into events.
        db::setDriverFactory([this](const db::ConnectParams&) { return std::make_unique<EventConnection>(events); });
        globals.programFolder = dir.folder();
        globals.historyPath = dir.file("sqltemp.dat");
        worksheet = std::make_unique<WorksheetSession>(host, window, globals, document);
        host.worksheet = worksheet.get();
        record.kind = db::ConnectParams::Kind::Local;
        // A local database file inside the test's temporary folder.
        record.server = dir.file("local.db");
    }
    ~WorksheetSessionTest() override
    {
        // The session is torn down first, while the factory and events it still uses exist. The
        // factory is then cleared so no later test gets connections that refer to this fixture's
        // events.
        worksheet.reset();
        db::setDriverFactory({});
    }

    // Runs work through the context and waits for its `done`; gives the error `done` got.
    QString runAndWait(std::function<void()> work, WorksheetContext::RunUses uses = WorksheetContext::RunUses::Session)
    {
        // This text is returned only if done was never called.
        QString error = QStringLiteral("(done not called)");
        bool ended = false;
        WorksheetContext& context = *worksheet;
        // done stores its error text and marks that it ran.
        EXPECT_TRUE(context.run(std::move(work), [&](const QString& e) { error = e, ended = true; }, uses));
        context.wait();
        EXPECT_TRUE(ended);
        return error;
    }

    TempFolder dir;
    DriverEvents events;
    SessionHost host;
    RecordingWindow window;
    AppSettings globals;
    KeyDocument document;
    db::ConnectParams record;
    std::unique_ptr<WorksheetSession> worksheet;
};

} // namespace

TEST_F(WorksheetSessionTest, OpensALocalFileAndRunsToolWorkOnItsWorker)
{
    QString error;
    // Opening with number 2 is what gives the label the "(2)" suffix.
    ASSERT_TRUE(worksheet->open(2, record, error)) << error.toStdString();
    const WorksheetContext& context = *worksheet;
    EXPECT_EQ(context.databaseLabel(), "local.db(2)");
    EXPECT_EQ(context.serverVersion(), "9");
    EXPECT_TRUE(context.isLocal());
    EXPECT_FALSE(context.session()->params().autoCommit);
    // Every dataset the context lends out must share the worksheet's one session.
    for (db::Dataset* lent : {static_cast<db::Dataset*>(context.quget()), static_cast<db::Dataset*>(context.quget1()),
                              static_cast<db::Dataset*>(context.quget2()), static_cast<db::Dataset*>(context.quplan()),
                              static_cast<db::Dataset*>(context.spdbms()),
                              static_cast<db::Dataset*>(context.resultQuery())})
        EXPECT_EQ(lent->session(), context.session());
    EXPECT_TRUE(worksheet->activityLog().contains("LoginID:>>local.db(2)"));

    // The work runs off the window's thread, with the worksheet shown busy meanwhile.
    std::thread::id workThread;
    db::Query& list = *worksheet->quget();
    list.setSql("select 1 union all select 2");
    EXPECT_EQ(runAndWait([&] {
                  workThread = std::this_thread::get_id();
                  list.open();
              }),
              "");
    EXPECT_NE(workThread, std::this_thread::get_id());
    EXPECT_EQ(list.recordCount(), 2);
    // The host shows the worksheet busy for the duration of the run, then idle again.
    EXPECT_EQ(host.running, (QList<bool>{true, false}));
    EXPECT_TRUE(host.held.isEmpty()) << "the grid keeps its result for work on the session alone";

    // The result query's grid lets go while work that reads it runs; a failure reaches `done` as its text.
    list.setSql("select * from no_such_table");
    // Work that uses the result query makes the grid let go for the run. The SQL error reaches
    // done as its text.
    EXPECT_TRUE(runAndWait([&] { list.open(); }, WorksheetContext::RunUses::Result).contains("no_such_table"));
    EXPECT_EQ(host.held, (QList<bool>{true, false}));

    // One piece of work at a time: a second run is refused while the first waits on the server.
    list.setSql(kEndless);
    bool called = false;
    WorksheetContext& running = *worksheet;
    // The endless query keeps the first run busy, so the next run can be tried while it waits on
    // the server.
    ASSERT_TRUE(running.run([&] { list.open(); }, [&](const QString&) { called = true; }));
    EXPECT_TRUE(running.isBusy());
    // A refused run returns false and never calls its done.
    EXPECT_FALSE(running.run([] {}, [](const QString&) { ADD_FAILURE() << "a refused run reports nothing"; }));
    // Cancel interrupts the query; wait then returns once done has been called.
    running.cancel();
    running.wait();
    EXPECT_TRUE(called);
    EXPECT_FALSE(running.isBusy());
    EXPECT_EQ(runAndWait([&] { localdb::exec(*worksheet->session(), "create table after_cancel(a)"); }), "")
        << "the session stays usable after Cancel";
}

TEST_F(WorksheetSessionTest, TearingDownBreaksTheStatementThenLogsOutThenFreesTheQueriesBeforeTheSession)
{
    QString error;
    ASSERT_TRUE(worksheet->open(2, record, error)) << error.toStdString();
    worksheet->quget()->setSql("select 1");
    worksheet->quget()->open();
    // Starts the endless statement through the executor. The wait gives it time to be running when
    // the session is destroyed.
    ASSERT_TRUE(worksheet->executor().runStatement(kEndless, true));
    QTest::qWait(100);
    ASSERT_TRUE(worksheet->isBusy());

    worksheet.reset();
    const QStringList seen = events.events();
    // Looks up where each teardown step appears in the recorded events, so their order can be
    // compared.
    const qsizetype cancel = seen.indexOf("cancel");
    const qsizetype logout = seen.indexOf("editor text read");
    const qsizetype close = seen.indexOf("close");
    const qsizetype freed = seen.indexOf("connection freed");
    ASSERT_GE(cancel, 0) << seen.join(", ").toStdString();
    EXPECT_LT(cancel, logout) << seen.join(", ").toStdString();
    EXPECT_LT(logout, close) << seen.join(", ").toStdString();
    EXPECT_LT(close, freed) << seen.join(", ").toStdString();
    // Every statement is freed before the connection, and the single connection is freed exactly
    // once.
    EXPECT_LT(seen.lastIndexOf("statement freed"), freed) << "every statement goes before its connection";
    EXPECT_EQ(seen.count("connection freed"), 1);
}
