/*
 * Implements the scripted driver behind db::Session. While a ScriptedDriver lives, the driver
 * factory hands out ScriptedConnection objects, and their statements are ScriptedStatement objects
 * that keep a reference back to the driver. Each execute first records the SQL text and its input
 * binds in the driver's transcript. It then looks up the queued Answer for that exact text and
 * turns it into a result set, a row count, OUT values, nested cursor statements or a thrown
 * db::Error. Connections and statements share the driver's lost flag, connect error, last connect
 * parameters and cancel counter, so the driver must outlive every connection and statement it
 * made.
 */
#include "scripteddriver.h"

#include "db/dberror.h"

// A statement whose rows come from its own Result copy. The two-argument constructor builds the
// statement handed out for a REF CURSOR OUT bind; that statement already holds the cursor's rows
// and is fetched without any execute.
class ScriptedStatement : public db::Statement {
public:
    explicit ScriptedStatement(ScriptedDriver& driver) : m_driver(driver) {}
    explicit ScriptedStatement(ScriptedDriver& driver, const ScriptedDriver::Result& result)
        : m_driver(driver), m_result(result)
    {
    }

    void execute(const QString& sql, std::vector<db::Bind>& binds, bool needsResult) override
    {
        // The text is recorded before anything can fail, so a text that raises an error, or that
        // arrives after loseConnections, still appears in the transcript. Types are kept for every
        // bind, but values only for Input and InputOutput binds.
        ScriptedDriver::Sent sent{sql, {}, {}};
        for (const db::Bind& b : binds) {
            sent.types.insert(b.name, b.type);
            if (b.direction == db::ParamDirection::Input || b.direction == db::ParamDirection::InputOutput)
                sent.binds.insert(b.name, b.value);
        }
        m_driver.m_transcript.append(sent);
        // The lost check comes before the lookup. A lost connection therefore raises error 3114
        // even for texts that have an answer, and it consumes none of the queued answers.
        if (m_driver.m_lost)
            throw db::Error(QStringLiteral("ORA-03114: not connected to ORACLE"), 3114);
        const ScriptedDriver::Answer& a = m_driver.answer(sql);
        if (!a.error.isEmpty())
            throw db::Error(a.error, a.errorCode);
        // A caller that needs rows fails when the answer has no result set, e.g. an answer filled
        // in only by onCount.
        if (needsResult && !a.rows)
            throw db::Error(QStringLiteral("The statement returns no result set."));
        // Resetting the fetch position means a re-executed statement fetches from its first row
        // again.
        m_result = a.rows.value_or(ScriptedDriver::Result{});
        m_next = 0;
        m_rowsAffected = a.rowsAffected;
        m_lastRowId = a.lastRowId;
        // Every bind other than Input then receives its OUT value by name, and a name missing from
        // outValues gets a default db::Value. A Cursor bind whose name is in cursors gets a new
        // ScriptedStatement over that Result instead.
        for (db::Bind& b : binds) {
            if (b.direction == db::ParamDirection::Input)
                continue;
            if (b.type == db::FieldType::Cursor && a.cursors.contains(b.name))
                b.cursor = std::make_unique<ScriptedStatement>(m_driver, a.cursors.value(b.name));
            else
                b.value = a.outValues.value(b.name);
        }
    }

    QList<db::FieldInfo> fields() const override { return m_result.fields; }

    // Appends cells row by row, one per field. A row shorter than fields is padded with default
    // values, and the extra values of a longer row are dropped: with two fields, row {1} pushes 1
    // and an empty value. Returns the number of rows appended, which is 0 once all rows were
    // fetched. The text arena is not used.
    int fetch(int maxRows, db::CellVector& cells, db::TextArena*) override
    {
        int rows = 0;
        while (rows < maxRows && m_next < m_result.rows.size()) {
            const QList<db::Value>& row = m_result.rows[m_next++];
            for (qsizetype i = 0; i < m_result.fields.size(); ++i)
                cells.push_back(i < row.size() ? row[i] : db::Value());
            ++rows;
        }
        return rows;
    }

    qint64 rowsAffected() const override { return m_rowsAffected; }
    db::Value lastRowId() const override { return m_lastRowId; }

private:
    ScriptedDriver& m_driver;
    ScriptedDriver::Result m_result;
    qsizetype m_next = 0;
    qint64 m_rowsAffected = 0;
    db::Value m_lastRowId;
};

class ScriptedConnection : public db::Connection {
public:
    explicit ScriptedConnection(ScriptedDriver& driver) : m_driver(driver) {}

