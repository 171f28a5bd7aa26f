/*
 * Checks db::Query and db::Session against a local database file that the fixture creates fresh
 * for each test. Each test fills tables through the fixture's exec or fillNumbers on its session,
 * which has auto-commit off. It then drives a db::Query through setSql, open, navigation and
 * fetching, and checks the rows, counts and errors it gives. Where a test needs to know what was
 * committed, it opens a second session on the same file with openLocal. Some tests close or
 * destroy a session under an open query, or cancel from another thread, and then check that both
 * objects stay usable.
 */
#include "sqlitefixture.h"

#include <QFile>
#include <atomic>
#include <functional>
#include <thread>

namespace {

// ---- paging ----

struct PagingCase {
    // Number of rows inserted before the query runs.
    int total;
    // Whether open reads every row at once or only the first page of f rows.
    bool fetchAll;
};

class Paging : public SqliteFixture, public testing::WithParamInterface<PagingCase> {};

// Example with total 8 and f 7 in step mode: open holds 7 rows, then last fetches the eighth, so
// recordCount becomes 8 and field 0 reads 8. With fetchAll set, recordCount is 8 right after open.
TEST_P(Paging, recordCountAfterOpenAndAfterLast)
{
    // Page size given to setFetchRows; pagingCases picks totals around it.
    constexpr int f = 7;
    const auto [total, fetchAll] = GetParam();
    exec(QStringLiteral("create table t(id integer)"));
    // Each insert runs uncommitted on the fixture's session, and the query reads through that same
    // session, so it sees them.
    for (int i = 1; i <= total; ++i)
        exec(QStringLiteral("insert into t values (%1)").arg(i));

    db::Query q(session.get());
    q.setFetchRows(f);
    q.setFetchAll(fetchAll);
    q.setSql(QStringLiteral("select id from t order by id"));
    q.open();
    EXPECT_EQ(q.recordCount(), fetchAll ? total : std::min(total, f));
    // Right after open, eof is expected only for an empty result.
    EXPECT_EQ(q.eof(), total == 0);
    // last fetches whatever pages remain, so recordCount equals total in both modes, and eof is
    // expected to be true afterwards.
    q.last();
    EXPECT_EQ(q.recordCount(), total);
    EXPECT_TRUE(q.eof());
    // With no rows there is no field value to check.
    if (total > 0) {
        EXPECT_EQ(q.field(0).asInteger(), total);
    }

    // Walking forward reads every row once, fetching as it goes.
    q.first();
    int seen = 0;
    // seen is pre-incremented before the comparison, so row n must hold id n.
    for (; !q.eof(); q.next())
        EXPECT_EQ(q.field(0).asInteger(), ++seen);
    EXPECT_EQ(seen, total);
}

// Twelve cases: six totals, each with fetchAll off and on.
std::vector<PagingCase> pagingCases()
{
    std::vector<PagingCase> cases;
    for (int total : {0, 1, 6, 7, 8, 21}) // 0, 1, f-1, f, f+1, 3f with f = 7
        for (bool all : {false, true})
            cases.push_back({total, all});
    return cases;
}

// The name function gives each case a unique alphanumeric suffix such as rows8Step or rows21All,
// as gtest requires.
INSTANTIATE_TEST_SUITE_P(Totals, Paging, testing::ValuesIn(pagingCases()),
                         [](const testing::TestParamInfo<PagingCase>& info) {
                             return "rows" + std::to_string(info.param.total) + (info.param.fetchAll ? "All" : "Step");
                         });

// ---- statements, transactions, sessions ----

using LocalSession = SqliteFixture;

// exec returns the row count the session reports; statements that change nothing, and DDL, give 0.
TEST_F(LocalSession, executeReportsRowsAffected)
{
    EXPECT_EQ(exec(QStringLiteral("create table t(a integer, b text)")), 0);
    EXPECT_EQ(exec(QStringLiteral("insert into t values (1, 'x'), (2, 'y'), (3, 'z')")), 3);
    EXPECT_EQ(exec(QStringLiteral("update t set b = 'w' where a >= 2")), 2);
    EXPECT_EQ(exec(QStringLiteral("delete from t where a = 9")), 0);
    // This DDL follows an update in the same session, and the test expects 0 here, not the
    // update's leftover count.
    EXPECT_EQ(exec(QStringLiteral("create index ti on t(a)")), 0) << "DDL after a change reports nothing";
}

// dual is read like a one-row table.
TEST_F(LocalSession, dualAnswersSelectsFromDual)
{
    EXPECT_EQ(column(QStringLiteral("select 1 + 1 from dual")), QStringList{QStringLiteral("2")});
}

TEST_F(LocalSession, autoCommitOffKeepsChangesUntilCommitOrRollback)
{
    // fillNumbers commits, so the other session starts by seeing 2 rows.
    fillNumbers(2);
    // This session has auto-commit on and sees only what the fixture's session has committed.
    auto other = openLocal(file(), true);
    const QString count = QStringLiteral("select count(*) from t");

    exec(QStringLiteral("insert into t values (3, 'c')"));
    EXPECT_EQ(column(count), QStringList{QStringLiteral("3")}) << "the session sees its own change";
    EXPECT_EQ(column(count, other.get()), QStringList{QStringLiteral("2")}) << "no one else does before commit";
    // Commit and rollback are sent as plain statements through exec.
    exec(QStringLiteral("rollback"));
    EXPECT_EQ(column(count), QStringList{QStringLiteral("2")});

    // After the rollback there are 2 rows; deleting one and committing leaves 1 for the other
    // session.
    exec(QStringLiteral("delete from t where id = 1"));
    exec(QStringLiteral("commit"));
    EXPECT_EQ(column(count, other.get()), QStringList{QStringLiteral("1")});

    // With nothing begun, commit and rollback are harmless, as on a server.
    exec(QStringLiteral("commit"));
    exec(QStringLiteral("rollback"));
}

TEST_F(LocalSession, autoCommitOnKeepsEveryStatement)
{
    // A separate file keeps this check away from the fixture's session and its open transaction.
    auto committing = openLocal(folder.file(QStringLiteral("auto.db")), true);
    exec(QStringLiteral("create table t(a)"), committing.get());
    exec(QStringLiteral("insert into t values (1)"), committing.get());
    // Destroying the session before reopening shows whether each statement was already committed
    // on its own.
    committing.reset();
    auto reopened = openLocal(folder.file(QStringLiteral("auto.db")));
    EXPECT_EQ(column(QStringLiteral("select a from t"), reopened.get()), QStringList{QStringLiteral("1")});
}

TEST_F(LocalSession, closingRollsBackWhatWasNotCommitted)
{
    fillNumbers(1);
    exec(QStringLiteral("insert into t values (2, 'b')"));
    // Closing with an uncommitted insert discards it, and reopening the same object shows only the
    // committed row.
    session->close();
    EXPECT_FALSE(session->isConnected());
    session->open();
    EXPECT_EQ(column(QStringLiteral("select id from t")), QStringList{QStringLiteral("1")});
}

TEST_F(LocalSession, badInputGivesClearErrorsAndLeavesTheSessionUsable)
{
    exec(QStringLiteral("create table t(a integer)"));
    db::Query q(session.get());
    // The action must throw db::Error, and its message must hold the fragment, ignoring case. If
    // nothing is thrown, a failure is recorded and the test continues.
    auto expectError = [&](const std::function<void()>& action, const QString& fragment) {
        try {
            action();
            ADD_FAILURE() << "no error; expected " << fragment.toStdString();
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.message().contains(fragment, Qt::CaseInsensitive))
                << e.message().toStdString() << " lacks " << fragment.toStdString();
        }
    };
    expectError([&] { q.setSql(QStringLiteral("selec * frm t")); q.open(); }, QStringLiteral("syntax error"));
    expectError([&] { q.setSql(QStringLiteral("select * from missing")); q.open(); }, QStringLiteral("no such table"));
    // open expects a result set, so a statement without one is refused.
    expectError([&] { q.setSql(QStringLiteral("insert into t values (1)")); q.open(); },
                QStringLiteral("no result set"));
    expectError([&] { q.setSql(QStringLiteral("select 1; select 2")); q.open(); }, QStringLiteral("one statement"));
    q.setSql(QStringLiteral("select a from t"));
    q.open();
    // These three calls run on an open read-only result.
    expectError([&] { q.fieldByName(QStringLiteral("nope")); }, QStringLiteral("Field 'nope' not found"));
    expectError([&] { q.edit(); }, QStringLiteral("read-only"));
    expectError([&] { q.paramByName(QStringLiteral("x")); }, QStringLiteral("Parameter 'x' not found"));

