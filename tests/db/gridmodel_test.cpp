/*
 * Exercises db::GridModel, the Qt item model that shows a db::Query as a grid, against a database
 * session supplied by the fixture. Each test binds a model to a query with setDataset and wraps it
 * in a fatal model tester. It then drives either the query (open, fetch, insert, post, cancel,
 * close) or the model (fetchMore, setData, endEditing). Finally it checks the row count, cells and
 * lastError the model reports. The fixture's numbers table holds ids from 1, named name1, name2
 * and so on, as the assertions show.
 */
#include "db/gridmodel.h"
#include "sqlitefixture.h"

#include <QAbstractItemModelTester>
#include <thread>

namespace {

// Qt's model tester checks every change the grid announces (counts and neighbouring rows before and
// after) and stops the test at the first fault.
class Tester : public QAbstractItemModelTester {
public:
    // Fatal mode makes the first broken model rule abort the test instead of only logging it.
    explicit Tester(QAbstractItemModel* model) : QAbstractItemModelTester(model, FailureReportingMode::Fatal) {}
};

using GridModel = SqliteFixture;

TEST_F(GridModel, fetchesOnDemandAndFollowsTheQuery)
{
    fillNumbers(25);
    db::Query q(session.get());
    // With ten rows per fetch, open loads ids 1 to 10 and each further fetch adds up to ten, so
    // the 25 rows arrive as 10, 20, 25.
    q.setFetchRows(10);
    q.setSql(QStringLiteral("select id, name from t order by id"));
    db::GridModel model;
    Tester tester(&model);
    // Bound before open, the grid starts empty and then follows the query's open and close.
    model.setDataset(&q);
    EXPECT_EQ(model.rowCount(), 0);
    q.open();
    EXPECT_EQ(model.rowCount(), 10);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("name"));
    // Row 9 holds id 10, so its name is name10.
    EXPECT_EQ(model.data(model.index(9, 1)).toString(), QStringLiteral("name10"));
    EXPECT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 20);
    q.last(); // the cursor fetching by itself is seen too
    EXPECT_EQ(model.rowCount(), 25);
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    // The query is read-only, so setData refuses and leaves a message in lastError.
    EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("x")));
    EXPECT_FALSE(model.lastError().isEmpty());
    q.close();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(GridModel, aQueryThatGoesAwayLeavesAnEmptyGrid)
{
    fillNumbers(5);
    db::GridModel model;
    Tester tester(&model);
    {
        db::Query q(session.get());
        q.setSql(QStringLiteral("select id, name from t order by id"));
        q.open();
        model.setDataset(&q);
        EXPECT_EQ(model.rowCount(), 5);
    }
    // Once the bound query is destroyed the model drops its rows and columns, so cell reads return
    // an invalid QVariant.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_FALSE(model.data(model.index(0, 0)).isValid());
}

TEST_F(GridModel, rowsBeforeAFailedFetchAreShown)
{
    fillNumbers(20);
    db::Query q(session.get());
    q.setFetchRows(10);
    // abs() of the smallest integer overflows: the server fails at row 15.
    q.setSql(QStringLiteral("select id, abs(case when id = 15 then -9223372036854775807 - 1 else id end) "
                            "from t order by id"));
    q.open();
    db::GridModel model;
    Tester tester(&model);
    model.setDataset(&q);
    // Open brought ids 1 to 10; this fetch reads 11 to 14, row 15 fails, and the model keeps the
    // four rows, records the error and stops offering more.
    model.fetchMore({});
    EXPECT_TRUE(model.lastError().contains(QStringLiteral("overflow"))) << model.lastError().toStdString();
    EXPECT_EQ(q.recordCount(), 14);
    EXPECT_EQ(model.rowCount(), 14);
    EXPECT_FALSE(model.canFetchMore({}));
}

