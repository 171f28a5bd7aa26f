// The executed-SQL history when it has grown large: appending a record to a 200 MB file against an
// empty one, searching the whole file and the last five days, listing a million records, searching a
// 1 GB file of blanks with two records (no halving can find them), and the memory each costs.
#include "worksheet/historylistmodel.h"
#include "worksheet/historysearch.h"
#include "worksheet/historywriter.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 1'000'000;
constexpr int kRecordsPerDay = 1000;
const QDate kFirstDay(2020, 1, 1);

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// About 200 bytes a record, one in five on several lines, in time order.
QString largeHistory()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = folder().filePath(QStringLiteral("large.dat"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray chunk;
    for (int i = 0; i < kRecords; ++i) {
        const QDate day = kFirstDay.addDays(i / kRecordsPerDay);
        const int second = (i % kRecordsPerDay) * 86 / 1000 * 1000 / 1000;
        chunk += day.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + ' '
            + QTime(0, 0).addSecs(second + (i % kRecordsPerDay) * 86).toString(QStringLiteral("hh:mm:ss")).toLatin1()
            + "|ORCL_" + QByteArray::number(i % 7) + '(' + QByteArray::number(i % 40 + 1) + ")>>";
        if (i % 5 == 0)
            chunk += "select t.col_a, t.col_b, t.name, t.created, t.changed, t.owner\r\n  from app.table_" + QByteArray::number(i % 300)
                + " t\r\n where t.id = " + QByteArray::number(i) + " and t.flag = 'Y' order by 1, 2##\r\n";
        else
            chunk += "update app.accounts set balance = balance + " + QByteArray::number(i % 977)
                + ", changed = sysdate, note = 'generated row for the benchmark of a long history file' where account_id = "
                + QByteArray::number(i) + "##\r\n";
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return path;
}

// A 1 GB file of zero bytes (a hole, so it costs no disk) with one record at each end.
QString blankPaddedHistory()
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = folder().filePath(QStringLiteral("padded.dat"));
    const QByteArray first = "2020-01-01 10:00:00|ORCL(1)>>select 1 from dual##\r\n";
    const QByteArray last = "2020-01-02 10:00:00|ORCL(1)>>select 2 from dual##\r\n";
    const qint64 size = 1'000'000'000;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(first);
    file.resize(size - last.size());
    file.seek(size - last.size());
    file.write(last);
    return path;
}

// The peak resident memory since resetPeak(), in MB.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double peakMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return double(line.mid(6).trimmed().split(' ').first().toLongLong()) / 1024.0;
    }
    return 0;
}

double residentMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return double(line.mid(6).trimmed().split(' ').first().toLongLong()) / 1024.0;
    }
    return 0;
}

QDate lastDay()
{
    return kFirstDay.addDays(kRecords / kRecordsPerDay - 1);
}

void appendTo(benchmark::State& state, const QString& path)
{
    RecentStatements recent(5);
    int n = 0;
    for (auto _ : state) {
        const QString error = history::AddExecutedSQL(recent, 5, path, QStringLiteral("ORCL(2)"),
                                                      QStringLiteral("select %1 from dual").arg(++n));
        if (!error.isEmpty())
            state.SkipWithError(error.toUtf8().constData());
    }
    state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
}

void BM_AddExecutedSQL_EmptyFile(benchmark::State& state)
{
    const QString path = folder().filePath(QStringLiteral("empty.dat"));
    QFile::remove(path);
    appendTo(state, path);
}

void BM_AddExecutedSQL_200MBFile(benchmark::State& state)
{
    const QString copy = folder().filePath(QStringLiteral("append.dat"));
    QFile::remove(copy);
    QFile::copy(largeHistory(), copy);
    appendTo(state, copy);
    QFile::remove(copy);
}

// Searches `path` as the LookUp window does; the figures: records found, the bytes read (from
// where the halving seek let the scan start), the memory the kept records hold, and the peak
// resident memory the search added.
void search(benchmark::State& state, const HistoryFilter& filter, const QString& path)
{
    const double before = residentMB();
    resetPeak();
    std::shared_ptr<const HistoryRecords> found;
    for (auto _ : state) {
        found.reset();
        QString error;
        found = history::SearchFile(path, filter, nullptr, &error);
        if (!found) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        benchmark::DoNotOptimize(found->size());
    }
    const qint64 size = QFile(path).size();
    state.counters["records_found"] = double(found->size());
    state.counters["read_MB"] = double(size - found->scanStart()) / 1e6;
    state.counters["held_MB"] = double(found->heldBytes()) / 1e6;
    state.counters["peak_added_MB"] = peakMB() - before;
    state.SetBytesProcessed(state.iterations() * (size - found->scanStart()));
}

void search(benchmark::State& state, const HistoryFilter& filter)
{
    search(state, filter, largeHistory());
}

void BM_Search_WholeFile_SqlContains(benchmark::State& state)
{
    HistoryFilter filter;
    filter.beginDate = kFirstDay.toString(QStringLiteral("yyyy-MM-dd"));
    filter.endDate = lastDay().toString(QStringLiteral("yyyy-MM-dd"));
    filter.bySql = true;
    filter.sqlText = QStringLiteral("TABLE_40 ");
    search(state, filter);
}

void BM_Search_Last5Days(benchmark::State& state)
{
    HistoryFilter filter;
    filter.beginDate = lastDay().addDays(-5).toString(QStringLiteral("yyyy-MM-dd"));
    filter.endDate = lastDay().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    search(state, filter);
}

// A file no halving search can cut short is read forward in bounded windows, keeping only what
// it finds: the peak memory stays near the window, not the file's size.
void BM_Search_1GBOfBlanksWithTwoRecords(benchmark::State& state)
{
    HistoryFilter filter;
    filter.beginDate = QStringLiteral("2020-01-02");
    filter.endDate = QStringLiteral("2020-01-02");
    search(state, filter, blankPaddedHistory());
}

// Lists every record, then reads the rows of one screen at scattered places as scrolling does.
void BM_ListMillionRecords_ScreenOfRows(benchmark::State& state)
{
    const QString path = largeHistory();
    const double before = residentMB();
    resetPeak();
    QString error;
    HistoryListModel model;
    model.setRecords(history::ReadFile(path, nullptr, &error));
    const double peak = peakMB() - before;
    int top = 0;
    for (auto _ : state) {
        top = (top + 99991) % (model.rowCount() - 40);
        for (int row = top; row < top + 40; ++row) {
            for (int column = 0; column < 3; ++column)
                benchmark::DoNotOptimize(model.data(model.index(row, column)));
        }
    }
    state.counters["rows"] = model.rowCount();
    state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
    state.counters["held_MB"] = double(model.records()->heldBytes()) / 1e6;
    state.counters["peak_added_MB"] = peak;
    state.counters["list_bytes_per_record"] = double(sizeof(HistoryRecords::Record) + 1.0 / 8);
}

} // namespace

BENCHMARK(BM_AddExecutedSQL_EmptyFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddExecutedSQL_200MBFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Search_WholeFile_SqlContains)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Search_Last5Days)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Search_1GBOfBlanksWithTwoRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListMillionRecords_ScreenOfRows)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
