#pragma once
// The local driver: a SQLite database file plays the server. Auto-commit off is an implicit BEGIN before the
// first change, so the texts "commit" and "rollback" work; a temporary view `dual` keeps
// "select ... from dual" working.
#include "db/driver.h"

#include <mutex>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class SqliteConnection : public Connection {
public:
    SqliteConnection() = default;
    ~SqliteConnection() override;

    void open(const ConnectParams& params) override;
    void close() override;
    bool isConnected() const override { return m_db != nullptr; }
    bool ping() override { return m_db != nullptr; }
    void cancel() override;
    std::unique_ptr<Statement> createStatement() override;
    QString rowIdName() const override { return QStringLiteral("rowid"); }

    sqlite3* handle() const { return m_db; }
    bool autoCommit() const { return m_autoCommit; }
    // Raises the connection's last error, or the text of `rc` when there is no connection.
    [[noreturn]] void raise(int rc) const;

private:
    sqlite3* m_db = nullptr;
    bool m_autoCommit = true;
    std::mutex m_cancelLock; // close() against cancel() from another thread
};

class SqliteStatement : public Statement {
public:
    explicit SqliteStatement(SqliteConnection& connection) : m_conn(connection) {}
    ~SqliteStatement() override;

    void execute(const QString& sql, std::vector<Bind>& binds, bool needsResult) override;
    QList<FieldInfo> fields() const override { return m_fields; }
    int fetch(int maxRows, std::vector<Value>& cells) override;
    qint64 rowsAffected() const override { return m_rowsAffected; }
    Value lastRowId() const override { return m_lastRowId; }

private:
    void finish();
    void step();
    void describe();
    void bindAll(const std::vector<Bind>& binds);
    void beginIfNeeded(const QString& keyword);

    SqliteConnection& m_conn;
    sqlite3_stmt* m_stmt = nullptr;
    QList<FieldInfo> m_fields;
    bool m_hasRow = false;
    qint64 m_rowsAffected = 0;
    Value m_lastRowId;
};

} // namespace db
