// The Oracle driver against the ODPI-C stand-in: what it asks of ODPI-C, what it makes of the answers,
// and that it gives back every handle it took.
#include "db/dberror.h"
#include "db/oracle/oracledriver.h"
#include "db/query.h"
#include "db/session.h"
#include "odpidouble.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <thread>

using odpidouble::Cell;
using odpidouble::Column;
using odpidouble::Result;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

// The same text is scripted and executed, since scripts match the exact SQL text.
const std::string countingQuery = "select n from numbers";

// Server "ORCL" with no mode or direct flag set here, so each test starts from the params'
// defaults.
db::ConnectParams scott()
{
    db::ConnectParams params;
    params.user = QStringLiteral("scott");
    params.password = QStringLiteral("tiger");
    params.server = QStringLiteral("ORCL");
    return params;
}

// A query giving `rows` numbers 1, 2, ... in one NUMBER column.
Result numbers(int rows)
{
    // numbers(3) gives rows "1", "2", "3" as text cells; the driver defines the column with native
    // type BYTES, as the expected newVar calls show, so the text reaches it unchanged.
    Result r;
    r.columns = {{"N", DPI_ORACLE_TYPE_NUMBER, DPI_NATIVE_TYPE_DOUBLE, 22}};
    for (int i = 1; i <= rows; ++i)
        r.rows.push_back({Cell::text(std::to_string(i))});
    return r;
}

// Always 2024-05-06 07:08:09; only the nanoseconds and the zone offset vary.
dpiTimestamp stamp(uint32_t fsecond, int8_t hours = 0, int8_t minutes = 0)
{
    return dpiTimestamp{2024, 5, 6, 7, 8, 9, fsecond, hours, minutes};
}

class OracleDriver : public testing::Test {
protected:
    // Clears scripts, calls and the live set, so one test's leftovers never reach the next.
    void SetUp() override { odpidouble::reset(); }
    // Every test has closed its connection and statements by now: nothing ODPI-C handed out is still held.
    void TearDown() override { EXPECT_THAT(odpidouble::liveHandles(), IsEmpty()); }

    // open throws db::Error when the scripted connect fails.
    std::unique_ptr<db::OracleConnection> connect(const db::ConnectParams& params = scott())
    {
        auto conn = std::make_unique<db::OracleConnection>();
        conn->open(params);
        return conn;
    }
};

// One string per cell, in fetch order, so ElementsAre can compare whole rows.
std::vector<QString> texts(const db::CellVector& cells)
{
    std::vector<QString> result;
    for (const db::Value& v : cells)
        result.push_back(v.toString());
    return result;
}

// ---- fetching ----

struct FetchCase {
    // Used as the test name suffix by the instantiation's name generator.
    const char* label;
    int rows;                       // rows the query gives
    std::vector<int> fetches;       // maxRows of each fetch() call
    std::vector<int> returned;      // rows each call returns
    std::vector<std::string> trips; // the round trips that fetched rows
    std::vector<std::string> vars;  // variables made for the column
};

// Parameterized fetch cases that keep the fixture's reset and live-handle check.
class FetchArraySize : public OracleDriver, public testing::WithParamInterface<FetchCase> {};

// The block closes the statement and connection before the log is read; the checks then cover the
// fetch round trips and the variables made for the single column.
TEST_P(FetchArraySize, eachFetchAsksForWhatItNeeds)
{
    const FetchCase& c = GetParam();
    odpidouble::script(countingQuery, numbers(c.rows));
    {
        auto conn = connect();
        auto stmt = conn->createStatement();
        std::vector<db::Bind> binds;
        stmt->execute(QString::fromStdString(countingQuery), binds);
        db::CellVector cells;
        std::vector<int> returned;
        for (int maxRows : c.fetches)
            returned.push_back(stmt->fetch(maxRows, cells, nullptr));
        EXPECT_EQ(returned, c.returned);
        // One column, so one cell per row: the cell count must equal the sum of the rows each call
        // returned.
        ASSERT_EQ(cells.size(), size_t(std::accumulate(returned.begin(), returned.end(), 0)));
        for (size_t i = 0; i < cells.size(); ++i)
            ASSERT_EQ(cells[i].toString(), QString::number(i + 1)) << "rows come in order, none lost or repeated";
    }
    // For pageThenAll, the first call makes a 30-row variable and a trip of 30; fetching the rest
    // makes a 1000-row variable and one trip of the remaining 220.
    EXPECT_EQ(odpidouble::calls("server fetch"), c.trips);
    EXPECT_EQ(odpidouble::calls("dpiConn_newVar"), c.vars);
    // Set once, before the query runs.
    EXPECT_THAT(odpidouble::calls("dpiStmt_setPrefetchRows"), ElementsAre("dpiStmt_setPrefetchRows 100 before execute"));
}

