/*
 * Checks editing of query results on a SQLite session from the fixture. It covers posts that go
 * straight to the table, cached changes held until applyUpdates or cancelUpdates, an apply that
 * fails half-way, blank new rows, key changes, incremental fetching, large-object files, read-only
 * results and XML export. Each Editing test starts from a committed table c holding 1=a, 2=b, 3=c,
 * whose triggers abort at a name of 'bad' or at deleting a row named 'keep'. shown() reads the
 * query's records and stored() reads the table, so comparing the two separates held changes from
 * written ones. Writes stay in the session's open transaction, so a rollback undoes them.
 */
#include "sqlitefixture.h"

#include <QFile>
#include <QRandomGenerator>
#include <QXmlStreamReader>
#include <functional>

namespace {

class Editing : public SqliteFixture {
protected:
    void SetUp() override
    {
        SqliteFixture::SetUp();
        exec(QStringLiteral("create table c(id integer primary key, name text)"));
        exec(QStringLiteral("insert into c values (1, 'a'), (2, 'b'), (3, 'c')"));
        // The server refuses these changes, so an apply can fail half-way.
        exec(QStringLiteral("create trigger no_upd before update on c when new.name = 'bad' "
                            "begin select raise(abort, 'update refused'); end"));
        exec(QStringLiteral("create trigger no_ins before insert on c when new.name = 'bad' "
                            "begin select raise(abort, 'insert refused'); end"));
        exec(QStringLiteral("create trigger no_del before delete on c when old.name = 'keep' "
                            "begin select raise(abort, 'delete refused'); end"));
        // Committing the table and triggers means a test's later rollback undoes only what that
        // test wrote.
        exec(QStringLiteral("commit"));
        query = std::make_unique<db::Query>(session.get());
        query->setReadOnly(false);
        // With cached updates on, each post only adds a pending change until applyUpdates writes
        // the changes or cancelUpdates drops them.
        query->setCachedUpdates(true);
        query->setSql(QStringLiteral("select id, name from c order by id"));
        query->open();
    }

    // Builds "id=name" from the query's own records, held changes included; a record with no name
    // shows as "0=", for example.
    QStringList shown()
    {
        QStringList rows;
        for (int r = 0; r < query->recordCount(); ++r)
            rows << query->cell(r, 0).toString() + u'=' + query->cell(r, 1).toString();
        return rows;
    }

    // Uses the same id=name form and id order as shown(), so the two lists compare directly.
    QStringList stored() { return column(QStringLiteral("select id || '=' || name from c order by id")); }

    // row is a zero-based record number; with cached updates the post only adds a pending change.
    void editRow(int row, const QString& name)
    {
        query->setRecNo(row);
        query->edit();
        query->fieldByName(QStringLiteral("name")).setString(name);
        query->post();
    }

    // id is set explicitly here, so the row needs no key from the table.
    void appendRow(int id, const QString& name)
    {
        query->append();
        query->fieldByName(QStringLiteral("id")).setValue(db::Value::fromInteger(id));
        query->fieldByName(QStringLiteral("name")).setString(name);
        query->post();
    }

    // No post follows: deleteRecord acts on the current record at once.
    void deleteRow(int row)
    {
        query->setRecNo(row);
        query->deleteRecord();
    }

    std::unique_ptr<db::Query> query;
};

// The result keeps exactly its two selected fields, and findField gives -1 for rowid, yet the
// query still counts as modifiable.
TEST_F(Editing, theRowIdentifierIsReadButHidden)
{
    EXPECT_TRUE(query->canModify());
    EXPECT_EQ(query->fieldCount(), 2);
    EXPECT_EQ(query->findField(QStringLiteral("rowid")), -1);
}

// A rowset XML file as a reader sees it: the attribute names of the schema and the rows' attributes.
struct Rowset {
    QStringList names;
    QList<QXmlStreamAttributes> rows;
    QString error;
};

// On an open failure the lists stay empty and only the error is set. Otherwise it collects the
// name of each s:AttributeType and all attributes of each z:row in document order. A parse error
// is recorded while keeping whatever was read before it.
Rowset readRowset(const QString& path)
{
    Rowset result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, {}, file.errorString()};
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.qualifiedName() == QLatin1String("s:AttributeType"))
            result.names << xml.attributes().value(QLatin1String("name")).toString();
        else if (xml.qualifiedName() == QLatin1String("z:row"))
            result.rows << xml.attributes();
    }
    if (xml.hasError())
        result.error = xml.errorString();
    return result;
}

