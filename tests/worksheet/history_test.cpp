// The history writer (repeat memory, record bytes, masking, failures) and the LookUp search rule.
#include "common/tempfolder.h"
#include "worksheet/historylistmodel.h"
#include "worksheet/historysearch.h"
#include "worksheet/historywriter.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const QDateTime kWhen(QDate(2016, 1, 20), QTime(9, 5, 31));

bool privateToUser(const QString& path)
{
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return QFileInfo::exists(path) && !(QFileInfo(path).permissions() & others);
}

int recordsIn(const QByteArray& bytes)
{
    return int(bytes.count("##\r\n"));
}

// Runs the statements through one worksheet's writer and counts the records written.
int written(int sqlMax, const QStringList& statements)
{
    TempFolder dir;
    RecentStatements recent(sqlMax);
    dir.write(QStringLiteral("h.dat"), {});
    for (const QString& s : statements)
        EXPECT_EQ(history::AddExecutedSQL(recent, sqlMax, dir.file(QStringLiteral("h.dat")), QStringLiteral("DB(1)"), s,
                                          kWhen),
                  QString());
    return recordsIn(dir.read(QStringLiteral("h.dat")));
}

} // namespace

TEST(HistoryWriter, RepeatsWithinTheDepthAreWrittenOnce)
{
    const QStringList repeats{"select 1", "select 1", "select 1"};
    const QStringList cycle{"a", "b", "c", "d", "e", "a"}; // "a" again after SQLMAX-1 others
    const QStringList nearCycle{"a", "b", "c", "d", "a"};  // "a" again within them
    const QStringList variants{"select 1", "SELECT 1", "select  1", "Commit", "Commit", "Rollback"};
    struct Case {
        int sqlMax;
        QStringList statements;
        int expected;
    };
    const Case cases[] = {
        {0, repeats, 3},   {1, repeats, 3},   {2, repeats, 1},   {5, repeats, 1},
        {5, cycle, 6},     {5, nearCycle, 4}, {2, cycle, 6},     {5, variants, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(written(c.sqlMax, c.statements), c.expected) << "SQLMAX " << c.sqlMax << ": "
                                                               << c.statements.join('|').toStdString();
}

TEST(HistoryWriter, RecordBytesMaskPasswordsAndEndLinesWithCrLf)
{
    EXPECT_EQ(history::formatRecord(kWhen, "TESTDB(1)", "select sysdate from dual"),
              QByteArray("2016-01-20 09:05:31|TESTDB(1)>>select sysdate from dual##\r\n"));
    EXPECT_EQ(history::formatRecord(kWhen, "X(2)", "select 1\nfrom dual\r\nwhere 1=1\rorder by 1"),
              QByteArray("2016-01-20 09:05:31|X(2)>>select 1\r\nfrom dual\r\nwhere 1=1\r\norder by 1##\r\n"));
    const QByteArray masked = history::formatRecord(kWhen, "X(2)", "alter user scott identified by tiger");
    EXPECT_FALSE(masked.contains("tiger")) << masked.constData();
    EXPECT_TRUE(masked.contains("***"));
    EXPECT_EQ(history::formatRecord(kWhen, "X(2)", QString::fromUtf8("select '中文' from dual")),
              QString::fromUtf8("2016-01-20 09:05:31|X(2)>>select '中文' from dual##\r\n").toUtf8());
}

TEST(HistoryWriter, CreatesAMissingFilePrivatelyOnlyWhenComparing)
{
    TempFolder dir;
    const QString path = dir.file("sqltemp.dat");
    RecentStatements none(0);
    EXPECT_EQ(history::AddExecutedSQL(none, 0, path, "DB(1)", "select 1", kWhen), QString());
    EXPECT_FALSE(QFileInfo::exists(path));

    RecentStatements five(5);
    EXPECT_EQ(history::AddExecutedSQL(five, 5, path, "DB(1)", "select 1", kWhen), QString());
    EXPECT_TRUE(privateToUser(path));
    EXPECT_EQ(history::AddExecutedSQL(none, 0, path, "DB(1)", "select 2", kWhen), QString());
    EXPECT_EQ(recordsIn(dir.read("sqltemp.dat")), 2);
}

TEST(HistoryWriter, FailuresAreReportedNotThrown)
{
    TempFolder dir;
    QDir(dir.path()).mkdir("folder");
    RecentStatements recent(5);
    const QString inFolder = history::AddExecutedSQL(recent, 5, dir.file("folder"), "DB(1)", "select 1", kWhen);
    EXPECT_TRUE(inFolder.contains(dir.file("folder"))) << inFolder.toStdString();
    RecentStatements other(5);
    EXPECT_FALSE(history::AddExecutedSQL(other, 5, dir.file("missing/h.dat"), "DB(1)", "select 1", kWhen).isEmpty());
}

TEST(HistoryWriter, RaisingSqlMaxFromZeroStartsWritingAtOnce)
{
    TempFolder dir;
    const QString path = dir.file("h.dat");
    RecentStatements recent(0); // made while SQLMAX was 0
    history::AddExecutedSQL(recent, 3, path, "DB(1)", "select 1", kWhen);
    history::AddExecutedSQL(recent, 3, path, "DB(1)", "select 1", kWhen);
    EXPECT_EQ(recordsIn(dir.read("h.dat")), 1);
    EXPECT_EQ(recent.depth(), 3);
    recent.resize(2);
    EXPECT_EQ(recent.entries(), QStringList{"select 1"});
}

namespace {

// A small history with the shapes the reading rule meets: multi-line records, a statement line
// ending in "##", CR-only lines, blank lines between records and a last record cut short.
const QByteArray kFixture =
    "2016-01-18 10:00:00|ORCL(2)>>select 1 from dual##\r\n"
    "2016-01-19 10:00:00|TEST(3)>>update emp\r\nset sal = 1##\r\n"
    "\r\n"
    "2016-01-20 10:00:00|ORCL(2)>>select '##\r\nafter' from dual##\r\n"
    "2016-01-21 10:00:00|orcl(4)>>Commit##\r"
    "2016-01-23 10:00:00|ORCL(2)>>select 2 from dual##\r\n"
    "2016-01-22 10:00:00|ORCL(2)>>select 3 from dual##\r\n"
    "2016-01-24 10:00:00|ORCL(2)>>select 4\r\nfrom dual";

QStringList search(const HistoryFilter& filter, const QByteArray& bytes = kFixture)
{
    const auto data = HistoryBytes::fromBytes(bytes);
    QStringList statements;
    for (const HistorySpan& span : history::SearchHistory(*data, filter))
        statements.append(history::StatementOf(history::RecordText(*data, span)).replace("\r\n", "/"));
    return statements;
}

HistoryFilter range(const QString& begin, const QString& end)
{
    HistoryFilter f;
    f.beginDate = begin;
    f.endDate = end;
    return f;
}

} // namespace

TEST(HistorySearch, FiltersAsATable)
{
    auto db = [](QString text) { HistoryFilter f = range("2016-01-01", "2016-12-31"); f.byDatabase = true; f.databaseText = text; return f; };
    auto sql = [](QString text) { HistoryFilter f = range("2016-01-01", "2016-12-31"); f.bySql = true; f.sqlText = text; return f; };
    struct Case {
        const char* name;
        HistoryFilter filter;
        QStringList expected;
    };
    const Case cases[] = {
        {"both ends inclusive", range("2016-01-19", "2016-01-21"),
         {"update emp/set sal = 1", "select '", "after' from dual", "Commit"}},
        {"a later record past the end date stops the search", range("2016-01-22", "2016-01-22"), {}},
        {"begin after end lists nothing", range("2016-01-21", "2016-01-19"), {}},
        {"last record without ## is listed whole", range("2016-01-24", "2016-01-24"), {"select 4/from dual"}},
        {"database label, any letter case", db("orcl"),
         {"select 1 from dual", "select '", "Commit", "select 2 from dual", "select 3 from dual",
          "select 4/from dual"}},
        {"database label only, not the statement", db("emp"), {}},
        {"ticked with nothing typed matches nothing", db(""), {}},
        {"text of the whole record, label and time included", sql("TEST(3)"), {"update emp/set sal = 1"}},
        {"text in any letter case", sql("COMMIT"), {"Commit"}},
        {"ticked with nothing typed matches nothing (SQL)", sql(""), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(search(c.filter), c.expected) << c.name;
}

TEST(HistorySearch, SearchFromTheResultFiltersOnlyThePreviousRecords)
{
    const auto data = HistoryBytes::fromBytes(kFixture);
    const std::vector<HistorySpan> all = history::AllRecords(*data);
    ASSERT_EQ(all.size(), 8u);
    HistoryFilter first = range("2016-01-01", "2016-01-20");
    const std::vector<HistorySpan> previous = history::SearchHistory(*data, first);
    HistoryFilter second = range("2016-01-01", "2016-12-31");
    second.bySql = true;
    second.sqlText = "select";
    const std::vector<HistorySpan> kept = history::SearchHistory(*data, second, &previous);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(history::StatementOf(history::RecordText(*data, kept[1])), "select '");
}

// The history is the program's own file, always UTF-8. A record with one bad byte used to be read
// wholly as GBK, so its text came back as mojibake and could not be found; only that byte goes now.
TEST(HistorySearch, ABadByteInARecordIsReplacedAlone)
{
    const QByteArray bytes = "2016-01-20 10:00:00|ORCL(2)>>select '" + QString::fromUtf8("中文").toUtf8()
        + "\xff' from dual##\r\n";
    HistoryFilter f = range("2016-01-01", "2016-12-31");
    f.bySql = true;
    f.sqlText = QString::fromUtf8("中文");
    EXPECT_EQ(search(f, bytes), QStringList{QString::fromUtf8("select '中文\uFFFD' from dual")});
}

TEST(HistorySearch, SeekingNearTheBeginDateFindsWhatAFullScanFinds)
{
    // Enough records for the halving seek to run, with multi-line statements and CR-only ends.
    QByteArray bytes;
    const QDate start(2016, 1, 1);
    for (int i = 0; i < 20000; ++i) {
        const QDate day = start.addDays(i / 100);
        bytes += day.toString("yyyy-MM-dd").toLatin1() + " 10:00:00|DB(1)>>select " + QByteArray::number(i)
            + (i % 3 ? "\r\nfrom dual##\r\n" : " from dual##\r");
    }
    const auto data = HistoryBytes::fromBytes(bytes);
    const std::vector<HistorySpan> all = history::AllRecords(*data);
    ASSERT_EQ(all.size(), 20000u);
    TempFolder dir;
    dir.write("h.dat", bytes);
    auto texts = [](const HistoryBytes& b, const std::vector<HistorySpan>& spans) {
        QStringList list;
        for (const HistorySpan& span : spans)
            list.append(history::RecordText(b, span));
        return list;
    };
    for (const QDate& begin : {start, start.addDays(37), start.addDays(195), start.addDays(199), start.addDays(300)}) {
        const HistoryFilter f = range(begin.toString("yyyy-MM-dd"), begin.addDays(5).toString("yyyy-MM-dd"));
        const QStringList scanned = texts(*data, history::SearchHistory(*data, f, &all));
        EXPECT_EQ(texts(*data, history::SearchHistory(*data, f)), scanned) << begin.toString().toStdString();
        QString error;
        const auto tail = HistoryBytes::loadFrom(dir.file("h.dat"), f.beginDate, &error);
        ASSERT_TRUE(tail);
        EXPECT_EQ(texts(*tail, history::SearchHistory(*tail, f)), scanned) << begin.toString().toStdString();
        if (begin > start.addDays(100)) {
            EXPECT_LT(tail->size(), data->size() / 2) << "a late range reads the end of the file only";
        }
    }
}

TEST(HistorySearch, BadFilesAreReadOrRefusedCleanly)
{
    TempFolder dir;
    QString error;
    dir.write("empty.dat", {});
    const auto empty = HistoryBytes::load(dir.file("empty.dat"), &error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(history::AllRecords(*empty).empty());

    QDir(dir.path()).mkdir("folder.dat");
    EXPECT_FALSE(HistoryBytes::load(dir.file("folder.dat"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(HistoryBytes::load(dir.file("missing.dat"), &error));

    dir.write("nohash.dat", "no terminator\rat all");
    const auto nohash = HistoryBytes::load(dir.file("nohash.dat"), &error);
    ASSERT_TRUE(nohash);
    ASSERT_EQ(history::AllRecords(*nohash).size(), 1u);
}

TEST(HistoryListModel, ListsTicksAndCollectsStatements)
{
    const auto data = HistoryBytes::fromBytes(kFixture);
    HistoryListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRecords(data, history::AllRecords(*data));
    ASSERT_EQ(model.rowCount(), 8);
    EXPECT_EQ(model.index(3, 0).data().toInt(), 3);
    EXPECT_EQ(model.index(0, 2).data().toString(), "2016-01-18 10:00:00|ORCL(2)>>select 1 from dual");
    model.toggle(4);
    model.setData(model.index(1, 1), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(model.index(4, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.tickedStatements(), (QStringList{"update emp\r\nset sal = 1", "Commit"}));
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
}