// 1 << 30 is 1073741824, more than any scripted row count; allInRoundTripsOfAThousand shows that
// the driver still defines variables of at most 1000 rows.
const int all = 1 << 30;

// In empty, the first fetch makes one trip that brings 0 rows, fewer than the array size of 30, so
// the end is known and the second fetch needs no trip.
INSTANTIATE_TEST_SUITE_P(
    Cases, FetchArraySize,
    testing::Values(
        // A first page of 30 and then everything: the second round trip takes the whole rest.
        FetchCase{"pageThenAll", 250, {30, all}, {30, 220}, {"server fetch 30", "server fetch 220"},
                  {"dpiConn_newVar NUMBER BYTES 30 0", "dpiConn_newVar NUMBER BYTES 1000 0"}},
        // One row at first does not make every later round trip bring one row.
        FetchCase{"oneThenAll", 250, {1, 1, all}, {1, 1, 248},
                  {"server fetch 1", "server fetch 1", "server fetch 248"},
                  {"dpiConn_newVar NUMBER BYTES 1 0", "dpiConn_newVar NUMBER BYTES 1000 0"}},
        // Smaller fetches reuse the variables and read no row ahead.
        FetchCase{"shrinking", 250, {100, 20, 20}, {100, 20, 20},
                  {"server fetch 100", "server fetch 20", "server fetch 20"},
                  {"dpiConn_newVar NUMBER BYTES 100 0"}},
        FetchCase{"allInRoundTripsOfAThousand", 2500, {all}, {2500},
                  {"server fetch 1000", "server fetch 1000", "server fetch 500"},
                  {"dpiConn_newVar NUMBER BYTES 1000 0"}},
        // When the rows fill the last round trip exactly, one more finds the end.
        FetchCase{"exactEnd", 60, {30, 30, 30}, {30, 30, 0},
                  {"server fetch 30", "server fetch 30", "server fetch 0"},
                  {"dpiConn_newVar NUMBER BYTES 30 0"}},
        FetchCase{"empty", 0, {30, 30}, {0, 0}, {"server fetch 0"}, {"dpiConn_newVar NUMBER BYTES 30 0"}}),
    [](const testing::TestParamInfo<FetchCase>& info) { return std::string(info.param.label); });

// Opening with a 30-row page makes one trip; last() then reads all remaining 220 rows in a single
// trip instead of in pages of 30.
TEST_F(OracleDriver, aQueryOpenedWithAPageReadsTheRestInOneRoundTripOnLast)
{
    odpidouble::script(countingQuery, numbers(250));
    {
        db::Session session(connect());
        db::Query query(&session);
        query.setFetchRows(30);
        query.setSql(QString::fromStdString(countingQuery));
        query.open();
        EXPECT_EQ(query.recordCount(), 30);
        query.last();
        EXPECT_EQ(query.recordCount(), 250);
    }
    EXPECT_THAT(odpidouble::calls("server fetch"), ElementsAre("server fetch 30", "server fetch 220"));
}

