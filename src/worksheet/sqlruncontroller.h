#pragma once
// Runs SQL for one worksheet: the execution commands of its tool bars and menus, Commit and
// Rollback, the grid's update mode, cancelling a running statement, and the statement runner that
// tool windows use. The worksheet routes every execution action here.
#include <QObject>
#include <QString>

class Tfmsql;
namespace db {
class Query;
}

// Tells the user that a command has no implementation in this build.
void ShowNotAvailable(const QString& command);

class SqlRunController : public QObject {
    Q_OBJECT
public:
    explicit SqlRunController(Tfmsql& worksheet);

    // acexecsql, acexestatement, acexeline, acexecbatch.
    void executeSelected();
    void executeStatement();
    void executeLine();
    void executeBatch();

    // accommit, acrollback. False when the transaction could not be ended; the error goes into
    // `failure` when given (the close question reports it itself), otherwise to the error window.
    bool commit(QString* failure = nullptr);
    bool rollback(QString* failure = nullptr);

    // btmode: results opened from now on are editable with cached changes.
    void setUpdateMode(bool on);
    // Breaks the statement that is running.
    void cancel();

    // Runs a statement for a tool window with the worksheet's logging and history. Returns an
    // empty text on success, the error message otherwise.
    QString runSqlForWindow(db::Query& query, const QString& text, bool showErrors, bool openAsQuery);

private:
    bool endTransaction(const QString& sql, const QString& historyWord, QString* failure);

    Tfmsql& m_worksheet;
    bool m_updateMode = false;
};
