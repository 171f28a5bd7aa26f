/*
 * Implements the ODPI-C entry points the Oracle driver links against. It answers each prepared SQL
 * text from a result scripted for that exact text, and it records each call as a line of text.
 * Shared state sits in one process-wide State behind one mutex, which most entry points take,
 * while the last error is kept per thread for dpiContext_getError. Handles are counted in a live
 * set with reference counts, so a test can list what the driver never released; releasing a
 * statement or variable also drops the references it holds. Fetching copies scripted rows into the
 * defined variables in round trips of the statement's fetch array size, and fetchRows hands out
 * slices of that buffer.
 */
#include "odpidouble.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>

using namespace odpidouble;

// The handles, with the reference counts ODPI-C keeps: a statement holds its connection, its defined and
// bound variables; a variable holds its connection and the cursors it carries.
struct Handle {
    // Virtual so that release can delete any handle through a Handle pointer, and so that
    // dynamic_cast in releaseOwned can tell statements from variables.
    virtual ~Handle() = default;
    // Set by track and printed by liveHandles, e.g. "dpiStmt(select n from numbers) refs 1".
    std::string label;
    // Starts at 1 for the creator; release deletes the handle when the count reaches 0.
    int refs = 1;
};

// Carries nothing and is never tracked, so liveHandles never lists a context.
struct dpiContext {};

struct dpiConn : Handle {
    // Set by dpiConn_breakExecution and cleared by the execute it wakes; read and written only
    // under the state mutex.
    bool breakRequested = false;
};

struct dpiRowid {
    // The text dpiRowid_getStringValue hands out; store fills it for ROWID rows.
    std::string text;
};

struct dpiVar : Handle {
    dpiConn* conn = nullptr;
    dpiOracleTypeNum oracleType{};
    dpiNativeTypeNum nativeType{};
    // Row count fixed at creation; data, storage and rowids are all sized to it.
    uint32_t maxArraySize = 0;
    // One entry per array row. The driver reads rows through the pointer returned by
    // dpiConn_newVar, and nothing here resizes the vector after creation, so that pointer stays
    // usable for the variable's life.
    std::vector<dpiData> data;
    // Owns the bytes each row's asBytes.ptr points at; store overwrites a row's string and points
    // ptr at it again.
    std::vector<std::string> storage;
    // Per-row ROWID objects that asRowid points at, so the pointer given out refers into this
    // variable.
    std::vector<dpiRowid> rowids;
    // Only filled for STMT variables: one cursor statement per row, each holding a connection
    // reference that releaseOwned drops with the variable.
    std::vector<dpiStmt*> cursors;
};

struct dpiStmt : Handle {
    dpiConn* conn = nullptr;
    // Shared with the script map. A later script() for the same text installs a new Result, so an
    // already prepared statement keeps the one it found. Null for a cursor made by dpiConn_newVar
    // until an execute hands it a scripted REF CURSOR.
    std::shared_ptr<Result> result;
    bool executed = false;
    // Round trip size for dpiStmt_fetchRows; every defined variable must hold at least this many
    // rows.
    uint32_t fetchArraySize = DPI_DEFAULT_FETCH_ARRAY_SIZE;
    // Stored only; fetching never reads it.
    uint32_t prefetchRows = DPI_DEFAULT_PREFETCH_ROWS;
    // Indexed by column position minus 1; slots may stay null until each column is defined.
    std::vector<dpiVar*> defines;
    // Kept in bind order, keyed by the upper-cased name, each entry holding one reference to its
    // variable.
    std::vector<std::pair<std::string, dpiVar*>> binds;
    // Index of the next scripted row not yet sent in a round trip.
    size_t serverRow = 0;
    // Rows [bufferIndex, bufferCount) of the defined variables are fetched but not yet handed out
    // by dpiStmt_fetchRows.
    uint32_t bufferIndex = 0;
    uint32_t bufferCount = 0;
    // Whether another round trip may bring rows; it becomes false once a trip brings fewer rows
    // than the fetch array size.
    bool hasRowsToFetch = false;
};