// A fetcher takes the view's request; the rows come from a chunk read on another thread while the grid
// keeps reading the rows it holds, and join it on this thread with a failure's rows kept.
TEST_F(GridModel, aFetcherReadsChunksOnAnotherThread)
{
    fillNumbers(25);
    // Each case gives the SQL, the rows held once the chunks are merged, and whether the worker
    // sees a db::Error.
    struct Case {
        const char* sql;
        int rowsAfterChunks; // held after the two chunks of 10
        bool fails;
    } cases[] = {
        {"select id, name from t order by id", 25, false},
        // abs() of the smallest integer overflows: the server fails at row 15, inside the first chunk.
        {"select id, abs(case when id = 15 then -9223372036854775807 - 1 else id end) from t order by id", 14,
         true},
    };
    for (const Case& c : cases) {
        db::Query q(session.get());
        q.setFetchRows(10);
        q.setSql(QString::fromLatin1(c.sql));
        db::GridModel model;
        Tester tester(&model);
        model.setDataset(&q);
        int requests = 0;
        // With a fetcher set, fetchMore only hands over the request; the loop below plays the
        // fetcher.
        model.setFetcher([&] { ++requests; });
        q.open();
        model.fetchMore({});
        EXPECT_EQ(requests, 1) << c.sql;
        EXPECT_EQ(model.rowCount(), 10) << "the fetcher, not the model, fetches: " << c.sql;

        bool failed = false;
        // At most two chunks of ten: the plain case reads ids 11 to 20 and 21 to 25, while the
        // failing case's first chunk ends with ids 11 to 14 and the error.
        for (int chunk = 0; chunk < 2 && !q.allFetched(); ++chunk) {
            db::FetchedRows rows;
            std::thread worker([&] {
                try {
                    // fetchChunk fills the local FetchedRows rather than the dataset, which lets
                    // the grid be read meanwhile; a thrown db::Error still leaves the rows read
                    // before it in rows.
                    q.fetchChunk(10, rows);
                } catch (const db::Error&) {
                    failed = true;
                }
            });
            // Reading the held rows while the worker runs checks they stay intact; each id equals
            // its row plus one.
            for (int row = 0; row < model.rowCount(); ++row)
                EXPECT_EQ(model.data(model.index(row, 0)).toInt(), row + 1);
            worker.join();
            // With two columns, an odd cell count would mean a partly read row.
            EXPECT_EQ(rows.cells.size() % 2, 0u) << "whole rows only: " << c.sql;
            // Rows are merged only after join, on the model's own thread, so their insertion is
            // announced there.
            q.appendFetched(std::move(rows));
        }
        EXPECT_EQ(failed, c.fails) << c.sql;
        EXPECT_EQ(model.rowCount(), c.rowsAfterChunks) << c.sql;
        EXPECT_EQ(q.recordCount(), c.rowsAfterChunks) << c.sql;
        EXPECT_EQ(model.data(model.index(c.rowsAfterChunks - 1, 0)).toInt(), c.rowsAfterChunks) << c.sql;
        EXPECT_FALSE(model.canFetchMore({})) << "a failure or the end closes the result: " << c.sql;
        q.last();
        // last must reach the merged rows; recNo is zero-based, so 25 rows put it at 24.
        EXPECT_EQ(q.recNo(), c.rowsAfterChunks - 1) << c.sql;
        EXPECT_NE(q.bookmark(), 0u) << c.sql;
    }
}

TEST_F(GridModel, editsAnEditableResult)
{
    fillNumbers(3);
    db::Query q(session.get());
    q.setReadOnly(false);
    // With cached updates, changes stay pending in the query until applied or cancelled.
    q.setCachedUpdates(true);
    q.setSql(QStringLiteral("select * from t order by id"));
    q.open();
    db::GridModel model;
    Tester tester(&model);
    model.setDataset(&q);
    // select * also yields a row identifier that the model leaves out, so only id and name are
    // columns.
    EXPECT_EQ(model.columnCount(), 2) << "the row identifier stays hidden";
    ASSERT_TRUE(model.flags(model.index(1, 1)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model.setData(model.index(1, 1), QStringLiteral("changed")));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("changed"));
    EXPECT_EQ(q.pendingCount(), 1);

    q.setRecNo(0);
    q.deleteRecord();
    EXPECT_EQ(model.rowCount(), 2);
    q.append();
    EXPECT_EQ(model.rowCount(), 3);
    q.cancel();
    EXPECT_EQ(model.rowCount(), 2);
    // Cancelling all cached updates brings back the deleted first row and undoes the edit of row
    // 1.
    q.cancelUpdates();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("name2"));
}