enum class Kind { Edit, Insert, Delete };

// One change kind, and whether the held change is then applied (true) or cancelled (false).
struct CachedCase {
    Kind kind;
    bool apply;
};

class CachedUpdates : public Editing, public testing::WithParamInterface<CachedCase> {};

TEST_P(CachedUpdates, areHeldUntilAppliedOrCancelled)
{
    const auto [kind, apply] = GetParam();
    const QStringList before{QStringLiteral("1=a"), QStringLiteral("2=b"), QStringLiteral("3=c")};
    QStringList after;
    switch (kind) {
    case Kind::Edit:
        editRow(1, QStringLiteral("B"));
        editRow(1, QStringLiteral("BB")); // a second edit of one row stays one change
        after = QStringList{QStringLiteral("1=a"), QStringLiteral("2=BB"), QStringLiteral("3=c")};
        break;
    case Kind::Insert:
        appendRow(4, QStringLiteral("d"));
        after = before + QStringList{QStringLiteral("4=d")};
        break;
    case Kind::Delete:
        deleteRow(1);
        after = QStringList{QStringLiteral("1=a"), QStringLiteral("3=c")};
        break;
    }
    EXPECT_EQ(shown(), after);
    // Each case leaves exactly one pending change, including the double edit.
    EXPECT_EQ(query->pendingCount(), 1);
    EXPECT_EQ(stored(), before) << "nothing reaches the database before apply";

    if (apply)
        query->applyUpdates();
    else
        query->cancelUpdates();
    EXPECT_FALSE(query->updatesPending());
    EXPECT_EQ(shown(), apply ? after : before);
    EXPECT_EQ(stored(), apply ? after : before);

    // Applied changes belong to the open transaction.
    exec(QStringLiteral("rollback"));
    // Even applied changes are gone after the rollback, because applyUpdates writes without
    // committing.
    EXPECT_EQ(stored(), before);
}

// Six cases: every kind, each once with apply and once with cancel.
std::vector<CachedCase> cachedCases()
{
    std::vector<CachedCase> cases;
    for (Kind k : {Kind::Edit, Kind::Insert, Kind::Delete})
        for (bool apply : {true, false})
            cases.push_back({k, apply});
    return cases;
}

std::string kindName(Kind k)
{
    return k == Kind::Edit ? "Edit" : k == Kind::Insert ? "Insert" : "Delete";
}

// Names instances such as "EditApply" or "DeleteCancel".
INSTANTIATE_TEST_SUITE_P(Changes, CachedUpdates, testing::ValuesIn(cachedCases()),
                         [](const testing::TestParamInfo<CachedCase>& info) {
                             return kindName(info.param.kind) + (info.param.apply ? "Apply" : "Cancel");
                         });

class FailedApply : public Editing, public testing::WithParamInterface<Kind> {};

