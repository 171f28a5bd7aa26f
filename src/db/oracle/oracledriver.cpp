#include "db/oracle/oracledriver.h"

#include "base/ttools01.h"
#include "db/dberror.h"

#include <QRegularExpression>
#include <algorithm>
#include <dpi.h>

namespace db {

namespace {

// One ODPI-C context for the process, made on the first connect. Without an Oracle Client it cannot be
// made; the attempt is repeated on the next connect, so installing a client later works.
class OracleContext {
public:
    ~OracleContext()
    {
        if (m_context)
            dpiContext_destroy(m_context);
    }

    dpiContext* get()
    {
        std::lock_guard lock(m_lock);
        if (m_context)
            return m_context;
        dpiErrorInfo info{};
        dpiContextCreateParams params{};
        params.defaultEncoding = "UTF-8";
        params.defaultDriverName = "Quillmate";
        if (dpiContext_createWithParams(DPI_MAJOR_VERSION, DPI_MINOR_VERSION, &params, &m_context, &info)
            != DPI_SUCCESS) {
            m_context = nullptr;
            throw Error(QStringLiteral("The Oracle Client library could not be loaded: ")
                            + QString::fromUtf8(info.message, int(info.messageLength)),
                        info.code);
        }
        return m_context;
    }

    dpiContext* existing()
    {
        std::lock_guard lock(m_lock);
        return m_context;
    }

private:
    std::mutex m_lock;
    dpiContext* m_context = nullptr;
};

OracleContext& oracleContext()
{
    static OracleContext context;
    return context;
}

// Rows asked of the server in one round trip at most, and rows a query brings back with its execute: enough
// for a worksheet's first page (30 by default), so a short result costs one round trip.
constexpr uint32_t MaxFetchArraySize = 1000;
constexpr uint32_t PrefetchRows = 100;

// ORA errors after which the session is gone: end-of-file on the channel, not connected, killed, shut down,
// idle too long, TNS lost contact.
bool isLostConnectionCode(int code)
{
    static const int lost[] = {28, 1012, 1033, 1034, 1089, 1092, 2396, 3113, 3114, 3135, 12537, 12547, 12570, 12571};
    return std::find(std::begin(lost), std::end(lost), code) != std::end(lost);
}

} // namespace

OracleFailure OracleFailure::from(int code, const QString& text)
{
    OracleFailure failure{text.trimmed(), code, false};
    // ODPI-C reports a closed connection as "DPI-1080: connection was closed by ORA-3113" with code 0, and
    // a handle used after that as "DPI-1010: not connected": the ORA number inside is the real cause.
    static const QRegularExpression ora(QStringLiteral("ORA-(\\d+)"));
    if (failure.code == 0) {
        const QRegularExpressionMatch m = ora.match(failure.message);
        if (m.hasMatch())
            failure.code = m.captured(1).toInt();
    }
    // Oracle writes its numbers with five digits; ODPI-C's own texts print them plainly.
    QString shown;
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = ora.globalMatch(failure.message); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        shown += QStringView(failure.message).mid(done, m.capturedStart() - done);
        shown += QStringLiteral("ORA-%1").arg(m.captured(1).toInt(), 5, 10, QLatin1Char('0'));
        done = m.capturedEnd();
    }
    shown += QStringView(failure.message).mid(done);
    failure.message = shown;
    failure.lostConnection = isLostConnectionCode(failure.code) || failure.message.startsWith(u"DPI-1080")
        || failure.message.startsWith(u"DPI-1010");
    if (failure.message.isEmpty())
        failure.message = QStringLiteral("Unknown Oracle error");
    return failure;
}

