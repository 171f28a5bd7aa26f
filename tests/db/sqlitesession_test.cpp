// What users do at once on local sessions: a cancel from another thread while results are open, two
// sessions on one file, DDL inside an open transaction, several sessions fetching on their own threads.
#include "sqlitefixture.h"

#include <atomic>
#include <functional>
#include <set>
#include <thread>

namespace {

const QString SlowCount = QStringLiteral("(with recursive n(i) as (select 1 union all select i + 1 from n) "
                                         "select count(*) from n)");

class LocalConcurrency : public SqliteFixture {
protected:
    // Runs `work` on a worker thread that owns the session meanwhile, cancelling it from this thread until
    // it ends; gives the message of the error it ended with (empty when it succeeded).
    QString runCancelled(const std::function<void()>& work, db::Session* on = nullptr)
    {
        db::Session* s = on ? on : session.get();
        std::atomic<bool> done = false;
        QString message;
        std::thread worker([&] {
            try {
                work();
            } catch (const db::Error& e) {
                message = e.message();
            }
            done = true;
        });
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            s->cancel();
        }
        worker.join();
        return message;
    }

    QString count(const QString& table = QStringLiteral("t"), db::Session* on = nullptr)
    {
        return column(QStringLiteral("select count(*) from ") + table, on).value(0);
    }
};

