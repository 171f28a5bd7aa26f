#include "worksheet/sqlexecutor.h"

#include "app/language.h"
#include "base/passwordmask.h"
#include "base/tsqld01.h"
#include "db/dberror.h"
#include "db/query.h"
#include "db/session.h"
#include "worksheet/batchsplit.h"
#include "worksheet/statementselect.h"
#include "worksheet/workstationcommand.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <iterator>
#include <limits>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr qsizetype kPanelLimit = 10000;

QString errorText(const std::exception& e)
{
    if (const auto* dbError = dynamic_cast<const db::Error*>(&e))
        return dbError->message();
    return QString::fromLocal8Bit(e.what());
}

// An open result with cached changes the user has not applied yet.
bool hasUnposted(db::Query* q)
{
    return q && q->isActive() && q->cachedUpdates() && q->updatesPending();
}

// A record still in the edit buffer becomes a cached change, so apply or cancel takes it along; a new
// row the user never filled in is dropped, not posted.
void postEditing(db::Query* q)
{
    q->endEditing();
}

QString msecText(qint64 ms)
{
    return MessageText("fmsql.msecs", "<1> msec(s)", {QString::number(ms)});
}

QString numbered(QString text, qint64 number)
{
    return text.replace(QLatin1String("<1>"), QString::number(number));
}

} // namespace

SqlExecutor::SqlExecutor(ExecutionHost& host, QObject* parent) : QObject(parent), m_host(host)
{
    m_ticker.setInterval(100);
    // The time ticks only while the worker works: an error box shown after the work has ended runs the
    // event loop too, and must not find the panel overwritten.
    connect(&m_ticker, &QTimer::timeout, this, [this] {
        if (!m_runner.isBusy())
            return;
        m_host.setStatusText(2, msecText(m_clock.elapsed()));
        if (!m_drainQueued && !drain(m_run.showErrors, m_run.batch))
            drainSoon();
    });
    connect(&m_runner, &StatementRunner::busyChanged, this, &SqlExecutor::busyChanged);
}

SqlExecutor::~SqlExecutor() = default;

bool SqlExecutor::isQueryKeyword(const QString& keyword)
{
    return keyword == QLatin1String("SELECT") || keyword == QLatin1String("WITH");
}

QString SqlExecutor::keywordOf(const QString& text)
{
    return TSQLD01::GetStatementKeyword(text, QStringLiteral("--"), QStringLiteral("/*"), QStringLiteral("*/"));
}

StatementOutcome SqlExecutor::execute(db::Query& q, const QString& text, const QString& keyword, bool updateMode,
                                      int fetchRows)
{
    StatementOutcome o;
    o.text = text;
    QElapsedTimer clock;
    clock.start();
    try {
        bool opened = false;
        if (isQueryKeyword(keyword)) {
            o.kind = StatementOutcome::Kind::Query;
            q.close();
            q.setFetchAll(fetchRows < 0);
            if (fetchRows > 0)
                q.setFetchRows(fetchRows);
            q.setCachedUpdates(updateMode);
            q.setReadOnly(!updateMode);
            q.setSql(text);
            try {
                q.open();
                opened = true;
                o.count = q.allFetched() ? q.recordCount() : -1;
            } catch (const db::Error& e) {
                // WITH may lead an INSERT, UPDATE or DELETE: the data layer refuses it as a result set
                // (its own error, no server code) before anything runs, so it is executed instead.
                if (keyword != QLatin1String("WITH") || e.code() != 0 || !q.session() || !q.session()->isConnected())
                    throw;
            }
        }
        if (!opened) {
            o.kind = StatementOutcome::Kind::Statement;
            q.setSql(text);
            q.execute();
            o.count = q.rowsAffected();
        }
    } catch (const std::exception& e) {
        o.error = errorText(e);
        if (o.error.isEmpty())
            o.error = QStringLiteral("Unknown error");
        o.cancelled = q.session() && q.session()->cancelRequested();
        if (o.cancelled)
            o.error = MessageText("fmsql.cancelled", "The statement was cancelled.") + kCrLf + o.error;
    }
    o.elapsedMs = clock.elapsed();
    return o;
}

void SqlExecutor::setPanelsAtStart()
{
    m_host.setStatusText(1, MessageText("fmsql.norecord", "0 record"));
    m_host.setStatusText(2, MessageText("fmsql.noinformation", "No information"));
    m_host.setStatusText(3, QStringLiteral("SQL:"));
}

