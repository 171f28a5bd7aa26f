// Speed and memory of the editor model on generated SQL scripts: loading into the line store,
// loading until the first screen can be painted, computing line states and token runs for every
// line, and single edits plus their undo.
#include "benchscript.h"
#include "editor/skydocument.h"
#include "editor/sqlprofile.h"

#include <QFile>
#include <benchmark/benchmark.h>

#include <ctime>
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

// Goals against which the figures below are reported, as "x_goal" (measured / goal; 1 or less
// meets it).
constexpr double StatesAndRunsGoalMs = 300;  // every line's state and token runs at 100 MB
constexpr double LoadFirstScreenGoalMs = 1000; // loading 100 MB with a parser, first screen ready
constexpr int ScreenLines = 60;

// Loads a document with the SQL description attached.
struct LoadedDocument {
    explicit LoadedDocument(const QString& path)
    {
        ApplySqlProfile(parser);
        doc.SetParser(&parser);
        loadInto(doc, path);
    }
    TSkyParser parser;
    TSkyDocument doc;
};

// The states of every line, as asked for by a jump to the last line.
qint32 stateOfLastLine(TSkyDocument& doc)
{
    int block = 0;
    return doc.GetLineState(doc.LineCount() - 1, block) + block;
}

// Token runs of `count` lines from `first`, continuing the context from line to line as painting does.
qint64 paintLines(const TSkyDocument& doc, int first, int count)
{
    std::vector<SkyTokenRun> runs;
    SkyLexContext context = doc.ContextAt(first);
    qint64 total = 0;
    for (int i = first; i < std::min(first + count, doc.LineCount()); ++i) {
        doc.TokenizeLine(i, context, runs);
        total += qint64(runs.size());
    }
    return total;
}

// Thread CPU time in milliseconds: the machine may be shared, so goals are judged on CPU time.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The CPU time of one iteration divided by the goal: 1 or less meets it.
void reportGoal(benchmark::State& state, double totalCpuMs, double goalMs)
{
    state.counters["cpu_ms"] = totalCpuMs / double(state.iterations());
    state.counters["x_goal"] = totalCpuMs / double(state.iterations()) / goalMs;
}

// The end-of-line states of every line, computed from the top.
void BM_LineStates(benchmark::State& state)
{
    const QString path = scriptOfSize(state.range(0) * MB);
    LoadedDocument loaded(path);
    for (auto _ : state) {
        loaded.doc.ParserChanged(); // forgets every state
        benchmark::DoNotOptimize(stateOfLastLine(loaded.doc));
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_LineStates)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

// Token runs of every line, continuing the context from line to line as painting does.
void BM_TokenRuns(benchmark::State& state)
{
    const QString path = scriptOfSize(state.range(0) * MB);
    LoadedDocument loaded(path);
    stateOfLastLine(loaded.doc);
    qint64 totalRuns = 0;
    for (auto _ : state) {
        totalRuns = paintLines(loaded.doc, 0, loaded.doc.LineCount());
        benchmark::DoNotOptimize(totalRuns);
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
    state.counters["runs_per_line"] = double(totalRuns) / loaded.doc.LineCount();
}
BENCHMARK(BM_TokenRuns)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

// Highlighting the whole file: every line's state and every line's token runs. Arg 0 asks for
// every state first (a jump to the end), then paints from the top; arg 1 paints from the top
// with no state known, so painting finds the states on its way.
void BM_StatesAndRuns(benchmark::State& state)
{
    const QString path = scriptOfSize(100 * MB);
    LoadedDocument loaded(path);
    double total = 0;
    for (auto _ : state) {
        const double start = cpuMs();
        loaded.doc.ParserChanged();
        if (state.range(0) == 0)
            benchmark::DoNotOptimize(stateOfLastLine(loaded.doc));
        benchmark::DoNotOptimize(paintLines(loaded.doc, 0, loaded.doc.LineCount()));
        total += cpuMs() - start;
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
    reportGoal(state, total, StatesAndRunsGoalMs);
}
BENCHMARK(BM_StatesAndRuns)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Loading a document with a parser attached until its first screen can be painted: the store,
// the states above the screen's last line and the screen's token runs. "first_screen_us" is the
// painting part alone.
void BM_LoadDocument(benchmark::State& state)
{
    const QString path = scriptOfSize(state.range(0) * MB);
    TSkyParser parser;
    ApplySqlProfile(parser);
    double screenUs = 0;
    double total = 0;
    measureLoad(state, path, [&](auto loaded) {
        const double start = cpuMs();
        TSkyDocument doc;
        doc.SetParser(&parser);
        loadInto(doc, path);
        const double screenStart = cpuMs();
        benchmark::DoNotOptimize(paintLines(doc, 0, ScreenLines));
        screenUs = (cpuMs() - screenStart) * 1000;
        total += cpuMs() - start;
        loaded();
    });
    state.counters["first_screen_us"] = screenUs;
    reportGoal(state, total, LoadFirstScreenGoalMs);
}
BENCHMARK(BM_LoadDocument)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

// Loading, then jumping to the last line: every state is needed before the last screen paints.
void BM_LoadAndJumpToEnd(benchmark::State& state)
{
    const QString path = scriptOfSize(state.range(0) * MB);
    TSkyParser parser;
    ApplySqlProfile(parser);
    measureLoad(state, path, [&](auto loaded) {
        TSkyDocument doc;
        doc.SetParser(&parser);
        loadInto(doc, path);
        benchmark::DoNotOptimize(paintLines(doc, doc.LineCount() - ScreenLines, ScreenLines));
        loaded();
    });
}
BENCHMARK(BM_LoadAndJumpToEnd)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    int block = 0;
    doc.GetLineState(middle + ScreenLines, block); // painted down to the screen around the caret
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
    int block = 0;
    doc.GetLineState(middle + ScreenLines, block); // painted down to the screen around the caret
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
