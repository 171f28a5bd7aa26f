// Speed and memory of the editor widget painting offscreen into a 1400 x 900 image: opening the
// generated 100 MB script, painting a screen at the start, middle and end, typing with its
// repaint, paging down, and a 1 MB single-line statement. Each figure is printed with its ratio
// to the goal (below 1 meets it).
//
//     editorview_bench --shot out.png    writes a highlighted script with a selection and
//                                        Chinese text as a picture, to look at
//     editorview_bench --show            shows it in a window (for a look under a real display)
#include "benchscript.h"
#include "editor/sqlprofile.h"
#include "editor/tmyeditor.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <malloc.h>
#include <memory>

namespace {

using namespace benchscript;

// The machine is shared, so each figure is taken as the least of several repetitions: the time
// the work itself takes, without waiting for other processes.
double least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

constexpr int ScreenWidth = 1400;
constexpr int ScreenHeight = 900;

// The editor draws every pixel of its area, so the window background is not drawn first.
void render(TmyEditor& editor, QImage& image)
{
    editor.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
}

// One editor with the SQL parser, kept across benchmarks so the 100 MB file loads once.
struct Fixture {
    TSkyParser parser;
    std::unique_ptr<TmyEditor> editor;
    QImage image{ScreenWidth, ScreenHeight, QImage::Format_RGB32};

    Fixture()
    {
        ApplySqlProfile(parser);
        editor = std::make_unique<TmyEditor>();
        editor->resize(ScreenWidth, ScreenHeight);
        editor->SetParser(&parser);
        editor->show();
        editor->setFocus();
    }
    void paint() { render(*editor, image); }
};

std::unique_ptr<Fixture> g_fixture;

// The editor holding the 100 MB script (loaded on first use unless the caller loads it).
Fixture& fixture(bool load = true)
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    if (load && g_fixture->editor->Document().LineCount() < 2)
        g_fixture->editor->LoadFromFile(scriptOfSize(100 * MB));
    return *g_fixture;
}

void goal(benchmark::State& state, double seconds, double goalSeconds)
{
    state.counters["ms"] = seconds * 1000;
    state.counters["x_goal"] = seconds / goalSeconds;
}

// Opening the file and painting the first screen (goal 1 s), with the peak memory it takes
// against the file size (goal 3).
void BM_OpenAndFirstPaint(benchmark::State& state)
{
    const QString path = scriptOfSize(state.range(0) * MB);
    const qint64 size = QFile(path).size();
    Fixture& f = fixture(false);
    qint64 peak = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.editor->SetText(QString());
        resetPeak();
        const qint64 base = statusKiB("VmRSS");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        f.editor->LoadFromFile(path);
        f.paint();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        peak = std::max(peak, (statusKiB("VmHWM") - base) * 1024);
        state.ResumeTiming();
    }
    state.counters["lines"] = f.editor->Document().LineCount();
    state.counters["peak_x_file"] = double(peak) / double(size);
    goal(state, seconds, 1.0);
}
BENCHMARK(BM_OpenAndFirstPaint)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// One full screen painted at the first, middle or last page (goal 2 ms).
void BM_PaintScreen(benchmark::State& state)
{
    Fixture& f = fixture();
    const int count = f.editor->Document().LineCount();
    const int top = state.range(0) == 0 ? 2 : state.range(0) == 1 ? count / 2 : count - f.editor->VisibleRows() + 1;
    // Scrolling one line between paints makes each paint draw the whole screen anew.
    int step = 0;
    for (auto _ : state) {
        f.editor->SetTopLine(top - (step++ & 1));
        f.paint();
    }
    state.SetLabel(state.range(0) == 0 ? "first" : state.range(0) == 1 ? "middle" : "last");
    state.counters["x_goal"] = benchmark::Counter(0.002, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PaintScreen)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)->ComputeStatistics("least", least)->ReportAggregatesOnly(true);

// The fixed part of any paint: an empty editor filling and framing the 1400 x 900 picture.
void BM_PaintEmpty(benchmark::State& state)
{
    TmyEditor editor;
    editor.resize(ScreenWidth, ScreenHeight);
    editor.show();
    QImage image(ScreenWidth, ScreenHeight, QImage::Format_RGB32);
    for (auto _ : state)
        render(editor, image);
}
BENCHMARK(BM_PaintEmpty)->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)->ComputeStatistics("least", least)->ReportAggregatesOnly(true);

// One character typed in the middle of the text and the screen repainted (goal 2 ms); the undo
// that keeps the text unchanged is not timed.
void BM_TypeAndPaint(benchmark::State& state)
{
    Fixture& f = fixture();
    const int middle = f.editor->Document().LineCount() / 2;
    f.editor->SetCaretXY({3, middle});
    for (auto _ : state) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(f.editor.get(), &key);
        f.paint();
        state.PauseTiming();
        f.editor->Undo();
        f.editor->SetCaretXY({3, middle});
        state.ResumeTiming();
    }
    state.counters["x_goal"] = benchmark::Counter(0.002, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TypeAndPaint)->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)->ComputeStatistics("least", least)->ReportAggregatesOnly(true);