    // After all these errors, the session must still be connected and take statements.
    EXPECT_TRUE(session->isConnected());
    EXPECT_EQ(exec(QStringLiteral("insert into t values (5)")), 1);
    EXPECT_EQ(column(QStringLiteral("select a from t")), QStringList{QStringLiteral("5")});
}

TEST_F(LocalSession, aFileThatIsNotADatabaseIsRefused)
{
    folder.write(QStringLiteral("notes.db"), QByteArray("These are notes, not a database.\n").repeated(200));
    // The session is set up by hand, with kind Local and the file path as its server, so that open
    // itself meets the bad file.
    db::Session s;
    s.setKind(db::ConnectParams::Kind::Local);
    s.setServer(folder.file(QStringLiteral("notes.db")));
    try {
        s.open();
        FAIL() << "opened a text file";
    } catch (const db::Error& e) {
        // The message must give both the reason and the file name.
        EXPECT_TRUE(e.message().contains(QStringLiteral("not a database"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("notes.db")));
    }
    EXPECT_FALSE(s.isConnected());
    // The refused open must leave the file's contents as they were.
    EXPECT_EQ(folder.read(QStringLiteral("notes.db")).left(5), QByteArray("These")) << "the file is untouched";
}

TEST_F(LocalSession, aMissingFileIsCreated)
{
    // openLocal on a path that does not exist creates the file.
    auto s = openLocal(folder.file(QStringLiteral("new.db")));
    EXPECT_TRUE(s->isConnected());
    EXPECT_TRUE(s->ping());
    EXPECT_TRUE(folder.exists(QStringLiteral("new.db")));
}

TEST_F(LocalSession, nullsLargeTextsAndBytesComeBackUnchanged)
{
    // The first row has a null in every column, across several declared types.
    exec(QStringLiteral("create table v(i integer, r real, n numeric(10,2), s varchar(10), d date, b blob, c clob)"));
    exec(QStringLiteral("insert into v values (null, null, null, null, null, null, null)"));
    // A one-mebibyte text of 'x' with one non-Latin character at position 1000.
    const QString big = QString(1024 * 1024, u'x').replace(1000, 1, QStringLiteral("終"));
    // The length is given explicitly, so the array holds exactly these 13 bytes.
    const QByteArray notText("\xff\xfe\x80 broken \xc3\x28", 13);
    db::Query ins(session.get());
    ins.setSql(QStringLiteral("insert into v (s, c, b, d) values (:s, :c, :b, :d)"));
    // The same bytes go in as UTF-8 text in s and as raw bytes in b, and both must read back byte
    // for byte.
    ins.paramByName(QStringLiteral("s")).setValue(db::Value::fromUtf8(notText));
    ins.paramByName(QStringLiteral("c")).setString(big);
    ins.paramByName(QStringLiteral("b")).setValue(db::Value::fromBytes(notText));
    ins.paramByName(QStringLiteral("d")).setDateTime(QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)));
    ins.execute();
    EXPECT_EQ(ins.rowsAffected(), 1);

    db::Query q(session.get());
    q.setSql(QStringLiteral("select * from v order by rowid"));
    q.open();
    // Ordering by rowid keeps the all-null row first.
    ASSERT_EQ(q.recordCount(), 2);
    for (int i = 0; i < q.fieldCount(); ++i) {
        EXPECT_TRUE(q.field(i).isNull()) << q.field(i).name().toStdString();
        // A null field reads as an empty string through asString.
        EXPECT_EQ(q.field(i).asString(), QString());
    }
    q.next();
    EXPECT_EQ(q.fieldByName(QStringLiteral("c")).asString(), big);
    EXPECT_EQ(q.fieldByName(QStringLiteral("s")).value().toBytes(), notText);
    EXPECT_EQ(q.fieldByName(QStringLiteral("b")).value().toBytes(), notText);
    EXPECT_EQ(q.fieldByName(QStringLiteral("d")).asString(), QStringLiteral("2020-05-06 07:08:09"));
    // numeric(10,2) is expected to map to Number with precision 10, and varchar(10) to size 10.
    EXPECT_EQ(q.fieldByName(QStringLiteral("n")).type(), db::FieldType::Number);
    EXPECT_EQ(q.fieldByName(QStringLiteral("n")).precision(), 10);
    EXPECT_EQ(q.fieldByName(QStringLiteral("s")).size(), 10);
}