void SqlExecutor::setRunning(bool running)
{
    if (running) {
        m_clock.start();
        m_ticker.start();
    } else {
        m_ticker.stop();
    }
    m_host.setRunning(running);
}

// The post question: Yes applies the cached changes (on the worker, before the statement), No drops them,
// Cancel stops the new run. The session's transaction is left alone either way.
bool SqlExecutor::askToPost()
{
    m_run.applyFirst = false;
    db::Query* q = m_host.resultQuery();
    if (!hasUnposted(q))
        return true;
    switch (m_host.ask(MessageText("fmsql.postconform", "Are you sure to post your action before run a new SQL?"), true)) {
    case DialogService::Answer::Yes:
        postEditing(q);
        m_run.applyFirst = true;
        return true;
    case DialogService::Answer::No:
        if (q->state() != db::Dataset::State::Browse)
            q->cancel();
        q->cancelUpdates();
        return true;
    case DialogService::Answer::Cancel:
        break;
    }
    return false;
}

bool SqlExecutor::runStatement(const QString& text, bool showErrors)
{
    const QString statement = statementselect::StripLeading(text);
    if (statement.isEmpty() || isBusy())
        return false;
    Run run;
    run.pieces << statement;
    run.showErrors = showErrors;
    return startRun(std::move(run));
}

bool SqlExecutor::runBatch(const QString& text)
{
    const QString script = statementselect::StripLeading(text);
    if (script.isEmpty() || isBusy())
        return false;
    BatchParameters p;
    const bool go = m_host.askBatchParameters(p);
    bool ok = false;
    const int limit = Ttools01::TrimText(p.errorCount).toInt(&ok);
    if (!ok) {
        m_host.showError(MessageText("fmsql.errorcount", "'<1>' is not a valid error count.")
                             .replace(QLatin1String("<1>"), p.errorCount),
                         QStringLiteral("Error"));
        return false;
    }
    if (!go)
        return false;
    if (const QString problem = batchTagProblem(p.tag); !problem.isEmpty()) {
        m_host.showError(problem, QStringLiteral("Error"));
        return false;
    }
    Run run;
    run.pieces = batchsplit::Split(script, p.separator);
    run.batch = true;
    run.showErrors = false;
    run.tag = p.tag;
    run.errorLimit = limit;
    return startRun(std::move(run));
}

// The tag goes into a comment in front of every statement: "*/" in it would end that comment and send the
// rest as SQL. Letters, digits, "_", "-", "." and blanks are all a tag needs.
QString SqlExecutor::batchTagProblem(const QString& tag)
{
    if (tag.contains(QLatin1String("*/")))
        return MessageText("fmsql.tagcomment", "The tag '<1>' holds '*/', which would end the comment it is sent in.")
            .replace(QLatin1String("<1>"), tag);
    for (const char32_t c : tag.toUcs4()) {
        if (QChar::isLetter(c) || QChar::isDigit(c) || c == u'_' || c == u'-' || c == u'.' || c == u' ')
            continue;
        const QString shown = QChar::isPrint(c) ? QString::fromUcs4(&c, 1)
                                                : QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        return MessageText("fmsql.tagchar", "The tag '<1>' holds '<2>': a tag may hold only letters, digits, '_', '-', '.' and blanks.")
            .replace(QLatin1String("<1>"), tag)
            .replace(QLatin1String("<2>"), shown);
    }
    return {};
}

QString SqlExecutor::Run::pieceText(int index) const
{
    const QString& piece = pieces.at(index);
    if (!batch)
        return piece;
    const QString number = QString::number(index + 1);
    QString text;
    text.reserve(10 + tag.size() + number.size() + piece.size());
    text += QLatin1String("/*Tag:");
    text += tag;
    text += u',';
    text += number;
    text += QLatin1String("*/");
    text += piece;
    return text;
}

bool SqlExecutor::startRun(Run run)
{
    m_run = std::move(run);
    m_run.recordsText = MessageText("fmsql.records", "<1> record(s)");
    m_run.affectedText = MessageText("fmsql.recordsaffected", "<1> record(s) affected");
    m_run.msecsText = MessageText("fmsql.msecs", "<1> msec(s)");
    if (!askToPost()) {
        m_run = Run();
        return false;
    }
    m_host.showResultPage();
    setPanelsAtStart();
    setRunning(true);
    if (m_run.batch)
        m_host.setProgress(0, int(m_run.pieces.size()));
    step();
    return true;
}