TEST_F(OracleDriver, lobsComeWithTheRowsAndKeepTheirTypes)
{
    const std::string big(100000, 'x');
    // The explicit length of 9 keeps the bytes after the leading zero byte, which a C string would
    // cut off.
    const std::string binary("\x00\x01\xff bytes", 9);
    Result r;
    r.columns = {{"C", DPI_ORACLE_TYPE_CLOB, DPI_NATIVE_TYPE_LOB, 0},
                 {"NC", DPI_ORACLE_TYPE_NCLOB, DPI_NATIVE_TYPE_LOB, 0},
                 {"B", DPI_ORACLE_TYPE_BLOB, DPI_NATIVE_TYPE_LOB, 0},
                 {"F", DPI_ORACLE_TYPE_BFILE, DPI_NATIVE_TYPE_LOB, 0},
                 {"NAME", DPI_ORACLE_TYPE_VARCHAR, DPI_NATIVE_TYPE_BYTES, 40},
                 {"AMOUNT", DPI_ORACLE_TYPE_NUMBER, DPI_NATIVE_TYPE_DOUBLE, 22}};
    // Two rows of six columns: a 100000-character CLOB, non-ASCII NCLOB text, binary BLOB data, a
    // null BFILE, then a second row of nulls, an empty NCLOB and a 30-digit NUMBER.
    r.rows = {{Cell::text(big), Cell::text("日本"), Cell::text(binary), Cell::null(), Cell::text("a"),
               Cell::text("0.1")},
              {Cell::null(), Cell::text(""), Cell::null(), Cell::null(), Cell::null(),
               Cell::text("123456789012345678901234567890")}};
    odpidouble::script("select * from docs", r);
    db::CellVector cells;
    {
        auto conn = connect();
        auto stmt = conn->createStatement();
        std::vector<db::Bind> binds;
        stmt->execute(QStringLiteral("select * from docs"), binds);
        // Field types are read after execute and before any fetch: CLOB and NCLOB both map to
        // Clob.
        const QList<db::FieldInfo> fields = stmt->fields();
        ASSERT_EQ(fields.size(), 6);
        EXPECT_EQ(fields[0].type, db::FieldType::Clob);
        EXPECT_EQ(fields[1].type, db::FieldType::Clob);
        EXPECT_EQ(fields[2].type, db::FieldType::Blob);
        // Two scripted rows, so a single trip of 2 with an array size of 30.
        EXPECT_EQ(stmt->fetch(30, cells, nullptr), 2);
    }
    // LONG and LONG RAW defines: the contents arrive in the fetch, with no round trip per cell.
    EXPECT_THAT(odpidouble::calls("dpiConn_newVar"),
                ElementsAre("dpiConn_newVar LONG_VARCHAR BYTES 30 0", "dpiConn_newVar LONG_NVARCHAR BYTES 30 0",
                            "dpiConn_newVar LONG_RAW BYTES 30 0", "dpiConn_newVar BFILE LOB 30 0",
                            "dpiConn_newVar VARCHAR BYTES 30 40", "dpiConn_newVar NUMBER BYTES 30 0"));
    EXPECT_THAT(odpidouble::calls("server fetch"), ElementsAre("server fetch 2"));
    // 2 rows times 6 columns; cells[6] to cells[11] hold the second row.
    ASSERT_EQ(cells.size(), 12u);
    EXPECT_EQ(cells[0].toBytes().toStdString(), big);
    EXPECT_EQ(cells[0].type(), db::Value::Type::Text);
    EXPECT_EQ(cells[1].toString(), QStringLiteral("日本"));
    EXPECT_EQ(cells[2].type(), db::Value::Type::Bytes);
    EXPECT_EQ(cells[2].toBytes(), QByteArray(binary.data(), qsizetype(binary.size())));
    EXPECT_TRUE(cells[3].isNull());
    EXPECT_EQ(cells[5].type(), db::Value::Type::Number);
    // The NUMBER column comes as text, so 0.1 shows no binary rounding.
    EXPECT_EQ(cells[5].toString(), QStringLiteral("0.1"));
    EXPECT_TRUE(cells[6].isNull());
    EXPECT_TRUE(cells[8].isNull());
    EXPECT_EQ(cells[11].toString(), QStringLiteral("123456789012345678901234567890")) << "NUMBER keeps every digit";
}