// Long texts of fetched rows share pages; a value taken out of a result stays whole after the result
// is opened again and closed.
TEST_F(LocalSession, valuesTakenFromAResultOutliveItsRows)
{
    exec(QStringLiteral("create table w(s text)"));
    // The recursive query inserts 3000 rows, each made of 40 'x' characters followed by its
    // number, so row 1 is forty x's then "1".
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                        "insert into w select printf('%.40c', 'x') || i from n"));
    db::Query q(session.get());
    // Pages of 100 rows, so last has to fetch all 30 pages.
    q.setFetchRows(100);
    q.setSql(QStringLiteral("select s from w order by rowid"));
    q.open();
    q.last();
    ASSERT_EQ(q.recordCount(), 3000);
    std::vector<db::Value> kept;
    // Every seventh row is kept: indices 0, 7 and 14 hold the numbers 1, 8 and 15, which matches i
    // * 7 + 1 in the check below.
    for (int row = 0; row < q.recordCount(); row += 7)
        kept.push_back(q.cell(row, 0));
    // Reopening and closing drops the rows the kept values came from; each kept value must still
    // read back whole.
    q.open();
    q.close();
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(kept[i].toString(), QString(40, u'x') + QString::number(i * 7 + 1)) << i;
}

TEST_F(LocalSession, onlyAssignedParametersAreBound)
{
    exec(QStringLiteral("create table p(a text, b text)"));
    db::Query q(session.get());
    // The text is split over two strings. :A matches the name a with case ignored, and ':c' inside
    // a string literal is not a parameter, so there are 2 parameters.
    q.setSql(QStringList{QStringLiteral("insert into p values (:A,"), QStringLiteral(" :b || ':c')")});
    ASSERT_EQ(q.paramCount(), 2);
    // Only a is set, so b reads back as NULL. The quotes and drop text are stored as a plain
    // value.
    q.paramByName(QStringLiteral("a")).setString(QStringLiteral("x'); drop table p; --"));
    q.execute();
    EXPECT_EQ(column(QStringLiteral("select a || '|' || coalesce(b, 'NULL') from p")),
              QStringList{QStringLiteral("x'); drop table p; --|NULL")});
}

