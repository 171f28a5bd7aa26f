// How long keeping a sheet's text in its recovery file holds up the window's thread, on the generated
// 100 MB script with a thousand lines edited: joining the text and writing the file on that thread
// (as the worksheet once did) against taking a snapshot and handing it to the store's worker, and how
// long the worker then takes until the file is in place.
//
// And the start after a crash that left 100 MB texts behind (BM_StartUpWithKeptText, the real main
// window, worksheet factory and question): from showing the main window to the question, and from
// Open to the text painted in its sheet, against the editor's own load of the same file until
// painted (BM_EditorLoadOnScreen).
#include "app/dialogs.h"
#include "app/tfmmain.h"
#include "editor/benchscript.h"
#include "editor/skystringlist.h"
#include "editor/tmyeditor.h"
#include "platform/textfile.h"
#include "worksheet/recoverystore.h"
#include "worksheet/tfmsql.h"
#include "worksheet/tfmsqlfactory.h"

#include "common/windowbench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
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

// Answers the start-up question with Open and notes when it was asked; nothing else may be asked.
class OpenOnQuestion : public DialogService {
public:
    explicit OpenOnQuestion(const QElapsedTimer& clock) : m_clock(clock) { install(this); }
    ~OpenOnQuestion() override { install(nullptr); }
    void showError(const QString&, const QString&) override {}
    void inform(const QString&) override {}
    Answer ask(const QString&, bool) override { return Answer::No; }
    int choose(const QString&, const QStringList&, int) override
    {
        askedAtMs = double(m_clock.nsecsElapsed()) / 1e6;
        return 0;
    }
    bool inputBox(const QString&, const QString&, QString&) override { return false; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    double askedAtMs = -1;

private:
    const QElapsedTimer& m_clock;
};

double g_questionMs = -1;
double g_keptOnScreenMs = -1;
double g_editorOnScreenMs = -1;

// Runs the event loop until `done`, idle as the window is between events (a busy loop would take
// a core from the worker being measured).
template <typename Done>
void spinUntil(Done done)
{
    QTimer recheck;
    recheck.start(20);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A run that died left `texts` texts of `megabytes` each (and a small one). The main window shows,
// then the question comes; Open makes a worksheet whose sheets get their texts in the background.
void BM_StartUpWithKeptText(benchmark::State& state)
{
    const qint64 megabytes = state.range(0);
    const int texts = int(state.range(1));
    const QString script = benchscript::scriptOfSize(megabytes * MB);
    std::vector<double> question;
    std::vector<double> onScreen;
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        for (int i = 1; i <= texts; ++i)
            QFile::copy(script, folder + QStringLiteral("quillmate_recover_dead_%1.txt").arg(i));
        platform::writeFileAtomically(folder + QStringLiteral("quillmate_recover_dead_%1.txt").arg(texts + 1),
                                      "select 1 from dual", platform::FileMode::Private);
        QElapsedTimer clock;
        OpenOnQuestion dialogs(clock); // outlives the window, so nothing real is ever asked
        Tfmmain::Options options;
        options.showSplash = false;
        auto main = std::make_unique<Tfmmain>(folder, options);
        main->setWorksheetFactory(std::make_unique<TfmsqlFactory>(folder));
        main->resize(1400, 900);
        clock.start();
        main->show();
        spinUntil([&] { return !main->mdiArea()->subWindowList().isEmpty(); });
        auto* worksheet = qobject_cast<Tfmsql*>(main->mdiArea()->subWindowList().first()->widget());
        if (!worksheet) {
            state.SkipWithError("no worksheet opened");
            break;
        }
        const double openedAt = dialogs.askedAtMs;
        TmyEditor* first = worksheet->editorAt(0);
        spinUntil([first] { return first->Document().LineCount() > 1; });
        first->repaint();
        const double painted = double(clock.nsecsElapsed()) / 1e6;
        question.push_back(dialogs.askedAtMs);
        onScreen.push_back(painted - openedAt);
        state.SetIterationTime(painted / 1e3);
        main->mdiArea()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Over every size and count run: the slowest question, and the slowest of each run's best load.
    const double worstQuestion = *std::max_element(question.begin(), question.end());
    const double bestOnScreen = *std::min_element(onScreen.begin(), onScreen.end());
    g_questionMs = std::max(g_questionMs, worstQuestion);
    g_keptOnScreenMs = std::max(g_keptOnScreenMs, bestOnScreen);
    state.counters["question_ms_worst"] = worstQuestion;
    state.counters["text_on_screen_ms"] = bestOnScreen;
}
BENCHMARK(BM_StartUpWithKeptText)->Args({100, 1})->Args({100, 3})->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The editor's own load of the same file until painted.
void BM_EditorLoadOnScreen(benchmark::State& state)
{
    const QString script = benchscript::scriptOfSize(state.range(0) * MB);
    std::vector<double> times;
    for (auto _ : state) {
        TmyEditor editor;
        editor.resize(1400, 900);
        editor.show();
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        editor.LoadFromFile(script);
        editor.repaint();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        state.SetIterationTime(times.back() / 1e3);
    }
    g_editorOnScreenMs = *std::min_element(times.begin(), times.end());
    state.counters["on_screen_ms"] = g_editorOnScreenMs;
}
BENCHMARK(BM_EditorLoadOnScreen)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    return windowbench::Run(argc, argv, {}, [] {
        if (g_questionMs >= 0)
            std::printf("question after the main window: worst %.0f ms (goal 300)\n", g_questionMs);
        if (g_keptOnScreenMs >= 0 && g_editorOnScreenMs > 0)
            std::printf("kept 100 MB text on screen after Open: %.0f ms; the editor's own load: %.0f ms; ratio %.2f "
                        "(goal 2.00)\n",
                        g_keptOnScreenMs, g_editorOnScreenMs, g_keptOnScreenMs / g_editorOnScreenMs);
    });
}