TEST_P(FailedApply, stopsAtTheFailureAndKeepsTheRest)
{
    // The delete trigger only refuses a row named 'keep', so row 2 is renamed and committed, and
    // the query is reopened to see the new name.
    if (GetParam() == Kind::Delete) {
        exec(QStringLiteral("update c set name = 'keep' where id = 2"));
        exec(QStringLiteral("commit"));
        query->open();
    }
    const QStringList original = stored();
    // Three changes are queued in order: this edit succeeds, the middle one is refused by a
    // trigger, and the last one is never reached.
    editRow(0, QStringLiteral("A"));
    QString refused;
    switch (GetParam()) {
    case Kind::Edit:
        editRow(1, QStringLiteral("bad"));
        refused = QStringLiteral("update refused");
        break;
    case Kind::Insert:
        appendRow(9, QStringLiteral("bad"));
        refused = QStringLiteral("insert refused");
        break;
    case Kind::Delete:
        deleteRow(1);
        refused = QStringLiteral("delete refused");
        break;
    }
    // After deleting place 1, row 3=c moves up into place 1, so the last edit targets place 1 for
    // Delete and place 2 otherwise.
    const int last = GetParam() == Kind::Delete ? 1 : 2;
    editRow(last, QStringLiteral("C"));
    // ASSERT rather than EXPECT, because the pending count of 2 checked after the failure only
    // means something if three changes were queued.
    ASSERT_EQ(query->pendingCount(), 3);

    try {
        query->applyUpdates();
        FAIL() << "the refused change was applied";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains(refused)) << e.message().toStdString();
    }
    EXPECT_EQ(query->pendingCount(), 2) << "the failed change and the one after it stay pending";
    QStringList expected = original;
    expected[0] = QStringLiteral("1=A");
    EXPECT_EQ(stored(), expected) << "only the change before the failure reached the database";
    // The refused statement ends the apply with an error but leaves the session connected.
    EXPECT_TRUE(session->isConnected());

    query->cancelUpdates();
    EXPECT_FALSE(query->updatesPending());
    // The applied 1=A stays; the refused change and the one after it are rolled back in the query.
    // For Insert the appended 9=bad disappears, and for Delete row 2 returns.
    EXPECT_EQ(shown(), expected) << "cancel restores what was not applied";
}

INSTANTIATE_TEST_SUITE_P(Changes, FailedApply, testing::Values(Kind::Edit, Kind::Insert, Kind::Delete),
                         [](const testing::TestParamInfo<Kind>& info) { return kindName(info.param); });

TEST_F(Editing, cancelRestoresRowsInTheirPlaces)
{
    // The insert at place 0 shifts every row down. The delete at place 2 therefore removes the
    // edited 2=B, and cancel must undo an edit, an insert and a delete of the same row, and return
    // the original order.
    editRow(1, QStringLiteral("B"));
    query->setRecNo(0);
    query->insert();
    // Only id is set, so the new row shows as "0=".
    query->fieldByName(QStringLiteral("id")).setValue(db::Value::fromInteger(0));
    query->post();
    deleteRow(2); // the edited row, now one place further down
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("0="), QStringLiteral("1=a"), QStringLiteral("3=c")}));
    query->cancelUpdates();
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("1=a"), QStringLiteral("2=b"), QStringLiteral("3=c")}));
}

TEST_F(Editing, cancellingTheOnlyNewRowLeavesAnEmptyResult)
{
    query->setSql(QStringLiteral("select id, name from c where id > 9"));
    query->open();
    // The filter matches no row, so the result opens empty.
    ASSERT_TRUE(query->eof());
    query->append();
    EXPECT_FALSE(query->eof());
    query->cancel();
    EXPECT_EQ(query->recordCount(), 0);
    EXPECT_TRUE(query->eof()) << "no record is left to read";
    EXPECT_TRUE(query->bof());
    // With no record left the position resets: eof and bof both hold and the bookmark is 0.
    EXPECT_EQ(query->bookmark(), 0u);
}