TEST_F(OracleDriver, aRefCursorIsPrefetchedFetchedAndReleased)
{
    // The block is no query; it returns its rows through the cursor bound as :RC.
    const std::string block = "begin open :RC for select n from numbers; end;";
    Result call;
    call.statementType = DPI_STMT_TYPE_BEGIN;
    call.outCursors["RC"] = std::make_shared<Result>(numbers(45));
    odpidouble::script(block, call);
    auto conn = connect();
    std::unique_ptr<db::Statement> cursor;
    {
        auto stmt = conn->createStatement();
        std::vector<db::Bind> binds;
        // Bound as "rc"; bindByName stores it as "RC", which matches the outCursors key.
        binds.push_back({QStringLiteral("rc"), db::ParamDirection::Output, db::FieldType::Cursor, {}, {}});
        stmt->execute(QString::fromStdString(block), binds);
        ASSERT_TRUE(binds[0].cursor);
        cursor = std::move(binds[0].cursor);
        // The block's statement goes first; the cursor holds its own reference.
    }
    // The cursor already ran inside the block, so its fields are known without an execute of its
    // own.
    ASSERT_EQ(cursor->fields().size(), 1);
    db::CellVector cells;
    // 45 rows: a fetch of 40 makes a 40-row trip, and the next fetch of 40 gets the remaining 5 in
    // a trip that ends the rows.
    EXPECT_EQ(cursor->fetch(40, cells, nullptr), 40);
    EXPECT_EQ(cursor->fetch(40, cells, nullptr), 5);
    EXPECT_EQ(cells.back().toString(), QStringLiteral("45"));
    EXPECT_THAT(odpidouble::calls("dpiStmt_setPrefetchRows"), ElementsAre("dpiStmt_setPrefetchRows 100 executed"))
        << "a block is no query; the cursor it opened is, and its rows are still to come";
    EXPECT_THAT(odpidouble::calls("server fetch"), ElementsAre("server fetch 40", "server fetch 5"));
    // The cursor goes before the connection; TearDown then checks that both, and the cursor
    // variable, were released.
    cursor.reset();
    conn.reset();
}

TEST_F(OracleDriver, aFailingBlockGivesBackItsCursorVariable)
{
    // The cursor variable is made, then the block fails: the variable and its cursor are given back all the same.
    Result call;
    call.statementType = DPI_STMT_TYPE_BEGIN;
    // The execute fails before any OUT value or cursor is stored, so the driver must release the
    // cursor variable itself.
    call.executeError = odpidouble::Failure{6550, "ORA-06550: line 1, column 7:\nPLS-00201: identifier 'X' must be declared"};
    odpidouble::script("begin x(:rc); end;", call);
    auto conn = connect();
    auto stmt = conn->createStatement();
    std::vector<db::Bind> binds;
    binds.push_back({QStringLiteral("rc"), db::ParamDirection::Output, db::FieldType::Cursor, {}, {}});
    try {
        stmt->execute(QStringLiteral("begin x(:rc); end;"), binds);
        FAIL() << "the block's failure was not raised";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.code(), 6550);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-06550: line 1, column 7:"))) << e.message().toStdString();
    }
    // No cursor is handed out for a block that failed.
    EXPECT_FALSE(binds[0].cursor);
    // A PL/SQL error is no sign of a lost session.
    EXPECT_TRUE(conn->isConnected());
}

// ---- binds and statements that give no rows ----