// Cancelling a change made the engine drop the whole open transaction without a word. A cancelled query
// keeps the work before it; a cancelled change with work before it says that the work is gone.
TEST_F(LocalConcurrency, cancellingNeverLosesEarlierWorkSilently)
{
    fillNumbers(3);
    struct Case {
        bool earlierWork;
        const char* statement;
        bool lost;
    } cases[] = {
        {true, "select %1 from dual", false},
        {false, "update t set name = %1 where id = 1", false},
        {true, "update t set name = %1 where id = 1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        if (c.earlierWork)
            exec(QStringLiteral("insert into t values (100, 'x')"));
        const QString message = runCancelled([&] { exec(QString::fromUtf8(c.statement).arg(SlowCount)); });
        EXPECT_TRUE(message.contains(QStringLiteral("interrupted"))) << message.toStdString();
        EXPECT_EQ(message.contains(QStringLiteral("the local database rolled back the open transaction")), c.lost)
            << message.toStdString();
        EXPECT_EQ(count(), c.earlierWork && !c.lost ? QStringLiteral("4") : QStringLiteral("3"));
        EXPECT_EQ(column(QStringLiteral("select name from t where id = 1")), QStringList{QStringLiteral("name1")});
        exec(QStringLiteral("commit"));
        auto other = openLocal(file());
        EXPECT_EQ(count(QStringLiteral("t"), other.get()), count()) << "what the session shows is what it keeps";
        exec(QStringLiteral("delete from t where id = 100"));
        exec(QStringLiteral("commit"));
    }
}

// A cancel used to break every open result of the connection and stick while any was open, so the next
// statement and fetching the rest of a grid failed with "interrupted".
TEST_F(LocalConcurrency, aCancelReachesOnlyTheStatementItWasMeantFor)
{
    fillNumbers(100);
    db::Query grid(session.get());
    grid.setFetchRows(10);
    grid.setSql(QStringLiteral("select id from t order by id"));
    grid.open();
    ASSERT_EQ(grid.recordCount(), 10);

    session->cancel(); // nothing runs: a late cancel does nothing
    EXPECT_EQ(column(QStringLiteral("select 1")), QStringList{QStringLiteral("1")});

    const QString message = runCancelled([&] { column(QStringLiteral("select ") + SlowCount); });
    EXPECT_TRUE(message.contains(QStringLiteral("interrupted"))) << message.toStdString();
    session->cancel();
    EXPECT_EQ(column(QStringLiteral("select 1")), QStringList{QStringLiteral("1")});

    grid.last();
    EXPECT_EQ(grid.recordCount(), 100);
    EXPECT_EQ(grid.field(0).asInteger(), 100);
}

// An open result of one session kept another session from committing ("database is locked").
TEST_F(LocalConcurrency, twoSessionsOnOneFileWorkSideBySide)
{
    fillNumbers(100);
    auto other = openLocal(file());
    db::Query reading(session.get());
    reading.setFetchRows(10);
    reading.setSql(QStringLiteral("select * from t"));
    reading.open();

    exec(QStringLiteral("insert into t values (101, 'b')"), other.get());
    exec(QStringLiteral("commit"), other.get());
    reading.last();
    EXPECT_EQ(reading.recordCount(), 100) << "an open result reads the rows as they were when it began";
    EXPECT_EQ(count(), QStringLiteral("101"));

    // One writer at a time: while the other session holds changes, a change here waits, and a cancel ends
    // the wait at once, leaving both sessions usable.
    exec(QStringLiteral("insert into t values (102, 'c')"), other.get());
    const QString message = runCancelled([&] { exec(QStringLiteral("insert into t values (103, 'd')")); });
    EXPECT_TRUE(message.contains(QStringLiteral("interrupted"))) << message.toStdString();
    exec(QStringLiteral("commit"), other.get());
    exec(QStringLiteral("insert into t values (103, 'd')"));
    exec(QStringLiteral("commit"));
    EXPECT_EQ(count(QStringLiteral("t"), other.get()), QStringLiteral("103"));
}

// A local session kept DDL inside the open transaction, so a rollback undid both; Oracle commits before
// the DDL and the DDL itself.
TEST_F(LocalConcurrency, ddlCommitsTheOpenTransaction)
{
    fillNumbers(1);
    auto other = openLocal(file());
    exec(QStringLiteral("insert into t values (2, 'b')"));
    exec(QStringLiteral("/* a new table */ create table z(a integer)"));
    exec(QStringLiteral("rollback"));
    EXPECT_EQ(count(), QStringLiteral("2"));
    EXPECT_EQ(count(QStringLiteral("z"), other.get()), QStringLiteral("0")) << "the table is kept";
    EXPECT_EQ(count(QStringLiteral("t"), other.get()), QStringLiteral("2")) << "the insert before it is committed";

    // A DDL statement the database refuses before running it changes nothing.
    exec(QStringLiteral("insert into t values (3, 'c')"));
    EXPECT_THROW(exec(QStringLiteral("create table z(a integer)")), db::Error);
    exec(QStringLiteral("rollback"));
    EXPECT_EQ(count(), QStringLiteral("2"));

    exec(QStringLiteral("insert into z values (1)"));
    exec(QStringLiteral("-- gone\n  drop table z"));
    exec(QStringLiteral("rollback"));
    EXPECT_THROW(count(QStringLiteral("z")), db::Error);
}

// The bookmark counter was a plain static: sessions fetching on two threads got repeated bookmarks.
TEST_F(LocalConcurrency, bookmarksStayUniqueWhileSessionsFetchOnTwoThreads)
{
    constexpr int Rows = 200000;
    fillNumbers(Rows);
    std::vector<db::Bookmark> marks[2];
    auto fetch = [&](std::vector<db::Bookmark>& out) {
        auto s = openLocal(file());
        db::Query q(s.get());
        q.setFetchRows(100);
        q.setSql(QStringLiteral("select id from t"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            out.push_back(q.bookmark());
    };
    std::thread first(fetch, std::ref(marks[0]));
    std::thread second(fetch, std::ref(marks[1]));
    first.join();
    second.join();
    std::set<db::Bookmark> all(marks[0].begin(), marks[0].end());
    all.insert(marks[1].begin(), marks[1].end());
    EXPECT_EQ(marks[0].size() + marks[1].size(), size_t(2 * Rows));
    EXPECT_EQ(all.size(), size_t(2 * Rows));
    EXPECT_EQ(all.count(0), 0u);
}

} // namespace