// A new row nobody filled in was posted as soon as the cursor moved on (or Commit asked for the edits),
// and became a row of NULLs in the table.
TEST_F(Editing, anUntouchedNewRowIsDroppedWhenLeftNotPosted)
{
    const QStringList before{QStringLiteral("1=a"), QStringLiteral("2=b"), QStringLiteral("3=c")};
    // Both modes are checked. Each pass closes, switches mode and reopens, so it starts from the
    // stored rows.
    for (bool cached : {true, false}) {
        query->close();
        query->setCachedUpdates(cached);
        query->open();
        // Each way of leaving the new row; the row it goes to is the one the caller saw at that place.
        struct Leave {
            // Label used in failure messages.
            const char* how;
            std::function<void()> leave;
            // id expected at the current record after leaving. It is empty for another insert,
            // which lands on a fresh blank row.
            QString landsOn;
        } leaves[] = {
            {"setRecNo below", [&] { query->setRecNo(2); }, QStringLiteral("2")},
            {"setRecNo above", [&] { query->setRecNo(0); }, QStringLiteral("1")},
            {"next", [&] { query->next(); }, QStringLiteral("2")},
            {"prior", [&] { query->prior(); }, QStringLiteral("1")},
            {"another insert", [&] { query->insert(); }, QString()},
            {"endEditing", [&] { query->endEditing(); }, QStringLiteral("2")},
        };
        for (const Leave& l : leaves) {
            // Place 1 holds 2=b. The blank row takes place 1, and when it is dropped, place 2 is
            // 2=b again and place 0 is 1=a.
            query->setRecNo(1);
            query->insert(); // a blank row between 1=a and 2=b
            // A blank insert alone counts as no pending change.
            EXPECT_FALSE(query->updatesPending()) << l.how;
            l.leave();
            EXPECT_EQ(query->fieldByName(QStringLiteral("id")).asString(), l.landsOn) << l.how << " cached " << cached;
            // Another insert leaves a fresh blank row in Insert state; ending it here makes the
            // next round start from browsing.
            if (query->state() == db::Dataset::State::Insert)
                query->endEditing();
            EXPECT_EQ(shown(), before) << l.how << " cached " << cached;
            EXPECT_EQ(query->pendingCount(), 0) << l.how;
        }
        // Moving onto the new row is not leaving it: Delete there takes the new row, not the one below it.
        query->setRecNo(1);
        query->insert();
        // Going to the place the new row already holds keeps Insert state.
        query->setRecNo(1);
        EXPECT_EQ(query->state(), db::Dataset::State::Insert);
        query->deleteRecord();
        EXPECT_EQ(shown(), before) << "cached " << cached;
        // A value typed and then emptied again leaves nothing to insert either.
        query->append();
        query->fieldByName(QStringLiteral("name")).setString(QStringLiteral("x"));
        EXPECT_TRUE(query->updatesPending());
        query->fieldByName(QStringLiteral("name")).setString(QString());
        query->first();
        EXPECT_EQ(shown(), before);
        query->applyUpdates();
        EXPECT_EQ(stored(), before) << "cached " << cached;
    }
    // A row with a value is still posted when left.
    query->append();
    query->fieldByName(QStringLiteral("name")).setString(QStringLiteral("d"));
    query->first();
    EXPECT_EQ(stored().size(), 4);
}

TEST_F(Editing, withoutCachedUpdatesAPostGoesStraightToTheDatabase)
{
    query->close();
    query->setCachedUpdates(false);
    query->open();
    appendRow(4, QStringLiteral("d"));
    // The new row knows its identifier, so it can be changed and deleted at once.
    editRow(3, QStringLiteral("dd"));
    EXPECT_EQ(stored().last(), QStringLiteral("4=dd"));
    deleteRow(3);
    editRow(0, QStringLiteral("z"));
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("1=z"), QStringLiteral("2=b"), QStringLiteral("3=c")}));

    // A refused post keeps the record in edit state with its values.
    query->setRecNo(1);
    query->edit();
    query->fieldByName(QStringLiteral("name")).setString(QStringLiteral("bad"));
    // The update trigger aborts on the name 'bad'.
    EXPECT_THROW(query->post(), db::Error);
    EXPECT_EQ(query->state(), db::Dataset::State::Edit);
    EXPECT_EQ(query->fieldByName(QStringLiteral("name")).asString(), QStringLiteral("bad"));
    // cancel brings back the stored value from before the edit.
    query->cancel();
    EXPECT_EQ(query->fieldByName(QStringLiteral("name")).asString(), QStringLiteral("b"));
}