TEST_F(OracleDriver, parametersAreBoundInTheirOwnTypes)
{
    // :D and :d are one parameter once names are upper-cased, so seven binds lead to six
    // bindByName calls.
    const std::string update = "update t set d = :D, ts = :TS, tz = :TZ, t = :T, s = :S, n = :N where d2 = :d";
    Result r;
    r.statementType = DPI_STMT_TYPE_UPDATE;
    // rowsAffected reads this through dpiStmt_getRowCount.
    r.rowCount = 3;
    odpidouble::script(update, r);
    // UTC, so the timestamps bound from it carry no local offset.
    const QDateTime clock(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
    {
        auto conn = connect();
        auto stmt = conn->createStatement();
        std::vector<db::Bind> binds;
        binds.push_back({QStringLiteral("D"), db::ParamDirection::Input, db::FieldType::DateTime,
                         db::Value::fromText(QStringLiteral("2024-05-06 07:08:09")), {}});
        binds.push_back({QStringLiteral("TS"), db::ParamDirection::Input, db::FieldType::DateTime,
                         db::Value::fromTimestamp(clock, 123456789), {}});
        // 5000 nanoseconds and an offset of -(3 * 60 + 30) = -210 minutes, expected as ".000005000
        // -03:30".
        binds.push_back({QStringLiteral("TZ"), db::ParamDirection::Input, db::FieldType::DateTime,
                         db::Value::fromTimestamp(clock, 5000, -(3 * 60 + 30)), {}});
        binds.push_back({QStringLiteral("S"), db::ParamDirection::Input, db::FieldType::String,
                         db::Value::fromText(QStringLiteral("O'Brien")), {}});
        binds.push_back({QStringLiteral("N"), db::ParamDirection::Input, db::FieldType::Number,
                         db::Value::fromNumberText("0.1"), {}});
        // A timestamp's text as the grid shows it goes back as that timestamp.
        binds.push_back({QStringLiteral("T"), db::ParamDirection::Input, db::FieldType::DateTime,
                         db::Value::fromText(QStringLiteral("2024-05-06 07:08:09.123456 +05:30")), {}});
        // The same name again in another case is the same parameter.
        binds.push_back({QStringLiteral("d"), db::ParamDirection::Input, db::FieldType::DateTime,
                         db::Value::fromText(QStringLiteral("2024-05-06 07:08:09")), {}});
        stmt->execute(QString::fromStdString(update), binds);
        EXPECT_EQ(stmt->rowsAffected(), 3);
        EXPECT_TRUE(stmt->fields().isEmpty());

        // Month 13, hour 25, a day-first date and an offset without minutes are each refused; no
        // second execute reaches the log.
        for (const char* text : {"2024-13-01 00:00:00", "2024-05-06 25:00:00", "06.05.2024", "2024-05-06 07:08:09 +5"}) {
            std::vector<db::Bind> wrong;
            wrong.push_back({QStringLiteral("D"), db::ParamDirection::Input, db::FieldType::DateTime,
                             db::Value::fromText(QString::fromUtf8(text)), {}});
            EXPECT_THROW(stmt->execute(QString::fromStdString(update), wrong), db::Error) << text;
        }
    }
    // A DATE gives nine zero digits of fraction; the text ".123456 +05:30" becomes 123456000
    // nanoseconds at +05:30.
    const std::map<std::string, std::string> expected = {
        {"D", "DATE 2024-05-06 07:08:09.000000000"},
        {"TS", "TIMESTAMP 2024-05-06 07:08:09.123456789"},
        {"TZ", "TIMESTAMP_TZ 2024-05-06 07:08:09.000005000 -03:30"},
        {"T", "TIMESTAMP_TZ 2024-05-06 07:08:09.123456000 +05:30"},
        {"S", "VARCHAR O'Brien"},
        {"N", "NUMBER 0.1"}};
    // lastBinds reflects the first execute, the only one that ran.
    EXPECT_EQ(odpidouble::lastBinds(), expected);
    EXPECT_THAT(odpidouble::calls("dpiStmt_bindByName"), testing::SizeIs(6));
    EXPECT_THAT(odpidouble::calls("dpiStmt_setPrefetchRows"), IsEmpty()) << "prefetch is for queries";
    EXPECT_THAT(odpidouble::calls("dpiStmt_execute"), ElementsAre("dpiStmt_execute 32"))
        << "auto-commit on success; a wrong date is refused before anything runs";
}

// The second row holds zero fractions, a zero offset, a null LTZ and negative intervals.
TEST_F(OracleDriver, timestampsKeepNanosecondsAndOffsets)
{
    Result r;
    r.columns = {{"D", DPI_ORACLE_TYPE_DATE, DPI_NATIVE_TYPE_TIMESTAMP, 0},
                 {"TS", DPI_ORACLE_TYPE_TIMESTAMP, DPI_NATIVE_TYPE_TIMESTAMP, 0},
                 {"TZ", DPI_ORACLE_TYPE_TIMESTAMP_TZ, DPI_NATIVE_TYPE_TIMESTAMP, 0},
                 {"LTZ", DPI_ORACLE_TYPE_TIMESTAMP_LTZ, DPI_NATIVE_TYPE_TIMESTAMP, 0},
                 {"DS", DPI_ORACLE_TYPE_INTERVAL_DS, DPI_NATIVE_TYPE_INTERVAL_DS, 0},
                 {"YM", DPI_ORACLE_TYPE_INTERVAL_YM, DPI_NATIVE_TYPE_INTERVAL_YM, 0}};
    // DS {2, 3, 4, 5, 123456000} shows as "+000000002 03:04:05.123456"; YM {1, 2} shows as
    // "+000000001-02".
    r.rows = {{Cell::time(stamp(0)), Cell::time(stamp(123456789)), Cell::time(stamp(120000000, 5, 30)),
               Cell::time(stamp(0, -3, -30)), Cell::interval(dpiIntervalDS{2, 3, 4, 5, 123456000}),
               Cell::interval(dpiIntervalYM{1, 2})},
              {Cell::time(stamp(0)), Cell::time(stamp(0)), Cell::time(stamp(0, 0, 0)), Cell::null(),
               Cell::interval(dpiIntervalDS{0, -1, 0, 0, 0}), Cell::interval(dpiIntervalYM{-3, 0})}};
    odpidouble::script("select * from times", r);
    auto conn = connect();
    auto stmt = conn->createStatement();
    std::vector<db::Bind> binds;
    stmt->execute(QStringLiteral("select * from times"), binds);
    db::CellVector cells;
    // Two rows of six columns in one fetch of at most 10.
    ASSERT_EQ(stmt->fetch(10, cells, nullptr), 2);
    EXPECT_THAT(texts(cells),
                ElementsAre("2024-05-06 07:08:09", "2024-05-06 07:08:09.123456789", "2024-05-06 07:08:09.120 +05:30",
                            "2024-05-06 07:08:09 -03:30", "+000000002 03:04:05.123456", "+000000001-02",
                            "2024-05-06 07:08:09", "2024-05-06 07:08:09", "2024-05-06 07:08:09 +00:00", "",
                            "-000000000 01:00:00.000000", "-000000003-00"));
    // The offset places the value in time.
    EXPECT_EQ(cells[2].toDateTime().toUTC(), QDateTime(QDate(2024, 5, 6), QTime(1, 38, 9, 120), Qt::UTC));
    // 07:08:09 at -03:30 is 10:38:09 UTC; in the same way 07:08:09.120 at +05:30 is 01:38:09.120
    // UTC.
    EXPECT_EQ(cells[3].toDateTime().toUTC(), QDateTime(QDate(2024, 5, 6), QTime(10, 38, 9), Qt::UTC));
}

// ---- connecting ----

struct ModeCase {
    // The driver's mode and the dpiAuthMode it must reach dpiConn_create as.
    db::ConnectMode mode;
    dpiAuthMode authMode;
};

class ConnectMode : public OracleDriver, public testing::WithParamInterface<ModeCase> {};

// Checks each mode through lastConnect, together with the connect string, create mode and encoding
// the driver always sends.
TEST_P(ConnectMode, reachesTheClientAsItsAuthMode)
{
    db::ConnectParams params = scott();
    params.mode = GetParam().mode;
    params.direct = true;
    // A direct host:port:SID server becomes the full descriptor checked below.
    params.server = QStringLiteral("dbhost:1521:ORCL");
    auto conn = connect(params);
    EXPECT_TRUE(conn->isConnected());
    const odpidouble::ConnectCall call = odpidouble::lastConnect();
    EXPECT_EQ(call.authMode, GetParam().authMode);
    EXPECT_EQ(call.user, "scott");
    EXPECT_EQ(call.connectString, "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=dbhost)(PORT=1521))(CONNECT_DATA=(SID=ORCL)))");
    EXPECT_EQ(call.createMode, DPI_MODE_CREATE_THREADED) << "cancel comes from another thread";
    EXPECT_EQ(call.encoding, "UTF-8");
}

// One case for each mode, including the default.
INSTANTIATE_TEST_SUITE_P(Modes, ConnectMode,
                         testing::Values(ModeCase{db::ConnectMode::Normal, DPI_MODE_AUTH_DEFAULT},
                                         ModeCase{db::ConnectMode::SysOper, DPI_MODE_AUTH_SYSOPER},
                                         ModeCase{db::ConnectMode::SysDba, DPI_MODE_AUTH_SYSDBA},
                                         ModeCase{db::ConnectMode::SysAsm, DPI_MODE_AUTH_SYSASM}));

// The scripted failure hits this connect only; lastConnect records it all the same.
TEST_F(OracleDriver, aRefusedLoginRaisesTheServersMessage)
{
    odpidouble::failConnect({1017, "ORA-01017: invalid username/password; logon denied"});
    db::OracleConnection conn;
    try {
        conn.open(scott());
        FAIL() << "a refused login opened";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.code(), 1017);
        EXPECT_EQ(e.message(), QStringLiteral("ORA-01017: invalid username/password; logon denied"));
    }
    // After a refused login the object stays closed, and asking it for a statement throws.
    EXPECT_FALSE(conn.isConnected());
    EXPECT_THROW(conn.createStatement(), db::Error);
}