    // The parameters are stored before the scripted error is checked, so lastConnect also shows a
    // failed attempt. A successful open clears the lost flag for every connection of this driver,
    // since the flag is shared.
    void open(const db::ConnectParams& params) override
    {
        m_driver.m_lastConnect = params;
        if (!m_driver.m_connectError.isEmpty())
            throw db::Error(m_driver.m_connectError);
        m_driver.m_lost = false;
        m_open = true;
    }
    void close() override { m_open = false; }
    bool isConnected() const override { return m_open && !m_driver.m_lost; }
    bool ping() override { return isConnected(); }
    // Only counts the call; nothing running is interrupted.
    void cancel() override { ++m_driver.m_cancels; }
    std::unique_ptr<db::Statement> createStatement() override
    {
        return std::make_unique<ScriptedStatement>(m_driver);
    }
    QString rowIdName() const override { return QStringLiteral("ROWID"); }

private:
    ScriptedDriver& m_driver;
    bool m_open = false;
};

ScriptedDriver::ScriptedDriver()
{
    // The factory ignores the parameters and captures this, so the driver must outlive the
    // sessions it connects.
    db::setDriverFactory([this](const db::ConnectParams&) { return connection(); });
}

ScriptedDriver::~ScriptedDriver()
{
    // Leaves an empty factory, whatever was installed before this driver.
    db::setDriverFactory({});
}

std::unique_ptr<db::Connection> ScriptedDriver::connection()
{
    return std::make_unique<ScriptedConnection>(*this);
}

// Each call appends a fresh Answer to the queue of that text and returns it for filling in. Texts
// are compared exactly, with no trimming or case folding.
ScriptedDriver::Answer& ScriptedDriver::on(const QString& sql)
{
    std::deque<Answer>& queue = m_answers[sql];
    queue.emplace_back();
    return queue.back();
}

void ScriptedDriver::onRows(const QString& sql, const QStringList& columns, const QList<QList<db::Value>>& rows)
{
    on(sql).rows = table(columns, rows);
}

void ScriptedDriver::onCount(const QString& sql, qint64 rowsAffected)
{
    on(sql).rowsAffected = rowsAffected;
}

void ScriptedDriver::onError(const QString& sql, const QString& message, int code)
{
    Answer& a = on(sql);
    a.error = message;
    a.errorCode = code;
}

// Each column's type comes from the first row holding a non-NULL value in that column, and the
// scan of that column then stops. Number, Integer, Float, DateTime and Bytes map to field types;
// any other value type, or a column with no such value, stays String. E.g. a column holding NULL,
// then an Integer 5, then text becomes Integer.
ScriptedDriver::Result ScriptedDriver::table(const QStringList& columns, const QList<QList<db::Value>>& rows)
{
    Result r;
    r.rows = rows;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        db::FieldInfo f;
        f.name = columns[c];
        f.type = db::FieldType::String;
        for (const QList<db::Value>& row : rows) {
            if (c >= row.size() || row[c].isNull())
                continue;
            switch (row[c].type()) {
            case db::Value::Type::Number: f.type = db::FieldType::Number; break;
            case db::Value::Type::Integer: f.type = db::FieldType::Integer; break;
            case db::Value::Type::Float: f.type = db::FieldType::Float; break;
            case db::Value::Type::DateTime: f.type = db::FieldType::DateTime; break;
            case db::Value::Type::Bytes: f.type = db::FieldType::Blob; break;
            default: break;
            }
            break;
        }
        r.fields.append(f);
    }
    return r;
}

// An unknown text raises an error in strict mode; otherwise it gets the empty answer, with no rows
// and no error. With two or more answers queued, the front one is moved into m_current and
// removed, so the returned reference stays valid only until the next lookup. The last answer is
// never removed: queued answers A, B give A, B, B, B.
const ScriptedDriver::Answer& ScriptedDriver::answer(const QString& sql)
{
    auto it = m_answers.find(sql);
    if (it == m_answers.end()) {
        if (m_strict)
            throw db::Error(QStringLiteral("ScriptedDriver has no answer for: ") + sql);
        return m_empty;
    }
    std::deque<Answer>& queue = it.value();
    if (queue.size() > 1) {
        m_current = std::move(queue.front());
        queue.pop_front();
        return m_current;
    }
    return queue.front();
}

// The SQL texts of the transcript in the order they were sent, duplicates included.
QStringList ScriptedDriver::sentTexts() const
{
    QStringList texts;
    for (const Sent& s : m_transcript)
        texts << s.sql;
    return texts;
}