namespace {

// Everything the test side scripts and reads back; each access holds lock.
struct State {
    std::mutex lock;
    // Wakes an execute that waits for a break; it waits on lock, so the breaking thread must take
    // the same mutex.
    std::condition_variable breaks;
    // Keyed by the exact SQL text; no trimming or case folding.
    std::map<std::string, std::shared_ptr<Result>> scripts;
    // Each entry begins with the call name, so calls() can filter by prefix.
    std::vector<std::string> calls;
    // Handles whose count has not reached 0; isLive checks every handle argument against it.
    std::set<Handle*> live;
    // Each is consumed by takeFailure, so a scripted failure hits only the next matching call.
    std::optional<Failure> connectFailure, pingFailure, breakFailure;
    ConnectCall lastConnect;
    // Bind name to describe() text, rewritten at each execute.
    std::map<std::string, std::string> lastBinds;
};

// A function-local static, built on first use, so the entry points can run before any test calls
// reset.
State& state()
{
    static State s;
    return s;
}

// ODPI-C keeps the last error per thread.
thread_local Failure lastError;

// Stores the error for this thread only and returns DPI_FAILURE, so a caller can write return
// fail(...).
int fail(Failure failure)
{
    lastError = std::move(failure);
    return DPI_FAILURE;
}

// Callers already hold the state mutex; the log itself takes no lock.
void log(std::string call)
{
    state().calls.push_back(std::move(call));
}

// Registers a new handle in the live set; refs is already 1 from Handle.
template <typename T>
T* track(T* handle, std::string label)
{
    handle->label = std::move(label);
    state().live.insert(handle);
    return handle;
}

// False for null, for handles whose count reached 0, and for handles made before the last reset,
// since reset empties the set.
bool isLive(Handle* handle)
{
    return handle && state().live.count(handle) != 0;
}

int notLive()
{
    // Code 0, as for ODPI-C's own DPI-nnnn errors.
    return fail({0, "DPI-1002: invalid handle"});
}

// release and releaseOwned call each other, so one release can cascade down a whole handle tree.
void release(Handle* handle);

// A statement drops its defines (skipping the null slots that dpiStmt_define leaves), each bound
// variable and its connection; a variable drops its cursors, then its connection. For example,
// releasing the last reference to a statement with one define and no binds releases that variable
// (which in turn releases the connection if that was its last reference) and the statement's own
// connection reference.
void releaseOwned(Handle* handle)
{
    if (auto* stmt = dynamic_cast<dpiStmt*>(handle)) {
        for (dpiVar* v : stmt->defines)
            if (v)
                release(v);
        for (auto& [name, v] : stmt->binds)
            release(v);
        if (stmt->conn)
            release(stmt->conn);
    } else if (auto* var = dynamic_cast<dpiVar*>(handle)) {
        for (dpiStmt* c : var->cursors)
            release(c);
        release(var->conn);
    }
}

// Decrements once. Only at 0 is the handle removed from the live set, its owned handles released
// and the object deleted.
void release(Handle* handle)
{
    if (--handle->refs > 0)
        return;
    state().live.erase(handle);
    releaseOwned(handle);
    delete handle;
}

// Names used in the call log, in labels and in lastBinds; any type not listed prints as OTHER.
const char* oracleTypeName(dpiOracleTypeNum type)
{
    switch (type) {
    case DPI_ORACLE_TYPE_VARCHAR: return "VARCHAR";
    case DPI_ORACLE_TYPE_NVARCHAR: return "NVARCHAR";
    case DPI_ORACLE_TYPE_CHAR: return "CHAR";
    case DPI_ORACLE_TYPE_RAW: return "RAW";
    case DPI_ORACLE_TYPE_ROWID: return "ROWID";
    case DPI_ORACLE_TYPE_NUMBER: return "NUMBER";
    case DPI_ORACLE_TYPE_DATE: return "DATE";
    case DPI_ORACLE_TYPE_TIMESTAMP: return "TIMESTAMP";
    case DPI_ORACLE_TYPE_TIMESTAMP_TZ: return "TIMESTAMP_TZ";
    case DPI_ORACLE_TYPE_TIMESTAMP_LTZ: return "TIMESTAMP_LTZ";
    case DPI_ORACLE_TYPE_CLOB: return "CLOB";
    case DPI_ORACLE_TYPE_NCLOB: return "NCLOB";
    case DPI_ORACLE_TYPE_BLOB: return "BLOB";
    case DPI_ORACLE_TYPE_BFILE: return "BFILE";
    case DPI_ORACLE_TYPE_STMT: return "STMT";
    case DPI_ORACLE_TYPE_LONG_VARCHAR: return "LONG_VARCHAR";
    case DPI_ORACLE_TYPE_LONG_NVARCHAR: return "LONG_NVARCHAR";
    case DPI_ORACLE_TYPE_LONG_RAW: return "LONG_RAW";
    default: return "OTHER";
    }
}

// Interval and other unlisted native types print as OTHER.
const char* nativeTypeName(dpiNativeTypeNum type)
{
    switch (type) {
    case DPI_NATIVE_TYPE_BYTES: return "BYTES";
    case DPI_NATIVE_TYPE_TIMESTAMP: return "TIMESTAMP";
    case DPI_NATIVE_TYPE_LOB: return "LOB";
    case DPI_NATIVE_TYPE_STMT: return "STMT";
    case DPI_NATIVE_TYPE_ROWID: return "ROWID";
    case DPI_NATIVE_TYPE_INT64: return "INT64";
    case DPI_NATIVE_TYPE_DOUBLE: return "DOUBLE";
    default: return "OTHER";
    }
}

// Formats e.g. 2024, 5, 6, 7, 8, 9 with fsecond 5000 as "2024-05-06 07:08:09.000005000"; with
// zoned, offset -3 hours and -30 minutes adds " -03:30", taking the sign from the hour and the
// absolute value of the minutes.
std::string timestampText(const dpiTimestamp& t, bool zoned)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u.%09u", t.year, unsigned(t.month), unsigned(t.day),
                  unsigned(t.hour), unsigned(t.minute), unsigned(t.second), unsigned(t.fsecond));
    std::string result = text;
    if (zoned) {
        std::snprintf(text, sizeof text, " %+03d:%02d", int(t.tzHourOffset), std::abs(int(t.tzMinuteOffset)));
        result += text;
    }
    return result;
}

