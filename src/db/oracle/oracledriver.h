#pragma once
// The Oracle driver on ODPI-C. ODPI-C loads the Oracle Client at run time: without one, connecting fails
// with its message (DPI-1047 ...). Texts and values travel as AL32UTF8; NUMBER arrives as exact text, LOB
// contents with their rows, timestamps with nanoseconds and their offset.
#include "db/driver.h"

#include <atomic>
#include <mutex>

struct dpiConn;
struct dpiStmt;
struct dpiVar;
struct dpiData;

namespace db {

// The ODPI-C version the program was built with, and the Oracle Client's ("19.21.0.0.0") once a connection
// loaded it; empty before that. Asking never loads the client.
QString OdpiVersion();
QString OracleClientVersion();

// An ODPI-C failure as users see it: ORA numbers written as Oracle writes them (ORA-03113), the ORA code
// even where ODPI-C wraps it in its own message, and whether it means the session is gone.
struct OracleFailure {
    QString message;
    int code = 0;
    bool lostConnection = false;

    static OracleFailure from(int code, const QString& text);
};

class OracleConnection : public Connection {
public:
    OracleConnection() = default;
    ~OracleConnection() override;

    void open(const ConnectParams& params) override;
    void close() override;
    bool isConnected() const override { return m_conn && !m_lost; }
    bool ping() override;
    // Raises when the break could not be sent, so the caller can tell the user the statement still runs.
    void cancel() override;
    std::unique_ptr<Statement> createStatement() override;
    QString rowIdName() const override { return QStringLiteral("ROWID"); }

    dpiConn* handle() const { return m_conn; }
    bool autoCommit() const { return m_autoCommit; }
    // Raises the last ODPI-C error of this thread; notes a lost connection (ORA-03113, DPI-1080 ...).
    [[noreturn]] void raise();

    // The connect string for `params`: the net service name, or a descriptor built from host:port:SID.
    static QString connectString(const ConnectParams& params);

private:
    OracleFailure lastFailure();

    dpiConn* m_conn = nullptr;
    std::atomic<bool> m_lost = false; // set by a failed cancel on another thread too
    bool m_autoCommit = true;
    std::mutex m_cancelLock; // close() against cancel() from another thread
};

class OracleStatement : public Statement {
public:
    explicit OracleStatement(OracleConnection& connection) : m_conn(connection) {}
    // A REF CURSOR returned through an output parameter: already executed, ready to fetch.
    OracleStatement(OracleConnection& connection, dpiStmt* cursor);
    ~OracleStatement() override;

    void execute(const QString& sql, std::vector<Bind>& binds, bool needsResult) override;
    QList<FieldInfo> fields() const override { return m_fields; }
    int fetch(int maxRows, CellVector& cells, TextArena* texts) override;
    qint64 rowsAffected() const override { return m_rowsAffected; }
    Value lastRowId() const override { return m_lastRowId; }

private:
    // A defined column or a bound parameter: the variable and its data array.
    struct Variable {
        dpiVar* var = nullptr;
        dpiData* data = nullptr;
        quint32 oracleType = 0;
        quint32 nativeType = 0;
    };

    void release();
    void check(int status);
    void describe(quint32 columns);
    // Makes the fetch variables hold at least `rows` rows; they are made anew only to grow.
    void defineColumns(quint32 rows);
    Variable bindOne(const Bind& bind);
    Value readValue(quint32 oracleType, quint32 nativeType, dpiData* data, TextArena* texts);

    OracleConnection& m_conn;
    dpiStmt* m_stmt = nullptr;
    QList<FieldInfo> m_fields;
    std::vector<Variable> m_columns;
    std::vector<Variable> m_vars;
    quint32 m_capacity = 0; // rows the fetch variables hold; 0 before the first fetch
    bool m_more = true;
    qint64 m_rowsAffected = 0;
    Value m_lastRowId;
};

} // namespace db
