#pragma once
// The session half of a worksheet: it opens, tests and closes the worksheet's own session, owns the
// query objects it lends to tool windows, the statement executor and its worker, keeps the activity
// log, the users of Change User and the history hook, and is the worksheet context tool windows use.
// No widgets: the window side comes in through the executor's host and the WorksheetWindow below.
//
//     WorksheetSession session(host, window, main.settings(), main.settingsDocument());
//     QString error;
//     if (!session.open(2, record, error)) ...;    // waits off the window's thread
//     session.executor().runStatement(text, true);
//     session.close(true, error);                  // the close question's Yes: commit, roll back, close
//
// Destroying it breaks a running statement and waits for it, writes the logout entry, closes the
// session, and lets the queries go before the session they run on.
#include "app/appsettings.h"
#include "app/worksheetcontext.h"
#include "base/tsqld01.h"
#include "db/driver.h"
#include "worksheet/connectionsettings.h"
#include "worksheet/historywriter.h"

#include <QObject>
#include <QStringList>

#include <memory>

class ExecutionHost;
class SqlExecutor;

// What the session needs of the window that shows it, besides the executor's host: the current editor
// as the context's editor target, and the services that are the window's own.
class WorksheetWindow {
public:
    virtual ~WorksheetWindow() = default;
    virtual QString editorText() const = 0;
    virtual void insertAtCaret(const QString& text) = 0;
    virtual void replaceEditorText(const QString& text, int caretLine) = 0;
    virtual bool compileObject(const QString& owner, const QString& type, const QString& name) = 0;
};

class WorksheetSession : public QObject, public WorksheetContext {
    Q_OBJECT
public:
    // `globals` and `settingsDocument` are the main window's; `host` and `window` must outlive the session.
    WorksheetSession(ExecutionHost& host, WorksheetWindow& window, const AppSettings& globals,
                     KeyDocument& settingsDocument, QObject* parent = nullptr);
    ~WorksheetSession() override;

    // Opens the worksheet's own session with a copy of `record` (auto-commit off) off the window's
    // thread, reads the connection's settings and the server version, attaches the queries, and writes
    // the login entry. False with the server's message in `error`.
    bool open(int number, const db::ConnectParams& record, QString& error);
    bool isOpen() const { return m_session != nullptr; }
    // After a change of user: user label, the users of Change User, the recent statements, fetch rows.
    void refreshUser();
    // Test Connection and the close question: whether the server still answers (a ping, waited for off
    // the window's thread; false for a session already known to be lost).
    bool isAlive();
    // Opens the lost session again; false with the server's message in `error`.
    bool reopen(QString& error);
    // The close question's answers: commit first (Yes) or not (No), then roll back and close. False
    // with the message in `error`, the session left open.
    bool close(bool commitFirst, QString& error);
    // Closes the session whatever happens (a failure goes to the error log) and forgets the users.
    void release();
    // Commit or Rollback on the worker. Without `failure` it runs in the background and reports as the
    // command does; with it (the close question) it waits and puts the error there instead of showing it.
    bool endTransaction(bool commit, QString* failure);
    // The main window is going away: its settings are not used any more, and no logout entry is written.
    void forgetMainWindow();

    int number() const { return m_number; }
    db::Query* qumain() const { return m_qumain; }
    SqlExecutor& executor() { return *m_executor; }
    const SqlExecutor& executor() const { return *m_executor; }
    const ConnectionSettings& connectionSettings() const { return m_settings; }
    void setInputHelpSource(int source) { m_settings.inputHelpSource = source; }
    const QStringList& userList() const { return m_users; }
    const QString& activityLog() const { return m_activityLog; }
    const RecentStatements& recentStatements() const { return m_recent; }

    // WorksheetContext
    db::Session* session() const override { return m_session.get(); }
    db::Query* quget() const override { return m_quget; }
    db::Query* quget1() const override { return m_quget1; }
    db::Query* quget2() const override { return m_quget2; }
    db::Query* quplan() const override { return m_quplan; }
    db::StoredProc* spdbms() const override { return m_spdbms; }
    db::Query* resultQuery() const override { return m_qumain; }
    QString databaseLabel() const override { return m_databaseLabel; }
    QString userLabel() const override { return m_userLabel; }
    QString connectionSection() const override { return m_connectionSection; }
    QString serverVersion() const override { return m_serverVersion; }
    int fetchRows() const override { return m_settings.fetchRows; }
    bool isLocal() const override;
    QString editorText() const override;
    void insertAtCaret(const QString& text) override;
    void replaceEditorText(const QString& text, int caretLine) override;
    QString RunSqlForWindow(db::Query& query, const QString& text, bool showErrors, bool openAsQuery) override;
    void AddActivityLog(const QString& kind, const QString& statement, int status, const QString& info,
                        const QString& writeBack = QString()) override;
    void AddExecutedSQL(const QString& statement) override;
    bool CompileObject(const QString& owner, const QString& type, const QString& name) override;
    bool run(std::function<void()> work, std::function<void(const QString& error)> done,
             RunUses uses = RunUses::Session) override;
    bool isBusy() const override;
    void cancel() override;
    void wait() override;

private:
    void openSession(const db::ConnectParams& record);
    void readServerVersion();
    ActivityLogTarget activityTarget();

    ExecutionHost& m_host;
    WorksheetWindow& m_window;
    // Null once the main window that owns them is going away.
    const AppSettings* m_globals;
    KeyDocument* m_settingsDocument;
    int m_number = 0;

    std::unique_ptr<db::Session> m_session;
    db::Query* m_qumain = nullptr;
    db::Query* m_quget = nullptr;
    db::Query* m_quget1 = nullptr;
    db::Query* m_quget2 = nullptr;
    db::Query* m_quplan = nullptr;
    db::StoredProc* m_spdbms = nullptr;

    ConnectionSettings m_settings;
    QString m_databaseLabel;
    QString m_userLabel;
    QString m_connectionSection;
    QString m_serverVersion = QStringLiteral("9");
    QString m_activityLog;
    QString m_currentLogFile;
    qsizetype m_logWritten = 0; // how much of the log its files hold
    QStringList m_users;
    QStringList m_passwords;
    RecentStatements m_recent;

    std::unique_ptr<SqlExecutor> m_executor; // its worker is stopped first of all
};