// Reads row 0 only. A STMT variable gives just its type name, a null row gives "<type> NULL",
// timestamps are formatted with an offset only for TIMESTAMP_TZ, and every other native type is
// read as bytes.
std::string describe(const dpiVar* var)
{
    std::string text = oracleTypeName(var->oracleType);
    const dpiData& d = var->data[0];
    if (var->nativeType == DPI_NATIVE_TYPE_STMT)
        return text;
    if (d.isNull)
        return text + " NULL";
    if (var->nativeType == DPI_NATIVE_TYPE_TIMESTAMP)
        return text + " "
            + timestampText(d.value.asTimestamp, var->oracleType == DPI_ORACLE_TYPE_TIMESTAMP_TZ);
    return text + " " + std::string(d.value.asBytes.ptr, d.value.asBytes.length);
}

// Puts one server value into a variable's row, in the form the variable's native type gives.
void store(dpiVar* var, uint32_t row, const Cell& cell)
{
    // row must be below the variable's maxArraySize; the callers check that bound or stay within
    // the fetch array size.
    dpiData& d = var->data[row];
    d.isNull = cell.isNull ? 1 : 0;
    // A null cell only sets the flag; the row's previous value and storage stay as they were.
    if (cell.isNull)
        return;
    switch (var->nativeType) {
    // Dates and intervals copy the whole native union from the cell, as Cell::time and
    // Cell::interval built it.
    case DPI_NATIVE_TYPE_TIMESTAMP:
    case DPI_NATIVE_TYPE_INTERVAL_DS:
    case DPI_NATIVE_TYPE_INTERVAL_YM:
        d.value = cell.native;
        break;
    case DPI_NATIVE_TYPE_ROWID:
        // The ROWID text is kept in the variable, and the row points at it.
        var->rowids[row].text = cell.bytes;
        d.value.asRowid = &var->rowids[row];
        break;
    case DPI_NATIVE_TYPE_INT64:
        // std::stoll throws std::invalid_argument when the text does not begin with a number.
        d.value.asInt64 = std::stoll(cell.bytes);
        break;
    case DPI_NATIVE_TYPE_DOUBLE:
        d.value.asDouble = std::stod(cell.bytes);
        break;
    case DPI_NATIVE_TYPE_LOB:
        d.value.asLOB = nullptr; // a locator is never read through this double
        break;
    default:
        // Bytes are copied into the row's own string, so the cell may go away after store returns.
        var->storage[row] = cell.bytes;
        d.value.asBytes.ptr = var->storage[row].data();
        d.value.asBytes.length = uint32_t(var->storage[row].size());
        d.value.asBytes.encoding = "UTF-8";
        break;
    }
}

// Bind names are matched in upper case, so ":d" and ":D" name one bind; std::toupper maps single
// bytes only.
std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// A scripted failure happens once: true when it did.
bool takeFailure(std::optional<Failure>& scripted)
{
    // An empty optional leaves lastError untouched and lets the call go on.
    if (!scripted)
        return false;
    fail(*scripted);
    // Cleared after use, so only the next call fails.
    scripted.reset();
    return true;
}

int tooSmall(uint32_t size)
{
    // Reports the variable's size, e.g. a 30-row variable against a fetch array size of 100 gives
    // "DPI-1018: array size of 30 is too small".
    return fail({0, "DPI-1018: array size of " + std::to_string(size) + " is too small"});
}

} // namespace