// A row whose key is its row identifier moves with the key; the result kept the old identifier, so the
// next change of that row landed on whichever row took the old key.
TEST_F(Editing, aChangeAfterAKeyChangeLandsOnThatRow)
{
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "posted at once");
        query->close();
        query->setCachedUpdates(cached);
        query->open();
        // In the cached pass each change is applied at once, so the next change addresses the
        // table after the key change.
        auto change = [&](int row, const char* field, const db::Value& value) {
            query->setRecNo(row);
            query->edit();
            query->fieldByName(QString::fromLatin1(field)).setValue(value);
            query->post();
            if (cached)
                query->applyUpdates();
        };
        // Trace: record 0 becomes 5=a, and record 1 takes the freed key 1. The name changes must
        // then reach ids 5 and 1 by record, giving 1=second, 3=c, 5=first.
        change(0, "id", db::Value::fromInteger(5));
        change(1, "id", db::Value::fromInteger(1));
        change(0, "name", db::Value::fromText(QStringLiteral("first")));
        change(1, "name", db::Value::fromText(QStringLiteral("second")));
        EXPECT_EQ(stored(), (QStringList{QStringLiteral("1=second"), QStringLiteral("3=c"), QStringLiteral("5=first")}));
        deleteRow(0);
        if (cached)
            query->applyUpdates();
        EXPECT_EQ(stored(), (QStringList{QStringLiteral("1=second"), QStringLiteral("3=c")}));
        // Undoes this pass's writes so the next pass starts from 1=a, 2=b, 3=c.
        exec(QStringLiteral("rollback"));
    }
}

// Rows this result wrote while more rows were still to come were fetched a second time: a local database
// lets the open statement meet a new row, or a row moved to a new key, again.
TEST_F(Editing, aRowThisResultWroteIsNotFetchedAgain)
{
    // Adds ids 4 to 50, giving 50 stored rows.
    exec(QStringLiteral("with recursive k(i) as (select 4 union all select i + 1 from k where i < 50) "
                        "insert into c select i, 'n' || i from k"));
    exec(QStringLiteral("commit"));
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "posted at once");
        query->close();
        query->setCachedUpdates(cached);
        // Fetching 10 at a time leaves 40 rows still to come while the writes below happen.
        query->setFetchRows(10);
        query->open();
        ASSERT_EQ(query->recordCount(), 10);
        // No id is given, so the key is left to the table.
        query->append();
        query->fieldByName(QStringLiteral("name")).setString(QStringLiteral("new"));
        query->post();
        query->setRecNo(0);
        query->edit();
        // Moves the first row to key 99, above every key still to be fetched.
        query->fieldByName(QStringLiteral("id")).setValue(db::Value::fromInteger(99));
        query->post();
        if (cached)
            query->applyUpdates();
        query->last();
        // 50 stored rows plus the appended one make 51, so no row was fetched twice.
        EXPECT_EQ(query->recordCount(), 51);
        QStringList ids;
        for (int r = 0; r < query->recordCount(); ++r)
            ids << query->cell(r, 0).toString();
        EXPECT_EQ(ids.count(QStringLiteral("99")), 1);
        EXPECT_EQ(ids.removeDuplicates(), 0) << ids.join(u' ').toStdString();
        exec(QStringLiteral("rollback"));
    }
}