// Runs the pieces from m_run.next: workstation commands here, everything else on the worker in chunks.
void SqlExecutor::step()
{
    while (m_run.next < m_run.pieces.size() && m_run.errors <= m_run.errorLimit) {
        const int index = m_run.next;
        const QString& piece = m_run.pieces.at(index);
        if (statementselect::IsBlankLine(piece)) {
            ++m_run.next;
            continue;
        }
        const QString text = m_run.pieceText(index);
        if (keywordOf(text) != QLatin1String("CMD")) {
            runChunk();
            return;
        }
        ++m_run.next;
        runCommand(text, index + 1);
    }
    finishRun();
}

void SqlExecutor::runChunk()
{
    db::Query* q = m_host.resultQuery();
    m_runner.setSession(m_host.session());
    m_host.detachResult();
    const bool updateMode = m_host.updateMode();
    const int fetchRows = m_host.fetchRows();
    Run* run = &m_run;
    const bool started = m_runner.start(
        [this, q, run, updateMode, fetchRows] {
            if (run->applyFirst) {
                run->applyFirst = false;
                try {
                    q->applyUpdates();
                } catch (const std::exception& e) {
                    StatementOutcome o;
                    o.error = errorText(e);
                    run->lastError = o.error;
                    run->errors = run->errorLimit + 1; // nothing else runs: the edits would be lost
                    m_runner.post([this, o] {
                        m_host.showError(o.error, QStringLiteral("Error"));
                    });
                    return;
                }
            }
            while (run->next < run->pieces.size() && run->errors <= run->errorLimit) {
                const int index = run->next;
                const QString& piece = run->pieces.at(index);
                if (statementselect::IsBlankLine(piece)) {
                    ++run->next;
                    continue;
                }
                const QString text = run->pieceText(index);
                const QString keyword = keywordOf(text);
                if (keyword == QLatin1String("CMD"))
                    return; // the window runs it, then goes on
                ++run->next;
                if (keyword.isEmpty()) {
                    ++run->executed;
                    continue;
                }
                StatementOutcome o = execute(*q, text, keyword, updateMode, fetchRows);
                o.number = index + 1;
                // The window makes the text again from the run: a string made on this thread and freed on
                // the window's would make both threads take this thread's heap lock for each statement,
                // which halves the rate of a batch of short statements.
                o.text = QString();
                ++run->executed;
                if (!o.error.isEmpty()) {
                    ++run->errors;
                    run->lastError = o.error;
                }
                const bool stop = o.cancelled || m_runner.cancelRequested();
                deliver(std::move(o));
                if (stop)
                    break;
            }
            if (m_runner.cancelRequested()) {
                run->next = int(run->pieces.size());
                run->cancelled = true;
            }
        },
        [this] {
            m_run.ranMs = m_clock.elapsed();
            afterChunk();
        });
    if (!started)
        finishRun();
}

void SqlExecutor::runCommand(const QString& text, int number)
{
    QElapsedTimer clock;
    clock.start();
    const CommandResult r = WorkstationCommand::Run(text, m_host.launcher());
    StatementOutcome o;
    o.kind = StatementOutcome::Kind::Command;
    o.text = text;
    o.number = number;
    o.elapsedMs = clock.elapsed();
    m_run.ranMs = m_clock.elapsed();
    o.error = r.error;
    o.resultText = r.text;
    ++m_run.executed;
    if (!r.ok) {
        ++m_run.errors;
        m_run.lastError = r.error;
    }
    if (!r.tool.isEmpty())
        m_host.openTool(r.tool, r.toolArgument);
    else if (r.ok && r.appendToEditor)
        m_host.appendToEditor(r.text);
    if (m_run.batch)
        m_host.setProgress(number, int(m_run.pieces.size()));
    record(std::move(o), m_run.showErrors, m_run.batch, true);
}

void SqlExecutor::deliver(StatementOutcome outcome)
{
    std::lock_guard lock(m_outcomeLock);
    m_outcomes.push_back(std::move(outcome));
    // A fast batch fills the queue long before the next tick: once enough wait, the window starts
    // recording them beside the worker rather than after it.
    if (m_outcomes.size() == NudgeAt)
        m_runner.post([this] { drainSoon(); });
}