// ---- lost connections and error texts ----

struct FailureCase {
    int code;
    const char* text;
    int expectedCode;
    const char* shown;
    bool lost;
};

// Tests the error mapping alone, with no fixture, so no calls are made and no handles are checked.
class FailureText : public testing::TestWithParam<FailureCase> {};

// The ORA number is taken from a DPI-1080 text and padded to five digits in the message, e.g. 3113
// becomes ORA-03113 and 28 becomes ORA-00028; a trailing newline is dropped; an empty text reads
// "Unknown Oracle error".
TEST_P(FailureText, mapsToTheOraNumberAndTheConnectionState)
{
    const FailureCase& c = GetParam();
    const db::OracleFailure f = db::OracleFailure::from(c.code, QString::fromUtf8(c.text));
    EXPECT_EQ(f.code, c.expectedCode);
    EXPECT_EQ(f.message, QString::fromUtf8(c.shown));
    EXPECT_EQ(f.lostConnection, c.lost);
}

// The DPI texts are ODPI-C 4.6's own: "DPI-1080: connection was closed by ORA-%d", code 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, FailureText,
    testing::Values(
        FailureCase{0, "DPI-1080: connection was closed by ORA-3113", 3113,
                    "DPI-1080: connection was closed by ORA-03113", true},
        FailureCase{0, "DPI-1080: connection was closed by ORA-3114", 3114,
                    "DPI-1080: connection was closed by ORA-03114", true},
        FailureCase{0, "DPI-1080: connection was closed by ORA-28", 28, "DPI-1080: connection was closed by ORA-00028",
                    true},
        FailureCase{0, "DPI-1080: connection was closed by ORA-1092", 1092,
                    "DPI-1080: connection was closed by ORA-01092", true},
        FailureCase{0, "DPI-1080: connection was closed by ORA-3135", 3135,
                    "DPI-1080: connection was closed by ORA-03135", true},
        FailureCase{0, "DPI-1080: connection was closed by ORA-12537", 12537,
                    "DPI-1080: connection was closed by ORA-12537", true},
        FailureCase{0, "DPI-1010: not connected", 0, "DPI-1010: not connected", true},
        FailureCase{3113, "ORA-03113: end-of-file on communication channel", 3113,
                    "ORA-03113: end-of-file on communication channel", true},
        FailureCase{28, "ORA-00028: your session has been killed", 28, "ORA-00028: your session has been killed", true},
        FailureCase{942, "ORA-00942: table or view does not exist\n", 942, "ORA-00942: table or view does not exist",
                    false},
        FailureCase{1013, "ORA-01013: user requested cancel of current operation", 1013,
                    "ORA-01013: user requested cancel of current operation", false},
        FailureCase{0, "DPI-1047: Cannot locate a 64-bit Oracle Client library", 0,
                    "DPI-1047: Cannot locate a 64-bit Oracle Client library", false},
        FailureCase{0, "", 0, "Unknown Oracle error", false}));

