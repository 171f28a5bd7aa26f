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

bool isLostConnection(const dpiErrorInfo& info)
{
    static const int lost[] = {3113, 3114, 3135, 1012, 28, 1092};
    if (std::find(std::begin(lost), std::end(lost), info.code) != std::end(lost))
        return true;
    const QByteArray message(info.message, int(info.messageLength));
    // DPI-1010 not connected, DPI-1080 connection closed by ORA-nnnnn
    return message.startsWith("DPI-1010") || message.startsWith("DPI-1080");
}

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

QString intervalText(const dpiData* data, quint32 nativeType)
{
    if (nativeType == DPI_NATIVE_TYPE_INTERVAL_YM) {
        const dpiIntervalYM& v = data->value.asIntervalYM;
        const bool negative = v.years < 0 || v.months < 0;
        return QStringLiteral("%1%2-%3")
            .arg(negative ? u'-' : u'+')
            .arg(std::abs(v.years), 9, 10, QLatin1Char('0'))
            .arg(std::abs(v.months), 2, 10, QLatin1Char('0'));
    }
    const dpiIntervalDS& v = data->value.asIntervalDS;
    const bool negative = v.days < 0 || v.hours < 0 || v.minutes < 0 || v.seconds < 0 || v.fseconds < 0;
    return QStringLiteral("%1%2 %3:%4:%5.%6")
        .arg(negative ? u'-' : u'+')
        .arg(std::abs(v.days), 9, 10, QLatin1Char('0'))
        .arg(std::abs(v.hours), 2, 10, QLatin1Char('0'))
        .arg(std::abs(v.minutes), 2, 10, QLatin1Char('0'))
        .arg(std::abs(v.seconds), 2, 10, QLatin1Char('0'))
        .arg(std::abs(v.fseconds) / 1000, 6, 10, QLatin1Char('0'));
}

} // namespace

// ---- OracleConnection ----

OracleConnection::~OracleConnection()
{
    close();
}

void OracleConnection::raise()
{
    dpiErrorInfo info{};
    if (dpiContext* context = oracleContext().existing())
        dpiContext_getError(context, &info);
    if (isLostConnection(info))
        m_lost = true;
    QString message = QString::fromUtf8(info.message, int(info.messageLength)).trimmed();
    if (message.isEmpty())
        message = QStringLiteral("Unknown Oracle error");
    throw Error(message, info.code);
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
    dpiErrorInfo info{};
    dpiContext_getError(oracleContext().existing(), &info);
    if (isLostConnection(info))
        m_lost = true;
    return false;
}

void OracleConnection::cancel()
{
    std::lock_guard lock(m_cancelLock);
    if (m_conn)
        dpiConn_breakExecution(m_conn);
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
    m_defined = false;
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
        m_columns.push_back(c);
    }
}

void OracleStatement::defineColumns(quint32 arraySize)
{
    check(dpiStmt_setFetchArraySize(m_stmt, arraySize));
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Variable& c = m_columns[i];
        dpiQueryInfo info;
        check(dpiStmt_getQueryInfo(m_stmt, uint32_t(i + 1), &info));
        // Only texts and RAW need a buffer size; every other type has its own.
        const bool sized = c.nativeType == DPI_NATIVE_TYPE_BYTES && c.oracleType != DPI_ORACLE_TYPE_NUMBER;
        const uint32_t size = sized ? info.typeInfo.clientSizeInBytes : 0;
        if (dpiConn_newVar(m_conn.handle(), c.oracleType, c.nativeType, arraySize, size, 1, 0,
                           info.typeInfo.objectType, &c.var, &c.data)
            != DPI_SUCCESS)
            m_conn.raise();
        check(dpiStmt_define(m_stmt, uint32_t(i + 1), c.var));
    }
    m_defined = true;
}