namespace {

FieldType fieldTypeOf(quint32 oracleType)
{
    switch (oracleType) {
    case DPI_ORACLE_TYPE_VARCHAR:
    case DPI_ORACLE_TYPE_NVARCHAR: return FieldType::String;
    case DPI_ORACLE_TYPE_CHAR:
    case DPI_ORACLE_TYPE_NCHAR: return FieldType::FixedChar;
    case DPI_ORACLE_TYPE_NUMBER: return FieldType::Number;
    case DPI_ORACLE_TYPE_NATIVE_INT:
    case DPI_ORACLE_TYPE_NATIVE_UINT: return FieldType::Integer;
    case DPI_ORACLE_TYPE_NATIVE_FLOAT:
    case DPI_ORACLE_TYPE_NATIVE_DOUBLE: return FieldType::Float;
    case DPI_ORACLE_TYPE_DATE:
    case DPI_ORACLE_TYPE_TIMESTAMP:
    case DPI_ORACLE_TYPE_TIMESTAMP_TZ:
    case DPI_ORACLE_TYPE_TIMESTAMP_LTZ: return FieldType::DateTime;
    case DPI_ORACLE_TYPE_CLOB:
    case DPI_ORACLE_TYPE_NCLOB: return FieldType::Clob;
    case DPI_ORACLE_TYPE_BLOB:
    case DPI_ORACLE_TYPE_BFILE: return FieldType::Blob;
    case DPI_ORACLE_TYPE_RAW: return FieldType::Raw;
    case DPI_ORACLE_TYPE_LONG_VARCHAR:
    case DPI_ORACLE_TYPE_LONG_NVARCHAR: return FieldType::Long;
    case DPI_ORACLE_TYPE_LONG_RAW: return FieldType::LongRaw;
    case DPI_ORACLE_TYPE_ROWID:
    case DPI_ORACLE_TYPE_UROWID: return FieldType::RowId;
    case DPI_ORACLE_TYPE_STMT: return FieldType::Cursor;
    default: return FieldType::String;
    }
}

// A parameter's date and time: a date-time value as it is; a text in the form a date-time value shows,
// "yyyy-MM-dd hh:mm:ss" with up to nine digits of fraction and an offset (" +05:30"), or a part of it.
Value dateTimeOf(const Value& value)
{
    if (value.type() == Value::Type::DateTime)
        return value;
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4}-\d{2}-\d{2})(?:[ T](\d{2}:\d{2}(?::\d{2})?)(?:\.(\d{1,9}))?)?(?:\s*([+-])(\d{2}):(\d{2}))?$)"));
    const QRegularExpressionMatch m = form.match(value.toString().trimmed());
    if (!m.hasMatch())
        return {};
    const QDate date = QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd"));
    const QString clock = m.captured(2);
    const QTime time = clock.isEmpty() ? QTime(0, 0)
                                       : QTime::fromString(clock, clock.size() == 5 ? QStringLiteral("hh:mm")
                                                                                    : QStringLiteral("hh:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return {};
    const quint32 nanoseconds = m.captured(3).leftJustified(9, u'0').toUInt();
    std::optional<int> offset;
    if (!m.captured(4).isEmpty()) {
        const int minutes = m.captured(5).toInt() * 60 + m.captured(6).toInt();
        offset = m.captured(4) == u'-' ? -minutes : minutes;
    }
    return Value::fromTimestamp(QDateTime(date, time, Qt::UTC), nanoseconds, offset);
}

QString intervalText(const dpiData* data, quint32 nativeType)
{
    if (nativeType == DPI_NATIVE_TYPE_INTERVAL_YM) {
        const dpiIntervalYM& v = data->value.asIntervalYM;
        const bool negative = v.years < 0 || v.months < 0;
        return QStringLiteral("%1%2-%3")
            .arg(QChar(negative ? u'-' : u'+'))
            .arg(std::abs(v.years), 9, 10, QLatin1Char('0'))
            .arg(std::abs(v.months), 2, 10, QLatin1Char('0'));
    }
    const dpiIntervalDS& v = data->value.asIntervalDS;
    const bool negative = v.days < 0 || v.hours < 0 || v.minutes < 0 || v.seconds < 0 || v.fseconds < 0;
    return QStringLiteral("%1%2 %3:%4:%5.%6")
        .arg(QChar(negative ? u'-' : u'+'))
        .arg(std::abs(v.days), 9, 10, QLatin1Char('0'))
        .arg(std::abs(v.hours), 2, 10, QLatin1Char('0'))
        .arg(std::abs(v.minutes), 2, 10, QLatin1Char('0'))
        .arg(std::abs(v.seconds), 2, 10, QLatin1Char('0'))
        .arg(std::abs(v.fseconds) / 1000, 6, 10, QLatin1Char('0'));
}

} // namespace

QString OdpiVersion()
{
    return QStringLiteral(DPI_VERSION_STRING);
}