// Three connections: one lost during an execute, one whose ping fails with DPI-1010, and one whose
// ping times out.
TEST_F(OracleDriver, aClosedConnectionIsNoticedWhereverItShows)
{
    Result lost;
    lost.executeError = odpidouble::Failure{0, "DPI-1080: connection was closed by ORA-3113"};
    odpidouble::script("select 1 from dual", lost);
    {
        auto conn = connect();
        auto stmt = conn->createStatement();
        std::vector<db::Bind> binds;
        try {
            stmt->execute(QStringLiteral("select 1 from dual"), binds);
            FAIL() << "the lost connection was not raised";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.code(), 3113);
            EXPECT_EQ(e.message(), QStringLiteral("DPI-1080: connection was closed by ORA-03113"));
        }
        EXPECT_FALSE(conn->isConnected());
        // This ping must not reach ODPI-C: only the two later blocks' pings count toward the two
        // pings checked at the end.
        EXPECT_FALSE(conn->ping()) << "a lost connection is not asked again";
        EXPECT_THROW(conn->createStatement(), db::Error);
    }
    {
        auto conn = connect();
        // Scripted after connecting, so only the ping fails.
        odpidouble::failPing({0, "DPI-1010: not connected"});
        EXPECT_FALSE(conn->ping());
        EXPECT_FALSE(conn->isConnected());
    }
    {
        auto conn = connect();
        odpidouble::failPing({12170, "ORA-12170: TNS:Connect timeout occurred"});
        EXPECT_FALSE(conn->ping());
        EXPECT_TRUE(conn->isConnected()) << "a slow answer is no proof the session is gone";
    }
    // Only the second and third blocks pinged.
    EXPECT_THAT(odpidouble::calls("dpiConn_ping"), testing::SizeIs(2));
}