TEST_F(LocalSession, closingTheSessionClosesItsResults)
{
    fillNumbers(50);
    db::Query q(session.get());
    q.setSql(QStringLiteral("select id from t"));
    q.open();
    // The assertion makes sure a fetch is still pending when the session closes.
    ASSERT_FALSE(q.allFetched());
    session->close();
    EXPECT_FALSE(q.isActive());
    // fetchMore on a result closed this way returns 0 rather than throwing.
    EXPECT_EQ(q.fetchMore(), 0);

    // A query that outlives its session is detached, not left pointing at it.
    auto shortLived = openLocal(file());
    db::Query orphan(shortLived.get());
    orphan.setSql(QStringLiteral("select id from t"));
    orphan.open();
    // Destroying the session detaches the query: its session becomes null, and open then throws.
    shortLived.reset();
    EXPECT_EQ(orphan.session(), nullptr);
    EXPECT_FALSE(orphan.isActive());
    EXPECT_THROW(orphan.open(), db::Error);
}

TEST_F(LocalSession, settingTheTextClosesTheResult)
{
    fillNumbers(3);
    db::Query q(session.get());
    q.setSql(QStringLiteral("select id from t"));
    q.open();
    EXPECT_TRUE(q.isActive());
    // Changing the text closes the result and clears its rows.
    q.setSql(QStringLiteral("select name from t"));
    EXPECT_FALSE(q.isActive());
    EXPECT_EQ(q.recordCount(), 0);
}

TEST_F(LocalSession, cancelFromAnotherThreadStopsARunningStatement)
{
    db::Query q(session.get());
    // The recursion has no end condition, so only a cancel can stop the statement.
    q.setSql(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n) "
                            "select count(*) from n"));
    std::atomic<bool> done = false;
    // The cancel repeats every 50 ms until done, so one arrives while the statement runs.
    std::thread canceller([&] {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            session->cancel();
        }
    });
    try {
        q.open();
        ADD_FAILURE() << "an endless query finished";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("interrupt"))) << e.message().toStdString();
    }
    // done must be set before the join, or the thread would keep looping.
    done = true;
    canceller.join();
    // The session must still run statements after being cancelled.
    EXPECT_EQ(column(QStringLiteral("select 7")), QStringList{QStringLiteral("7")});
}

// ---- navigation and bookmarks ----