bool SqlExecutor::drain(bool showErrors, bool batch)
{
    {
        std::lock_guard lock(m_outcomeLock);
        std::move(m_outcomes.begin(), m_outcomes.end(), std::back_inserter(m_recording));
        m_outcomes.clear();
    }
    if (m_recording.empty())
        return true;
    QElapsedTimer slice;
    slice.start();
    int number = 0;
    bool last = false;
    // An error window opened by a record may run the event loop, and a slice with it.
    while (!last && !m_recording.empty()) {
        // Only the last of a slice reaches the status panels: the others would be overwritten at once.
        last = m_recording.size() == 1 || slice.elapsed() >= SliceMs;
        StatementOutcome o = std::move(m_recording.front());
        m_recording.pop_front();
        number = o.number;
        record(std::move(o), showErrors, batch, last);
    }
    if (batch && number > 0)
        m_host.setProgress(number, int(m_run.pieces.size()));
    return m_recording.empty();
}

void SqlExecutor::drainSoon()
{
    if (m_drainQueued)
        return;
    m_drainQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_drainQueued = false;
        if (!drain(m_run.showErrors, m_run.batch))
            drainSoon();
        else if (m_catchingUp)
            afterChunk();
    });
}

void SqlExecutor::afterChunk()
{
    // One slice per turn of the event loop: a slice already queued goes on from there.
    m_catchingUp = m_drainQueued || !drain(m_run.showErrors, m_run.batch);
    if (m_catchingUp) {
        drainSoon();
        return;
    }
    m_host.attachResult();
    step();
}

void SqlExecutor::record(StatementOutcome o, bool showErrors, bool batch, bool panels)
{
    if (o.text.isNull())
        o.text = m_run.pieceText(o.number - 1);
    const QString masked = MaskPasswords(o.text);
    if (panels)
        m_host.setLastStatement(o.text);
    if (!o.error.isEmpty()) {
        if (panels) {
            setPanelsAtStart();
            // A cancelled run shows how long it went until the cancel.
            if (o.cancelled)
                m_host.setStatusText(2, msecText(m_clock.elapsed()));
            // A label holding megabytes of text would stall the window; the log keeps the whole statement.
            m_host.setStatusText(3, QStringLiteral("SQL:") + masked.left(kPanelLimit));
        }
        m_host.addActivityLog(QStringLiteral("SQL"), masked, TSQLD01::Fail, o.error);
        if (batch) {
            m_run.errorLog += QStringLiteral("SQL ") + QString::number(o.number) + u'(' + masked + QStringLiteral("):")
                              + kCrLf + o.error + kCrLf + QStringLiteral("---------------------") + kCrLf;
        }
        if (showErrors)
            m_host.showError(o.error, QStringLiteral("Error"));
        return;
    }
    // A long list of random numbers goes to the editor; the panel keeps its first line.
    const QString panel1 = o.kind == StatementOutcome::Kind::Command
        ? (o.resultText.isEmpty() ? MessageText("fmsql.norecord", "0 record") : o.resultText.section(kCrLf, 0, 0).left(200))
        : numbered(o.kind == StatementOutcome::Kind::Query ? m_run.recordsText : m_run.affectedText, o.count);
    const QString panel2 = numbered(m_run.msecsText, o.elapsedMs);
    if (panels) {
        m_host.setStatusText(1, panel1);
        m_host.setStatusText(2, panel2);
        m_host.setStatusText(3, QStringLiteral("SQL:") + masked.left(1000));
        if (o.kind != StatementOutcome::Kind::Command)
            m_host.releaseBookmarks();
        m_host.fetchServerOutput();
    }
    m_host.addActivityLog(QStringLiteral("SQL"), masked, TSQLD01::Success, panel1 + u',' + panel2);
    m_host.addExecutedSql(masked);
}

