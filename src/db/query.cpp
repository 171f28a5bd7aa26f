/*
 * Keeps a query's SQL lines, finds its named parameters through SqlScan and builds Bind lists for
 * statements from the session's connection. setSql keeps m_params index-aligned with m_refs, which
 * binds() relies on. open() first tries an editable run that reads row identifiers, then the text
 * as given.
 */
#include "db/query.h"

#include "base/ttools01.h"
#include "db/dberror.h"
#include "db/session.h"

namespace db {

Query::Query(Session* session, QObject* parent) : Dataset(session, parent) {}

void Query::setSql(const QStringList& lines)
{
    close();
    m_sql = lines;
    // m_params is rebuilt one-to-one with m_refs, each typed String and Input, so values assigned
    // before the change are dropped.
    m_refs = SqlScan::params(text());
    m_params.clear();
    for (const ParamRef& ref : m_refs)
        m_params.append(Param(ref.name, FieldType::String, ParamDirection::Input));
}

void Query::addSql(const QString& line)
{
    QStringList lines = m_sql;
    lines.append(line);
    setSql(lines);
}

Param* Query::findParam(const QString& name)
{
    // The key is upper-cased and compared exactly, so a match needs stored names in upper case.
    const QString key = Ttools01::UpperText(name);
    for (Param& p : m_params) {
        if (p.name() == key)
            return &p;
    }
    return nullptr;
}

Param& Query::paramByName(const QString& name)
{
    Param* p = findParam(name);
    if (!p)
        throw Error(QStringLiteral("Parameter '%1' not found").arg(name));
    return *p;
}

// A parameter left untyped travels as its value's kind, so the server never reads a date or number from
// text by its own session formats.
static FieldType bindType(const Param& p)
{
    if (p.type() != FieldType::String)
        return p.type();
    // Example: an untyped parameter given setInteger(10) binds as Integer; one given setString
    // stays String.
    switch (p.value().type()) {
    case Value::Type::DateTime: return FieldType::DateTime;
    case Value::Type::Integer: return FieldType::Integer;
    case Value::Type::Float: return FieldType::Float;
    case Value::Type::Number: return FieldType::Number;
    default: return FieldType::String;
    }
}

std::vector<Bind> Query::binds() const
{
    std::vector<Bind> result;
    for (qsizetype i = 0; i < m_params.size(); ++i) {
        const Param& p = m_params[i];
        if (!p.isAssigned())
            continue;
        // A parameter written several ways in the text gets one Bind per spelling, all sharing its
        // value and type.
        for (const QString& spelling : m_refs[i].spellings)
            result.push_back({spelling, ParamDirection::Input, bindType(p), p.value(), {}});
    }
    return result;
}

void Query::open()
{
    close();
    Connection& conn = connection();
    session()->resetCancel();
    std::vector<Bind> values = binds();
    const QString sqlText = text();
    if (!readOnly()) {
        const SingleTable table = SqlScan::singleTable(sqlText);
        if (table.ok) {
            std::unique_ptr<Statement> statement = conn.createStatement();
            try {
                statement->execute(SqlScan::withRowId(sqlText, table, conn.rowIdName()), values, true);
                if (!statement->fields().isEmpty()) {
                    // The row identifier is taken to be the last field, e.g. index 3 after three
                    // selected columns.
                    const int rowId = int(statement->fields().size()) - 1;
                    openResult(std::move(statement), table.table, rowId);
                    return;
                }
            } catch (const Error&) {
                // A source without row identifiers (a view, say): the text as given, read-only. A
                // cancelled or lost statement is not run again.
                if (!conn.isConnected() || session()->cancelRequested())
                    throw;
            }
        }
    }
    // Reached when read-only, when the text is not over one table, when the editable run gave no
    // fields, or when it failed while still connected and not cancelled.
    std::unique_ptr<Statement> statement = conn.createStatement();
    statement->execute(sqlText, values, true);
    openResult(std::move(statement));
}

void Query::execute()
{
    close();
    // Cleared first, so a failed run leaves 0 rather than the previous count.
    m_rowsAffected = 0;
    std::vector<Bind> values = binds();
    std::unique_ptr<Statement> statement = connection().createStatement();
    statement->execute(text(), values);
    m_rowsAffected = statement->rowsAffected();
}

} // namespace db