// Rows used to change in the dataset before the model began announcing them, so a view saw the new row
// in the place of its neighbour.
TEST_F(GridModel, rowsChangeOnlyAfterTheModelAnnouncesThem)
{
    fillNumbers(25);
    // Both passes run the same edits with and without cached updates; the tester fails if any row
    // changes before its insert or remove is announced.
    for (bool cached : {true, false}) {
        db::Query q(session.get());
        q.setFetchRows(10);
        q.setReadOnly(false);
        q.setCachedUpdates(cached);
        q.setSql(QStringLiteral("select id, name from t order by id"));
        db::GridModel model;
        Tester tester(&model);
        model.setDataset(&q);
        q.open();
        EXPECT_FALSE(model.flags({}).testFlag(Qt::ItemIsEditable)) << "the root is no cell";
        model.fetchMore({});
        ASSERT_EQ(model.rowCount(), 20);

        q.setRecNo(5);
        // Inserting at record 5 puts id 100 at row 5; deleting row 0 later moves it to row 4.
        q.insert();
        q.fieldByName(QStringLiteral("id")).setValue(db::Value::fromInteger(100));
        q.post();
        // An appended row that is cancelled must vanish without leaving a gap.
        q.append();
        q.cancel();
        q.append();
        q.fieldByName(QStringLiteral("id")).setValue(db::Value::fromInteger(101));
        q.post();
        q.setRecNo(0);
        q.deleteRecord();
        EXPECT_TRUE(model.setData(model.index(1, 1), QStringLiteral("edited"))) << model.lastError().toStdString();
        // 20 fetched rows plus ids 100 and 101 minus the deleted first row give 21, with 101 last
        // at row 20.
        EXPECT_EQ(model.rowCount(), 21);
        EXPECT_EQ(model.data(model.index(4, 0)).toString(), QStringLiteral("100"));
        EXPECT_EQ(model.data(model.index(20, 0)).toString(), QStringLiteral("101"));
        if (cached) {
            // Dropping the cached changes restores the 20 fetched rows; afterwards only the delete
            // of id 1 is applied.
            q.cancelUpdates();
            EXPECT_EQ(model.rowCount(), 20);
            EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("1"));
            q.setRecNo(0);
            q.deleteRecord();
            q.applyUpdates();
        }
        q.last();
        // Fetching to the end shows 25 minus one delete, 24, when cached, and 25 plus two inserts
        // minus one delete, 26, otherwise.
        EXPECT_EQ(model.rowCount(), cached ? 24 : 26);
        EXPECT_FALSE(model.canFetchMore({}));
        q.close();
        EXPECT_EQ(model.rowCount(), 0);
        // The rollback undoes this pass's writes so the next pass starts from the same 25 rows.
        exec(QStringLiteral("rollback"));
    }
}

TEST_F(GridModel, aNewRowCollectsItsValuesUntilPosted)
{
    // Both columns are not null, so the row can only be stored once both values are set.
    exec(QStringLiteral("create table req(id integer not null, name text not null)"));
    db::Query q(session.get());
    q.setReadOnly(false);
    q.setSql(QStringLiteral("select * from req"));
    q.open();
    db::GridModel model;
    Tester tester(&model);
    model.setDataset(&q);
    // append adds a blank row at the end, which is row 0 of the empty table.
    q.append();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(model.setData(model.index(0, 0), QStringLiteral("7")));
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("7")) << "the typed value shows at once";
    EXPECT_TRUE(q.updatesPending());
    EXPECT_TRUE(model.setData(model.index(0, 1), QStringLiteral("seven")));
    EXPECT_EQ(column(QStringLiteral("select count(*) from req")), QStringList{QStringLiteral("0")})
        << "a half-filled row is not sent";
    // Only post sends the row; afterwards nothing is pending.
    q.post();
    EXPECT_EQ(column(QStringLiteral("select id || name from req")), QStringList{QStringLiteral("7seven")});
    EXPECT_FALSE(q.updatesPending());
}

