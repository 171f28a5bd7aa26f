#pragma once
// The driver interface under Session, Query and StoredProc: one Connection per session and one Statement
// per running text. Implemented by the Oracle (ODPI-C) and SQLite drivers and by the test suite's scripted
// driver. Every failure is raised as db::Error carrying the server's message.
//
//   std::unique_ptr<db::Connection> conn = db::createConnection(params); // picks the driver by params.kind
//   conn->open(params);
//   auto stmt = conn->createStatement();
//   std::vector<db::Bind> binds;
//   binds.push_back({"VOWNER", db::ParamDirection::Input, db::FieldType::String, db::Value::fromText("SCOTT"), {}});
//   stmt->execute("select table_name from all_tables where owner = :VOWNER", binds);
//   db::CellVector cells;                     // row after row, fields().size() values each
//   while (stmt->fetch(100, cells, nullptr) > 0) { ... }
#include "db/cellvector.h"
#include "db/textarena.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace db {

enum class FieldType : quint8 { Unknown, String, FixedChar, Number, Integer, Float, DateTime, Clob, Blob, Raw,
                                Long, LongRaw, RowId, Cursor };

// A field's type as a short word for messages and files ("STRING", "NUMBER", ...).
QString fieldTypeName(FieldType type);
bool isLobType(FieldType type);

struct FieldInfo {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0; // characters or bytes; 0 when unknown
    int precision = 0;
    int scale = 0;
    bool nullable = true;
};

enum class ParamDirection : quint8 { Input, Output, InputOutput, Result };

class Statement;

// One bound parameter. The name is spelled as in the text, without the colon. Output directions get their
// value (and, for a cursor, the opened result) back from execute().
struct Bind {
    QString name;
    ParamDirection direction = ParamDirection::Input;
    FieldType type = FieldType::String;
    Value value;
    std::unique_ptr<Statement> cursor;
};

enum class ConnectMode : quint8 { Normal = 0, SysOper = 1, SysDba = 2, SysAsm = 3 };

struct ConnectParams {
    enum class Kind : quint8 { Oracle, Local };
    Kind kind = Kind::Oracle;
    QString user;
    QString password;
    // A net service name, "host:port:SID" with direct set, or the database file of a local session.
    QString server;
    bool direct = false;
    ConnectMode mode = ConnectMode::Normal;
    bool unicode = true;
    bool autoCommit = true;
};

class Statement {
public:
    virtual ~Statement();
    // Runs one text. Afterwards fields() is not empty when it produced a result set to fetch. With
    // `needsResult`, a text that gives no result set is refused before it runs.
    virtual void execute(const QString& sql, std::vector<Bind>& binds, bool needsResult = false) = 0;
    virtual QList<FieldInfo> fields() const = 0;
    // Appends up to maxRows rows to `cells` and returns how many; fewer than maxRows only at the end.
    // Long texts go into `texts` when given (the memory of the result that keeps them), else the heap.
    virtual int fetch(int maxRows, CellVector& cells, TextArena* texts) = 0;
    // Rows changed by the last INSERT, UPDATE, DELETE or MERGE; 0 for other statements.
    virtual qint64 rowsAffected() const = 0;
    // The row identifier of the row the last INSERT created, or of the row the last UPDATE of one row
    // changed, which moves when its key is the row identifier; NULL when unknown (the old one then holds).
    virtual Value lastRowId() const = 0;
};

class Connection {
public:
    virtual ~Connection();
    virtual void open(const ConnectParams& params) = 0;
    virtual void close() = 0;
    // False once the server has been lost, too.
    virtual bool isConnected() const = 0;
    // Asks the server whether the session is alive; never throws.
    virtual bool ping() = 0;
    // Stops the statement running on this connection, and only that one: the other open results stay
    // usable, and a cancel when nothing runs does nothing. The only call allowed from another thread.
    // Raises db::Error when the stop could not be sent, so the caller knows the statement may still run.
    virtual void cancel() = 0;
    virtual std::unique_ptr<Statement> createStatement() = 0;
    // The pseudo column that identifies a table row ("ROWID", "rowid").
    virtual QString rowIdName() const = 0;
};

using DriverFactory = std::function<std::unique_ptr<Connection>(const ConnectParams&)>;

// A connection for params.kind, from the factory installed by setDriverFactory or the built-in drivers.
std::unique_ptr<Connection> createConnection(const ConnectParams& params);
// Replaces the built-in drivers (tests install a scripted driver); an empty factory restores them.
void setDriverFactory(DriverFactory factory);

} // namespace db
