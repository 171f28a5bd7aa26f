// The statement executor against the tools a user would compare it with, on a local database:
// - select * of a 1,000,000-row, 6-column table with fetch-all, through the worker into the grid model,
//   against the sqlite3 command-line shell writing the same rows to /dev/null; memory per cell;
// - the time to the first 100 rows with fetch rows 100;
// - 10,000 inserts as a batch, with the activity log written to its file as a worksheet does (default
//   pattern, a file per second), against the same statements sent by a plain loop on the same
//   session, and how late the window's event loop answers meanwhile;
// - cancelling an endless recursive query: how late the window's event loop answers meanwhile and how
//   long the statement takes to stop.
// Times are wall-clock (the work runs on the executor's worker thread).
#include "base/tsqld01.h"
#include "common/benchtable.h"
#include "db/gridmodel.h"
#include "db/query.h"
#include "db/session.h"
#include "worksheet/executionhost.h"
#include "worksheet/sqlexecutor.h"
#include "worksheet/workstationcommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

using benchtable::Columns;
using benchtable::Rows;
using benchtable::Select;
constexpr int Inserts = 10000;

// The plain table plus an empty one for the inserts.
const QString& databaseFile()
{
    return benchtable::database("bench.db", benchtable::PlainTable + "create table b(id integer, name varchar(30));");
}

// The process's peak resident memory so far, in bytes.
qint64 peakResident()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

class NoLauncher : public WorkstationLauncher {
public:
    int startProgram(const QString&) override { return 1; }
    int shellOperation(const QString&, const QString&, const QString&, const QString&) override { return 1; }
    int runShell(const QString&) override { return 1; }
};

// A worksheet as far as the executor sees it: logs and history kept in memory.
class BenchHost : public ExecutionHost {
public:
    BenchHost() : query(&session_)
    {
        session_.setKind(db::ConnectParams::Kind::Local);
        session_.setServer(databaseFile());
        session_.setAutoCommit(false);
        session_.open();
        grid.setDataset(&query);
    }
    db::Session* session() override { return &session_; }
    db::Query* resultQuery() override { return &query; }
    int fetchRows() const override { return fetch; }
    bool updateMode() const override { return false; }
    void setStatusText(int panel, const QString& text) override { panels[panel] = text; }
    void showResultPage() override {}
    void detachResult() override { grid.setDataset(nullptr); }
    void attachResult() override { grid.setDataset(&query); }
    void releaseBookmarks() override {}
    void fetchServerOutput() override {}
    void setRunning(bool) override {}
    void setProgress(int, int) override {}
    void setLastStatement(const QString& text) override { last = text; }
    void appendToEditor(const QString&) override {}
    void openTool(const QString&, const QString&) override {}
    WorkstationLauncher& launcher() override { return launch; }
    void addActivityLog(const QString& kind, const QString& statement, int status, const QString& info) override
    {
        if (!logFile) {
            log += statement + info + QStringLiteral("\r\n");
            return;
        }
        ActivityLogTarget target;
        target.log = &log;
        target.currentLogFile = &currentLogFile;
        target.logWritten = &logWritten;
        target.logFilePattern = QStringLiteral("^A^B^C^D^E^F.log");
        target.autosave = QStringLiteral("1");
        target.databaseLabel = QStringLiteral("bench(1)");
        target.programFolder = logFolder.path() + QLatin1Char('/');
        TSQLD01::AddActivityLog(target, kind, statement, status, QStringLiteral("1"), info);
    }
    void addExecutedSql(const QString& text) override { history += text; }
    void showError(const QString& message, const QString&) override { errors << message; }
    void inform(const QString&) override {}
    DialogService::Answer ask(const QString&, bool) override { return DialogService::Answer::No; }
    bool askBatchParameters(BatchParameters& p) override
    {
        p = {QStringLiteral("bench"), QStringLiteral(";"), QStringLiteral("0")};
        return true;
    }

    db::Session session_;
    db::Query query;
    db::GridModel grid;
    NoLauncher launch;
    int fetch = -1;
    QString panels[4];
    QString last;
    QString log;
    QString history;
    QStringList errors;
    // The activity log written to files as a worksheet with autosave on does.
    bool logFile = false;
    QTemporaryDir logFolder;
    QString currentLogFile;
    qsizetype logWritten = 0;
};