// Page Down with its repaint through 1,000 pages; time per page (goal 2 ms).
void BM_PageDown(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.editor->SetCaretXY({1, 1});
        f.editor->SetTopLine(1);
        state.ResumeTiming();
        for (int i = 0; i < 1000; ++i) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(f.editor.get(), &key);
            f.paint();
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    state.counters["ms_per_page"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["x_goal"] = benchmark::Counter(2.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PageDown)->Unit(benchmark::kMillisecond)->Iterations(2);

// A 1 MB single-line statement: painting the screen at its end, and a character typed there
// with its repaint (goal 2 ms each); the caret reaches column 9000 at most, so "its end" is
// there. Arg 2 times the document's KeyPress alone, to tell its share from the view's.
void BM_LongLine(benchmark::State& state)
{
    static TSkyParser parser;
    ApplySqlProfile(parser);
    TmyEditor editor;
    editor.resize(ScreenWidth, ScreenHeight);
    editor.SetParser(&parser);
    editor.show();
    editor.setFocus();
    QString line;
    while (line.size() < 1024 * 1024)
        line += QStringLiteral("select t.col_%1, 'text %1' from tab_%1 t where t.id = %1 union all ").arg(line.size());
    editor.SetText(line);
    const int end = editor.Document().LineEndCol(1);
    editor.SetCaretXY({std::min(end, 9000), 1});
    QImage image(ScreenWidth, ScreenHeight, QImage::Format_RGB32);
    const bool typing = state.range(0) >= 1;
    const bool modelOnly = state.range(0) == 2;
    const SkyPos caret = editor.CaretXY();
    for (auto _ : state) {
        if (modelOnly) {
            editor.Document().KeyPress(U'x');
        } else if (typing) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QApplication::sendEvent(&editor, &key);
        }
        if (!modelOnly)
            render(editor, image);
        if (typing) {
            state.PauseTiming();
            editor.Undo();
            editor.SetCaretXY(caret);
            state.ResumeTiming();
        }
    }
    state.SetLabel(modelOnly ? "the document's part of typing" : typing ? "type at the end + paint" : "paint");
    state.counters["x_goal"] = benchmark::Counter(0.002, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LongLine)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)
    ->Repetitions(7)->ComputeStatistics("least", least)->ReportAggregatesOnly(true);

// A highlighted script with a selection and Chinese text, with the colour scheme's defaults as
// a worksheet applies them.
void showSample(TmyEditor& editor, TSkyParser& parser)
{
    ApplySqlProfile(parser);
    const std::pair<SkyAttrId, SkyColor> scheme[] = {
        {SkyAttrId::Words1, 0xFF0000}, {SkyAttrId::Int3, 0x800080}, {SkyAttrId::Float, 0x800080},
        {SkyAttrId::Delimiters, 0x80}, {SkyAttrId::Strings, 0xFF}, {SkyAttrId::Comments, 0x8000}};
    for (const auto& [id, colour] : scheme)
        parser.Attr(id).SetFrgColor(colour);
    editor.resize(900, 360);
    editor.SetCurrBkgColor(0xE0FFFF);
    editor.SetParser(&parser);
    editor.SetHideSelection(false);
    editor.SetText(QStringLiteral(
        "-- 查询员工 (employees by department)\r\n"
        "select e.empno, e.ename, d.dname, '部门名称' as label\r\n"
        "  from emp e, dept d\r\n"
        " where e.deptno = d.deptno\r\n"
        "   and e.sal > 1500.25\t-- tab before this comment\r\n"
        "/* a block comment\r\n"
        "   over two lines */\r\n"
        "insert into log_table values (42, 'it''s 中文 text', sysdate);\r\n"
        "commit;"));
    editor.show();
    editor.activateWindow();
    editor.setFocus();
    editor.SetCaretXY({8, 2});
    editor.ExtendSelection({20, 4});
}

} // namespace

int main(int argc, char** argv)
{
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const bool shot = qstrcmp(argv[i], "--shot") == 0 && i + 1 < argc;
        if (shot || qstrcmp(argv[i], "--show") == 0) {
            TSkyParser parser;
            TmyEditor editor;
            showSample(editor, parser);
            if (!shot)
                return app.exec();
            QImage image(editor.size(), QImage::Format_ARGB32_Premultiplied);
            editor.render(&image);
            return image.save(QString::fromLocal8Bit(argv[i + 1])) ? 0 : 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset(); // widgets go before the application
    return 0;
}
