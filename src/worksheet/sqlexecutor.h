#pragma once
// The worksheet's statement executor: runs one statement, a batch or Commit and Rollback on the
// session through a worker thread, and reports each outcome in the status panels, the activity log and
// the history of its host. Queries fill the result query (qumain) that the grid shows.
//
//   SqlExecutor executor(host);
//   connect(&executor, &SqlExecutor::runFinished, ...);
//   executor.runStatement(text, true); // returns at once; the window keeps answering
//   executor.cancel();                 // breaks the running statement
#include "worksheet/executionhost.h"
#include "worksheet/statementrunner.h"

#include <QObject>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <mutex>
#include <vector>

namespace db {
class Dataset;
}

// What one statement gave; built on the worker, recorded on the window's thread.
struct StatementOutcome {
    enum class Kind { Query, Statement, Command };
    Kind kind = Kind::Statement;
    QString text;
    int number = 0;     // place in the batch, counted from 1
    qint64 count = 0;   // records fetched (-1 while more may follow) or rows affected
    qint64 elapsedMs = 0;
    QString resultText; // a command's result
    QString error;      // the server's message; empty on success
    bool cancelled = false;
};

class SqlExecutor : public QObject {
    Q_OBJECT
public:
    // The longest the window's thread records outcomes before it lets other events in, so it keeps
    // answering while thousands of a batch are logged.
    static constexpr int SliceMs = 20;

    explicit SqlExecutor(ExecutionHost& host, QObject* parent = nullptr);
    ~SqlExecutor() override;

    // Also while the window still records what the worker has finished.
    bool isBusy() const { return m_runner.isBusy() || m_catchingUp; }
    StatementRunner& runner() { return m_runner; }

    // Runs one statement. False when nothing started (blank text, busy, or the post question cancelled).
    bool runStatement(const QString& text, bool showErrors);
    // Asks the batch parameters, splits the text and runs its statements.
    bool runBatch(const QString& text);
    // Commit applies cached changes first, Rollback drops them. Afterwards transactionEnded() tells the
    // outcome; `quiet` (closing the worksheet) leaves both the OK box and the error window to the caller.
    bool commit(bool quiet = false);
    bool rollback(bool quiet = false);
    // The grid's next step of rows (fetch rows of them), fetched on the worker while the grid keeps showing
    // the rows it has. False when nothing started: all fetched, or the worker busy (a fetch already runs).
    bool fetchMore();
    // The navigator's Last: fetches every row of the result the same way, then shows the full count.
    bool fetchLast();
    // Runs a tool window's statement on `query` and waits for it while the window keeps answering.
    // Returns the bare error message, empty on success.
    QString runSqlForWindow(db::Query* query, const QString& text, bool showErrors, bool openAsQuery);
    // Runs a tool window's work on the worker with the worksheet shown busy as for a statement, then
    // `done` with the work's error text. With `usesResult` the grid lets go of the result meanwhile.
    // False, calling neither, while the worker is busy.
    bool runWork(std::function<void()> work, std::function<void(const QString& error)> done, bool usesResult);

    // Breaks the running statement; a batch stops after it.
    void cancel();
    // Waits until the running work has ended.
    void wait();

    // Why a batch tag can not be sent in its comment (the message), or empty when it can.
    static QString batchTagProblem(const QString& tag);
    // The text the executor sends for a query ("SELECT", "WITH") and for everything else, by keyword.
    static bool isQueryKeyword(const QString& keyword);
    static QString keywordOf(const QString& text);
    // Runs one statement on the result query; used on the worker.
    static StatementOutcome execute(db::Query& query, const QString& text, const QString& keyword, bool updateMode,
                                    int fetchRows);

signals:
    // A statement or batch has ended: empty on success, otherwise CR LF + the message of the last failure.
    void runFinished(const QString& errorText);
    // Everything of the result has been fetched by fetchLast().
    void lastFetched();
    // Commit or Rollback has ended: empty on success, otherwise the server's message.
    void transactionEnded(const QString& error);
    void busyChanged(bool busy);

private:
    struct Run {
        QStringList pieces;
        bool batch = false;
        bool showErrors = true;
        QString tag;
        int errorLimit = 0;
        int next = 0; // index of the next piece
        int executed = 0;
        int errors = 0;
        bool applyFirst = false;
        QString errorLog;
        QString lastError;
        bool cancelled = false; // Cancel ended the run before its last piece
        qint64 ranMs = 0;       // milliseconds from the start to the end of the last work on the worker
        // The panels' texts, translated once a run: a batch shows them for every statement.
        QString recordsText, affectedText, msecsText;

        // The piece as sent: in a batch, behind a comment with the tag and its place.
        QString pieceText(int index) const;
    };

    bool askToPost();
    bool startRun(Run run);
    void step();
    void runChunk();
    void record(StatementOutcome outcome, bool showErrors, bool batch, bool panels);
    // Outcomes from the worker wait here; the window takes them in groups (on its ticker and when the
    // work ends), so a fast batch never wakes the window's thread once per statement, and records
    // them in slices of SliceMs, one per turn of its event loop.
    static constexpr size_t NudgeAt = 256;
    void deliver(StatementOutcome outcome);
    // Records one slice; true when nothing taken from the worker is left to record.
    bool drain(bool showErrors, bool batch);
    // Records the rest in slices, letting the window's events in between.
    void drainSoon();
    // The worker ended a chunk: once everything is recorded, the run goes on.
    void afterChunk();
    void runCommand(const QString& text, int number);
    void finishRun();
    void setPanelsAtStart();
    void setRunning(bool running);
    bool startOnResult(std::function<void(db::Query&)> work, std::function<void(const QString& error)> done);
    bool startFetch(int rows, std::function<void(db::Query&)> fetched);
    bool endTransaction(const QString& sql, const QString& historyWord, bool apply, bool quiet);

    ExecutionHost& m_host;
    Run m_run;
    QTimer m_ticker;
    QElapsedTimer m_clock; // since the running work started
    std::mutex m_outcomeLock;
    std::vector<StatementOutcome> m_outcomes;
    std::deque<StatementOutcome> m_recording; // taken from m_outcomes, not recorded yet
    bool m_drainQueued = false;
    bool m_catchingUp = false;
    StatementRunner m_runner; // last: stops the worker before the members it uses go
};
