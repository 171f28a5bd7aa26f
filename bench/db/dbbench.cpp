// Rows per second of Query::open with fetch-all over a 1,000,000-row, 6-column local table, against a
// plain sqlite3_step loop that reads the same columns into the same value type, and the memory the
// fetched rows take per cell.
#include "common/benchtable.h"
#include "db/query.h"
#include "db/session.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

using benchtable::Columns;
using benchtable::Rows;
using benchtable::Select;

// Best rows per CPU second of each side, set by RateReporter; both stay zero until a run of that
// side finishes without error, and main prints the ratio only when both are above zero.
double g_layerRate = 0;
double g_plainRate = 0;

// The first call fills the million-row table, so main calls this before any benchmark runs and the
// filling is never timed.
const QString& databaseFile()
{
    return benchtable::database("bench.db", benchtable::PlainTable);
}

void queryOpenFetchAll(benchmark::State& state)
{
    db::Session session;
    session.setKind(db::ConnectParams::Kind::Local);
    session.setServer(databaseFile());
    session.open();
    db::Query query(&session);
    // With fetch-all, open returns only after every row is read, so recordCount can be checked
    // against Rows.
    query.setFetchAll(true);
    query.setSql(QString::fromLatin1(Select));
    qsizetype memory = 0;
    for (auto _ : state) {
        query.open();
        benchmark::DoNotOptimize(query.recordCount());
        // Timing is paused for the check, the memory reading and close, so only open is measured.
        state.PauseTiming();
        if (query.recordCount() != Rows)
            state.SkipWithError("wrong row count");
        // Read before close, while the query still holds the rows.
        memory = query.cellMemory();
        query.close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Rows);
    // The rate counter divides Rows times iterations by the time, giving rows per second.
    state.counters["rows/s"] = benchmark::Counter(double(Rows), benchmark::Counter::kIsIterationInvariantRate);
    // Memory over Rows × Columns cells: for example 48,000,000 bytes over 6,000,000 cells gives 8
    // bytes per cell.
    state.counters["bytes/cell"] = double(memory) / (double(Rows) * Columns);
}

void plainStepLoop(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open(databaseFile().toUtf8().constData(), &db);
    for (auto _ : state) {
        // Declared inside the loop so each pass starts with no cells.
        std::vector<db::Value> cells;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, Select, -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < Columns; ++i) {
                // SQLite types each value, not each column, so the type is asked per cell; NULLs,
                // such as every third note, take the default empty Value.
                switch (sqlite3_column_type(stmt, i)) {
                case SQLITE_INTEGER:
                    cells.push_back(db::Value::fromInteger(sqlite3_column_int64(stmt, i)));
                    break;
                case SQLITE_FLOAT:
                    cells.push_back(db::Value::fromFloat(sqlite3_column_double(stmt, i)));
                    break;
                case SQLITE_TEXT:
                    cells.push_back(db::Value::fromUtf8(
                        QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                       sqlite3_column_bytes(stmt, i))));
                    break;
                case SQLITE_BLOB:
                    cells.push_back(db::Value::fromBytes(QByteArrayView(
                        static_cast<const char*>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i))));
                    break;
                default:
                    cells.push_back(db::Value());
                }
            }
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(cells.data());
        state.PauseTiming();
        if (cells.size() != size_t(Rows) * Columns)
            state.SkipWithError("wrong row count");
        // Releases the cells while timing is paused, so freeing them is not counted in the loop's
        // time.
        cells = {};
        state.ResumeTiming();
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * Rows);
    state.counters["rows/s"] = benchmark::Counter(double(Rows), benchmark::Counter::kIsIterationInvariantRate);
}

// Keeps the best rate (by CPU time: the machine may be shared) of each side for the ratio printed last.
class RateReporter : public benchmark::ConsoleReporter {
public:
    RateReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregate rows and runs that hit an error would distort the best rate.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            // For example, 3 iterations in 1.5 s of CPU give 2,000,000 rows/s.
            const double rate = double(Rows) * double(run.iterations) / run.cpu_accumulated_time;
            // rfind at position 0 tests the name's prefix; any benchmark without that prefix
            // counts as the plain loop.
            double& best = run.benchmark_name().rfind("queryOpenFetchAll", 0) == 0 ? g_layerRate : g_plainRate;
            best = std::max(best, rate);
        }
    }
};

} // namespace

BENCHMARK(queryOpenFetchAll)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(plainStepLoop)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Builds the table before measuring starts.
    databaseFile();
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_layerRate > 0 && g_plainRate > 0)
        std::printf("Query::open fetch-all: %.0f rows/s; plain sqlite3_step loop: %.0f rows/s; ratio %.2f (goal 0.80)\n",
                    g_layerRate, g_plainRate, g_layerRate / g_plainRate);
    benchmark::Shutdown();
    return 0;
}