TEST_F(Editing, onlyLargeObjectFieldsTakeFiles)
{
    // The file is two bytes; only its rejection is tested here.
    folder.write(QStringLiteral("in.bin"), QByteArray("12"));
    query->edit();
    for (const char* name : {"id", "name"}) {
        try {
            query->fieldByName(QString::fromLatin1(name)).loadFromFile(folder.file(QStringLiteral("in.bin")));
            ADD_FAILURE() << "a file was loaded into " << name;
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("not a large object"))) << e.message().toStdString();
        }
        // saveToFile is refused for these fields too, and creates no file.
        EXPECT_THROW(query->fieldByName(QString::fromLatin1(name)).saveToFile(folder.file(QStringLiteral("out.bin"))),
                     db::Error);
    }
    // The failed loads leave id at 1.
    EXPECT_EQ(query->fieldByName(QStringLiteral("id")).asInteger(), 1) << "the field is unchanged";
    EXPECT_FALSE(folder.exists(QStringLiteral("out.bin")));
    query->cancel();
}

TEST_F(Editing, aRowChangedElsewhereIsReported)
{
    query->close();
    query->setCachedUpdates(false);
    query->open();
    // The row is deleted outside the query, which still shows it at place 1.
    exec(QStringLiteral("delete from c where id = 2"));
    query->setRecNo(1);
    query->edit();
    query->fieldByName(QStringLiteral("name")).setString(QStringLiteral("x"));
    // With no cached updates, the post of a row that is gone must throw rather than succeed
    // silently.
    EXPECT_THROW(query->post(), db::Error);
}

TEST_F(Editing, resultsThatAreNotOneTableAreReadOnly)
{
    // None of these is a plain select of one table's rows. Each must open, yet report canModify
    // false and refuse both edit and delete.
    for (const char* sql : {"select c.id from c, c d", "select count(*) from c", "select distinct name from c",
                            "select * from dual"}) {
        db::Query q(session.get());
        q.setReadOnly(false);
        q.setSql(QString::fromUtf8(sql));
        q.open();
        EXPECT_FALSE(q.canModify()) << sql;
        EXPECT_THROW(q.edit(), db::Error) << sql;
        EXPECT_THROW(q.deleteRecord(), db::Error) << sql;
    }
}