QString OracleClientVersion()
{
    dpiContext* context = oracleContext().existing();
    dpiVersionInfo version{};
    if (!context || dpiContext_getClientVersion(context, &version) != DPI_SUCCESS)
        return {};
    return QStringLiteral("%1.%2.%3.%4.%5")
        .arg(version.versionNum)
        .arg(version.releaseNum)
        .arg(version.updateNum)
        .arg(version.portReleaseNum)
        .arg(version.portUpdateNum);
}

// ---- OracleConnection ----

OracleConnection::~OracleConnection()
{
    close();
}

OracleFailure OracleConnection::lastFailure()
{
    dpiErrorInfo info{};
    if (dpiContext* context = oracleContext().existing())
        dpiContext_getError(context, &info);
    OracleFailure failure = OracleFailure::from(info.code, QString::fromUtf8(info.message, int(info.messageLength)));
    if (failure.lostConnection)
        m_lost = true;
    return failure;
}

void OracleConnection::raise()
{
    const OracleFailure failure = lastFailure();
    throw Error(failure.message, failure.code);
}

QString OracleConnection::connectString(const ConnectParams& params)
{
    if (!params.direct)
        return params.server.trimmed();
    const QStringList parts = params.server.split(u':');
    static const QRegularExpression host(QStringLiteral("^[A-Za-z0-9._-]+$"));
    static const QRegularExpression port(QStringLiteral("^[0-9]{1,5}$"));
    static const QRegularExpression sid(QStringLiteral("^[A-Za-z0-9_$#.-]+$"));
    const int portNumber = parts.size() == 3 ? parts[1].trimmed().toInt() : 0;
    if (parts.size() != 3 || !host.match(parts[0].trimmed()).hasMatch() || !port.match(parts[1].trimmed()).hasMatch()
        || portNumber < 1 || portNumber > 65535 || !sid.match(parts[2].trimmed()).hasMatch())
        throw Error(QStringLiteral("The direct connect string must be host:port:SID (%1)").arg(params.server));
    return QStringLiteral("(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=%1)(PORT=%2))(CONNECT_DATA=(SID=%3)))")
        .arg(parts[0].trimmed(), parts[1].trimmed(), parts[2].trimmed());
}

void OracleConnection::open(const ConnectParams& params)
{
    close();
    const QByteArray target = connectString(params).toUtf8();
    dpiContext* context = oracleContext().get();
    dpiCommonCreateParams common;
    dpiConnCreateParams create;
    if (dpiContext_initCommonCreateParams(context, &common) != DPI_SUCCESS
        || dpiContext_initConnCreateParams(context, &create) != DPI_SUCCESS)
        raise();
    common.encoding = "UTF-8";
    common.nencoding = "UTF-8";
    common.createMode = DPI_MODE_CREATE_THREADED; // cancel comes from another thread
    switch (params.mode) {
    case ConnectMode::SysOper: create.authMode = DPI_MODE_AUTH_SYSOPER; break;
    case ConnectMode::SysDba: create.authMode = DPI_MODE_AUTH_SYSDBA; break;
    case ConnectMode::SysAsm: create.authMode = DPI_MODE_AUTH_SYSASM; break;
    case ConnectMode::Normal: create.authMode = DPI_MODE_AUTH_DEFAULT; break;
    }
    const QByteArray user = params.user.toUtf8();
    const QByteArray password = params.password.toUtf8();
    dpiConn* conn = nullptr;
    if (dpiConn_create(context, user.constData(), uint32_t(user.size()), password.constData(),
                       uint32_t(password.size()), target.constData(), uint32_t(target.size()), &common, &create,
                       &conn)
        != DPI_SUCCESS)
        raise();
    std::lock_guard lock(m_cancelLock);
    m_conn = conn;
    m_lost = false;
    m_autoCommit = params.autoCommit;
}

void OracleConnection::close()
{
    std::lock_guard lock(m_cancelLock);
    if (!m_conn)
        return;
    // A failed close (a lost server, say) still frees the handle; the server rolls back what was open.
    dpiConn_close(m_conn, DPI_MODE_CONN_CLOSE_DEFAULT, nullptr, 0);
    dpiConn_release(m_conn);
    m_conn = nullptr;
}

