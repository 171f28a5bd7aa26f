#pragma once
// A stand-in for the ODPI-C functions the Oracle driver calls, linked in place of libodpic. Each test
// scripts what the "server" answers to a SQL text (columns, rows, OUT values, REF CURSORs, errors), then
// reads back the calls the driver made and the handles it still holds. Fetching behaves as ODPI-C's does:
// rows come in round trips of the statement's fetch array size into the defined variables, and a variable
// smaller than that array size is refused.
#include <dpi.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace odpidouble {

// An error as dpiContext_getError reports it: the code (0 for ODPI-C's own DPI-nnnn errors) and the text.
struct Failure {
    int32_t code = 0;
    std::string message;
};

struct Column {
    std::string name;
    dpiOracleTypeNum oracleType = DPI_ORACLE_TYPE_VARCHAR;
    dpiNativeTypeNum defaultNativeType = DPI_NATIVE_TYPE_BYTES;
    uint32_t clientSizeInBytes = 0;
};

// One value: bytes for texts, numbers, RAW, ROWID and LOB contents; the native value for dates and
// intervals.
struct Cell {
    bool isNull = false;
    std::string bytes;
    dpiDataBuffer native{};

    static Cell null() { return {true, {}, {}}; }
    static Cell text(std::string s) { return {false, std::move(s), {}}; }
    static Cell time(dpiTimestamp t)
    {
        Cell c;
        c.native.asTimestamp = t;
        return c;
    }
    static Cell interval(dpiIntervalDS ds)
    {
        Cell c;
        c.native.asIntervalDS = ds;
        return c;
    }
    static Cell interval(dpiIntervalYM ym)
    {
        Cell c;
        c.native.asIntervalYM = ym;
        return c;
    }
};

struct Result {
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows;
    dpiStatementType statementType = DPI_STMT_TYPE_SELECT;
    uint64_t rowCount = 0;
    std::optional<Failure> executeError;
    // The execute waits until the connection's break arrives, then fails with ORA-01013.
    bool runsUntilBreak = false;
    // OUT values by bind name, and REF CURSORs returned through a bind.
    std::map<std::string, Cell> outValues;
    std::map<std::string, std::shared_ptr<Result>> outCursors;
};

// Forgets every script, call, failure and handle count; each test starts with it.
void reset();
// The answer to the exact text `sql`; an unscripted text fails with ORA-00900.
void script(const std::string& sql, Result result);
// The next dpiConn_create, dpiConn_ping or dpiConn_breakExecution fails with `failure` (once each).
void failConnect(Failure failure);
void failPing(Failure failure);
void failBreak(Failure failure);

// The calls made so far whose text starts with `prefix`, e.g. "dpiStmt_setFetchArraySize" gives
// {"dpiStmt_setFetchArraySize 30", ...}. Round trips that fetch rows are logged as "server fetch <rows>".
std::vector<std::string> calls(const std::string& prefix = {});
// The parameters of the last connection made.
struct ConnectCall {
    std::string user;
    std::string connectString;
    dpiAuthMode authMode = DPI_MODE_AUTH_DEFAULT;
    dpiCreateMode createMode = DPI_MODE_CREATE_DEFAULT;
    std::string encoding;
};
ConnectCall lastConnect();
// Each bound value of the last execute, as "<oracle type> <text>", by bind name.
std::map<std::string, std::string> lastBinds();
// Connections, statements and variables not yet released, as "dpiStmt(select ...) refs 1" lines.
std::vector<std::string> liveHandles();

} // namespace odpidouble
