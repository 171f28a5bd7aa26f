// The editor commands on large texts: Find Next in the middle of a 100 MB script, Replace All of
// 100,000 matches as one undo step, deleting the blank lines among 500,000, Format String over
// 1,000,000 values and the calculator on a 1 MB expression. Each prints its time per run and, where
// memory matters, the peak resident size above the text's own.
#include "benchscript.h"

#include "base/ttools01.h"
#include "editor/skydocument.h"
#include "editor/skylinecommands.h"
#include "editor/skysearch.h"
#include "tools/formatitems.h"

#include <QFile>
#include <benchmark/benchmark.h>

using namespace benchscript;

namespace {

void loadInto(TSkyDocument& doc, const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    doc.LoadFromStream(file);
}

void reportPeak(benchmark::State& state, qint64 baseKiB)
{
    state.counters["peak_above_text_MB"] = double(statusKiB("VmHWM") - baseKiB) / 1024.0;
}

} // namespace

// Find Next from the middle of the 100 MB script, for a word every few lines holds and for one a
// few hundred lines on.
void BM_FindNextInTheMiddle(benchmark::State& state)
{
    TSkyDocument doc;
    loadInto(doc, scriptOfSize(100 * MB));
    const char* words[] = {"commit", "end loop"};
    const SkySearch search(doc, {QString::fromLatin1(words[state.range(0)])});
    SkyTextPos from{doc.LineCount() / 2, 0};
    for (auto _ : state) {
        const SkyMatch m = search.next(from);
        benchmark::DoNotOptimize(m);
        from = m.found() ? m.end() : SkyTextPos{doc.LineCount() / 2, 0};
    }
    state.SetLabel(words[state.range(0)]);
}
BENCHMARK(BM_FindNextInTheMiddle)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Replace All of 100,000 matches in a 10 MB text, put in as one undoable step, then undone.
void BM_ReplaceAllOneUndoStep(benchmark::State& state)
{
    QString text;
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("select col_%1 from emp where id = %1; -- a comment to fill the line out\r\n").arg(i);
    TSkyDocument doc;
    doc.SetText(text);
    text.clear();
    resetPeak();
    const qint64 base = statusKiB("VmRSS");
    for (auto _ : state) {
        int count = 0;
        const QString replaced = SkySearch(doc, {QStringLiteral("EMP")}).replaceAll(QStringLiteral("dept"), &count);
        doc.SetTextUndoable(replaced);
        if (count != 100000)
            state.SkipWithError("wrong count");
        state.PauseTiming();
        doc.Undo();
        state.ResumeTiming();
    }
    reportPeak(state, base);
}
BENCHMARK(BM_ReplaceAllOneUndoStep)->Unit(benchmark::kMillisecond)->Iterations(3);

// Delete Null Lines over a selection of 500,000 lines, half of them blank.
void BM_DeleteBlankLines(benchmark::State& state)
{
    QString text;
    for (int i = 0; i < 250000; ++i)
        text += QStringLiteral("select %1 from dual;\r\n  \r\n").arg(i);
    TSkyDocument doc;
    doc.SetText(text);
    for (auto _ : state) {
        doc.SetSelection({1, 1}, {1, doc.LineCount()});
        skylines::DeleteBlankLines(doc);
        state.PauseTiming();
        doc.Undo();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(doc.LineCount());
}
BENCHMARK(BM_DeleteBlankLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// Format String over 1,000,000 values, every value twice, duplicates removed.
void BM_FormatMillionValues(benchmark::State& state)
{
    QStringList lines;
    lines.reserve(1000000);
    for (int i = 0; i < 1000000; ++i)
        lines.append(QStringLiteral("value_%1").arg(i % 500000));
    FormatItemsOptions options;
    options.deleteDuplicates = true;
    for (auto _ : state) {
        const FormattedItems out = TSQLD01::FormatItems(lines, QStringLiteral("({'<#>'})"), options);
        if (out.count != 500000)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_FormatMillionValues)->Unit(benchmark::kMillisecond)->Iterations(3);

// The calculator on a 1 MB expression.
void BM_CalculateMegabyte(benchmark::State& state)
{
    QString expression = QStringLiteral("0");
    while (expression.size() < 1024 * 1024)
        expression += QStringLiteral("+(12.5*4-50)/2");
    for (auto _ : state) {
        QString trace;
        QString error;
        benchmark::DoNotOptimize(Ttools01::CalculateExpression(expression, trace, error));
        if (!error.isEmpty())
            state.SkipWithError("failed");
    }
}
BENCHMARK(BM_CalculateMegabyte)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