bool OracleConnection::ping()
{
    if (!isConnected())
        return false;
    if (dpiConn_ping(m_conn) == DPI_SUCCESS)
        return true;
    lastFailure();
    return false;
}

void OracleConnection::cancel()
{
    std::lock_guard lock(m_cancelLock);
    // ODPI-C keeps its last error per thread, so the failure read here is this call's own.
    if (m_conn && dpiConn_breakExecution(m_conn) != DPI_SUCCESS)
        raise();
}

std::unique_ptr<Statement> OracleConnection::createStatement()
{
    if (!isConnected())
        throw Error(QStringLiteral("Not connected to a database."));
    return std::make_unique<OracleStatement>(*this);
}

// ---- OracleStatement ----

OracleStatement::OracleStatement(OracleConnection& connection, dpiStmt* cursor) : m_conn(connection), m_stmt(cursor)
{
    // A constructor that throws runs no destructor: the cursor's reference is given back here.
    try {
        // The server opened the cursor, but its rows come with the first fetch: prefetch applies to it.
        check(dpiStmt_setPrefetchRows(m_stmt, PrefetchRows));
        uint32_t columns = 0;
        check(dpiStmt_getNumQueryColumns(m_stmt, &columns));
        describe(columns);
    } catch (...) {
        release();
        throw;
    }
}

OracleStatement::~OracleStatement()
{
    release();
}

// Releasing a handle cannot fail in a way the caller could act on, so these returns are not checked.
void OracleStatement::release()
{
    for (Variable& c : m_columns) {
        if (c.var) // columns are described before they are defined
            dpiVar_release(c.var);
    }
    m_columns.clear();
    for (Variable& v : m_vars)
        dpiVar_release(v.var);
    m_vars.clear();
    if (m_stmt) {
        dpiStmt_release(m_stmt);
        m_stmt = nullptr;
    }
    m_fields.clear();
    m_capacity = 0;
    m_more = true;
}

void OracleStatement::check(int status)
{
    if (status != DPI_SUCCESS)
        m_conn.raise();
}

void OracleStatement::describe(quint32 columns)
{
    for (uint32_t i = 1; i <= columns; ++i) {
        dpiQueryInfo info;
        check(dpiStmt_getQueryInfo(m_stmt, i, &info));
        FieldInfo f;
        f.name = QString::fromUtf8(info.name, int(info.nameLength));
        f.type = fieldTypeOf(info.typeInfo.oracleTypeNum);
        f.size = int(info.typeInfo.sizeInChars ? info.typeInfo.sizeInChars : info.typeInfo.dbSizeInBytes);
        f.precision = info.typeInfo.precision;
        f.scale = info.typeInfo.scale;
        f.nullable = info.nullOk != 0;
        m_fields.append(f);
        Variable c;
        c.oracleType = info.typeInfo.oracleTypeNum;
        c.nativeType = info.typeInfo.defaultNativeTypeNum;
        // NUMBER as text keeps every digit; the client would round it to a double.
        if (c.oracleType == DPI_ORACLE_TYPE_NUMBER)
            c.nativeType = DPI_NATIVE_TYPE_BYTES;
        // LOBs are defined as LONG and LONG RAW: their contents come with the rows of the fetch, where a
        // locator would cost a round trip for the size and one for the bytes of every cell.
        if (c.oracleType == DPI_ORACLE_TYPE_CLOB || c.oracleType == DPI_ORACLE_TYPE_NCLOB
            || c.oracleType == DPI_ORACLE_TYPE_BLOB) {
            c.oracleType = c.oracleType == DPI_ORACLE_TYPE_BLOB   ? DPI_ORACLE_TYPE_LONG_RAW
                : c.oracleType == DPI_ORACLE_TYPE_NCLOB ? DPI_ORACLE_TYPE_LONG_NVARCHAR
                                                        : DPI_ORACLE_TYPE_LONG_VARCHAR;
            c.nativeType = DPI_NATIVE_TYPE_BYTES;
        }
        m_columns.push_back(c);
    }
}