void SqlExecutor::finishRun()
{
    setRunning(false);
    const Run run = std::move(m_run);
    m_run = Run();
    QString error = run.lastError.isEmpty() ? QString() : kCrLf + run.lastError;
    // A run that Cancel broke, or a batch that stopped at a failure, shows the time it ran until then
    // (the last statement's panels would show only that statement, or nothing for a failure).
    if (run.cancelled || (run.batch && run.errors > run.errorLimit))
        m_host.setStatusText(2, msecText(run.ranMs));
    if (run.batch) {
        m_host.setProgress(0, 0);
        m_host.setStatusText(3, QString::number(run.executed) + QStringLiteral(" SQL has been executed,")
                                    + QString::number(run.errors)
                                    + QStringLiteral(" errors,detail is in the log information."));
        if (run.errors == 0) {
            m_host.inform(QString::number(run.executed) + u' '
                          + MessageText("fmsql.execbatchsql_t", "SQL has been executed successfully,details are in the log information."));
        } else {
            QString question = MessageText("fmsql.execbatchsql_f", "<1> SQL has been executed,<2> errors,details are in the log information,show all errors now?");
            question.replace(QLatin1String("<1>"), QString::number(run.executed));
            question.replace(QLatin1String("<2>"), QString::number(run.errors));
            if (m_host.ask(question, false) == DialogService::Answer::Yes)
                m_host.showError(run.errorLog, QStringLiteral("SQL Execute Error Log"));
        }
    }
    emit runFinished(error);
}

bool SqlExecutor::startOnResult(std::function<void(db::Query&)> work, std::function<void(const QString&)> done)
{
    db::Query* q = m_host.resultQuery();
    if (!q || isBusy())
        return false;
    m_runner.setSession(m_host.session());
    m_host.detachResult();
    setRunning(true);
    auto error = std::make_shared<QString>();
    const bool started = m_runner.start(
        [q, error, work = std::move(work)] {
            try {
                work(*q);
            } catch (const std::exception& e) {
                *error = errorText(e);
            }
        },
        [this, error, done = std::move(done)] {
            m_host.attachResult();
            setRunning(false);
            done(*error);
        });
    if (!started) {
        m_host.attachResult();
        setRunning(false);
    }
    return started;
}

bool SqlExecutor::commit(bool quiet)
{
    db::Query* q = m_host.resultQuery();
    if (!q || isBusy())
        return false;
    const bool apply = hasUnposted(q);
    if (apply)
        postEditing(q);
    return endTransaction(QStringLiteral("commit"), QStringLiteral("Commit"), apply, quiet);
}

bool SqlExecutor::rollback(bool quiet)
{
    db::Query* q = m_host.resultQuery();
    if (!q || isBusy())
        return false;
    if (q->isActive() && q->cachedUpdates()) {
        if (q->state() != db::Dataset::State::Browse)
            q->cancel();
        q->cancelUpdates();
    }
    return endTransaction(QStringLiteral("rollback"), QStringLiteral("Rollback"), false, quiet);
}

// Commit and Rollback go through the result query, which closes the result they end.
bool SqlExecutor::endTransaction(const QString& sql, const QString& historyWord, bool apply, bool quiet)
{
    return startOnResult(
        [sql, apply](db::Query& query) {
            if (apply)
                query.applyUpdates();
            query.setSql(sql);
            query.execute();
        },
        [this, sql, historyWord, quiet](const QString& error) {
            if (!error.isEmpty()) {
                m_host.addActivityLog(QStringLiteral("SQL"), sql, TSQLD01::Fail, error);
                if (!quiet)
                    m_host.showError(error, QStringLiteral("Error"));
                emit transactionEnded(error);
                return;
            }
            m_host.addActivityLog(QStringLiteral("SQL"), sql, TSQLD01::Success, QString());
            m_host.addExecutedSql(historyWord);
            if (!quiet) {
                m_host.inform(historyWord == QLatin1String("Commit") ? MessageText("fmsql.commitok", "Commit OK!")
                                                                     : MessageText("fmsql.rollbackok", "Rollback OK!"));
            }
            emit transactionEnded(QString());
        });
}

