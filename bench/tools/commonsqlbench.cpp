// The SQL library window over a library of 10,000 entries (1,000 titles of 10 functions): the time
// from opening the file to the tree on screen, and the one-pass reading of the library alone, against
// the enumeration a key at a time that walks the file from its top for every key (the library's
// anchor leads to the first title, each key read gives the next key and the next title).
#include "base/ttools01.h"
#include "common/recordingcontext.h"
#include "tools/commonsqllibrary.h"
#include "tools/tfmcomsql.h"

#include "common/windowbench.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

// The recording context asks the test support for the application; here it is the program's.
QApplication& testApplication()
{
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

namespace {

constexpr int Titles = 1000;
constexpr int Functions = 10;

const QString& libraryFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        CommonSqlLibrary library;
        const QString file = dir.filePath(QStringLiteral("commonsql.dat"));
        library.load(file);
        for (int t = 0; t < Titles; ++t) {
            for (int f = 0; f < Functions; ++f)
                library.put(QStringLiteral("Title %1").arg(t), QStringLiteral("Function %1").arg(f),
                            QStringLiteral("select *\r\n  from t%1\r\n where f = %2").arg(t).arg(f), nullptr);
        }
        library.save(nullptr);
        return file;
    }();
    return path;
}

void windowToTree(benchmark::State& state)
{
    RecordingContext context;
    for (auto _ : state) {
        Tfmcomsql window(context, libraryFile());
        window.show();
        QApplication::processEvents();
        if (window.tvsql9->topLevelItemCount() != Titles)
            state.SkipWithError("wrong tree");
    }
}

void readOnePass(benchmark::State& state)
{
    CommonSqlLibrary library;
    library.load(libraryFile());
    for (auto _ : state)
        benchmark::DoNotOptimize(library.titles());
}

void readKeyAtATime(benchmark::State& state)
{
    CommonSqlLibrary library;
    library.load(libraryFile());
    const KeyDocument& doc = library.document();
    for (auto _ : state) {
        int listed = 0;
        QString value, key, title;
        Ttools01::ReadKey(&doc, CommonSqlLibrary::AnchorSection, QStringLiteral("function"), value, key, title);
        while (!title.isEmpty()) {
            QString next;
            Ttools01::ReadKey(&doc, title, QString(), value, key, next);
            while (!key.isEmpty()) {
                ++listed;
                Ttools01::ReadKey(&doc, title, key, value, key, next);
            }
            title = next;
        }
        if (listed != Titles * Functions)
            state.SkipWithError("wrong count");
    }
}

} // namespace

BENCHMARK(windowToTree)->Unit(benchmark::kMillisecond);
BENCHMARK(readOnePass)->Unit(benchmark::kMillisecond);
BENCHMARK(readKeyAtATime)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    return windowbench::Run(argc, argv, [] { libraryFile(); });
}