void OracleStatement::defineColumns(quint32 rows)
{
    if (rows <= m_capacity)
        return;
    // A variable must hold the statement's array size when it is defined; the first ones are made to the
    // size of the first fetch, below ODPI-C's default.
    if (m_capacity == 0)
        check(dpiStmt_setFetchArraySize(m_stmt, rows));
    // The fetch buffer is empty between fetch() calls, so no row is lost with the old variables.
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Variable& c = m_columns[i];
        dpiQueryInfo info;
        check(dpiStmt_getQueryInfo(m_stmt, uint32_t(i + 1), &info));
        // Only texts and RAW need a buffer size; LONG grows as it needs and every other type has its own.
        const bool isLong = c.oracleType == DPI_ORACLE_TYPE_LONG_VARCHAR || c.oracleType == DPI_ORACLE_TYPE_LONG_NVARCHAR
            || c.oracleType == DPI_ORACLE_TYPE_LONG_RAW;
        const bool sized = c.nativeType == DPI_NATIVE_TYPE_BYTES && c.oracleType != DPI_ORACLE_TYPE_NUMBER && !isLong;
        const uint32_t size = sized ? info.typeInfo.clientSizeInBytes : 0;
        dpiVar* var = nullptr;
        dpiData* data = nullptr;
        if (dpiConn_newVar(m_conn.handle(), c.oracleType, c.nativeType, rows, size, 1, 0, info.typeInfo.objectType,
                           &var, &data)
            != DPI_SUCCESS)
            m_conn.raise();
        // The statement keeps its own reference to a defined variable.
        const int defined = dpiStmt_define(m_stmt, uint32_t(i + 1), var);
        if (c.var)
            dpiVar_release(c.var);
        c.var = var;
        c.data = data;
        check(defined);
    }
    m_capacity = rows;
}

OracleStatement::Variable OracleStatement::bindOne(const Bind& bind)
{
    Variable v;
    const bool in = bind.direction == ParamDirection::Input || bind.direction == ParamDirection::InputOutput;
    const Value& value = bind.value;
    uint32_t size = 0;
    QByteArray bytes;
    Value stamp;
    switch (bind.type) {
    case FieldType::Cursor:
        v.oracleType = DPI_ORACLE_TYPE_STMT;
        v.nativeType = DPI_NATIVE_TYPE_STMT;
        break;
    case FieldType::DateTime: {
        stamp = in ? dateTimeOf(value) : Value();
        if (in && !value.isNull() && stamp.isNull())
            throw Error(QStringLiteral("'%1' is not a valid date and time for :%2").arg(value.toString(), bind.name));
        // A DATE meets DATE columns as their own type, so their indexes serve a comparison; only a value
        // with a fraction of a second needs a TIMESTAMP, and one with an offset a TIMESTAMP WITH TIME ZONE.
        v.oracleType = stamp.utcOffsetMinutes() ? DPI_ORACLE_TYPE_TIMESTAMP_TZ
            : stamp.nanoseconds() != 0          ? DPI_ORACLE_TYPE_TIMESTAMP
                                                : DPI_ORACLE_TYPE_DATE;
        v.nativeType = DPI_NATIVE_TYPE_TIMESTAMP;
        break;
    }
    case FieldType::Number:
    case FieldType::Integer:
    case FieldType::Float:
        v.oracleType = DPI_ORACLE_TYPE_NUMBER;
        v.nativeType = DPI_NATIVE_TYPE_BYTES;
        bytes = value.toBytes();
        size = 64;
        break;
    default:
        bytes = value.toBytes();
        // Values beyond what SQL takes as RAW (2000 bytes) or VARCHAR2 (4000) go as LONG RAW and LONG,
        // which the server converts into BLOB and CLOB columns. Outputs have PL/SQL's 32767 bytes.
        if (value.type() == Value::Type::Bytes || bind.type == FieldType::Blob || bind.type == FieldType::Raw
            || bind.type == FieldType::LongRaw) {
            v.oracleType = bytes.size() > 2000 ? DPI_ORACLE_TYPE_LONG_RAW : DPI_ORACLE_TYPE_RAW;
        } else {
            v.oracleType = bytes.size() > 4000 ? DPI_ORACLE_TYPE_LONG_VARCHAR : DPI_ORACLE_TYPE_VARCHAR;
        }
        v.nativeType = DPI_NATIVE_TYPE_BYTES;
        size = uint32_t(std::max<qsizetype>(bytes.size(), bind.direction == ParamDirection::Input ? 1 : 32767));
        break;
    }
    if (dpiConn_newVar(m_conn.handle(), v.oracleType, v.nativeType, 1, size, 1, 0, nullptr, &v.var, &v.data)
        != DPI_SUCCESS)
        m_conn.raise();
    m_vars.push_back(v);
    v.data->isNull = 1;
    if (in && !value.isNull()) {
        if (v.nativeType == DPI_NATIVE_TYPE_TIMESTAMP) {
            const QDateTime clock = stamp.toDateTime(); // the clock reading at the value's own offset
            const int offset = stamp.utcOffsetMinutes().value_or(0);
            dpiTimestamp& ts = v.data->value.asTimestamp;
            ts = {};
            ts.year = int16_t(clock.date().year());
            ts.month = uint8_t(clock.date().month());
            ts.day = uint8_t(clock.date().day());
            ts.hour = uint8_t(clock.time().hour());
            ts.minute = uint8_t(clock.time().minute());
            ts.second = uint8_t(clock.time().second());
            ts.fsecond = stamp.nanoseconds();
            ts.tzHourOffset = int8_t(offset / 60);
            ts.tzMinuteOffset = int8_t(offset % 60);
            v.data->isNull = 0;
        } else if (v.nativeType == DPI_NATIVE_TYPE_BYTES && !bytes.isEmpty()) {
            check(dpiVar_setFromBytes(v.var, 0, bytes.constData(), uint32_t(bytes.size())));
        }
    }
    const QByteArray name = bind.name.toUtf8();
    check(dpiStmt_bindByName(m_stmt, name.constData(), uint32_t(name.size()), v.var));
    return v;
}

