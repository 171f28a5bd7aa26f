// Speed and memory of the result grid's tools, offscreen: printing a 10,000 x 10 grid to PDF (goal 3 s)
// with the memory it takes at 10,000 and 40,000 rows (flat with the row count), applying a colour
// scheme to an editor holding the 100 MB script (goal 20 ms), repainting a grid window of 50 rows x 20
// columns (goal 16 ms), and opening a 10 MB CLOB in the value viewer. Each figure is printed with its
// ratio to the goal (below 1 meets it). The machine is shared: CPU time is the figure to compare.
#include "../editor/benchscript.h"
#include "app/tfmvalue.h"
#include "editor/colorscheme.h"
#include "editor/sqlprofile.h"
#include "editor/tmyeditor.h"
#include "worksheet/gridprinter.h"
#include "worksheet/resultgrid.h"

#include "common/windowbench.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPrinter>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace benchscript;
using Clock = std::chrono::steady_clock;

// Cells made when asked for, so the model itself holds nothing and only the printer's memory shows.
class MadeUpRows : public QAbstractTableModel {
public:
    MadeUpRows(int rows, int columns) : m_rows(rows), m_columns(columns) {}
    int rowCount(const QModelIndex& = {}) const override { return m_rows; }
    int columnCount(const QModelIndex& = {}) const override { return m_columns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (index.column() == 0)
            return index.row() + 1;
        return QStringLiteral("value %1 of column %2").arg(index.row()).arg(index.column());
    }
    QVariant headerData(int section, Qt::Orientation, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("COLUMN_%1").arg(section)) : QVariant();
    }

private:
    int m_rows;
    int m_columns;
};

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_PrintToPdf(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const MadeUpRows model(rows, 10);
    QTemporaryDir dir;
    const GridPrinter job(model, QList<int>(10, 110), QFont(QStringLiteral("Noto Sans"), 10), 96);
    double taken = 0;
    qint64 pages = 0;
    qint64 grown = 0;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        GridPrinter::setUp(printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("grid.pdf")));
        resetPeak();
        const qint64 base = statusKiB("VmRSS");
        const auto start = Clock::now();
        QString error;
        if (!job.print(printer, error))
            state.SkipWithError(error.toUtf8().constData());
        taken = seconds(start);
        grown = (statusKiB("VmHWM") - base) * 1024;
        pages = job.pageCount(printer);
    }
    state.counters["pages"] = double(pages);
    state.counters["rows_per_s"] = rows / taken;
    state.counters["peak_MB"] = double(grown) / (1024 * 1024);
    state.counters["ms"] = taken * 1000;
    if (rows == 10000)
        state.counters["x_goal"] = taken / 3.0;
}
BENCHMARK(BM_PrintToPdf)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ApplySchemeOn100MB(benchmark::State& state)
{
    TSkyParser parser;
    ApplySqlProfile(parser);
    TmyEditor editor;
    editor.resize(1400, 900);
    editor.SetParser(&parser);
    editor.show();
    editor.LoadFromFile(scriptOfSize(100 * MB));
    const ColorScheme schemes[2] = {DarkScheme({QStringLiteral("Noto Sans Mono"), QStringLiteral("Noto Sans")}),
                                    ColorScheme{}};
    int which = 0;
    double least = 1e9;
    QImage image(editor.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        const ColorScheme& scheme = schemes[which++ % 2];
        const auto start = Clock::now();
        // What a worksheet does for each of its sheets, then the repaint that shows it.
        ApplyEditorColorScheme(parser, scheme.editor);
        editor.SetColor(scheme.editor.background);
        const SkyColor band = CurrentLineBand(scheme.editor);
        editor.SetCurrHighlight(band != SkyColorNone);
        if (band != SkyColorNone)
            editor.SetCurrBkgColor(band);
        editor.setFont(QFont(which % 2 ? QStringLiteral("Noto Sans Mono") : QStringLiteral("DejaVu Sans Mono"), 10 + which % 2));
        editor.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        least = std::min(least, seconds(start));
    }
    state.counters["lines"] = editor.Document().LineCount();
    state.counters["ms"] = least * 1000;
    state.counters["x_goal"] = least / 0.020;
}
BENCHMARK(BM_ApplySchemeOn100MB)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// Arg 1: Qt's own delegate in place of the grid's, to compare.
void BM_GridRepaint(benchmark::State& state)
{
    MadeUpRows model(50, 20);
    ResultGrid grid;
    if (state.range(0) == 1)
        grid.setItemDelegate(new QStyledItemDelegate(&grid));
    grid.setModel(&model);
    grid.setColors(GridColorScheme{});
    grid.resize(20 * 100 + 60, 50 * grid.verticalHeader()->defaultSectionSize() + 40);
    grid.show();
    grid.selectionModel()->select(model.index(3, 3), QItemSelectionModel::Select);
    QImage image(grid.size(), QImage::Format_RGB32);
    double least = 1e9;
    for (auto _ : state) {
        const auto start = Clock::now();
        grid.render(&image);
        least = std::min(least, seconds(start));
    }
    state.counters["ms"] = least * 1000;
    state.counters["x_goal"] = least / 0.016;
}
BENCHMARK(BM_GridRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// The value viewer given a 10 MB CLOB of 200,000 lines, then painted (goal: no freeze, well under a second).
void BM_ValueViewer10MB(benchmark::State& state)
{
    QString text;
    for (int line = 0; text.size() < 10 * MB; ++line)
        text += QStringLiteral("line %1 of a large character object, with some words after the number\r\n").arg(line);
    double least = 1e9;
    for (auto _ : state) {
        Tfmvalue viewer;
        viewer.show();
        const auto start = Clock::now();
        viewer.setText(text);
        QImage image(viewer.size(), QImage::Format_RGB32);
        viewer.render(&image);
        least = std::min(least, seconds(start));
    }
    state.counters["MB"] = double(text.size()) / MB;
    state.counters["ms"] = least * 1000;
    state.counters["x_goal"] = least / 1.0;
}
BENCHMARK(BM_ValueViewer10MB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return windowbench::Run(argc, argv);
}