// ---- cancel ----

TEST_F(OracleDriver, cancelBreaksAStatementRunningOnAnotherThread)
{
    Result slow;
    slow.runsUntilBreak = true;
    odpidouble::script("select slow from dual", slow);
    auto conn = connect();
    auto stmt = conn->createStatement();
    // calls() needs the state mutex, which the execute holds from its log entry until its wait
    // releases it, so the canceller sees the entry only once the execute is waiting.
    std::thread canceller([&conn] {
        while (odpidouble::calls("dpiStmt_execute").empty())
            std::this_thread::yield();
        conn->cancel();
    });
    std::vector<db::Bind> binds;
    try {
        stmt->execute(QStringLiteral("select slow from dual"), binds);
        ADD_FAILURE() << "the break did not stop the statement";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.code(), 1013);
    }
    canceller.join();
    // The break gives ORA-01013, which does not mark the connection lost.
    EXPECT_TRUE(conn->isConnected()) << "a cancelled statement leaves the session usable";
}

TEST_F(OracleDriver, aFailedBreakIsReportedToTheCaller)
{
    db::Session session(connect());
    // The break itself fails, with a text that means the connection was closed.
    odpidouble::failBreak({0, "DPI-1080: connection was closed by ORA-3113"});
    try {
        session.cancel();
        FAIL() << "a break that was not sent looked like success";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("DPI-1080: connection was closed by ORA-03113"));
    }
    // The request is still recorded, and the DPI-1080 text marks the session lost.
    EXPECT_TRUE(session.cancelRequested());
    EXPECT_FALSE(session.isConnected());
    session.close();
    // No break reaches ODPI-C after close, so the scripted failure, already used, plays no part.
    EXPECT_NO_THROW(session.cancel()) << "after close there is nothing to break";
}

} // namespace