void OracleStatement::execute(const QString& sql, std::vector<Bind>& binds, bool needsResult)
{
    release();
    m_rowsAffected = 0;
    m_lastRowId = Value();
    if (!m_conn.isConnected())
        throw Error(QStringLiteral("Not connected to a database."));
    const QByteArray text = sql.toUtf8();
    check(dpiConn_prepareStmt(m_conn.handle(), 0, text.constData(), uint32_t(text.size()), nullptr, 0, &m_stmt));
    dpiStmtInfo info;
    check(dpiStmt_getInfo(m_stmt, &info));
    if (needsResult && !info.isQuery)
        throw Error(QStringLiteral("The statement returns no result set."));
    if (info.isQuery)
        check(dpiStmt_setPrefetchRows(m_stmt, PrefetchRows));
    // Oracle matches bind names without regard to case: one variable per name.
    std::vector<Variable> bound;
    QStringList boundNames;
    for (const Bind& b : binds) {
        const QString key = Ttools01::UpperText(b.name);
        const qsizetype seen = boundNames.indexOf(key);
        bound.push_back(seen >= 0 ? bound[size_t(seen)] : bindOne(b));
        boundNames << key;
    }
    uint32_t columns = 0;
    const dpiExecMode mode = m_conn.autoCommit() ? DPI_MODE_EXEC_COMMIT_ON_SUCCESS : DPI_MODE_EXEC_DEFAULT;
    check(dpiStmt_execute(m_stmt, mode, &columns));
    if (columns > 0) {
        describe(columns);
    } else {
        if (info.isDML) {
            uint64_t count = 0;
            check(dpiStmt_getRowCount(m_stmt, &count));
            m_rowsAffected = qint64(count);
            dpiRowid* rowid = nullptr;
            if (info.statementType == DPI_STMT_TYPE_INSERT && dpiStmt_getLastRowid(m_stmt, &rowid) == DPI_SUCCESS
                && rowid) {
                const char* s = nullptr;
                uint32_t len = 0;
                if (dpiRowid_getStringValue(rowid, &s, &len) == DPI_SUCCESS)
                    m_lastRowId = Value::fromUtf8(QByteArrayView(s, len));
            }
        }
    }
    for (size_t i = 0; i < binds.size(); ++i) {
        Bind& b = binds[i];
        if (b.direction == ParamDirection::Input)
            continue;
        const Variable& v = bound[i];
        if (b.type == FieldType::Cursor) {
            b.value = Value();
            if (!v.data->isNull) {
                dpiStmt* cursor = v.data->value.asStmt;
                check(dpiStmt_addRef(cursor));
                b.cursor = std::make_unique<OracleStatement>(m_conn, cursor);
            }
        } else {
            b.value = readValue(v.oracleType, v.nativeType, v.data, nullptr);
        }
    }
}

