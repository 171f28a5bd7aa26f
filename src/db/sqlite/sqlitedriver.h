#pragma once
// The local driver: a SQLite database file plays the server. Auto-commit off is an implicit BEGIN before the
// first change, so the texts "commit" and "rollback" work, and DDL commits it as a server does; a temporary
// view `dual` keeps "select ... from dual" working. The file is opened in write-ahead-log mode so that
// sessions on one file read and write side by side.
#include "db/dberror.h"
#include "db/driver.h"

#include <atomic>
#include <chrono>
#include <utility>
#include <vector>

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
    // Raises the connection's last error, or the text of `rc` when there is no connection. `lostTransaction`
    // adds that the engine rolled back the transaction that held earlier work.
    [[noreturn]] void raise(int rc, bool lostTransaction = false) const { throw error(rc, lostTransaction); }
    Error error(int rc, bool lostTransaction = false) const;

    // Whether the statement running now was asked to stop.
    bool cancelled() const { return m_run.load() == Cancelled; }
    // Marks the span in which one statement works on the engine: only inside it does cancel() act.
    class Run {
    public:
        explicit Run(SqliteConnection& connection);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

    private:
        SqliteConnection& m_conn;
    };

    // How long a statement waits for another session's write lock before it gives up.
    static constexpr std::chrono::milliseconds BusyTimeout{5000};

private:
    enum RunState { Idle, Running, Cancelled };
    static int onProgress(void* self);
    static int onBusy(void* self, int attempts);

    sqlite3* m_db = nullptr;
    bool m_autoCommit = true;
    // A cancel reaches the statement running when it arrives and nothing else: the progress handler
    // breaks that run only, and a cancel while nothing runs finds Idle and does nothing.
    std::atomic<int> m_run = Idle;
    std::chrono::steady_clock::time_point m_busySince;
};

class SqliteStatement : public Statement {
public:
    explicit SqliteStatement(SqliteConnection& connection) : m_conn(connection) {}
    ~SqliteStatement() override;

    void execute(const QString& sql, std::vector<Bind>& binds, bool needsResult) override;
    QList<FieldInfo> fields() const override { return m_fields; }
    int fetch(int maxRows, CellVector& cells, TextArena* texts) override;
    qint64 rowsAffected() const override { return m_rowsAffected; }
    Value lastRowId() const override { return m_lastRowId; }

private:
    void finish();
    void step();
    [[noreturn, gnu::noinline, gnu::cold]] void fail(int rc);
    void describe();
    void bindAll(const std::vector<Bind>& binds);
    void beginIfNeeded(const QString& keyword);
    void commitBeforeDdl();
    static void onUpdate(void* self, int op, const char* database, const char* table, long long rowId);

    SqliteConnection& m_conn;
    sqlite3_stmt* m_stmt = nullptr;
    QList<FieldInfo> m_fields;
    bool m_hasRow = false;
    qint64 m_rowsAffected = 0;
    Value m_lastRowId;
    bool m_heldWork = false; // a transaction held earlier work when this statement began
    bool m_begun = false;    // this statement began the implicit transaction
    // The rows an UPDATE changed, by table, to tell where a row whose key is its row identifier went.
    std::vector<std::pair<QByteArray, long long>> m_updated;
};

} // namespace db
