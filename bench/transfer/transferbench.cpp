// Export speed and memory over a 1,000,000-row, 6-column local table (integers, reals, short and long
// texts, NULLs): the CSV writer against the sqlite3 shell's ".mode csv" export of the same query, the
// workbook writer against a bare libxlsxwriter constant-memory loop writing the same cells, and how much
// the peak memory of each writer grows from 100,000 to 1,000,000 rows beyond what the dataset holds.
#include "common/benchtable.h"
#include "db/query.h"
#include "db/session.h"
#include "transfer/texport01.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

namespace {

using benchtable::Rows;
using benchtable::Select;

QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString out(const char* name)
{
    return workDir().filePath(QLatin1String(name));
}

// Every tenth description is long; a third of the notes are NULL; some codes hold a comma.
const QString& databaseFile()
{
    static const std::string fill =
        "create table t(id integer, amount real, code varchar(10), description varchar(400), note text,"
        " qty integer);"
        + benchtable::Numbers
        + " insert into t select i, i * 0.25, 'C' || (i % 1000) || case when i % 50 = 0 then ',x' else '' end,"
          " case when i % 10 = 0 then printf('%.300c', 'L') || i"
          " else 'A description of item ' || i end,"
          " case when i % 3 = 0 then null else 'note \"' || (i % 7) || '\"' end, i % 17 from n;";
    return benchtable::database("export.db", fill);
}

struct Local {
    db::Session session;
    db::Query query{&session};
    explicit Local(int rows)
    {
        session.setKind(db::ConnectParams::Kind::Local);
        session.setServer(databaseFile());
        session.open();
        query.setFetchRows(300);
        query.setSql(QStringLiteral("%1 where id <= %2").arg(QLatin1String(Select)).arg(rows));
    }
};

// Wall-clock and processor seconds of one run. The machine may be shared: processor time (user and
// system, of this process or of the shell child) compares the work done whatever else runs.
struct Timing {
    double real = 0;
    double cpu = 0;
};
Timing g_csv, g_shell, g_xlsx, g_bare;

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class Stopwatch {
public:
    explicit Stopwatch(int who = RUSAGE_SELF) : m_who(who), m_cpu(cpuSeconds(who)) {}
    Timing elapsed() const
    {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count(),
                cpuSeconds(m_who) - m_cpu};
    }

private:
    int m_who;
    double m_cpu;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

qint64 fileSize(const QString& path)
{
    return QFileInfo(path).size();
}

void report(benchmark::State& state, const Timing& t, qint64 bytes)
{
    state.counters["rows/s"] = Rows / t.real;
    state.counters["MB/s"] = bytes / t.real / 1e6;
    state.counters["cpu_rows/s"] = Rows / t.cpu;
    state.counters["file_MB"] = bytes / 1e6;
}

// Query, fetch and write: what the user waits for after pressing OK. An export running its own query
// lets go of the records it has written (`released`); one of a grid's result keeps them all.
void timedExport(benchmark::State& state, const char* file, Timing& timing,
                 const std::function<QString(db::Dataset&, transfer::ExportOptions&)>& writer, bool released = true)
{
    databaseFile();
    for (auto _ : state) {
        const Stopwatch watch;
        Local l(Rows);
        l.query.open();
        transfer::ExportOptions o;
        o.fileName = out(file);
        o.overwrite = true;
        o.title = QStringLiteral("Benchmark");
        o.control.releaseWritten = released;
        const QString error = writer(l.query, o);
        timing = watch.elapsed();
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
    }
    report(state, timing, fileSize(out(file)));
}

// The data layer's share of an export: the same query fetched into the dataset, nothing written.
Timing g_fetch;
void fetchOnly(benchmark::State& state)
{
    timedExport(state, "none", g_fetch, [](db::Dataset& d, transfer::ExportOptions&) {
        d.fetchRemaining();
        return QString();
    });
}

QString csvWriter(db::Dataset& d, transfer::ExportOptions& o)
{
    return transfer::TExport01::ExportText(d, o);
}

void csvExport(benchmark::State& state)
{
    timedExport(state, "export.csv", g_csv, csvWriter);
}

// The same export from a result that stays whole, as a grid's does.
Timing g_csvHeld;
void csvExportKeepingRows(benchmark::State& state)
{
    timedExport(state, "export.csv", g_csvHeld, csvWriter, false);
}

void sqliteShellCsv(benchmark::State& state)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        state.SkipWithError("no sqlite3 shell (package sqlite3): no comparison");
        return;
    }
    databaseFile();
    for (auto _ : state) {
        const Stopwatch watch(RUSAGE_CHILDREN);
        QProcess p;
        p.setStandardOutputFile(out("shell.csv"));
        p.start(shell, {QStringLiteral("-csv"), QStringLiteral("-header"), databaseFile(), QLatin1String(Select)});
        p.waitForFinished(-1);
        g_shell = watch.elapsed();
    }
    report(state, g_shell, fileSize(out("shell.csv")));
}

void xlsxExport(benchmark::State& state)
{
    timedExport(state, "export.xlsx", g_xlsx,
                [](db::Dataset& d, transfer::ExportOptions& o) { return transfer::TExport01::ExportExcel(d, o); });
}

