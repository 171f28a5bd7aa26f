// Speed and memory of the editor model on generated SQL scripts: loading into the line store,
// computing line states and token runs for every line, and one typed character plus its undo.
#include "editor/skydocument.h"
#include "editor/sqlprofile.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <malloc.h>
#include <map>
#include <string>

namespace {

// A script of roughly `bytes` bytes with comments, strings, numbers, keywords and some lines of
// Chinese text, written once per size into a temporary folder.
QString scriptOfSize(qint64 bytes)
{
    static QTemporaryDir dir;
    static std::map<qint64, QString> made;
    if (auto it = made.find(bytes); it != made.end())
        return it->second;
    const QString path = dir.filePath(QStringLiteral("script_%1.sql").arg(bytes));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray chunk;
    quint32 seed = 12345;
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 8; };
    qint64 written = 0;
    int line = 0;
    while (written < bytes) {
        const quint32 r = next();
        const int n = line++;
        switch (r % 15) {
        case 0: chunk += "-- comment line " + QByteArray::number(n) + " explains the next statement\r\n"; break;
        case 1: chunk += "/* block comment " + QByteArray::number(n) + "\r\n   still inside the comment 'x'\r\n   end of it */\r\n"; break;
        case 2: chunk += "insert into log_table values (" + QByteArray::number(r % 100000) + ", 'it''s a string', 12.5, sysdate);\r\n"; break;
        case 3: chunk += "update emp set sal = sal * 1.1 where deptno = " + QByteArray::number(r % 90) + "; -- raise\r\n"; break;
        case 4: chunk += "  begin dbms_output.put_line('row ' || v_count); end;\r\n"; break;
        case 5:
            if (r % 5 == 0)
                chunk += "-- \xe4\xb8\xad\xe6\x96\x87\xe6\xb3\xa8\xe9\x87\x8b " + QByteArray::number(n) + " select '\xe5\x90\x8d\xe5\xad\x97' from dual;\r\n";
            else
                chunk += "select '" + QByteArray::number(n) + "' as \"Quoted Name\" from dual;\r\n";
            break;
        case 6: chunk += "commit;\r\n"; break;
        case 7: chunk += "\r\n"; break;
        case 8: chunk += "  end loop;\r\n"; break;
        default:
            chunk += "select t.col_" + QByteArray::number(r % 50) + ", t.name, 3 * 12.5e3 from app.table_"
                     + QByteArray::number(r % 300) + " t where t.id = " + QByteArray::number(r % 1000000)
                     + " and t.flag = 'Y';\r\n";
            break;
        }
        if (chunk.size() >= (1 << 20)) {
            file.write(chunk);
            written += chunk.size();
            chunk.clear();
        }
    }
    if (!chunk.isEmpty())
        file.write(chunk);
    file.close();
    made[bytes] = path;
    return path;
}

constexpr qint64 MB = 1024 * 1024;

qint64 statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size()));
    return 0;
}

// Resets the peak resident size so that the next reading covers only what follows.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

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
