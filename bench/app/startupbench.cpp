// Start-up when the settings have grown large: the main window built over a Quillmate.ini holding
// 200,000 FastSQL lines and a 100 MB language.txt, and what one translated text costs in that
// table, looked up in the index against a walk through the table's lines.
#include "app/language.h"
#include "app/tfmmain.h"
#include "base/ttools01.h"

#include "common/windowbench.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

constexpr int kFastSqlLines = 200'000;
constexpr qint64 kLanguageBytes = 100LL * 1024 * 1024;

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The working folder of a start-up with (1) or without (0) the large language file in use.
QString programFolder(int withLanguage)
{
    return folder().path() + (withLanguage ? QStringLiteral("/language/") : QStringLiteral("/fastsql/"));
}

QString languagePath()
{
    return folder().path() + QStringLiteral("/language.txt");
}

// The built-in table's sections first, so every window still finds its texts, then generated rows
// in a section of their own up to the size asked for.
qint64 writeLanguageFile()
{
    QFile builtIn(QStringLiteral(":/language.txt"));
    QByteArray text = builtIn.open(QIODevice::ReadOnly) ? builtIn.readAll() : QByteArray();
    text += "\r\n#fmgenerated\r\n";
    QFile file(languagePath());
    file.open(QIODevice::WriteOnly);
    qint64 written = 0;
    for (int row = 0; written + text.size() < kLanguageBytes; ++row) {
        text += "[label" + QByteArray::number(row) + ".caption]:,Generated caption number " + QByteArray::number(row)
            + ",\xe7\x94\x9f\xe6\x88\x90\xe7\x9a\x84\xe6\xa8\x99\xe9\xa1\x8c " + QByteArray::number(row) + "\r\n";
        if (text.size() > (1 << 20)) {
            written += file.write(text);
            text.clear();
        }
    }
    written += file.write(text);
    return written;
}

void writeSettings(int withLanguage)
{
    QDir().mkpath(programFolder(withLanguage));
    QByteArray ini = "#files\r\n[language]:" + languagePath().toUtf8() + "\r\n#Var\r\n[lanfileflag]:"
        + QByteArray::number(withLanguage) + "\r\n[languageindex]:2\r\n[fastsql]:";
    for (int i = 0; i < kFastSqlLines; ++i)
        ini += "select * from table_" + QByteArray::number(i) + ">>Shift+F" + QByteArray::number(i % 12 + 1) + "\r\n";
    QFile file(programFolder(withLanguage) + QStringLiteral("Quillmate.ini"));
    file.open(QIODevice::WriteOnly);
    file.write(ini);
}

const qint64& languageBytes()
{
    static const qint64 bytes = [] {
        writeSettings(0);
        writeSettings(1);
        return writeLanguageFile();
    }();
    return bytes;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Settings read, FastSQL menu built, language table read and indexed, captions translated: all
// that happens before the first dialog. Argument 1 puts the 100 MB language file in use.
void BM_StartUpWithLargeSettings(benchmark::State& state)
{
    const int withLanguage = int(state.range(0));
    const qint64 bytes = languageBytes();
    Tfmmain::Options options;
    options.showSplash = false;
    for (auto _ : state) {
        Tfmmain main(programFolder(withLanguage), options);
        benchmark::DoNotOptimize(main.menus());
    }
    state.counters["fastsql_lines"] = kFastSqlLines;
    state.counters["language_MB"] = withLanguage ? double(bytes) / (1024.0 * 1024.0) : 0.0;
    state.counters["peak_RSS_MB"] = peakMegabytes();
}
BENCHMARK(BM_StartUpWithLargeSettings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

const KeyDocument& largeTableLines()
{
    static const KeyDocument lines = LoadLanguageTable(QStringLiteral("1"), languagePath());
    return lines;
}

// One text from the end of the table, as a window opened late would ask for it.
void BM_TranslateTextIndexed(benchmark::State& state)
{
    languageBytes();
    const LanguageTable table(largeTableLines());
    const QString section = QStringLiteral("fmgenerated");
    const QString key = QStringLiteral("label%1.caption").arg(largeTableLines().size() - 1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(TranslateText(table, section, LanguageChineseBig5, QString(), key));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TranslateTextIndexed);

// The same text found by walking the lines, as every lookup did before the table was indexed.
void BM_TranslateTextByWalkingTheLines(benchmark::State& state)
{
    languageBytes();
    const QString section = QStringLiteral("fmgenerated");
    const QString key = QStringLiteral("label%1.caption").arg(largeTableLines().size() - 1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(Ttools01::ReadValue(largeTableLines(), section, key));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TranslateTextByWalkingTheLines)->Unit(benchmark::kMillisecond)->Iterations(5);

// Reading the index once: what the 100 MB table costs at start-up.
void BM_IndexLanguageTable(benchmark::State& state)
{
    languageBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(LanguageTable(largeTableLines()));
    state.SetBytesProcessed(state.iterations() * languageBytes());
}
BENCHMARK(BM_IndexLanguageTable)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return windowbench::Run(argc, argv);
}
