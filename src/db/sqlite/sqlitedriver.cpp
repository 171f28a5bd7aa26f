#include "db/sqlite/sqlitedriver.h"

#include "db/dberror.h"
#include "db/sqlscan.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <sqlite3.h>
#include <thread>

namespace db {

namespace {

// Field type from the declared column type, by SQLite's own affinity rules plus dates and RAW.
FieldInfo describeColumn(sqlite3_stmt* stmt, int i)
{
    FieldInfo f;
    f.name = QString::fromUtf8(sqlite3_column_name(stmt, i));
    const QString decl = QString::fromUtf8(sqlite3_column_decltype(stmt, i)).toUpper();
    if (decl.isEmpty())
        f.type = FieldType::Unknown;
    else if (decl.contains(QLatin1String("INT")))
        f.type = FieldType::Integer;
    else if (decl.contains(QLatin1String("CLOB")))
        f.type = FieldType::Clob;
    else if (decl.contains(QLatin1String("CHAR")) || decl.contains(QLatin1String("TEXT")))
        f.type = FieldType::String;
    else if (decl.contains(QLatin1String("BLOB")))
        f.type = FieldType::Blob;
    else if (decl.startsWith(QLatin1String("RAW")))
        f.type = FieldType::Raw;
    else if (decl.contains(QLatin1String("REAL")) || decl.contains(QLatin1String("FLOA"))
             || decl.contains(QLatin1String("DOUB")))
        f.type = FieldType::Float;
    else if (decl.contains(QLatin1String("DATE")) || decl.contains(QLatin1String("TIME")))
        f.type = FieldType::DateTime;
    else
        f.type = FieldType::Number;
    static const QRegularExpression sizes(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"));
    const QRegularExpressionMatch m = sizes.match(decl);
    if (m.hasMatch()) {
        const int first = m.captured(1).toInt();
        if (f.type == FieldType::Number) {
            f.precision = first;
            f.scale = m.captured(2).toInt();
        } else {
            f.size = first;
        }
    }
    return f;
}

FieldType typeOfValue(int sqliteType)
{
    switch (sqliteType) {
    case SQLITE_INTEGER: return FieldType::Integer;
    case SQLITE_FLOAT: return FieldType::Float;
    case SQLITE_BLOB: return FieldType::Blob;
    default: return FieldType::String;
    }
}

} // namespace

SqliteConnection::~SqliteConnection()
{
    close();
}

Error SqliteConnection::error(int rc, bool lostTransaction) const
{
    const int code = m_db ? sqlite3_extended_errcode(m_db) : rc;
    QString msg = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
    // A server would make the session wait for a row lock; one writer at a time is the file's rule, so
    // the message says who holds it.
    if (code == SQLITE_BUSY_SNAPSHOT)
        msg += QStringLiteral(": another session changed the database after an open result of this session "
                              "began reading it; fetch the rest of that result or close it, then try again");
    else if ((code & 0xff) == SQLITE_BUSY)
        msg += QStringLiteral(": another session on this file holds changes it has not committed");
    if (lostTransaction)
        msg += QStringLiteral("; the local database rolled back the open transaction, so its earlier "
                              "uncommitted changes are gone");
    return Error(msg, code);
}

SqliteConnection::Run::Run(SqliteConnection& connection) : m_conn(connection)
{
    m_conn.m_run.store(Running);
}

SqliteConnection::Run::~Run()
{
    m_conn.m_run.store(Idle);
}

int SqliteConnection::onProgress(void* self)
{
    return static_cast<SqliteConnection*>(self)->m_run.load(std::memory_order_relaxed) == Cancelled ? 1 : 0;
}

// Waits for another session's lock in short naps, so that a cancel ends the wait too.
int SqliteConnection::onBusy(void* self, int attempts)
{
    auto* conn = static_cast<SqliteConnection*>(self);
    if (conn->m_run.load() == Cancelled)
        return 0;
    const auto now = std::chrono::steady_clock::now();
    if (attempts == 0)
        conn->m_busySince = now;
    if (now - conn->m_busySince >= BusyTimeout)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(attempts < 10 ? attempts + 1 : 20));
    return 1;
}

void SqliteConnection::open(const ConnectParams& params)
{
    close();
    if (params.server.isEmpty())
        throw Error(QStringLiteral("No database file given for the local connection."));
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(params.server.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw Error(msg + QStringLiteral(" (") + params.server + u')', rc);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_handler(db, onBusy, this);
    sqlite3_progress_handler(db, 1000, onProgress, this);
    // Reading the schema here also tells a file that is not a database at once.
    char* err = nullptr;
    if (sqlite3_exec(db, "CREATE TEMP VIEW IF NOT EXISTS dual AS SELECT 'X' AS DUMMY", nullptr, nullptr, &err)
        != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
        const int code = sqlite3_extended_errcode(db);
        sqlite3_free(err);
        sqlite3_close_v2(db);
        throw Error(msg + QStringLiteral(" (") + params.server + u')', code);
    }
    // With a write-ahead log, an open result of one session does not keep another from committing. A file
    // where that mode is not possible (a read-only folder, say) keeps its journal mode.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    m_db = db;
    m_autoCommit = params.autoCommit;
}

void SqliteConnection::close()
{
    if (m_db) {
        // An open transaction ends with the connection, as a server rolls back a session that goes away.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

// sqlite3_interrupt would also break the other open results of the connection, and it stays set while any
// of them is open, failing every later statement: the progress handler breaks only the current run.
void SqliteConnection::cancel()
{
    int running = Running;
    m_run.compare_exchange_strong(running, Cancelled);
}

std::unique_ptr<Statement> SqliteConnection::createStatement()
{
    return std::make_unique<SqliteStatement>(*this);
}

SqliteStatement::~SqliteStatement()
{
    finish();
}

void SqliteStatement::finish()
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    m_hasRow = false;
}

void SqliteStatement::bindAll(const std::vector<Bind>& binds)
{
    for (const Bind& b : binds) {
        if (b.direction != ParamDirection::Input)
            throw Error(QStringLiteral("A local database has no output parameters (") + b.name + u')');
        const int index = sqlite3_bind_parameter_index(m_stmt, (u':' + b.name).toUtf8().constData());
        if (index == 0)
            continue;
        const Value& v = b.value;
        int rc = SQLITE_OK;
        switch (v.type()) {
        case Value::Type::Null:
            rc = sqlite3_bind_null(m_stmt, index);
            break;
        case Value::Type::Integer:
            rc = sqlite3_bind_int64(m_stmt, index, v.toInteger());
            break;
        case Value::Type::Float:
            rc = sqlite3_bind_double(m_stmt, index, v.toFloat());
            break;
        case Value::Type::Number: {
            bool isInt = false;
            const qint64 i = v.data().toByteArray().toLongLong(&isInt);
            rc = isInt ? sqlite3_bind_int64(m_stmt, index, i) : sqlite3_bind_double(m_stmt, index, v.toFloat());
            break;
        }
        case Value::Type::Bytes: {
            const QByteArrayView bytes = v.data();
            rc = sqlite3_bind_blob64(m_stmt, index, bytes.data(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case Value::Type::Text: {
            const QByteArrayView text = v.data();
            rc = sqlite3_bind_text64(m_stmt, index, text.data(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        case Value::Type::DateTime: {
            const QByteArray text = v.toString().toUtf8();
            rc = sqlite3_bind_text64(m_stmt, index, text.constData(), sqlite3_uint64(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
        if (rc != SQLITE_OK)
            m_conn.raise(rc);
    }
}

// With auto-commit off, the first statement that may change something opens a transaction, so that
// nothing is kept until the user's "commit".
void SqliteStatement::beginIfNeeded(const QString& keyword)
{
    sqlite3* db = m_conn.handle();
    if (m_conn.autoCommit() || !sqlite3_get_autocommit(db) || sqlite3_stmt_readonly(m_stmt))
        return;
    if (keyword == QLatin1String("BEGIN"))
        return;
    char* err = nullptr;
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        throw Error(msg, sqlite3_extended_errcode(db));
    }
    m_begun = true;
}

// A server commits the open transaction before DDL and the DDL commits itself: the DDL runs outside the
// implicit transaction.
void SqliteStatement::commitBeforeDdl()
{
    sqlite3* db = m_conn.handle();
    if (m_conn.autoCommit() || sqlite3_get_autocommit(db))
        return;
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const int rc = sqlite3_extended_errcode(db);
        finish();
        m_conn.raise(rc);
    }
}

void SqliteStatement::onUpdate(void* self, int op, const char*, const char* table, long long rowId)
{
    auto& updated = static_cast<SqliteStatement*>(self)->m_updated;
    if (op != SQLITE_UPDATE || updated.size() > 1)
        return;
    std::pair<QByteArray, long long> row{QByteArray(table), rowId};
    if (updated.empty() || updated.front() != row)
        updated.push_back(std::move(row));
}

void SqliteStatement::execute(const QString& sql, std::vector<Bind>& binds, bool needsResult)
{
    finish();
    m_fields.clear();
    m_rowsAffected = 0;
    m_lastRowId = Value();
    sqlite3* db = m_conn.handle();
    if (!db)
        throw Error(QStringLiteral("Not connected."));
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, &tail);
    if (rc != SQLITE_OK)
        m_conn.raise(rc);
    if (tail) {
        if (!SqlScan::isBlank(QString::fromUtf8(tail))) {
            finish();
            throw Error(QStringLiteral("Only one statement can run at a time."));
        }
    }
    if (needsResult && (!m_stmt || sqlite3_column_count(m_stmt) == 0)) {
        finish();
        throw Error(QStringLiteral("The statement returns no result set."));
    }
    if (!m_stmt)
        return; // only blanks or comments
    const QString keyword = SqlScan::firstKeyword(sql);
    // "commit" and "rollback" with nothing begun are no-ops, as on a server session.
    static const QRegularExpression toSavepoint(QStringLiteral("\\bTO\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    if (sqlite3_get_autocommit(db) && (keyword == QLatin1String("COMMIT") || keyword == QLatin1String("END")
                                       || (keyword == QLatin1String("ROLLBACK") && !toSavepoint.match(sql).hasMatch()))) {
        finish();
        return;
    }
    bindAll(binds);
    SqliteConnection::Run run(m_conn);
    m_begun = false;
    if (SqlScan::isDdlKeyword(keyword)) {
        commitBeforeDdl();
        m_heldWork = !sqlite3_get_autocommit(db);
    } else {
        m_heldWork = !sqlite3_get_autocommit(db);
        beginIfNeeded(keyword);
    }
    // An UPDATE of a key that is the row identifier moves its row: the update hook tells where to.
    const bool update = keyword == QLatin1String("UPDATE");
    m_updated.clear();
    struct UpdateHook {
        sqlite3* db;
        bool on;
        ~UpdateHook() { if (on) sqlite3_update_hook(db, nullptr, nullptr); }
    } hook{db, update};
    if (update)
        sqlite3_update_hook(db, onUpdate, this);
    step();
    const int columns = sqlite3_column_count(m_stmt);
    if (columns > 0) {
        describe();
        return;
    }
    if (keyword == QLatin1String("INSERT") || update || keyword == QLatin1String("DELETE")
        || keyword == QLatin1String("REPLACE") || keyword == QLatin1String("WITH"))
        m_rowsAffected = sqlite3_changes64(db);
    if (keyword == QLatin1String("INSERT") || keyword == QLatin1String("REPLACE"))
        m_lastRowId = Value::fromInteger(sqlite3_last_insert_rowid(db));
    else if (update && m_rowsAffected == 1 && m_updated.size() == 1)
        m_lastRowId = Value::fromInteger(m_updated.front().second);
    finish();
}

void SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    m_hasRow = rc == SQLITE_ROW;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(rc);
}

// A write broken off (a cancel, a full disk) makes the engine roll back the whole transaction, where a
// server would undo the one statement: the message must not hide that.
void SqliteStatement::fail(int rc)
{
    sqlite3* db = m_conn.handle();
    const bool lost = m_heldWork && sqlite3_get_autocommit(db);
    const Error error = (rc & 0xff) == SQLITE_BUSY && m_conn.cancelled()
        ? Error(QString::fromUtf8(sqlite3_errstr(SQLITE_INTERRUPT)), SQLITE_INTERRUPT)
        : m_conn.error(rc, lost);
    sqlite3_reset(m_stmt);
    // A transaction begun for this statement alone holds nothing now: ending it leaves the session as it
    // was, and a later try does not meet an old read snapshot.
    if (m_begun && !sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_begun = false;
    throw error;
}

void SqliteStatement::describe()
{
    const int columns = sqlite3_column_count(m_stmt);
    for (int i = 0; i < columns; ++i) {
        FieldInfo f = describeColumn(m_stmt, i);
        if (f.type == FieldType::Unknown && m_hasRow && sqlite3_column_type(m_stmt, i) != SQLITE_NULL)
            f.type = typeOfValue(sqlite3_column_type(m_stmt, i));
        if (f.type == FieldType::Unknown)
            f.type = FieldType::String;
        m_fields.append(f);
    }
}

int SqliteStatement::fetch(int maxRows, CellVector& cells, TextArena* texts)
{
    if (!m_hasRow) {
        finish();
        return 0;
    }
    SqliteConnection::Run run(m_conn);
    m_heldWork = !sqlite3_get_autocommit(m_conn.handle());
    m_begun = false;
    int rows = 0;
    // Every column call takes the connection's lock on its own; holding it for the whole step makes
    // those re-entries cheap (the lock is recursive). A cancel does not need it: it only sets a flag.
    sqlite3_mutex* lock = sqlite3_db_mutex(m_conn.handle());
    sqlite3_mutex_enter(lock);
    const auto unlock = qScopeGuard([lock] { sqlite3_mutex_leave(lock); });
    // Read through a const view: the list's mutable index checks for sharing on every cell.
    const QList<FieldInfo>& fields = m_fields;
    const int columns = int(fields.size());
    while (m_hasRow && rows < maxRows) {
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(m_stmt, i)) {
            case SQLITE_INTEGER:
                cells.push_back(Value::fromInteger(sqlite3_column_int64(m_stmt, i)));
                break;
            case SQLITE_FLOAT:
                cells.push_back(Value::fromFloat(sqlite3_column_double(m_stmt, i)));
                break;
            case SQLITE_TEXT: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
                const QByteArrayView view(text, sqlite3_column_bytes(m_stmt, i));
                if (fields[i].type == FieldType::DateTime) {
                    const Value asDate = Value::fromUtf8(view);
                    bool ok = false;
                    const QDateTime dt = asDate.toDateTime(&ok);
                    cells.push_back(ok ? Value::fromDateTime(dt) : asDate);
                } else {
                    cells.push_back(Value::fromUtf8(view, texts));
                }
                break;
            }
            case SQLITE_BLOB: {
                const auto* blob = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
                cells.push_back(Value::fromBytes(QByteArrayView(blob, sqlite3_column_bytes(m_stmt, i)), texts));
                break;
            }
            default:
                cells.push_back(Value());
            }
        }
        ++rows;
        step();
    }
    if (!m_hasRow)
        finish();
    return rows;
}

} // namespace db