// The floor: sqlite3_step straight into libxlsxwriter, cell by cell, nothing else.
void bareXlsxLoop(benchmark::State& state)
{
    databaseFile();
    for (auto _ : state) {
        const Stopwatch watch;
        sqlite3* db = nullptr;
        sqlite3_open(databaseFile().toUtf8().constData(), &db);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, Select, -1, &stmt, nullptr);
        const QByteArray file = QFile::encodeName(out("bare.xlsx"));
        const QByteArray tmp = QFile::encodeName(workDir().path());
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(tmp.constData());
        lxw_workbook* book = workbook_new_opt(file.constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        lxw_row_t row = 0;
        for (int c = 0; c < 6; ++c)
            worksheet_write_string(sheet, row, lxw_col_t(c), sqlite3_column_name(stmt, c), nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++row;
            for (int c = 0; c < 6; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                case SQLITE_FLOAT:
                    worksheet_write_number(sheet, row, lxw_col_t(c), sqlite3_column_double(stmt, c), nullptr);
                    break;
                case SQLITE_NULL:
                    break;
                default:
                    worksheet_write_string(sheet, row, lxw_col_t(c),
                                           reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)), nullptr);
                }
            }
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        workbook_close(book);
        g_bare = watch.elapsed();
    }
    report(state, g_bare, fileSize(out("bare.xlsx")));
}

BENCHMARK(fetchOnly)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(csvExport)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(csvExportKeepingRows)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sqliteShellCsv)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(xlsxExport)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bareXlsxLoop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

long statusKb(const char* key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::strlen(key)));
    return -1;
}

// Peak memory of an export, measured in a child process. Of a grid's result: what the export adds over
// the dataset fetched whole first. Of an export's own query that lets written rows go (`released`):
// everything from the query's open on, the dataset included.
long writerPeakKb(int rows, const std::function<QString(db::Dataset&, transfer::ExportOptions&)>& writer,
                  bool released)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        Local l(rows);
        if (!released) {
            l.query.open();
            l.query.fetchRemaining();
        }
        const long before = statusKb("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";
        if (released)
            l.query.open();
        transfer::ExportOptions o;
        o.fileName = out("memory.out");
        o.overwrite = true;
        o.control.releaseWritten = released;
        const QString error = writer(l.query, o);
        long grown = error.isEmpty() ? statusKb("VmHWM:") - before : -1;
        if (write(pipeFds[1], &grown, sizeof grown) != sizeof grown)
            _exit(1);
        _exit(0);
    }
    close(pipeFds[1]);
    long grown = -1;
    if (read(pipeFds[0], &grown, sizeof grown) != sizeof grown)
        grown = -1;
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);
    return grown;
}

void memoryGrowth()
{
    using W = std::function<QString(db::Dataset&, transfer::ExportOptions&)>;
    const std::pair<const char*, W> writers[] = {
        {"text/CSV", [](db::Dataset& d, transfer::ExportOptions& o) { return transfer::TExport01::ExportText(d, o); }},
        {"HTML", [](db::Dataset& d, transfer::ExportOptions& o) { return transfer::TExport01::ExportHtml(d, o); }},
        {"xlsx", [](db::Dataset& d, transfer::ExportOptions& o) { return transfer::TExport01::ExportExcel(d, o); }},
        {"XML", [](db::Dataset& d, transfer::ExportOptions& o) { return transfer::TExport01::ExportXml(d, o); }},
    };
    for (const bool released : {false, true}) {
        std::printf(released ? "\nPeak memory of an export of its own query, written rows let go, dataset included:\n"
                             : "\nPeak memory an export adds beyond the fetched dataset:\n");
        for (const auto& [name, writer] : writers) {
            const long small = writerPeakKb(100000, writer, released);
            const long large = writerPeakKb(Rows, writer, released);
            std::printf("  %-9s 100,000 rows: %6.1f MB   1,000,000 rows: %6.1f MB   growth: %6.1f MB (goal < 50)\n",
                        name, small / 1024.0, large / 1024.0, (large - small) / 1024.0);
        }
    }
}

} // namespace

// "--no-memory" skips the memory measurement (for profiling the timed runs alone).
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const bool memory = !(argc > 1 && std::strcmp(argv[1], "--no-memory") == 0);
    benchmark::RunSpecifiedBenchmarks();
    const auto ratio = [](const char* what, const Timing& ours, const Timing& theirs, const char* yardstick,
                          double goal) {
        if (ours.real > 0 && theirs.real > 0)
            std::printf("%s: %.0f rows/s; %.2f x %s by wall clock, %.2f x by processor time (goal >= %.1f)\n", what,
                        Rows / ours.real, theirs.real / ours.real, yardstick, theirs.cpu / ours.cpu, goal);
    };
    std::printf("\n");
    ratio("CSV export", g_csv, g_shell, "the sqlite3 shell's rate", 1.0);
    ratio("CSV export keeping every row", g_csvHeld, g_shell, "the sqlite3 shell's rate", 1.0);
    ratio("xlsx export", g_xlsx, g_bare, "the bare libxlsxwriter loop's rate", 0.8);
    if (g_fetch.cpu > 0 && g_csvHeld.cpu > g_fetch.cpu)
        std::printf("Of the processor time of the CSV export keeping every row, %.0f%% is the query and fetch into"
                    " the dataset; the writer alone runs at %.0f rows/s\n",
                    100 * g_fetch.cpu / g_csvHeld.cpu, Rows / (g_csvHeld.cpu - g_fetch.cpu));
    if (memory)
        memoryGrowth();
    benchmark::Shutdown();
    return 0;
}