Value OracleStatement::readValue(quint32 oracleType, quint32 nativeType, dpiData* data, TextArena* texts)
{
    if (data->isNull)
        return {};
    switch (nativeType) {
    case DPI_NATIVE_TYPE_BYTES: {
        const dpiBytes& b = data->value.asBytes;
        const QByteArrayView view(b.ptr, b.length);
        if (oracleType == DPI_ORACLE_TYPE_NUMBER)
            return Value::fromNumberText(view, texts);
        if (oracleType == DPI_ORACLE_TYPE_RAW || oracleType == DPI_ORACLE_TYPE_LONG_RAW)
            return Value::fromBytes(view, texts);
        return Value::fromUtf8(view, texts);
    }
    case DPI_NATIVE_TYPE_INT64:
        return Value::fromInteger(data->value.asInt64);
    case DPI_NATIVE_TYPE_UINT64:
        return Value::fromNumberText(QByteArray::number(qulonglong(data->value.asUint64)));
    case DPI_NATIVE_TYPE_FLOAT:
        return Value::fromFloat(double(data->value.asFloat));
    case DPI_NATIVE_TYPE_DOUBLE:
        return Value::fromFloat(data->value.asDouble);
    case DPI_NATIVE_TYPE_BOOLEAN:
        return Value::fromInteger(data->value.asBoolean ? 1 : 0);
    case DPI_NATIVE_TYPE_TIMESTAMP: {
        const dpiTimestamp& ts = data->value.asTimestamp;
        const QDateTime clock(QDate(ts.year, ts.month, ts.day), QTime(ts.hour, ts.minute, ts.second), Qt::UTC);
        const bool zoned = oracleType == DPI_ORACLE_TYPE_TIMESTAMP_TZ || oracleType == DPI_ORACLE_TYPE_TIMESTAMP_LTZ;
        // Both offset parts carry the sign of the offset.
        return Value::fromTimestamp(clock, ts.fsecond,
                                    zoned ? std::optional<int>(ts.tzHourOffset * 60 + ts.tzMinuteOffset) : std::nullopt);
    }
    case DPI_NATIVE_TYPE_INTERVAL_DS:
    case DPI_NATIVE_TYPE_INTERVAL_YM:
        return Value::fromText(intervalText(data, nativeType));
    case DPI_NATIVE_TYPE_ROWID: {
        const char* s = nullptr;
        uint32_t len = 0;
        check(dpiRowid_getStringValue(data->value.asRowid, &s, &len));
        return Value::fromUtf8(QByteArrayView(s, len));
    }
    case DPI_NATIVE_TYPE_LOB:
        // CLOB, NCLOB and BLOB columns are defined as LONG types and never come here: only BFILE does, whose
        // file stays on the server.
        return Value::fromText(QStringLiteral("(BFILE)"));
    default:
        // Objects, JSON and nested cursors have no cell form here.
        return Value::fromText(QStringLiteral("(unsupported type)"));
    }
}

int OracleStatement::fetch(int maxRows, CellVector& cells, TextArena* texts)
{
    if (!m_stmt || m_columns.empty() || maxRows <= 0)
        return 0;
    int rows = 0;
    while (rows < maxRows && m_more) {
        // Each round trip asks for what this call still needs, so a first page of 30 and a later "fetch
        // everything" both cost as few round trips as their sizes allow, and no row is read ahead.
        const uint32_t want = uint32_t(std::min<qint64>(maxRows - rows, MaxFetchArraySize));
        defineColumns(want);
        check(dpiStmt_setFetchArraySize(m_stmt, want));
        uint32_t bufferRow = 0;
        uint32_t fetched = 0;
        int more = 0;
        check(dpiStmt_fetchRows(m_stmt, want, &bufferRow, &fetched, &more));
        for (uint32_t r = 0; r < fetched; ++r) {
            for (const Variable& c : m_columns)
                cells.push_back(readValue(c.oracleType, c.nativeType, &c.data[bufferRow + r], texts));
        }
        rows += int(fetched);
        m_more = more != 0;
        if (fetched == 0)
            m_more = false;
    }
    return rows;
}

} // namespace db