TEST_F(Editing, aMegabyteBinaryLobRoundTripsThroughFiles)
{
    exec(QStringLiteral("create table l(id integer primary key, data blob)"));
    exec(QStringLiteral("insert into l values (1, null)"));
    exec(QStringLiteral("commit"));
    // 1 MiB of seeded random data, filled as 262144 32-bit words (1048576 / 4).
    QByteArray bytes(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator rng(42);
    rng.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    // A zero first byte checks that the binary is never cut at a NUL.
    bytes[0] = '\0';
    folder.write(QStringLiteral("in.bin"), bytes);

    db::Query q(session.get());
    q.setReadOnly(false);
    q.setSql(QStringLiteral("select * from l where id = 1"));
    q.open();
    q.edit();
    q.fieldByName(QStringLiteral("data")).loadFromFile(folder.file(QStringLiteral("in.bin")));
    q.post();

    // Reopening reads the value back from the table rather than from the edited record.
    q.open();
    q.fieldByName(QStringLiteral("data")).saveToFile(folder.file(QStringLiteral("out.bin")));
    EXPECT_EQ(folder.read(QStringLiteral("out.bin")), bytes);

    // The post belongs to the open transaction: a rollback restores the old content.
    exec(QStringLiteral("rollback"));
    q.open();
    EXPECT_TRUE(q.fieldByName(QStringLiteral("data")).isNull());
    q.fieldByName(QStringLiteral("data")).saveToFile(folder.file(QStringLiteral("out.bin")));
    EXPECT_TRUE(folder.read(QStringLiteral("out.bin")).isEmpty()) << "a NULL gives an empty file";

    EXPECT_THROW(q.fieldByName(QStringLiteral("data")).loadFromFile(folder.file(QStringLiteral("in.bin"))),
                 db::Error)
        << "loading needs the record in edit state";
    q.edit();
    EXPECT_THROW(q.fieldByName(QStringLiteral("data")).loadFromFile(folder.file(QStringLiteral("missing.bin"))),
                 db::Error);
    q.cancel();
    // Saving into a directory that does not exist must throw.
    EXPECT_THROW(q.fieldByName(QStringLiteral("data")).saveToFile(folder.file(QStringLiteral("no/such/dir/f"))),
                 db::Error);
}

TEST_F(Editing, theXmlFileParsesAndHoldsEveryRow)
{
    // The quoted "odd name" contains a space, so it cannot serve as an XML name.
    exec(QStringLiteral("create table x(n integer, s varchar(20), r real, b blob, \"odd name\" text)"));
    exec(QStringLiteral("with recursive k(i) as (select 1 union all select i + 1 from k where i < 50) "
                        "insert into x select i, 'row ' || i, i / 4.0, x'00ff', null from k"));
    // Row 2 holds characters XML must escape, plus the control character char(1), which the file
    // carries as U+FFFD.
    exec(QStringLiteral("update x set s = '<&''\"' || char(1) || '>', \"odd name\" = 'v' where n = 2"));
    db::Query q(session.get());
    // 7 rows per fetch means saveToXml must keep fetching past the first rows to write all 50.
    q.setFetchRows(7);
    q.setSql(QStringLiteral("select * from x order by n"));
    q.open();
    const QString path = folder.file(QStringLiteral("rows.xml"));
    q.saveToXml(path);
    const Rowset file = readRowset(path);
    ASSERT_TRUE(file.error.isEmpty()) << file.error.toStdString();
    const QList<QXmlStreamAttributes>& rows = file.rows;
    // The fifth column, whose name is no XML name, is written as c5.
    EXPECT_EQ(file.names, (QStringList{"n", "s", "r", "b", "c5"}));
    ASSERT_EQ(rows.size(), 50);
    EXPECT_EQ(rows[0].value(QLatin1String("s")), QLatin1String("row 1"));
    // 1 / 4.0 is written as 0.25.
    EXPECT_EQ(rows[0].value(QLatin1String("r")), QLatin1String("0.25"));
    // Blob bytes are written as lowercase hex.
    EXPECT_EQ(rows[0].value(QLatin1String("b")), QLatin1String("00ff"));
    EXPECT_FALSE(rows[0].hasAttribute(QLatin1String("c5"))) << "a NULL is left out";
    EXPECT_EQ(rows[1].value(QLatin1String("s")), QStringLiteral("<&'\"\uFFFD>"));
    EXPECT_EQ(rows[1].value(QLatin1String("c5")), QLatin1String("v"));
    EXPECT_EQ(rows[49].value(QLatin1String("n")), QLatin1String("50"));
}

// The name made up for a column that is no XML name ("a b" -> c2) collided with a column named c2, and
// the file did not parse.
TEST_F(Editing, madeUpXmlNamesNeverCollide)
{
    exec(QStringLiteral("create table y(c2 text, \"a b\" text, c3 text)"));
    exec(QStringLiteral("insert into y values ('one', 'two', 'three')"));
    db::Query q(session.get());
    // c2 is selected twice and "a b" needs a made-up name, so three columns compete with the name
    // c2. Only names[0] and names[2] are fixed.
    q.setSql(QStringLiteral("select c2, \"a b\", c3, c2 from y"));
    q.open();
    const QString path = folder.file(QStringLiteral("names.xml"));
    q.saveToXml(path);
    const Rowset file = readRowset(path);
    ASSERT_TRUE(file.error.isEmpty()) << file.error.toStdString();
    ASSERT_EQ(file.rows.size(), 1);
    const QStringList& names = file.names;
    const QXmlStreamAttributes& row = file.rows[0];
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names[0], QStringLiteral("c2"));
    EXPECT_EQ(names[2], QStringLiteral("c3"));
    // Four distinct names prove that neither the made-up name nor the repeated c2 clashes.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 4) << names.join(u' ').toStdString();
    const QStringList values{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                             QStringLiteral("one")};
    // Each value is looked up by its own column's name, so the second c2 column must still give
    // "one".
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(row.value(names[i]).toString(), values[i]) << names[i].toStdString();
}

} // namespace
