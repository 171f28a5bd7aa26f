// Speed and memory of the editor model on generated SQL scripts: loading into the line store,
// computing line states and token runs for every line, and one typed character plus its undo.
#include "editor/skydocument.h"
#include "editor/sqlprofile.h"
#include "benchscript.h"

#include <QFile>
#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

using namespace benchscript;

void loadInto(TSkyDocument& doc, const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    doc.LoadFromStream(file);
}

// Times `load` over the file and reports its peak memory against the file size. `load` keeps what
// it loaded alive until it returns, so the peak includes everything it built.
template <typename Load>
void measureLoad(benchmark::State& state, const QString& path, Load load)
{
    const qint64 size = QFile(path).size();
    qint64 peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        const qint64 base = statusKiB("VmRSS");
        state.ResumeTiming();
        load([&] {
            state.PauseTiming();
            peak = std::max(peak, (statusKiB("VmHWM") - base) * 1024);
        });
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["file_MB"] = double(size) / MB;
    state.counters["peak_x_file"] = double(peak) / double(size);
}

// Loading into the bare line store: time and peak memory against the file size.
void BM_LoadLineStore(benchmark::State& state)
{
    const QString path = scriptOfSize(state.range(0) * MB);
    int lines = 0;
    measureLoad(state, path, [&](auto loaded) {
        TSkyStringList store;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        store.LoadFromStream(file);
        lines = store.Count();
        benchmark::DoNotOptimize(lines);
        loaded();
    });
    state.counters["lines"] = lines;
}
BENCHMARK(BM_LoadLineStore)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

// The end-of-line states of every line (the pass a load or an attached parser runs).
void BM_LineStates(benchmark::State& state)
{
    const QString path = scriptOfSize(state.range(0) * MB);
    TSkyParser parser;
    ApplySqlProfile(parser);
    TSkyDocument doc;
    loadInto(doc, path);
    for (auto _ : state) {
        doc.SetParser(&parser);
        benchmark::DoNotOptimize(doc.LastRescanCount());
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_LineStates)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

// Token runs of every line, continuing the context from line to line as painting does.
void BM_TokenRuns(benchmark::State& state)
{
    const QString path = scriptOfSize(state.range(0) * MB);
    TSkyParser parser;
    ApplySqlProfile(parser);
    TSkyDocument doc;
    loadInto(doc, path);
    doc.SetParser(&parser);
    std::vector<SkyTokenRun> runs;
    qint64 totalRuns = 0;
    for (auto _ : state) {
        SkyLexContext context = doc.ContextAt(0);
        totalRuns = 0;
        for (int i = 0; i < doc.LineCount(); ++i) {
            doc.TokenizeLine(i, context, runs);
            totalRuns += qint64(runs.size());
        }
        benchmark::DoNotOptimize(totalRuns);
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
    state.counters["runs_per_line"] = double(totalRuns) / doc.LineCount();
}
BENCHMARK(BM_TokenRuns)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

// Loading a document with a parser attached: the store plus every line's state.
void BM_LoadDocument(benchmark::State& state)
{
    const QString path = scriptOfSize(state.range(0) * MB);
    TSkyParser parser;
    ApplySqlProfile(parser);
    measureLoad(state, path, [&](auto loaded) {
        TSkyDocument doc;
        doc.SetParser(&parser);
        loadInto(doc, path);
        benchmark::DoNotOptimize(doc.LineCount());
        loaded();
    });
}
BENCHMARK(BM_LoadDocument)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

// One character typed in the middle of the text, then undone; must not grow with the file.
void BM_TypeAndUndo(benchmark::State& state)
{
    const QString path = scriptOfSize(state.range(0) * MB);
    TSkyParser parser;
    ApplySqlProfile(parser);
    TSkyDocument doc;
    doc.SetParser(&parser);
    loadInto(doc, path);
    const int middle = doc.LineCount() / 2;
    for (auto _ : state) {
        doc.SetCaret({3, middle});
        doc.KeyPress(QLatin1Char('x'));
        doc.Undo();
    }
    state.counters["lines"] = doc.LineCount();
    state.counters["rescanned"] = doc.LastRescanCount();
}
BENCHMARK(BM_TypeAndUndo)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

// Enter in the middle of the text plus its undo: a line inserted and removed.
void BM_LineBreakAndUndo(benchmark::State& state)
{
    const QString path = scriptOfSize(state.range(0) * MB);
    TSkyParser parser;
    ApplySqlProfile(parser);
    TSkyDocument doc;
    doc.SetParser(&parser);
    loadInto(doc, path);
    const int middle = doc.LineCount() / 2;
    for (auto _ : state) {
        doc.SetCaret({3, middle});
        doc.KeyReturn();
        doc.Undo();
    }
}
BENCHMARK(BM_LineBreakAndUndo)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

// A block of 1200 lines holding 300 multi-line comments pasted into the middle of N thousand
// lines without block comments, then undone: the lines below are rescanned once per edit, not
// once per pasted line.
void BM_PasteBlockAndUndo(benchmark::State& state)
{
    TSkyParser parser;
    ApplySqlProfile(parser);
    TSkyDocument doc;
    doc.SetParser(&parser);
    doc.SetText(QStringList(int(state.range(0)) * 1000, QStringLiteral("select x from t; -- note"))
                    .join(QStringLiteral("\r\n")));
    QStringList block;
    for (int i = 0; i < 300; ++i)
        block << QStringLiteral("/* note") << QStringLiteral(" * more") << QStringLiteral(" */") << QStringLiteral("x;");
    const QString text = block.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const int middle = doc.LineCount() / 2;
    for (auto _ : state) {
        doc.SetCaret({1, middle});
        doc.ReplaceSelection(text);
        doc.Undo();
    }
    state.counters["lines"] = doc.LineCount();
}
BENCHMARK(BM_PasteBlockAndUndo)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

// One character typed before a line of N slashes: lexing the line must stay linear in N.
void BM_LongPunctuationLine(benchmark::State& state)
{
    TSkyParser parser;
    ApplySqlProfile(parser);
    TSkyDocument doc;
    doc.SetParser(&parser);
    doc.SetText(QStringLiteral("x ") + QString(int(state.range(0)), QLatin1Char('/')));
    for (auto _ : state) {
        doc.SetCaret({1, 1});
        doc.KeyPress(QLatin1Char('y'));
        doc.Undo();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2); // the keystroke and its undo
}
BENCHMARK(BM_LongPunctuationLine)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Large blocks always come from (and go back to) the system, so that each peak reading
    // covers what one load holds and not what an earlier run left in the heap.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