// Measures how late a 10 ms timer fires while it lives: the longest the window's event loop was
// kept from answering.
class LatenessProbe {
public:
    LatenessProbe()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_worst = std::max(m_worst, m_since.elapsed() - 10);
            m_since.restart();
        });
        m_since.start();
        m_timer.start();
    }
    qint64 worst() const { return m_worst; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_worst = 0;
};

// Runs `start` and spins the event loop until the executor's run has ended; returns the wall time.
double runToEnd(SqlExecutor& executor, const std::function<bool()>& start)
{
    QEventLoop loop;
    QObject::connect(&executor, &SqlExecutor::runFinished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    if (!start())
        return -1;
    loop.exec();
    return double(clock.nsecsElapsed()) / 1e9;
}

double g_executorSeconds = 0;
double g_shellSeconds = 0;
double g_batchSeconds = 0;
double g_loopSeconds = 0;
qint64 g_batchLateness = -1;

void executorSelectAll(benchmark::State& state)
{
    BenchHost host;
    SqlExecutor executor(host);
    double bytesPerCell = 0;
    double peakPerCell = 0;
    // Freed results stay with the allocator, so the growth of the peak is taken over the first run only.
    resetPeak();
    const qint64 before = peakResident();
    for (auto _ : state) {
        host.query.close();
        const double seconds = runToEnd(executor, [&] { return executor.runStatement(QString::fromLatin1(Select), true); });
        state.SetIterationTime(seconds);
        g_executorSeconds = g_executorSeconds == 0 ? seconds : std::min(g_executorSeconds, seconds);
        if (host.grid.rowCount() != Rows)
            state.SkipWithError("wrong row count");
        bytesPerCell = double(host.query.cellMemory()) / (double(Rows) * Columns);
        if (peakPerCell == 0)
            peakPerCell = double(peakResident() - before) / (double(Rows) * Columns);
    }
    host.query.close();
    state.counters["rows/s"] = benchmark::Counter(double(Rows), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["cell bytes/cell"] = bytesPerCell;
    state.counters["peak bytes/cell"] = peakPerCell;
}

void sqliteShell(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess shell;
        shell.setStandardOutputFile(QStringLiteral("/dev/null"));
        QElapsedTimer clock;
        clock.start();
        shell.start(QStringLiteral("sqlite3"), {databaseFile(), QString::fromLatin1(Select)});
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0) {
            state.SkipWithError("sqlite3 shell failed (is the sqlite3 package installed?)");
            break;
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        g_shellSeconds = g_shellSeconds == 0 ? seconds : std::min(g_shellSeconds, seconds);
    }
    state.counters["rows/s"] = benchmark::Counter(double(Rows), benchmark::Counter::kIsIterationInvariantRate);
}

void firstRows(benchmark::State& state)
{
    BenchHost host;
    host.fetch = 100;
    SqlExecutor executor(host);
    for (auto _ : state) {
        const double seconds = runToEnd(executor, [&] { return executor.runStatement(QString::fromLatin1(Select), true); });
        state.SetIterationTime(seconds);
        if (host.grid.rowCount() != 100 || host.panels[1] != QLatin1String("-1 record(s)"))
            state.SkipWithError("the first step did not show 100 rows");
    }
}

QString insertScript()
{
    QString script;
    for (int i = 0; i < Inserts; ++i)
        script += QStringLiteral("insert into b values(%1, 'name %1');\n").arg(i);
    return script;
}

void batchInserts(benchmark::State& state)
{
    BenchHost host;
    host.logFile = true;
    SqlExecutor executor(host);
    const QString script = insertScript();
    qint64 worstLateness = 0;
    qint64 logBytes = 0;
    for (auto _ : state) {
        LatenessProbe probe;
        const double seconds = runToEnd(executor, [&] { return executor.runBatch(script); });
        worstLateness = std::max(worstLateness, probe.worst());
        state.SetIterationTime(seconds);
        g_batchSeconds = g_batchSeconds == 0 ? seconds : std::min(g_batchSeconds, seconds);
        state.PauseTiming();
        if (!host.errors.isEmpty())
            state.SkipWithError(host.errors.first().toUtf8().constData());
        db::Query q(&host.session_);
        q.setSql(QStringLiteral("rollback"));
        q.execute();
        TSQLD01::WaitForActivityLogFiles();
        logBytes = 0;
        for (const QFileInfo& file : QDir(host.logFolder.path()).entryInfoList(QDir::Files))
            logBytes += file.size();
        host.history.clear();
        state.ResumeTiming();
    }
    state.counters["statements/s"] = benchmark::Counter(double(Inserts), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["worst event-loop lateness ms"] = double(worstLateness);
    // The files hold each entry once: their size against the log text's.
    state.counters["log files / log text"] = double(logBytes) / double(std::max<qsizetype>(host.log.toUtf8().size(), 1));
    g_batchLateness = worstLateness;
}

void plainInsertLoop(benchmark::State& state)
{
    BenchHost host;
    const QStringList statements = insertScript().split(QStringLiteral(";\n"), Qt::SkipEmptyParts);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        db::Query q(&host.session_);
        for (const QString& s : statements) {
            q.setSql(s);
            q.execute();
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        g_loopSeconds = g_loopSeconds == 0 ? seconds : std::min(g_loopSeconds, seconds);
        q.setSql(QStringLiteral("rollback"));
        q.execute();
    }
    state.counters["statements/s"] = benchmark::Counter(double(Inserts), benchmark::Counter::kIsIterationInvariantRate);
}

// The executor's per-statement work without the worker thread: tag, classify, execute.
void executeLoop(benchmark::State& state)
{
    BenchHost host;
    const QStringList statements = insertScript().split(QStringLiteral(";\n"), Qt::SkipEmptyParts);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        int n = 0;
        for (const QString& s : statements) {
            const QString text = QStringLiteral("/*Tag:%1,%2*/").arg(QStringLiteral("bench")).arg(++n) + s;
            benchmark::DoNotOptimize(SqlExecutor::execute(host.query, text, SqlExecutor::keywordOf(text), false, -1));
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        db::Query q(&host.session_);
        q.setSql(QStringLiteral("rollback"));
        q.execute();
    }
}

// While an endless query runs, a 10 ms timer measures how late the event loop serves it; after 500 ms
// Cancel is pressed and the time to the end of the run is taken.
void cancelEndless(benchmark::State& state)
{
    BenchHost host;
    SqlExecutor executor(host);
    qint64 worstLateness = 0;
    double stopSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer since;
        QElapsedTimer stop;
        QTimer ping;
        ping.setInterval(10);
        since.start();
        QObject::connect(&ping, &QTimer::timeout, [&] {
            worstLateness = std::max(worstLateness, since.elapsed() - 10);
            since.restart();
        });
        ping.start();
        QTimer::singleShot(500, [&] {
            stop.start();
            executor.cancel();
        });
        runToEnd(executor, [&] {
            return executor.runStatement(QStringLiteral("with recursive r(i) as (select 1 union all select i + 1 "
                                                        "from r) select count(*) from r"), true);
        });
        stopSeconds = double(stop.nsecsElapsed()) / 1e9;
        state.SetIterationTime(stopSeconds);
        if (host.errors.isEmpty())
            state.SkipWithError("the endless query ended without a failure");
        host.errors.clear();
    }
    state.counters["worst event-loop lateness ms"] = double(worstLateness);
    state.counters["cancel to end ms"] = stopSeconds * 1000;
}

} // namespace

BENCHMARK(executorSelectAll)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(sqliteShell)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(firstRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(batchInserts)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(plainInsertLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(executeLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(cancelEndless)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    databaseFile();
    benchmark::RunSpecifiedBenchmarks();
    if (g_executorSeconds > 0 && g_shellSeconds > 0)
        std::printf("select * fetch-all through the executor: %.0f ms; sqlite3 shell to /dev/null: %.0f ms; "
                    "rate ratio %.2f (goal 0.50)\n",
                    g_executorSeconds * 1000, g_shellSeconds * 1000, g_shellSeconds / g_executorSeconds);
    if (g_batchSeconds > 0 && g_loopSeconds > 0)
        std::printf("%d inserts as a batch, activity log file on: %.0f ms; plain loop: %.0f ms; rate ratio %.2f "
                    "(goal 0.50); worst event-loop lateness %lld ms (goal 100)\n",
                    Inserts, g_batchSeconds * 1000, g_loopSeconds * 1000, g_loopSeconds / g_batchSeconds,
                    static_cast<long long>(g_batchLateness));
    benchmark::Shutdown();
    return 0;
}
