#include "db/sqlite/sqlitedriver.h"

#include "db/dberror.h"
#include "db/sqlscan.h"

#include <QRegularExpression>
#include <sqlite3.h>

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

void SqliteConnection::raise(int rc) const
{
    const int code = m_db ? sqlite3_extended_errcode(m_db) : rc;
    const char* msg = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
    throw Error(QString::fromUtf8(msg), code);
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
    sqlite3_busy_timeout(db, 2000);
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
    std::lock_guard lock(m_cancelLock);
    m_db = db;
    m_autoCommit = params.autoCommit;
}

void SqliteConnection::close()
{
    std::lock_guard lock(m_cancelLock);
    if (m_db) {
        // An open transaction ends with the connection, as a server rolls back a session that goes away.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void SqliteConnection::cancel()
{
    std::lock_guard lock(m_cancelLock);
    if (m_db)
        sqlite3_interrupt(m_db);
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
    beginIfNeeded(keyword);
    step();
    const int columns = sqlite3_column_count(m_stmt);
    if (columns > 0) {
        describe();
        return;
    }
    if (keyword == QLatin1String("INSERT") || keyword == QLatin1String("UPDATE") || keyword == QLatin1String("DELETE")
        || keyword == QLatin1String("REPLACE") || keyword == QLatin1String("WITH"))
        m_rowsAffected = sqlite3_changes64(db);
    if (keyword == QLatin1String("INSERT") || keyword == QLatin1String("REPLACE"))
        m_lastRowId = Value::fromInteger(sqlite3_last_insert_rowid(db));
    finish();
}

void SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_hasRow = true;
        return;
    }
    m_hasRow = false;
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_extended_errcode(m_conn.handle());
        const QString msg = QString::fromUtf8(sqlite3_errmsg(m_conn.handle()));
        sqlite3_reset(m_stmt);
        throw Error(msg, code);
    }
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

int SqliteStatement::fetch(int maxRows, std::vector<Value>& cells)
{
    int rows = 0;
    const int columns = int(m_fields.size());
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
                if (m_fields[i].type == FieldType::DateTime) {
                    const Value asDate = Value::fromUtf8(view);
                    bool ok = false;
                    const QDateTime dt = asDate.toDateTime(&ok);
                    cells.push_back(ok ? Value::fromDateTime(dt) : asDate);
                } else {
                    cells.push_back(Value::fromUtf8(view));
                }
                break;
            }
            case SQLITE_BLOB: {
                const auto* blob = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
                cells.push_back(Value::fromBytes(QByteArrayView(blob, sqlite3_column_bytes(m_stmt, i))));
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
