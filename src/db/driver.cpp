/*
 * Holds the driver layer's shared pieces: the interfaces' out-of-line destructors, the field type
 * names, the large-object test and the choice of driver. createConnection asks the process-wide
 * factory first. Only when none is installed does it pick SQLite for a local session and Oracle
 * for anything else. setDriverFactory swaps that factory, and an empty one brings the built-in
 * choice back.
 */
#include "db/driver.h"

#include "db/oracle/oracledriver.h"
#include "db/sqlite/sqlitedriver.h"

namespace db {

Statement::~Statement() = default;
Connection::~Connection() = default;

QString fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::String: return QStringLiteral("STRING");
    case FieldType::FixedChar: return QStringLiteral("CHAR");
    case FieldType::Number: return QStringLiteral("NUMBER");
    case FieldType::Integer: return QStringLiteral("INTEGER");
    case FieldType::Float: return QStringLiteral("FLOAT");
    case FieldType::DateTime: return QStringLiteral("DATE");
    case FieldType::Clob: return QStringLiteral("CLOB");
    case FieldType::Blob: return QStringLiteral("BLOB");
    case FieldType::Raw: return QStringLiteral("RAW");
    case FieldType::Long: return QStringLiteral("LONG");
    case FieldType::LongRaw: return QStringLiteral("LONG RAW");
    case FieldType::RowId: return QStringLiteral("ROWID");
    case FieldType::Cursor: return QStringLiteral("CURSOR");
    case FieldType::Unknown: break;
    }
    return QStringLiteral("UNKNOWN");
}

// LONG and LONG RAW count as large objects alongside CLOB and BLOB, so the grid keeps all four
// read-only.
bool isLobType(FieldType type)
{
    return type == FieldType::Clob || type == FieldType::Blob || type == FieldType::Long
        || type == FieldType::LongRaw;
}

// A function-local static is built on first use, so a factory installed before any connect is
// already in place.
static DriverFactory& installedFactory()
{
    static DriverFactory factory;
    return factory;
}

std::unique_ptr<Connection> createConnection(const ConnectParams& params)
{
    // An empty std::function tests false, so only an installed factory is called.
    if (installedFactory())
        return installedFactory()(params);
    if (params.kind == ConnectParams::Kind::Local)
        return std::make_unique<SqliteConnection>();
    return std::make_unique<OracleConnection>();
}

void setDriverFactory(DriverFactory factory)
{
    installedFactory() = std::move(factory);
}

} // namespace db