// ---- the scripting side ----

namespace odpidouble {

// Takes the lock once for all fields, so no call sees a half-reset state.
void reset()
{
    State& s = state();
    std::lock_guard lock(s.lock);
    s.scripts.clear();
    s.calls.clear();
    s.connectFailure.reset();
    s.pingFailure.reset();
    s.breakFailure.reset();
    s.lastConnect = {};
    s.lastBinds.clear();
    // Handles a test leaked stay counted there; they are not the next test's.
    s.live.clear();
}

void script(const std::string& sql, Result result)
{
    std::lock_guard lock(state().lock);
    // Replaces any earlier script for the same text; statements prepared before keep their own
    // Result.
    state().scripts[sql] = std::make_shared<Result>(std::move(result));
}

void failConnect(Failure failure)
{
    std::lock_guard lock(state().lock);
    // One pending failure per kind; a second call before it is used overwrites the first.
    state().connectFailure = std::move(failure);
}

void failPing(Failure failure)
{
    std::lock_guard lock(state().lock);
    state().pingFailure = std::move(failure);
}

void failBreak(Failure failure)
{
    std::lock_guard lock(state().lock);
    state().breakFailure = std::move(failure);
}

// compare(0, n, prefix) == 0 keeps lines that start with prefix: "server fetch" matches "server
// fetch 30", and the empty default matches every line. Lines keep the order in which the calls
// were made.
std::vector<std::string> calls(const std::string& prefix)
{
    std::lock_guard lock(state().lock);
    std::vector<std::string> result;
    for (const std::string& c : state().calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            result.push_back(c);
    return result;
}

ConnectCall lastConnect()
{
    std::lock_guard lock(state().lock);
    return state().lastConnect;
}

std::map<std::string, std::string> lastBinds()
{
    std::lock_guard lock(state().lock);
    return state().lastBinds;
}

// Lists handles in the set's pointer order, not in creation order, with their current counts.
std::vector<std::string> liveHandles()
{
    std::lock_guard lock(state().lock);
    std::vector<std::string> result;
    for (const Handle* h : state().live)
        result.push_back(h->label + " refs " + std::to_string(h->refs));
    return result;
}

} // namespace odpidouble

// ---- the ODPI-C functions ----

extern "C" {

// The context is neither tracked nor counted, and the version and error arguments are ignored.
int dpiContext_createWithParams(unsigned int, unsigned int, dpiContextCreateParams*, dpiContext** context,
                                dpiErrorInfo*)
{
    std::lock_guard lock(state().lock);
    log("dpiContext_createWithParams");
    *context = new dpiContext;
    return DPI_SUCCESS;
}

int dpiContext_destroy(dpiContext* context)
{
    // Takes no lock and touches no shared state.
    delete context;
    return DPI_SUCCESS;
}

int dpiContext_getClientVersion(const dpiContext*, dpiVersionInfo* info)
{
    *info = {};
    // Only versionNum is set; every other field stays 0.
    info->versionNum = 19;
    return DPI_SUCCESS;
}

// message points into this thread's lastError, so it stays valid until the next failure on the
// same thread.
void dpiContext_getError(const dpiContext*, dpiErrorInfo* info)
{
    *info = {};
    info->code = lastError.code;
    info->message = lastError.message.c_str();
    info->messageLength = uint32_t(lastError.message.size());
    info->encoding = "UTF-8";
    // Empty strings rather than null, so a caller may read these fields without checking for null.
    info->fnName = "";
    info->action = "";
    info->sqlState = "";
}

// All zero, so createMode and encoding start at their zero values unless the driver sets them.
int dpiContext_initCommonCreateParams(const dpiContext*, dpiCommonCreateParams* params)
{
    *params = {};
    return DPI_SUCCESS;
}

int dpiContext_initConnCreateParams(const dpiContext*, dpiConnCreateParams* params)
{
    *params = {};
    // The one field given a value, so a driver that does not set a mode records the default.
    params->authMode = DPI_MODE_AUTH_DEFAULT;
    return DPI_SUCCESS;
}

// The password arguments are ignored. The parameters are recorded before any scripted failure, so
// lastConnect also shows a refused login.
int dpiConn_create(const dpiContext*, const char* userName, uint32_t userNameLength, const char*, uint32_t,
                   const char* connectString, uint32_t connectStringLength, const dpiCommonCreateParams* common,
                   dpiConnCreateParams* create, dpiConn** conn)
{
    State& s = state();
    std::lock_guard lock(s.lock);
    log("dpiConn_create");
    s.lastConnect.user.assign(userName, userNameLength);
    s.lastConnect.connectString.assign(connectString, connectStringLength);
    s.lastConnect.authMode = create->authMode;
    s.lastConnect.createMode = common->createMode;
    // A null encoding is recorded as an empty string.
    s.lastConnect.encoding = common->encoding ? common->encoding : "";
    if (takeFailure(s.connectFailure))
        return DPI_FAILURE;
    *conn = track(new dpiConn, "dpiConn(" + s.lastConnect.user + ")");
    return DPI_SUCCESS;
}

// Only checks the handle; the connection stays live until dpiConn_release drops its last
// reference.
int dpiConn_close(dpiConn* conn, dpiConnCloseMode, const char*, uint32_t)
{
    std::lock_guard lock(state().lock);
    log("dpiConn_close");
    return isLive(conn) ? DPI_SUCCESS : notLive();
}

int dpiConn_release(dpiConn* conn)
{
    std::lock_guard lock(state().lock);
    log("dpiConn_release");
    // A release on a handle already freed fails with DPI-1002 instead of counting down again.
    if (!isLive(conn))
        return notLive();
    // Statements and variables still holding the connection keep it live after this call.
    release(conn);
    return DPI_SUCCESS;
}

// A scripted failure is used only when the connection is live.
int dpiConn_ping(dpiConn* conn)
{
    State& s = state();
    std::lock_guard lock(s.lock);
    log("dpiConn_ping");
    if (!isLive(conn))
        return notLive();
    if (takeFailure(s.pingFailure))
        return DPI_FAILURE;
    return DPI_SUCCESS;
}

// A scripted failure returns before the flag is set, so a statement waiting in dpiStmt_execute
// keeps waiting.
int dpiConn_breakExecution(dpiConn* conn)
{
    State& s = state();
    std::lock_guard lock(s.lock);
    log("dpiConn_breakExecution");
    if (!isLive(conn))
        return notLive();
    if (takeFailure(s.breakFailure))
        return DPI_FAILURE;
    conn->breakRequested = true;
    // Notified while holding the mutex; the waiting execute rechecks breakRequested when it takes
    // the mutex back.
    s.breaks.notify_all();
    return DPI_SUCCESS;
}

// Logged before the liveness check, so the log also shows prepares that fail.
int dpiConn_prepareStmt(dpiConn* conn, int, const char* sql, uint32_t sqlLength, const char*, uint32_t,
                        dpiStmt** stmt)
{
    State& s = state();
    std::lock_guard lock(s.lock);
    const std::string text(sql, sqlLength);
    log("dpiConn_prepareStmt " + text);
    if (!isLive(conn))
        return notLive();
    const auto found = s.scripts.find(text);
    // Any text without a script fails here with ORA-00900, as the header promises.
    if (found == s.scripts.end())
        return fail({900, "ORA-00900: invalid SQL statement"});
    dpiStmt* created = track(new dpiStmt, "dpiStmt(" + text + ")");
    created->conn = conn;
    // The statement holds the connection until releaseOwned drops it.
    ++conn->refs;
    created->result = found->second;
    *stmt = created;
    return DPI_SUCCESS;
}

// Logged as e.g. "dpiConn_newVar NUMBER BYTES 30 0": Oracle type, native type, maxArraySize and
// size. The size and object type arguments are not kept.
int dpiConn_newVar(dpiConn* conn, dpiOracleTypeNum oracleTypeNum, dpiNativeTypeNum nativeTypeNum,
                   uint32_t maxArraySize, uint32_t size, int, int, dpiObjectType*, dpiVar** var, dpiData** data)
{
    std::lock_guard lock(state().lock);
    log(std::string("dpiConn_newVar ") + oracleTypeName(oracleTypeNum) + " " + nativeTypeName(nativeTypeNum) + " "
        + std::to_string(maxArraySize) + " " + std::to_string(size));
    if (!isLive(conn))
        return notLive();
    dpiVar* created = track(new dpiVar, std::string("dpiVar(") + oracleTypeName(oracleTypeNum) + ")");
    created->conn = conn;
    ++conn->refs;
    created->oracleType = oracleTypeNum;
    created->nativeType = nativeTypeNum;
    created->maxArraySize = maxArraySize;
    // Every row starts null, so an unset input binds as NULL and an unfetched row reads as null.
    created->data.assign(maxArraySize, dpiData{});
    for (dpiData& d : created->data)
        d.isNull = 1;
    created->storage.resize(maxArraySize);
    created->rowids.resize(maxArraySize);
    // A STMT variable gets one new cursor statement per row, each holding a connection reference,
    // so a REF CURSOR bound to it can be filled at execute.
    if (nativeTypeNum == DPI_NATIVE_TYPE_STMT) {
        for (uint32_t i = 0; i < maxArraySize; ++i) {
            dpiStmt* cursor = track(new dpiStmt, "dpiStmt(cursor)");
            cursor->conn = conn;
            ++conn->refs;
            created->cursors.push_back(cursor);
            created->data[i].value.asStmt = cursor;
        }
    }
    *var = created;
    *data = created->data.data();
    return DPI_SUCCESS;
}

int dpiVar_release(dpiVar* var)
{
    std::lock_guard lock(state().lock);
    if (!isLive(var))
        return notLive();
    release(var);
    return DPI_SUCCESS;
}

// pos is zero-based and must be below maxArraySize.
int dpiVar_setFromBytes(dpiVar* var, uint32_t pos, const char* value, uint32_t valueLength)
{
    std::lock_guard lock(state().lock);
    if (!isLive(var))
        return notLive();
    if (pos >= var->maxArraySize)
        return fail({0, "DPI-1009: zero-based position is not valid with max array size"});
    // The bytes go through store, so the variable's native type decides the form, e.g. an INT64
    // variable parses the text.
    Cell cell = Cell::text(std::string(value, valueLength));
    store(var, pos, cell);
    return DPI_SUCCESS;
}

// Takes no lock and does not check liveness; the text stays owned by the variable's row.
int dpiRowid_getStringValue(dpiRowid* rowid, const char** value, uint32_t* valueLength)
{
    *value = rowid->text.data();
    *valueLength = uint32_t(rowid->text.size());
    return DPI_SUCCESS;
}

// Adds a reference that a later dpiStmt_release must drop before the statement leaves the live
// set.
int dpiStmt_addRef(dpiStmt* stmt)
{
    std::lock_guard lock(state().lock);
    if (!isLive(stmt))
        return notLive();
    ++stmt->refs;
    return DPI_SUCCESS;
}

int dpiStmt_release(dpiStmt* stmt)
{
    std::lock_guard lock(state().lock);
    if (!isLive(stmt))
        return notLive();
    release(stmt);
    return DPI_SUCCESS;
}

// A cursor that never received a scripted result reports itself as a query.
int dpiStmt_getInfo(dpiStmt* stmt, dpiStmtInfo* info)
{
    std::lock_guard lock(state().lock);
    if (!isLive(stmt))
        return notLive();
    *info = {};
    const dpiStatementType type = stmt->result ? stmt->result->statementType : DPI_STMT_TYPE_SELECT;
    info->statementType = type;
    info->isQuery = type == DPI_STMT_TYPE_SELECT;
    info->isPLSQL = type == DPI_STMT_TYPE_BEGIN || type == DPI_STMT_TYPE_DECLARE || type == DPI_STMT_TYPE_CALL;
    info->isDML = type == DPI_STMT_TYPE_INSERT || type == DPI_STMT_TYPE_UPDATE || type == DPI_STMT_TYPE_DELETE
        || type == DPI_STMT_TYPE_MERGE;
    return DPI_SUCCESS;
}

int dpiStmt_setPrefetchRows(dpiStmt* stmt, uint32_t numRows)
{
    std::lock_guard lock(state().lock);
    // The log line notes whether the statement had run yet: a query shows "before execute", a REF
    // CURSOR from a block shows "executed".
    log("dpiStmt_setPrefetchRows " + std::to_string(numRows) + (stmt->executed ? " executed" : " before execute"));
    if (!isLive(stmt))
        return notLive();
    stmt->prefetchRows = numRows;
    return DPI_SUCCESS;
}

// Names are stored upper-cased, e.g. "rc" becomes "RC", the form the outValues and outCursors keys
// must use.
int dpiStmt_bindByName(dpiStmt* stmt, const char* name, uint32_t nameLength, dpiVar* var)
{
    std::lock_guard lock(state().lock);
    const std::string key = upper(std::string(name, nameLength));
    log("dpiStmt_bindByName " + key);
    if (!isLive(stmt) || !isLive(var))
        return notLive();
    // The new reference is taken before the old one is released, so binding the same variable
    // twice under one name never lets its count reach 0 on the way.
    ++var->refs;
    for (auto& [bound, old] : stmt->binds) {
        if (bound == key) {
            release(old);
            old = var;
            return DPI_SUCCESS;
        }
    }
    stmt->binds.emplace_back(key, var);
    return DPI_SUCCESS;
}

// Binds are described before any failure is returned, so lastBinds also covers an execute that
// fails.
int dpiStmt_execute(dpiStmt* stmt, dpiExecMode mode, uint32_t* numQueryColumns)
{
    State& s = state();
    std::unique_lock lock(s.lock);
    log("dpiStmt_execute " + std::to_string(int(mode)));
    if (!isLive(stmt))
        return notLive();
    s.lastBinds.clear();
    for (const auto& [name, var] : stmt->binds)
        s.lastBinds[name] = describe(var);
    const std::shared_ptr<Result> result = stmt->result;
    // The wait needs the unique_lock: while waiting, the mutex is released so that
    // dpiConn_breakExecution on another thread can take it and set the flag.
    if (result->runsUntilBreak) {
        dpiConn* conn = stmt->conn;
        s.breaks.wait(lock, [conn] { return conn->breakRequested; });
        // Cleared, so the next execute on this connection does not see the same break.
        conn->breakRequested = false;
        return fail({1013, "ORA-01013: user requested cancel of current operation"});
    }
    // A failing execute returns before OUT values are stored and before executed is set, so the
    // statement stays unexecuted.
    if (result->executeError)
        return fail(*result->executeError);
    // OUT values go into row 0 of their bound variable; a scripted REF CURSOR becomes the result
    // of the cursor that dpiConn_newVar put in that variable's row 0, ready to fetch from its
    // first row.
    for (const auto& [name, var] : stmt->binds) {
        const auto value = result->outValues.find(name);
        if (value != result->outValues.end())
            store(var, 0, value->second);
        const auto cursor = result->outCursors.find(name);
        if (cursor != result->outCursors.end()) {
            dpiStmt* opened = var->data[0].value.asStmt;
            opened->result = cursor->second;
            opened->executed = true;
            opened->hasRowsToFetch = true;
            // Marks the bind non-null so the driver sees a cursor was returned.
            var->data[0].isNull = 0;
        }
    }
    stmt->executed = true;
    // Rewinds the fetch position and empties the buffer, so executing again starts from the first
    // scripted row.
    stmt->serverRow = 0;
    stmt->bufferIndex = stmt->bufferCount = 0;
    stmt->hasRowsToFetch = true;
    // Only SELECT results report columns; any other statement type gives 0.
    if (numQueryColumns)
        *numQueryColumns = result->statementType == DPI_STMT_TYPE_SELECT ? uint32_t(result->columns.size()) : 0;
    return DPI_SUCCESS;
}

int dpiStmt_getNumQueryColumns(dpiStmt* stmt, uint32_t* numQueryColumns)
{
    std::lock_guard lock(state().lock);
    if (!isLive(stmt))
        return notLive();
    *numQueryColumns = stmt->executed ? uint32_t(stmt->result->columns.size()) : 0;
    return DPI_SUCCESS;
}

// Positions are 1-based and valid only after execute, as with ODPI-C.
int dpiStmt_getQueryInfo(dpiStmt* stmt, uint32_t pos, dpiQueryInfo* info)
{
    std::lock_guard lock(state().lock);
    if (!isLive(stmt))
        return notLive();
    if (!stmt->executed || pos < 1 || pos > stmt->result->columns.size())
        return fail({0, "DPI-1028: query position " + std::to_string(pos) + " is invalid"});
    const Column& c = stmt->result->columns[pos - 1];
    *info = {};
    info->name = c.name.data();
    info->nameLength = uint32_t(c.name.size());
    info->typeInfo.oracleTypeNum = c.oracleType;
    info->typeInfo.defaultNativeTypeNum = c.defaultNativeType;
    info->typeInfo.clientSizeInBytes = c.clientSizeInBytes;
    // The database size is reported equal to the client size.
    info->typeInfo.dbSizeInBytes = c.clientSizeInBytes;
    info->nullOk = 1;
    return DPI_SUCCESS;
}

int dpiStmt_setFetchArraySize(dpiStmt* stmt, uint32_t arraySize)
{
    std::lock_guard lock(state().lock);
    log("dpiStmt_setFetchArraySize " + std::to_string(arraySize));
    if (!isLive(stmt))
        return notLive();
    // 0 selects DPI_DEFAULT_FETCH_ARRAY_SIZE.
    if (arraySize == 0)
        arraySize = DPI_DEFAULT_FETCH_ARRAY_SIZE;
    // Defined variables must hold the new size: with a 30-row variable defined, asking for 100
    // fails with "array size of 30 is too small" and the old size stays.
    for (const dpiVar* v : stmt->defines)
        if (v && v->maxArraySize < arraySize)
            return tooSmall(v->maxArraySize);
    stmt->fetchArraySize = arraySize;
    return DPI_SUCCESS;
}

// Needs an executed statement, a position from 1 to the column count, and a variable holding at
// least fetchArraySize rows.
int dpiStmt_define(dpiStmt* stmt, uint32_t pos, dpiVar* var)
{
    std::lock_guard lock(state().lock);
    log("dpiStmt_define " + std::to_string(pos));
    if (!isLive(stmt) || !isLive(var))
        return notLive();
    if (!stmt->executed || pos < 1 || pos > stmt->result->columns.size())
        return fail({0, "DPI-1028: query position " + std::to_string(pos) + " is invalid"});
    if (var->maxArraySize < stmt->fetchArraySize)
        return tooSmall(var->maxArraySize);
    // Grows the define list to the column count on the first define, with null for columns not yet
    // defined.
    stmt->defines.resize(stmt->result->columns.size(), nullptr);
    // Referenced before the old variable is released, so redefining a column with the same
    // variable keeps it alive.
    ++var->refs;
    if (dpiVar* old = stmt->defines[pos - 1])
        release(old);
    stmt->defines[pos - 1] = var;
    return DPI_SUCCESS;
}

int dpiStmt_getRowCount(dpiStmt* stmt, uint64_t* count)
{
    std::lock_guard lock(state().lock);
    if (!isLive(stmt))
        return notLive();
    *count = stmt->result->rowCount;
    return DPI_SUCCESS;
}

// Never returns a ROWID.
int dpiStmt_getLastRowid(dpiStmt* stmt, dpiRowid** rowid)
{
    std::lock_guard lock(state().lock);
    if (!isLive(stmt))
        return notLive();
    *rowid = nullptr;
    return DPI_SUCCESS;
}

// A round trip happens only when the buffer is drained and the last trip was full. For 60 rows and
// an array size of 30, the first and second trips bring 30 each and keep hasRowsToFetch true; the
// third brings 0, logs "server fetch 0", sets it false, and the call returns 0 rows with moreRows
// 0.
int dpiStmt_fetchRows(dpiStmt* stmt, uint32_t maxRows, uint32_t* bufferRowIndex, uint32_t* numRowsFetched,
                      int* moreRows)
{
    std::lock_guard lock(state().lock);
    log("dpiStmt_fetchRows " + std::to_string(maxRows));
    if (!isLive(stmt))
        return notLive();
    if (!stmt->executed)
        return fail({0, "DPI-1004: statement has not been executed"});
    const Result& result = *stmt->result;
    if (stmt->bufferIndex >= stmt->bufferCount && stmt->hasRowsToFetch) {
        // Every column must be defined with no null slot before a round trip.
        if (stmt->defines.size() != result.columns.size()
            || std::count(stmt->defines.begin(), stmt->defines.end(), nullptr) != 0)
            return fail({0, "odpidouble: every column must be defined before rows are fetched"});
        for (const dpiVar* v : stmt->defines)
            if (v->maxArraySize < stmt->fetchArraySize)
                return tooSmall(v->maxArraySize);
        // At most the array size and never past the scripted rows, e.g. 220 rows left with an
        // array size of 1000 gives 220.
        const uint32_t n = uint32_t(std::min<size_t>(stmt->fetchArraySize, result.rows.size() - stmt->serverRow));
        log("server fetch " + std::to_string(n));
        for (uint32_t r = 0; r < n; ++r)
            for (size_t c = 0; c < result.columns.size(); ++c)
                store(stmt->defines[c], r, result.rows[stmt->serverRow + r][c]);
        stmt->serverRow += n;
        // A new trip refills the variables from row 0, overwriting the previous buffer.
        stmt->bufferIndex = 0;
        stmt->bufferCount = n;
        // As with the real client, the end shows only when a round trip brings fewer rows than asked.
        stmt->hasRowsToFetch = n == stmt->fetchArraySize;
    }
    // Hands out up to maxRows of the buffered rows without another trip: with 30 buffered and
    // maxRows 20, the first call takes rows 0 to 19 and the next takes the remaining 10.
    const uint32_t taken = std::min(maxRows, stmt->bufferCount - stmt->bufferIndex);
    *bufferRowIndex = stmt->bufferIndex;
    *numRowsFetched = taken;
    stmt->bufferIndex += taken;
    *moreRows = stmt->hasRowsToFetch || stmt->bufferIndex < stmt->bufferCount;
    return DPI_SUCCESS;
}

} // extern "C"
