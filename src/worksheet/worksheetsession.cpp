/*
 * Keeps one worksheet's own database session and the six query objects it lends out, and acts as
 * the WorksheetContext that tool windows call. Before any use, open() creates a session with
 * auto-commit forced off and attaches all six queries to it. It then reads the connection settings
 * and server version, builds the database and user labels, and logs the login. Statements, commits
 * and rollbacks go through the SqlExecutor built over the host. Editor calls are passed to the
 * WorksheetWindow. Log and history calls stop writing once forgetMainWindow() has cleared the main
 * window's settings.
 */
#include "worksheet/worksheetsession.h"

#include "app/language.h"
#include "worksheet/databaselabel.h"
#include "db/dberror.h"
#include "db/query.h"
#include "db/session.h"
#include "db/storedproc.h"
#include "dictionary/dictionary.h"
#include "worksheet/sqlexecutor.h"
#include "worksheet/waitoffthread.h"

#include <QEventLoop>

namespace {

// Window name under which this file's failures are written to the error log.
const QString kWindow = QStringLiteral("fmsql");

// Sets the Qt object name and returns the same pointer, so each child can be created and named in
// one expression.
template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

} // namespace

// The queries start with no session and are Qt children of this object; open() attaches them to
// the session.
WorksheetSession::WorksheetSession(ExecutionHost& host, WorksheetWindow& window, const AppSettings& globals,
                                   KeyDocument& settingsDocument, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_window(window)
    , m_globals(&globals)
    , m_settingsDocument(&settingsDocument)
    , m_executor(std::make_unique<SqlExecutor>(host))
{
    setObjectName(QStringLiteral("worksheetsession"));
    m_qumain = named(new db::Query(nullptr, this), "qumain");
    m_quget = named(new db::Query(nullptr, this), "quget");
    m_quget1 = named(new db::Query(nullptr, this), "quget1");
    m_quget2 = named(new db::Query(nullptr, this), "quget2");
    m_quplan = named(new db::Query(nullptr, this), "quplan");
    m_spdbms = named(new db::StoredProc(nullptr, this), "spdbms");
}

// The executor goes first so its worker stops before the session or queries it uses are destroyed.
WorksheetSession::~WorksheetSession()
{
    // A statement still running is broken and waited for before its session goes.
    m_executor.reset();
    // Destruction never asks: the close question came first, and a program that is going away
    // without it (a failed set-up) leaves the transaction to the server's rollback.
    if (m_globals && m_number > 0)
        AddActivityLog(QStringLiteral("[SQL EDITOR]"), m_window.editorText(), TSQLD01::Info, QStringLiteral("Logout"),
                       QStringLiteral("1"));
    // Closes the session, logging any close failure, and forgets the users; it does nothing when
    // open() never succeeded.
    release();
    // The queries leave their session before it goes.
    delete m_qumain;
    delete m_quget;
    delete m_quget1;
    delete m_quget2;
    delete m_quplan;
    delete m_spdbms;
    // The session is destroyed only after every query has been deleted.
    m_session.reset();
}

// After this, AddActivityLog and AddExecutedSQL return at once, and the destructor writes no
// logout entry.
void WorksheetSession::forgetMainWindow()
{
    m_globals = nullptr;
    m_settingsDocument = nullptr;
}

// On failure the session is reset, so isOpen() turns false and the server's message is left in
// `error`.
bool WorksheetSession::open(int number, const db::ConnectParams& record, QString& error)
{
    m_number = number;
    m_users.clear();
    m_passwords.clear();
    try {
        openSession(record);
    } catch (const db::Error& e) {
        error = e.message();
        m_session.reset();
        return false;
    }
    // The settings section is keyed by the server name the session reports, which can differ from
    // the record's.
    m_connectionSection = ConnectionSection(m_session->server());
    m_settings = ReadConnectionSettings(*m_settingsDocument, m_connectionSection, m_globals->logPattern,
                                        m_globals->fetchRows);
    // All six datasets share this one session.
    for (db::Dataset* dataset : {static_cast<db::Dataset*>(m_qumain), static_cast<db::Dataset*>(m_spdbms),
                                 static_cast<db::Dataset*>(m_quget), static_cast<db::Dataset*>(m_quplan),
                                 static_cast<db::Dataset*>(m_quget1), static_cast<db::Dataset*>(m_quget2)})
        dataset->setSession(m_session.get());
    readServerVersion();

    // The label is built from the record with the session's own server name, so it names the
    // server actually reached.
    db::ConnectParams opened = record;
    opened.server = m_session->server();
    m_databaseLabel = DatabaseLabel(opened, number);
    refreshUser();
    AddActivityLog(QStringLiteral("MSG"), QStringLiteral("LoginID:") + m_userLabel + QStringLiteral(">>") + m_databaseLabel,
                   TSQLD01::Info, QStringLiteral("Login"));
    return true;
}

// Auto-commit is off, so changes stay pending until endTransaction or close commits or rolls them
// back; open() catches a db::Error raised here.
void WorksheetSession::openSession(const db::ConnectParams& record)
{
    db::ConnectParams params = record;
    params.autoCommit = false;
    m_session = std::make_unique<db::Session>();
    m_session->setParams(params);
    WaitOffThread([session = m_session.get()] { session->open(); });
}

// A failed query or an empty answer falls back to "9", the same value the member starts with.
void WorksheetSession::readServerVersion()
{
    try {
        m_serverVersion = TSQLD01::GetServerMajorVersion(*m_quget);
    } catch (const db::Error&) {
        m_serverVersion = QStringLiteral("9");
    }
    if (m_serverVersion.isEmpty())
        m_serverVersion = QStringLiteral("9");
}

// Users are compared case-insensitively, so "scott" and then "SCOTT" make one entry; passwords are
// appended at the same time, so index i matches in both lists.
void WorksheetSession::refreshUser()
{
    m_userLabel = Ttools01::UpperText(m_session->user());
    if (!m_users.contains(m_session->user(), Qt::CaseInsensitive)) {
        m_users.append(m_session->user());
        m_passwords.append(m_session->password());
    }
    m_recent.reset(m_globals->compareDepth);
    // A fetchRows of -1 means fetch all rows; any other value sets the row count, and only qumain
    // and spdbms are changed.
    const bool all = m_settings.fetchRows == -1;
    for (db::Dataset* dataset : {static_cast<db::Dataset*>(m_qumain), static_cast<db::Dataset*>(m_spdbms)}) {
        dataset->setFetchAll(all);
        if (!all)
            dataset->setFetchRows(m_settings.fetchRows);
    }
}

// With no session, or one already disconnected, the answer is false without a ping.
bool WorksheetSession::isAlive()
{
    return m_session && m_session->isConnected()
           && WaitOffThread([session = m_session.get()] { return session->ping(); });
}

// Closes the session and opens it again with the params it already holds.
bool WorksheetSession::reopen(QString& error)
{
    try {
        m_session->close();
        WaitOffThread([session = m_session.get()] { session->open(); });
    } catch (const db::Error& e) {
        error = e.message();
        return false;
    }
    return true;
}

// On Yes the commit runs first, and the rollback after it always runs; the first failure returns
// at once and leaves the session open.
bool WorksheetSession::close(bool commitFirst, QString& error)
{
    if (commitFirst && !endTransaction(true, &error))
        return false;
    if (!endTransaction(false, &error))
        return false;
    try {
        m_session->close();
    } catch (const db::Error& e) {
        error = e.message();
        return false;
    }
    return true;
}

void WorksheetSession::release()
{
    if (!m_session)
        return;
    try {
        m_session->close();
    } catch (const db::Error& e) {
        TSQLD01::AddErrorLog(kWindow, QStringLiteral("FormClose"), e.message());
    }
    m_users.clear();
    m_passwords.clear();
}

// With no session there is nothing to end, so the result is true.
bool WorksheetSession::endTransaction(bool commit, QString* failure)
{
    if (!m_session)
        return true;
    if (!failure)
        return commit ? m_executor->commit() : m_executor->rollback();
    // The close question needs the outcome before it goes on.
    QString error;
    bool ended = false;
    QEventLoop loop;
    const auto connection = connect(m_executor.get(), &SqlExecutor::transactionEnded, &loop, [&](const QString& e) {
        error = e;
        ended = true;
        loop.quit();
    });
    // The signal can fire during this call, before the loop runs, so `ended` is checked to avoid
    // waiting for an event that has already come.
    const bool started = commit ? m_executor->commit(true) : m_executor->rollback(true);
    if (started && !ended)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Disconnecting before return keeps the lambda, which refers to these locals, from running
    // later.
    disconnect(connection);
    // A request that did not start means the executor was busy; that case is reported as the busy
    // message.
    if (!started)
        error = MessageText("fmsql.busy", "The worksheet is still running a statement.");
    *failure = error;
    return error.isEmpty();
}

// ---------------------------------------------------------------------------------------------
// WorksheetContext

bool WorksheetSession::isLocal() const
{
    return m_session && m_session->isLocal();
}

QString WorksheetSession::editorText() const
{
    return m_window.editorText();
}

void WorksheetSession::insertAtCaret(const QString& text)
{
    m_window.insertAtCaret(text);
}

void WorksheetSession::replaceEditorText(const QString& text, int caretLine)
{
    m_window.replaceEditorText(text, caretLine);
}

// The log, file name and written count are passed as pointers, so the writer updates this
// session's members in place; a per-connection log file name overrides the global pattern.
ActivityLogTarget WorksheetSession::activityTarget()
{
    ActivityLogTarget target;
    target.log = &m_activityLog;
    target.currentLogFile = &m_currentLogFile;
    target.logWritten = &m_logWritten;
    target.logFilePattern = m_settings.logFileName.isEmpty() ? m_globals->logPattern : m_settings.logFileName;
    target.autosave = m_settings.autosave;
    target.databaseLabel = m_databaseLabel;
    target.programFolder = m_globals->programFolder;
    target.hostName = m_globals->hostName;
    target.osUserName = m_globals->osUserName;
    target.settings = m_settingsDocument;
    return target;
}

void WorksheetSession::AddActivityLog(const QString& kind, const QString& statement, int status, const QString& info,
                                      const QString& writeBack)
{
    if (!m_globals)
        return;
    ActivityLogTarget target = activityTarget();
    // Only a null writeBack takes the global default; an explicitly empty string is passed
    // through.
    TSQLD01::AddActivityLog(target, kind, statement, status, writeBack.isNull() ? m_globals->writeBack : writeBack,
                            info);
}

void WorksheetSession::AddExecutedSQL(const QString& statement)
{
    if (!m_globals)
        return;
    const QString error = history::AddExecutedSQL(m_recent, m_globals->compareDepth, m_globals->historyPath,
                                                  m_databaseLabel, statement);
    // A history failure goes to the error log, not to the user.
    if (!error.isEmpty())
        TSQLD01::AddErrorLog(kWindow, QStringLiteral("AddExecutedSQL"), error);
}

QString WorksheetSession::RunSqlForWindow(db::Query& query, const QString& text, bool showErrors, bool openAsQuery)
{
    return m_executor->runSqlForWindow(&query, text, showErrors, openAsQuery);
}

bool WorksheetSession::CompileObject(const QString& owner, const QString& type, const QString& name)
{
    return m_window.compileObject(owner, type, name);
}

bool WorksheetSession::run(std::function<void()> work, std::function<void(const QString& error)> done, RunUses uses)
{
    // RunUses::Result is passed to the executor as its boolean flag; RunUses::Session is passed as
    // false.
    return m_executor->runWork(std::move(work), std::move(done), uses == RunUses::Result);
}

bool WorksheetSession::isBusy() const
{
    return m_executor->isBusy();
}

void WorksheetSession::cancel()
{
    m_executor->cancel();
}

void WorksheetSession::wait()
{
    m_executor->wait();
}