OracleStatement::Variable OracleStatement::bindOne(const Bind& bind)
{
    Variable v;
    const bool in = bind.direction == ParamDirection::Input || bind.direction == ParamDirection::InputOutput;
    const Value& value = bind.value;
    uint32_t size = 0;
    QByteArray bytes;
    switch (bind.type) {
    case FieldType::Cursor:
        v.oracleType = DPI_ORACLE_TYPE_STMT;
        v.nativeType = DPI_NATIVE_TYPE_STMT;
        break;
    case FieldType::DateTime: {
        // A DATE meets DATE columns as their own type, so their indexes serve a comparison; only a value
        // with a fraction of a second needs a TIMESTAMP.
        const QTime time = in ? value.toDateTime().time() : QTime();
        v.oracleType = time.isValid() && time.msec() != 0 ? DPI_ORACLE_TYPE_TIMESTAMP : DPI_ORACLE_TYPE_DATE;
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
            const QDateTime dt = value.toDateTime();
            if (!dt.isValid())
                throw Error(QStringLiteral("'%1' is not a valid date and time for :%2").arg(value.toString(), bind.name));
            dpiTimestamp& ts = v.data->value.asTimestamp;
            ts = {};
            ts.year = int16_t(dt.date().year());
            ts.month = uint8_t(dt.date().month());
            ts.day = uint8_t(dt.date().day());
            ts.hour = uint8_t(dt.time().hour());
            ts.minute = uint8_t(dt.time().minute());
            ts.second = uint8_t(dt.time().second());
            ts.fsecond = uint32_t(dt.time().msec()) * 1000000u;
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
    if (needsResult) {
        dpiStmtInfo info;
        check(dpiStmt_getInfo(m_stmt, &info));
        if (!info.isQuery)
            throw Error(QStringLiteral("The statement returns no result set."));
    }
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
        dpiStmtInfo info;
        check(dpiStmt_getInfo(m_stmt, &info));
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
            b.value = readValue(v.oracleType, v.nativeType, v.data);
        }
    }
}

Value OracleStatement::readValue(quint32 oracleType, quint32 nativeType, dpiData* data)
{
    if (data->isNull)
        return {};
    switch (nativeType) {
    case DPI_NATIVE_TYPE_BYTES: {
        const dpiBytes& b = data->value.asBytes;
        const QByteArrayView view(b.ptr, b.length);
        if (oracleType == DPI_ORACLE_TYPE_NUMBER)
            return Value::fromNumberText(view);
        if (oracleType == DPI_ORACLE_TYPE_RAW || oracleType == DPI_ORACLE_TYPE_LONG_RAW)
            return Value::fromBytes(view);
        return Value::fromUtf8(view);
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
        return Value::fromDateTime(QDateTime(QDate(ts.year, ts.month, ts.day),
                                             QTime(ts.hour, ts.minute, ts.second, int(ts.fsecond / 1000000)), Qt::UTC));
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
    case DPI_NATIVE_TYPE_LOB: {
        if (oracleType == DPI_ORACLE_TYPE_BFILE)
            return Value::fromText(QStringLiteral("(BFILE)"));
        dpiLob* lob = data->value.asLOB;
        uint64_t size = 0;
        check(dpiLob_getSize(lob, &size));
        uint64_t bufferSize = 0;
        check(dpiLob_getBufferSize(lob, size, &bufferSize));
        QByteArray buffer(qsizetype(bufferSize), Qt::Uninitialized);
        uint64_t read = bufferSize;
        if (size > 0)
            check(dpiLob_readBytes(lob, 1, size, buffer.data(), &read));
        else
            read = 0;
        buffer.truncate(qsizetype(read));
        if (oracleType == DPI_ORACLE_TYPE_BLOB || oracleType == DPI_ORACLE_TYPE_BFILE)
            return Value::fromBytes(buffer);
        return Value::fromUtf8(buffer);
    }
    default:
        // Objects, JSON and nested cursors have no cell form here.
        return Value::fromText(QStringLiteral("(unsupported type)"));
    }
}

int OracleStatement::fetch(int maxRows, std::vector<Value>& cells)
{
    if (!m_stmt || m_columns.empty() || maxRows <= 0)
        return 0;
    if (!m_defined)
        defineColumns(uint32_t(std::clamp(maxRows, 1, 1000)));
    int rows = 0;
    while (rows < maxRows && m_more) {
        uint32_t bufferRow = 0;
        uint32_t fetched = 0;
        int more = 0;
        check(dpiStmt_fetchRows(m_stmt, uint32_t(std::min(maxRows - rows, 1000)), &bufferRow, &fetched, &more));
        for (uint32_t r = 0; r < fetched; ++r) {
            for (const Variable& c : m_columns)
                cells.push_back(readValue(c.oracleType, c.nativeType, &c.data[bufferRow + r]));
        }
        rows += int(fetched);
        m_more = more != 0;
        if (fetched == 0)
            m_more = false;
    }
    return rows;
}

} // namespace db
