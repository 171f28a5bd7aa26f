/*
 * Builds and runs an anonymous PL/SQL block that calls a stored procedure or function by name.
 * Parameters are kept in creation order. text() turns them into the block, binding each argument
 * by its quoted name to a placeholder :P1, :P2 … taken from its list index, and the Result
 * parameter to :RESULT. run() sends the input values through a new statement of the connection and
 * copies the returned values back into the parameters; open() then opens the first returned cursor
 * as the result set.
 */
#include "db/storedproc.h"

#include "base/ttools01.h"
#include "db/dberror.h"

#include <QRegularExpression>

namespace db {

namespace {

FieldType fieldTypeOf(StoredProc::ParamType type)
{
    switch (type) {
    case StoredProc::ParamType::Number: return FieldType::Number;
    case StoredProc::ParamType::Date: return FieldType::DateTime;
    case StoredProc::ParamType::Cursor: return FieldType::Cursor;
    // String leaves the switch to share the final return, which also covers a value outside the
    // enum.
    case StoredProc::ParamType::String: break;
    }
    return FieldType::String;
}

// A simple name is upper-cased and quoted; a quoted one is kept. Anything else cannot reach the text.
QString quotedIdentifier(const QString& part, const QString& whole)
{
    // A simple name starts with a letter and goes on with letters, digits, _, $ or #; upper-casing
    // it before quoting keeps the server's case folding, so emp becomes "EMP".
    static const QRegularExpression simple(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
    static const QRegularExpression quoted(QStringLiteral("^\"[^\"]+\"$"));
    if (simple.match(part).hasMatch())
        return u'"' + Ttools01::UpperText(part) + u'"';
    if (quoted.match(part).hasMatch())
        return part;
    // `whole` is the full dotted name, so the error shows the whole path rather than the bad part.
    throw Error(QStringLiteral("'%1' is not a valid name").arg(whole));
}

QString quotedPath(const QString& name)
{
    const QString trimmed = Ttools01::TrimText(name);
    if (trimmed.isEmpty())
        throw Error(QStringLiteral("No procedure name given"));
    QStringList parts;
    qsizetype start = 0;
    bool inQuotes = false;
    // The loop runs one past the end so the last part is flushed at i == size, and dots inside
    // double quotes do not split: scott."My.Pkg".run gives "SCOTT"."My.Pkg"."RUN". An empty part,
    // as in a..b or a trailing dot, matches neither pattern and throws.
    for (qsizetype i = 0; i <= trimmed.size(); ++i) {
        if (i < trimmed.size() && trimmed.at(i) == u'"')
            inQuotes = !inQuotes;
        if (i == trimmed.size() || (!inQuotes && trimmed.at(i) == u'.')) {
            parts << quotedIdentifier(trimmed.mid(start, i - start), trimmed);
            start = i + 1;
        }
    }
    return parts.join(u'.');
}

} // namespace

StoredProc::StoredProc(Session* session, QObject* parent) : Dataset(session, parent) {}

void StoredProc::setProcName(const QString& name)
{
    close();
    m_procName = name;
}

void StoredProc::clearParams()
{
    close();
    m_params.clear();
}

Param& StoredProc::createParam(ParamType type, const QString& name, ParamDirection direction)
{
    // Trimming and upper-casing here and in findParam makes lookups case-blind; a duplicate name
    // is not rejected, and findParam returns the first.
    m_params.append(Param(Ttools01::UpperText(Ttools01::TrimText(name)), fieldTypeOf(type), direction));
    return m_params.last();
}

Param* StoredProc::findParam(const QString& name)
{
    const QString key = Ttools01::UpperText(Ttools01::TrimText(name));
    for (Param& p : m_params) {
        if (p.name() == key)
            return &p;
    }
    return nullptr;
}

Param& StoredProc::paramByName(const QString& name)
{
    Param* p = findParam(name);
    if (!p)
        throw Error(QStringLiteral("Parameter '%1' not found").arg(name));
    return *p;
}

QString StoredProc::text() const
{
    QString result;
    QStringList arguments;
    // Placeholders follow the list index and not the argument count, so with the Result parameter
    // first the arguments start at :P2. run() binds by the same index, which keeps the two in
    // step.
    for (qsizetype i = 0; i < m_params.size(); ++i) {
        const Param& p = m_params[i];
        if (p.direction() == ParamDirection::Result) {
            if (!result.isEmpty())
                throw Error(QStringLiteral("A function has only one result parameter"));
            result = QStringLiteral(":RESULT := ");
            continue;
        }
        // A parameter with id as its name gives "ID" => :P2; a name with a dot or blank throws
        // here instead of reaching the SQL.
        arguments << quotedIdentifier(p.name(), p.name()) + QStringLiteral(" => :P%1").arg(i + 1);
    }
    QString call = quotedPath(m_procName);
    // A call with no arguments is written without parentheses.
    if (!arguments.isEmpty())
        call += u'(' + arguments.join(QStringLiteral(", ")) + u')';
    return QStringLiteral("BEGIN ") + result + call + QStringLiteral("; END;");
}

std::vector<Bind> StoredProc::run()
{
    close();
    const QString sql = text();
    std::vector<Bind> binds;
    for (qsizetype i = 0; i < m_params.size(); ++i) {
        const Param& p = m_params[i];
        const QString bindName = p.direction() == ParamDirection::Result ? QStringLiteral("RESULT")
                                                                         : QStringLiteral("P%1").arg(i + 1);
        // Output and Result binds go out as NULL; only Input and InputOutput send the parameter's
        // value.
        const bool sendsValue = p.direction() == ParamDirection::Input || p.direction() == ParamDirection::InputOutput;
        binds.push_back({bindName, p.direction(), p.type(), sendsValue ? p.value() : Value(), {}});
    }
    std::unique_ptr<Statement> statement = connection().createStatement();
    statement->execute(sql, binds);
    // binds keep the parameter order, so bind i belongs to m_params[i]; every non-Input parameter
    // takes the value the driver left in its bind.
    for (qsizetype i = 0; i < m_params.size(); ++i) {
        if (m_params[i].direction() != ParamDirection::Input)
            m_params[i].setValue(binds[size_t(i)].value);
    }
    return binds;
}

void StoredProc::execute()
{
    run();
}

void StoredProc::open()
{
    std::vector<Bind> binds = run();
    for (Bind& b : binds) {
        // Only the first bind that is not Input, has cursor type and holds a cursor is opened; any
        // later cursors are dropped along with binds.
        if (b.direction != ParamDirection::Input && b.type == FieldType::Cursor && b.cursor) {
            openResult(std::move(b.cursor));
            return;
        }
    }
    // This is reached after the procedure has already run and its output parameters are filled.
    throw Error(QStringLiteral("The procedure returned no cursor."));
}

} // namespace db