TEST_F(GridModel, binaryValuesAreShownAsHexOrNamed)
{
    db::Query q(session.get());
    exec(QStringLiteral("create table bin(b blob, r raw)"));
    exec(QStringLiteral("insert into bin values (x'0102', x'0aff')"));
    q.setSql(QStringLiteral("select b, r from bin"));
    q.open();
    db::GridModel model;
    Tester tester(&model);
    model.setDataset(&q);
    // The blob column is shown by name, while the raw column shows its bytes in uppercase hex.
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("(BLOB)"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("0AFF"));
}

TEST_F(GridModel, aRawCellTakesTheHexItShows)
{
    exec(QStringLiteral("create table bin(id integer, r raw(4))"));
    exec(QStringLiteral("insert into bin values (1, x'0aff')"));
    db::Query q(session.get());
    q.setReadOnly(false);
    q.setSql(QStringLiteral("select id, r from bin"));
    q.open();
    db::GridModel model;
    Tester tester(&model);
    model.setDataset(&q);
    ASSERT_TRUE(model.flags(model.index(0, 1)).testFlag(Qt::ItemIsEditable));
    // Hex in either case is decoded into bytes, stored as a blob and shown uppercase.
    EXPECT_TRUE(model.setData(model.index(0, 1), QStringLiteral("c0Ffee"))) << model.lastError().toStdString();
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("C0FFEE"));
    EXPECT_EQ(column(QStringLiteral("select typeof(r) || ':' || hex(r) from bin")),
              QStringList{QStringLiteral("blob:C0FFEE")});
    // Odd length, non-hex letters and a space are each refused, and the stored value stays C0FFEE.
    for (const char* bad : {"C0F", "XY", "0A FF"}) {
        EXPECT_FALSE(model.setData(model.index(0, 1), QString::fromLatin1(bad))) << bad;
        EXPECT_FALSE(model.lastError().isEmpty()) << bad;
    }
    EXPECT_EQ(column(QStringLiteral("select hex(r) from bin")), QStringList{QStringLiteral("C0FFEE")});
}

} // namespace

// The grid's "+" left a blank row that was posted when the user moved on; the grid now ends the edit as
// the user leaves the row, and an edit of a row below lands on the row the user saw there.
TEST_F(GridModel, leavingAnUntouchedNewRowDropsItAndEditsBelowLandWhereTheUserSawThem)
{
    fillNumbers(3);
    db::Query q(session.get());
    q.setReadOnly(false);
    q.setCachedUpdates(true);
    q.setSql(QStringLiteral("select id, name from t order by id"));
    q.open();
    db::GridModel model;
    Tester tester(&model);
    model.setDataset(&q);
    // editingRow is -1 while no row is being inserted, and endEditing with nothing open succeeds.
    EXPECT_EQ(model.editingRow(), -1);
    EXPECT_TRUE(model.endEditing()) << "nothing to end";

    q.setRecNo(1);
    // Inserting at record 1 puts the blank row at row 1, shifting ids 2 and 3 to rows 2 and 3.
    q.insert();
    ASSERT_EQ(model.editingRow(), 1);
    ASSERT_EQ(model.rowCount(), 4);
    // An editor opened on the new row and closed without typing is no change.
    EXPECT_TRUE(model.setData(model.index(1, 1), QString()));
    // Ending the edit of a new row that still holds no value drops it instead of posting it.
    EXPECT_TRUE(model.endEditing());
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.editingRow(), -1);
    EXPECT_FALSE(q.updatesPending());

    q.setRecNo(1);
    q.insert();
    // The user edits the row shown at 3 (id 3) while the blank row stands at 1.
    EXPECT_TRUE(model.setData(model.index(3, 1), QStringLiteral("three"))) << model.lastError().toStdString();
    // The edit first ends the untouched blank row, then goes to id 3, which is back at row 2 once
    // the blank row is gone.
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), QStringLiteral("3"));
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), QStringLiteral("three"));
    EXPECT_EQ(q.pendingCount(), 1);

    q.append();
    // The appended row is row 3 after ids 1 to 3; giving it id 9 makes it a real change that
    // endEditing posts.
    EXPECT_TRUE(model.setData(model.index(3, 0), QStringLiteral("9")));
    EXPECT_TRUE(model.endEditing());
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(q.pendingCount(), 2) << "a new row with a value is posted when left";
}