TEST_F(LocalSession, navigationAndBookmarks)
{
    fillNumbers(10);
    db::Query q(session.get());
    // Pages of 3 rows, so last has to fetch past the first page.
    q.setFetchRows(3);
    q.setSql(QStringLiteral("select id from t order by id"));
    q.open();
    EXPECT_TRUE(q.bof());
    // prior on the first row stays there, with bof still true.
    q.prior();
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.field(0).asInteger(), 1);
    q.next();
    q.next();
    // After two calls to next, this is the bookmark of id 3.
    const db::Bookmark third = q.bookmark();
    q.last();
    EXPECT_EQ(q.field(0).asInteger(), 10);
    // next on the last row sets eof without moving the cursor.
    q.next();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.field(0).asInteger(), 10) << "past the end the cursor stays on the last row";
    ASSERT_TRUE(q.gotoBookmark(third));
    EXPECT_EQ(q.field(0).asInteger(), 3);
    // A bookmark of 0 finds no row.
    EXPECT_FALSE(q.gotoBookmark(0));

    // A bookmark belongs to its result: not to another query's, nor to the next result of this one.
    db::Query other(session.get());
    other.setSql(QStringLiteral("select id from t order by id"));
    other.open();
    EXPECT_FALSE(other.bookmarkValid(third));
    q.open();
    EXPECT_FALSE(q.bookmarkValid(third));
}

// A forward-only reader lets go of the rows it has read: observers hear they went, the rows to come
// count from 0, a bookmark of a row let go finds nothing, and pending changes are never dropped this way.
TEST_F(LocalSession, discardingFetchedRowsKeepsReadingWhereItStopped)
{
    fillNumbers(10);
    db::Query q(session.get());
    q.setFetchRows(4);
    q.setSql(QStringLiteral("select id from t order by id"));
    q.open();
    const db::Bookmark first = q.bookmark();
    std::vector<std::pair<int, int>> removed;
    // Both signals append to removed, so each discard adds the same (from, to) pair twice.
    QObject::connect(&q, &db::Dataset::rowsAboutToBeRemoved, [&](int from, int to) { removed.emplace_back(from, to); });
    QObject::connect(&q, &db::Dataset::rowsRemoved, [&](int from, int to) { removed.emplace_back(from, to); });

    QStringList seen;
    // Read the fetched rows, discard them, then fetch the next page; the loop ends when a fetch
    // brings no rows.
    while (q.recordCount() > 0) {
        for (int row = 0; row < q.recordCount(); ++row)
            seen << q.cell(row, 0).toString();
        q.discardFetched();
        q.fetchMore();
    }
    EXPECT_EQ(seen, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    // Ten rows in pages of 4 are discarded as 4, 4 and 2 rows, giving (0,3) twice, (0,3) twice and
    // (0,1) twice.
    EXPECT_EQ(removed, (std::vector<std::pair<int, int>>{{0, 3}, {0, 3}, {0, 3}, {0, 3}, {0, 1}, {0, 1}}));
    EXPECT_TRUE(q.allFetched());
    EXPECT_TRUE(q.eof());
    EXPECT_FALSE(q.bookmarkValid(first));

    // Walking on after a discard starts at the first row still to come.
    q.open();
    q.discardFetched();
    q.next();
    EXPECT_EQ(q.field(0).asInteger(), 5);

    db::Query edited(session.get());
    edited.setReadOnly(false);
    // With cached updates, the posted edit stays pending in the dataset, so discardFetched must
    // throw and keep all 10 rows.
    edited.setCachedUpdates(true);
    edited.setSql(QStringLiteral("select id, name from t"));
    edited.open();
    edited.edit();
    edited.field(1).setString(QStringLiteral("changed"));
    edited.post();
    EXPECT_THROW(edited.discardFetched(), db::Error);
    EXPECT_EQ(edited.recordCount(), 10);
}

TEST_F(LocalSession, fieldsByNameAndPosition)
{
    exec(QStringLiteral("create table f(Name varchar(30), qty integer, price real)"));
    exec(QStringLiteral("insert into f values ('pen', 3, 1.5)"));
    db::Query q(session.get());
    q.setSql(QStringLiteral("select * from f"));
    q.open();
    ASSERT_EQ(q.fieldCount(), 3);
    EXPECT_EQ(q.field(0).name(), QStringLiteral("Name"));
    // Lookup by name ignores case, while name() keeps the declared case.
    EXPECT_EQ(q.fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("pen"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("qty")).type(), db::FieldType::Integer);
    EXPECT_EQ(q.fieldByName(QStringLiteral("qty")).asInteger(), 3);
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("price")).asFloat(), 1.5);
    // The value "pen" cannot be read as an integer, so asInteger throws.
    EXPECT_THROW(q.fieldByName(QStringLiteral("name")).asInteger(), db::Error);
    // Index 3 is out of range for three fields and throws.
    EXPECT_THROW(q.field(3), db::Error);
}

} // namespace