// The rows are read into a side buffer on the worker and join the result here, so the grid never reads
// the result while the worker writes it. A failure, or Cancel, ends the result with the rows that came.
bool SqlExecutor::startFetch(int rows, std::function<void(db::Query&)> fetched)
{
    db::Query* q = m_host.resultQuery();
    if (!q || !q->isActive() || q->allFetched() || isBusy())
        return false;
    m_runner.setSession(q->session());
    setRunning(true);
    struct Outcome {
        db::FetchedRows chunk;
        QString error;
        bool cancelled = false;
    };
    auto outcome = std::make_shared<Outcome>();
    const bool started = m_runner.start(
        [q, rows, outcome] {
            try {
                q->fetchChunk(rows, outcome->chunk);
            } catch (const std::exception& e) {
                outcome->error = errorText(e);
                outcome->cancelled = q->session() && q->session()->cancelRequested();
            }
        },
        [this, q, outcome, fetched = std::move(fetched)] {
            m_host.setStatusText(2, msecText(m_clock.elapsed()));
            // Running ends first: the rows arriving may make the grid ask for the next step at once.
            setRunning(false);
            q->appendFetched(std::move(outcome->chunk));
            if (outcome->cancelled) {
                m_host.setStatusText(
                    1, MessageText("fmsql.records", "<1> record(s)", {QString::number(q->recordCount())}));
            } else if (!outcome->error.isEmpty()) {
                m_host.showError(outcome->error, QStringLiteral("Error"));
            } else if (fetched) {
                fetched(*q);
            }
        });
    if (!started)
        setRunning(false);
    return started;
}

bool SqlExecutor::fetchMore()
{
    return startFetch(m_host.resultQuery() ? m_host.resultQuery()->fetchRows() : 0, {});
}

bool SqlExecutor::fetchLast()
{
    db::Query* q = m_host.resultQuery();
    if (!q || q->state() != db::Dataset::State::Browse)
        return false;
    return startFetch(std::numeric_limits<int>::max(), [this](db::Query& query) {
        query.last();
        m_host.setStatusText(1, MessageText("fmsql.records", "<1> record(s)", {QString::number(query.recordCount())}));
        emit lastFetched();
    });
}

QString SqlExecutor::runSqlForWindow(db::Query* query, const QString& text, bool showErrors, bool openAsQuery)
{
    const QString statement = statementselect::StripLeading(text);
    if (!query || Ttools01::TrimText(statement).isEmpty())
        return {};
    if (isBusy())
        return MessageText("fmsql.busy", "The worksheet is still running a statement.");
    m_host.setLastStatement(statement);
    // Closed here, so a grid showing this query forgets its rows before the worker replaces them.
    query->close();
    m_runner.setSession(query->session());
    auto info = std::make_shared<QString>();
    auto error = std::make_shared<QString>();
    QEventLoop loop;
    setRunning(true);
    m_runner.start(
        [query, statement, openAsQuery, info, error] {
            QElapsedTimer clock;
            clock.start();
            try {
                query->setSql(statement);
                if (openAsQuery) {
                    query->open();
                    *info = QString::number(query->allFetched() ? query->recordCount() : -1) + QStringLiteral(" records");
                } else {
                    query->execute();
                    *info = QString::number(query->rowsAffected()) + QStringLiteral(" records affected");
                }
                *info += u',' + QString::number(clock.elapsed()) + QStringLiteral(" msec(s)");
            } catch (const std::exception& e) {
                *error = errorText(e);
            }
        },
        [&loop] { loop.quit(); });
    if (m_runner.isBusy())
        loop.exec();
    setRunning(false);
    const QString masked = MaskPasswords(statement);
    if (!error->isEmpty()) {
        m_host.addActivityLog(QStringLiteral("SQL"), masked, TSQLD01::Fail, *error);
        if (showErrors)
            m_host.showError(*error, QStringLiteral("Error"));
        return *error;
    }
    m_host.addActivityLog(QStringLiteral("SQL"), masked, TSQLD01::Success, *info);
    m_host.addExecutedSql(masked);
    return {};
}

void SqlExecutor::cancel()
{
    m_runner.cancel();
}

void SqlExecutor::wait()
{
    m_runner.wait();
    // What the worker finished is recorded before the run counts as ended.
    while (m_catchingUp)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
}

bool SqlExecutor::runWork(std::function<void()> work, std::function<void(const QString&)> done, bool usesResult)
{
    if (isBusy())
        return false;
    m_runner.setSession(m_host.session());
    if (usesResult)
        m_host.detachResult();
    setRunning(true);
    auto error = std::make_shared<QString>();
    const bool started = m_runner.start(
        [error, work = std::move(work)] {
            try {
                work();
            } catch (const std::exception& e) {
                *error = errorText(e);
            }
        },
        [this, error, usesResult, done = std::move(done)] {
            if (usesResult)
                m_host.attachResult();
            // Not running any more before `done`, which may start the next piece of work.
            setRunning(false);
            if (done)
                done(*error);
        });
    if (!started) {
        if (usesResult)
            m_host.attachResult();
        setRunning(false);
    }
    return started;
}
