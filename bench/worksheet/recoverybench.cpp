// How long keeping a sheet's text in its recovery file holds up the window's thread, on the generated
// 100 MB script with a thousand lines edited: joining the text and writing the file on that thread
// (as the worksheet once did) against taking a snapshot and handing it to the store's worker, and how
// long the worker then takes until the file is in place.
#include "editor/benchscript.h"
#include "editor/skystringlist.h"
#include "platform/textfile.h"
#include "worksheet/recoverystore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using benchscript::MB;

TSkyStringList& editedScript(qint64 megabytes)
{
    static TSkyStringList lines;
    static qint64 loaded = -1;
    if (loaded != megabytes) {
        QFile file(benchscript::scriptOfSize(megabytes * MB));
        file.open(QIODevice::ReadOnly);
        lines.LoadFromStream(file);
        // Edited lines live apart from the loaded buffer; the snapshot has to carry both.
        for (int i = 0; i < 1000; ++i) {
            const int line = int(qint64(i) * lines.Count() / 1000);
            lines.Put(line, lines.Strings(line) + QStringLiteral(" -- edited"));
        }
        loaded = megabytes;
    }
    return lines;
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

void setBytes(benchmark::State& state, qint64 megabytes)
{
    state.SetBytesProcessed(state.iterations() * megabytes * MB);
    state.counters["MB"] = double(megabytes);
}

// The whole save on the window's thread: join the lines, test for blank, convert and write.
void BM_PauseWritingOnTheWindowThread(benchmark::State& state)
{
    const TSkyStringList& lines = editedScript(state.range(0));
    const QString path = folder().filePath(QStringLiteral("joined.txt"));
    for (auto _ : state) {
        const QString text = lines.GetTextStr();
        if (!text.trimmed().isEmpty())
            platform::writeFileAtomically(path, text.toUtf8(), platform::FileMode::Private);
    }
    setBytes(state, state.range(0));
}
BENCHMARK(BM_PauseWritingOnTheWindowThread)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// What stays on the window's thread now: the snapshot, the blank test and handing it over. Only
// that part is timed; the worker's write is waited for after it, so each round starts idle. The
// first rounds copy the line records into pages the system has to hand out afresh; once the
// allocator keeps blocks of that size the copy lands in memory already mapped, so the first and the
// least pause are shown apart.
void BM_PauseWithSnapshot(benchmark::State& state)
{
    const TSkyStringList& lines = editedScript(state.range(0));
    RecoveryStore store(folder().path() + QLatin1Char('/'), QStringLiteral("bench"));
    const int slot = store.newSlot();
    std::vector<double> pauses;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        TSkyStringList::Snapshot text = lines.TakeSnapshot();
        if (!text.IsBlank())
            store.saveLater(slot, std::move(text));
        pauses.push_back(double(clock.nsecsElapsed()) / 1e9);
        state.SetIterationTime(pauses.back());
        store.waitForWrites();
    }
    setBytes(state, state.range(0));
    state.counters["first_ms"] = pauses.front() * 1e3;
    state.counters["least_ms"] = *std::min_element(pauses.begin(), pauses.end()) * 1e3;
    state.counters["worst_ms"] = *std::max_element(pauses.begin(), pauses.end()) * 1e3;
}
BENCHMARK(BM_PauseWithSnapshot)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

// The snapshot alone. Each round replaces the last one, as the worksheet's rounds do, so the copy
// lands in memory just given back rather than in pages already touched.
void BM_TakeSnapshot(benchmark::State& state)
{
    const TSkyStringList& lines = editedScript(state.range(0));
    TSkyStringList::Snapshot kept;
    for (auto _ : state) {
        kept = TSkyStringList::Snapshot();
        kept = lines.TakeSnapshot();
        benchmark::DoNotOptimize(kept);
        benchmark::ClobberMemory();
    }
    setBytes(state, state.range(0));
}
BENCHMARK(BM_TakeSnapshot)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// From handing the snapshot over until the file is in place, on the worker.
void BM_WorkerWrite(benchmark::State& state)
{
    const TSkyStringList& lines = editedScript(state.range(0));
    RecoveryStore store(folder().path() + QLatin1Char('/'), QStringLiteral("worker"));
    const int slot = store.newSlot();
    for (auto _ : state) {
        state.PauseTiming();
        TSkyStringList::Snapshot text = lines.TakeSnapshot();
        state.ResumeTiming();
        store.saveLater(slot, std::move(text));
        store.waitForWrites();
    }
    setBytes(state, state.range(0));
}
BENCHMARK(BM_WorkerWrite)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
