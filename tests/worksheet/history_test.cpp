// The history writer (repeat memory, record bytes, masking, failures) and the LookUp search rule.
#include "common/tempfolder.h"
#include "worksheet/historylistmodel.h"
#include "worksheet/historysearch.h"
#include "worksheet/historywriter.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// A fixed timestamp makes every record's bytes predictable, so the expected strings below can
// spell out the "2016-01-20 09:05:31" prefix exactly.
const QDateTime kWhen(QDate(2016, 1, 20), QTime(9, 5, 31));

// True only when the file exists and none of the group or other permission bits are set, so the
// owner alone can read or write it.
bool privateToUser(const QString& path)
{
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return QFileInfo::exists(path) && !(QFileInfo(path).permissions() & others);
}

int recordsIn(const QByteArray& bytes)
{
    // Each record ends in "##" followed by CRLF, so the number of such terminators is the number
    // of records in the bytes.
    return int(bytes.count("##\r\n"));
}

// Runs the statements through one worksheet's writer and counts the records written.
int written(int sqlMax, const QStringList& statements)
{
    // Each call gets a fresh folder and a fresh RecentStatements, so no case shares repeat memory
    // or file content with another.
    TempFolder dir;
    RecentStatements recent(sqlMax);
    // The empty file exists before the first call because, with SQLMAX 0, a missing file is not
    // created (see the test below), and the count would otherwise read a file that is not there.
    dir.write(QStringLiteral("h.dat"), {});
    // Every call must return an empty string, since a non-empty return is the writer's error
    // message.
    for (const QString& s : statements)
        EXPECT_EQ(history::AddExecutedSQL(recent, sqlMax, dir.file(QStringLiteral("h.dat")), QStringLiteral("DB(1)"), s,
                                          kWhen),
                  QString());
    return recordsIn(dir.read(QStringLiteral("h.dat")));
}

} // namespace

// The writer skips a statement that matches one of the last SQLMAX-1 statements exactly; SQLMAX 0
// or 1 keeps no memory, so every repeat is written.
TEST(HistoryWriter, RepeatsWithinTheDepthAreWrittenOnce)
{
    const QStringList repeats{"select 1", "select 1", "select 1"};
    const QStringList cycle{"a", "b", "c", "d", "e", "a"}; // "a" again after SQLMAX-1 others
    const QStringList nearCycle{"a", "b", "c", "d", "a"};  // "a" again within them
    // The comparison is on exact text: case and inner blanks count, so the three "select 1" forms
    // are all written, the second "Commit" is dropped and "Rollback" is written, giving 5.
    const QStringList variants{"select 1", "SELECT 1", "select  1", "Commit", "Commit", "Rollback"};
    struct Case {
        int sqlMax;
        QStringList statements;
        int expected;
    };
    // Worked: SQLMAX 5 remembers 4 statements, so in cycle "a" comes back after b,c,d,e have
    // pushed it out and is written again (6), while in nearCycle only b,c,d came between and it is
    // skipped (4); SQLMAX 2 remembers one, so cycle writes all 6.
    const Case cases[] = {
        {0, repeats, 3},   {1, repeats, 3},   {2, repeats, 1},   {5, repeats, 1},
        {5, cycle, 6},     {5, nearCycle, 4}, {2, cycle, 6},     {5, variants, 5},
    };
    // The streamed SQLMAX and joined statements name the failing case in the message.
    for (const Case& c : cases)
        EXPECT_EQ(written(c.sqlMax, c.statements), c.expected) << "SQLMAX " << c.sqlMax << ": "
                                                               << c.statements.join('|').toStdString();
}

TEST(HistoryWriter, RecordBytesMaskPasswordsAndEndLinesWithCrLf)
{
    // A record is the time, "|", the label, ">>", the statement and then "##" CRLF.
    EXPECT_EQ(history::formatRecord(kWhen, "TESTDB(1)", "select sysdate from dual"),
              QByteArray("2016-01-20 09:05:31|TESTDB(1)>>select sysdate from dual##\r\n"));
    // Lone LF, CRLF and lone CR in the statement all come out as CRLF, so every line ending in the
    // file has the same form.
    EXPECT_EQ(history::formatRecord(kWhen, "X(2)", "select 1\nfrom dual\r\nwhere 1=1\rorder by 1"),
              QByteArray("2016-01-20 09:05:31|X(2)>>select 1\r\nfrom dual\r\nwhere 1=1\r\norder by 1##\r\n"));
    // The password after "identified by" is masked with stars before the record is built, so it
    // never reaches the bytes.
    const QByteArray masked = history::formatRecord(kWhen, "X(2)", "alter user scott identified by tiger");
    EXPECT_FALSE(masked.contains("tiger")) << masked.constData();
    EXPECT_TRUE(masked.contains("***"));
    // Statement text is written as UTF-8, shown by comparing with the UTF-8 encoding of the
    // expected string.
    EXPECT_EQ(history::formatRecord(kWhen, "X(2)", QString::fromUtf8("select '中文' from dual")),
              QString::fromUtf8("2016-01-20 09:05:31|X(2)>>select '中文' from dual##\r\n").toUtf8());
}

// The history file is only created when a statement is compared against memory (SQLMAX above 0);
// once it exists, SQLMAX 0 still appends to it.
TEST(HistoryWriter, CreatesAMissingFilePrivatelyOnlyWhenComparing)
{
    TempFolder dir;
    const QString path = dir.file("sqltemp.dat");
    RecentStatements none(0);
    // With SQLMAX 0 and no file, the call succeeds quietly and leaves no file behind.
    EXPECT_EQ(history::AddExecutedSQL(none, 0, path, "DB(1)", "select 1", kWhen), QString());
    EXPECT_FALSE(QFileInfo::exists(path));

    RecentStatements five(5);
    EXPECT_EQ(history::AddExecutedSQL(five, 5, path, "DB(1)", "select 1", kWhen), QString());
    // A file created by the writer has no group or other permission bits.
    EXPECT_TRUE(privateToUser(path));
    EXPECT_EQ(history::AddExecutedSQL(none, 0, path, "DB(1)", "select 2", kWhen), QString());
    // Both the SQLMAX 5 call and the later SQLMAX 0 call are in the file.
    EXPECT_EQ(recordsIn(dir.read("sqltemp.dat")), 2);
}

// Errors come back as the returned string rather than as exceptions, so the calls here are
// expected to return normally.
TEST(HistoryWriter, FailuresAreReportedNotThrown)
{
    TempFolder dir;
    // A folder at the history path makes opening it as a file fail.
    QDir(dir.path()).mkdir("folder");
    RecentStatements recent(5);
    const QString inFolder = history::AddExecutedSQL(recent, 5, dir.file("folder"), "DB(1)", "select 1", kWhen);
    // The message names the path that could not be written.
    EXPECT_TRUE(inFolder.contains(dir.file("folder"))) << inFolder.toStdString();
    RecentStatements other(5);
    // A path whose parent folder does not exist also fails, with some message.
    EXPECT_FALSE(history::AddExecutedSQL(other, 5, dir.file("missing/h.dat"), "DB(1)", "select 1", kWhen).isEmpty());
}

// A file-size limit stands for a full disk: for one append the process may write only a few bytes
// more, so the record's write stops part way.
TEST(HistoryWriter, AFullDiskLeavesNoCutRecordToGlueTheNextOneTo)
{
    TempFolder dir;
    const QString path = dir.file("h.dat");
    const QByteArray first = history::formatRecord(kWhen, "DB(1)", "select 1 from dual");
    dir.write("h.dat", first);
    const QByteArray record = history::formatRecord(kWhen, "DB(1)", "select 2 from dual");

    // The current limits are saved so they can be put back before any assertion runs.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A soft limit cannot be raised above the hard one, so a finite hard limit below both records'
    // size leaves no room for the later append that must succeed.
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < rlim_t(first.size() + record.size()))
        GTEST_SKIP() << "the file-size limit is already below the test's file";
    // Ignoring SIGXFSZ makes an over-limit write fail with an error instead of the signal ending
    // the test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = saved;
    // Only 7 bytes of the new record fit past the existing first record, so its write stops part
    // way.
    full.rlim_cur = rlim_t(first.size() + 7);
    const bool limited = setrlimit(RLIMIT_FSIZE, &full) == 0;
    // The append runs only when the limit took effect; otherwise the error stays empty and the
    // test is skipped.
    const QString error = limited ? history::appendRecord(path, record, true) : QString();
    // Restoring the limit and the handler before asserting lets the later append and reads run
    // without the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    // The test skips if the file system ignored the limit and the append went through.
    if (!limited || error.isEmpty())
        GTEST_SKIP() << "no full disk to test with";

    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    // After the failed append, the file is back to exactly the first record, so no partial bytes
    // are left in front of the next one.
    EXPECT_EQ(dir.read("h.dat"), first) << "the cut record is taken back";
    // With the limit lifted, the same record appends whole right after the first.
    EXPECT_EQ(history::appendRecord(path, record, true), QString());
    EXPECT_EQ(dir.read("h.dat"), first + record);
}

// A RecentStatements built with depth 0 grows to the SQLMAX given at the call, so the second
// identical statement is already skipped.
TEST(HistoryWriter, RaisingSqlMaxFromZeroStartsWritingAtOnce)
{
    TempFolder dir;
    const QString path = dir.file("h.dat");
    RecentStatements recent(0); // made while SQLMAX was 0
    // The return values are not checked here; only the record count and the memory matter.
    history::AddExecutedSQL(recent, 3, path, "DB(1)", "select 1", kWhen);
    history::AddExecutedSQL(recent, 3, path, "DB(1)", "select 1", kWhen);
    EXPECT_EQ(recordsIn(dir.read("h.dat")), 1);
    EXPECT_EQ(recent.depth(), 3);
    // Shrinking to 2 keeps only SQLMAX-1 (one) entry, the most recent statement.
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

// Reading windows: the usual one, one that holds some fixture records whole, and one that holds
// none, so every record is left in the file and read again from there.
const qint64 kWindows[] = {history::kReadWindow, 48, 16};

// CRLF inside a statement becomes "/" so multi-line statements fit on one line in the expected
// lists.
QStringList statements(const HistoryRecords& records)
{
    QStringList list;
    for (std::size_t i = 0; i < records.size(); ++i)
        list.append(history::StatementOf(history::RecordText(records, i)).replace("\r\n", "/"));
    return list;
}

// Whole record texts, label and time included, for comparing two searches record by record.
QStringList texts(const HistoryRecords& records)
{
    QStringList list;
    for (std::size_t i = 0; i < records.size(); ++i)
        list.append(history::RecordText(records, i));
    return list;
}

// The statements a search of `bytes` finds, the same through every reading window.
QStringList search(const HistoryFilter& filter, const QByteArray& bytes = kFixture)
{
    // Each search gets its own copy of the bytes on disk, since SearchFile reads the file, not
    // memory.
    TempFolder dir;
    dir.write("h.dat", bytes);
    QStringList first;
    for (const qint64 window : kWindows) {
        QString error;
        // The last argument is the reading window, so one filter is checked at every window size.
        const auto found = history::SearchFile(dir.file("h.dat"), filter, nullptr, &error, window);
        EXPECT_TRUE(found) << error.toStdString();
        if (!found)
            return {};
        const QStringList listed = statements(*found);
        // The first window's result is the one returned; each later window must list the same
        // statements.
        if (window == kWindows[0])
            first = listed;
        else
            EXPECT_EQ(listed, first) << "window " << window;
    }
    return first;
}

// Builds a filter with only the date range set; the database and SQL filters stay at
// HistoryFilter's defaults.
HistoryFilter range(const QString& begin, const QString& end)
{
    HistoryFilter f;
    f.beginDate = begin;
    f.endDate = end;
    return f;
}

// A file of `size` bytes, all zero (a hole) but for `parts` written at their offsets; false when the
// file system cannot hold it.
bool sparseFile(const QString& path, qint64 size, const std::vector<std::pair<qint64, QByteArray>>& parts)
{
    QFile file(path);
    // Resizing a new empty file to `size` leaves all its bytes zero, which on most file systems
    // takes no disk space until written.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        return false;
    for (const auto& [offset, bytes] : parts) {
        // Each part is written at its offset; a short write counts as failure so the caller can
        // skip.
        if (!file.seek(offset) || file.write(bytes) != bytes.size())
            return false;
    }
    return file.flush();
}

} // namespace

// The fixture records run 18, 19, (20 split in two), 21, 23, 22, 24; the cases show how the date
// range, the database label and the SQL text each narrow the list.
TEST(HistorySearch, FiltersAsATable)
{
    // Both helpers keep a range covering all of 2016, so only the label or text decides.
    auto db = [](QString text) { HistoryFilter f = range("2016-01-01", "2016-12-31"); f.byDatabase = true; f.databaseText = text; return f; };
    auto sql = [](QString text) { HistoryFilter f = range("2016-01-01", "2016-12-31"); f.bySql = true; f.sqlText = text; return f; };
    struct Case {
        const char* name;
        HistoryFilter filter;
        QStringList expected;
    };
    // The quote's "##" then CRLF ends a record, so "select '" and "after' from dual" are two
    // records, both inside 19 to 21; the 23 record comes before the 22 one, so a 22-only range
    // stops at 23 and lists nothing; the label test finds "orcl(4)" whatever the case, but not
    // "after' from dual", which has no label.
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

// A second filter runs over records already in memory, so it can only narrow the first result,
// never reach back into the file.
TEST(HistorySearch, SearchFromTheResultFiltersOnlyThePreviousRecords)
{
    TempFolder dir;
    dir.write("h.dat", kFixture);
    for (const qint64 window : kWindows) {
        QString error;
        // The full read gives the 8 records the fixture holds, as a check that the window does not
        // change the count.
        const auto all = history::ReadFile(dir.file("h.dat"), nullptr, &error, window);
        ASSERT_TRUE(all);
        ASSERT_EQ(all->size(), 8u);
        // Up to 20 January the first search keeps select 1, update, "select '" and "after' from
        // dual".
        const auto previous = history::SearchFile(dir.file("h.dat"), range("2016-01-01", "2016-01-20"), nullptr, &error, window);
        HistoryFilter second = range("2016-01-01", "2016-12-31");
        second.bySql = true;
        second.sqlText = "select";
        // Of those four, only two contain "select" in any letter case; "after' from dual" holds no
        // such text.
        const auto kept = history::SearchRecords(*previous, second);
        EXPECT_EQ(statements(*kept), (QStringList{"select 1 from dual", "select '"})) << "window " << window;
    }
}

// The history is the program's own file, always UTF-8. A record with one bad byte used to be read
// wholly as GBK, so its text came back as mojibake and could not be found; only that byte goes now.
TEST(HistorySearch, ABadByteInARecordIsReplacedAlone)
{
    // The three-byte UTF-8 characters are followed by one 0xff byte, which cannot start a UTF-8
    // sequence.
    const QByteArray bytes = "2016-01-20 10:00:00|ORCL(2)>>select '" + QString::fromUtf8("中文").toUtf8()
        + "\xff' from dual##\r\n";
    HistoryFilter f = range("2016-01-01", "2016-12-31");
    f.bySql = true;
    f.sqlText = QString::fromUtf8("中文");
    // The statement keeps its Chinese text and is found by it; only the bad byte becomes U+FFFD.
    EXPECT_EQ(search(f, bytes), QStringList{QString::fromUtf8("select '中文\uFFFD' from dual")});
}

TEST(HistorySearch, SeekingNearTheBeginDateFindsWhatAFullScanFinds)
{
    // Enough records for the halving seek to run, with multi-line statements and CR-only ends.
    QByteArray bytes;
    // 100 records per day over 200 days; every third record ends with a lone CR, the others end
    // after a second line with CRLF.
    const QDate start(2016, 1, 1);
    for (int i = 0; i < 20000; ++i) {
        const QDate day = start.addDays(i / 100);
        bytes += day.toString("yyyy-MM-dd").toLatin1() + " 10:00:00|DB(1)>>select " + QByteArray::number(i)
            + (i % 3 ? "\r\nfrom dual##\r\n" : " from dual##\r");
    }
    TempFolder dir;
    dir.write("h.dat", bytes);
    QString error;
    const auto all = history::ReadFile(dir.file("h.dat"), nullptr, &error);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 20000u);
    // The begin dates cover the first day, inner days, the last day (whose range runs past the end
    // of the file) and a day after all records.
    for (const QDate& begin : {start, start.addDays(37), start.addDays(195), start.addDays(199), start.addDays(300)}) {
        const HistoryFilter f = range(begin.toString("yyyy-MM-dd"), begin.addDays(5).toString("yyyy-MM-dd"));
        const auto found = history::SearchFile(dir.file("h.dat"), f, nullptr, &error);
        ASSERT_TRUE(found);
        // The file search, which may start its scan part way in, must give the same record texts
        // as filtering a full read in memory.
        EXPECT_EQ(texts(*found), texts(*history::SearchRecords(*all, f))) << begin.toString().toStdString();
        // For begin dates past day 100, including the empty result at day 300, the scan must start
        // beyond half the file.
        if (begin > start.addDays(100)) {
            EXPECT_GT(found->scanStart(), bytes.size() / 2) << "a late range reads the end of the file only";
        }
    }
}

// Records longer than the reading window are searched from the file in pieces: a text that lies
// across the seam of two pieces, among characters of several bytes, is still found.
TEST(HistorySearch, LongRecordsAreSearchedAcrossThePiecesTheyAreReadIn)
{
    // The text is 7 bytes: two three-byte characters and one ASCII letter.
    const QByteArray needle = QString::fromUtf8("中文X").toUtf8();
    // Records far longer than this are read in pieces of this size, so the needle is placed to
    // straddle a piece boundary.
    const qint64 seam = 1024 * 1024; // the pieces a long record is read in
    QByteArray bytes;
    // Nine records move the needle from 6 bytes before to 2 bytes after the seam, trying each way
    // its multi-byte characters can be cut.
    for (qint64 shift = -6; shift <= 2; ++shift) {
        QByteArray record = "2016-01-20 10:00:00|DB(1)>>select '";
        record += QByteArray("a\xc3\xa9\xc3\xa9").repeated(int(seam / 5)); // "aéé"
        // Truncating puts the needle's middle at about seam + shift: seam + shift minus 3 bytes of
        // prefix, then the 7-byte needle.
        record.truncate(qsizetype(seam + shift - needle.size() / 2));
        // The "aéé" run is 5 bytes a time, so the cut can leave a lone lead byte of "é"; turning
        // it into "a" keeps the text before the needle valid UTF-8.
        if (record.back() == '\xc3')
            record.back() = 'a'; // no half of a character before the text looked for
        bytes += record + needle + QByteArray(seam, 'b') + "' from dual##\r\n";
    }
    // "中x文" holds the letters of the search text, but not in order, so this record must not match.
    bytes += "2016-01-20 10:00:00|DB(1)>>select '中x文' from dual##\r\n";
    TempFolder dir;
    dir.write("h.dat", bytes);
    HistoryFilter f = range("2016-01-01", "2016-12-31");
    f.bySql = true;
    // The search text uses a small "x" against the records' "X", so the nine matches also show the
    // text search ignores case.
    f.sqlText = QString::fromUtf8("中文x");
    for (const qint64 window : {history::kReadWindow, qint64(64 * 1024)}) {
        QString error;
        const auto found = history::SearchFile(dir.file("h.dat"), f, nullptr, &error, window);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->size(), 9u) << "window " << window;
        // With a window smaller than a piece, each long record keeps no bytes in memory (its data
        // is null); with a larger window all of them are held.
        for (std::size_t i = 0; i < found->size(); ++i)
            EXPECT_EQ(found->at(i).data == nullptr, window < seam) << "a long record stays in the file";
    }
}

// An empty file, a folder, a missing file and a file with no terminator each get a defined result
// instead of an exception.
TEST(HistorySearch, BadFilesAreReadOrRefusedCleanly)
{
    TempFolder dir;
    QString error;
    // An empty file is a successful read of zero records.
    dir.write("empty.dat", {});
    const auto empty = history::ReadFile(dir.file("empty.dat"), nullptr, &error);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 0u);

    // A folder named like a history file is refused, with an error message.
    QDir(dir.path()).mkdir("folder.dat");
    EXPECT_FALSE(history::ReadFile(dir.file("folder.dat"), nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(history::SearchFile(dir.file("missing.dat"), range("2016-01-01", "2016-12-31"), nullptr, &error));
    EXPECT_FALSE(error.isEmpty());

    // A file with no "##" terminator at all is read as one record, CR included.
    dir.write("nohash.dat", "no terminator\rat all");
    const auto nohash = history::ReadFile(dir.file("nohash.dat"), nullptr, &error);
    ASSERT_TRUE(nohash);
    ASSERT_EQ(nohash->size(), 1u);
}

// A history that cannot be searched by halving (records far apart in a sea of blanks) is read
// forward in windows: only the records found stay in memory, however large the file.
TEST(HistorySearch, ABlankPaddedHistoryIsReadInWindowsKeepingOnlyTheRecordsFound)
{
    TempFolder dir;
    // The file is 256 MiB of zeros with one record at the start and one at the end.
    const qint64 size = qint64(1) << 28;
    const QByteArray early = "2016-01-10 10:00:00|DB(1)>>select 1 from dual##\r\n";
    const QByteArray late = "2016-01-20 10:00:00|DB(1)>>select 2 from dual##\r\n";
    // If the file system cannot hold a sparse file of this size, the test is skipped.
    if (!sparseFile(dir.file("h.dat"), size, {{0, early}, {size - late.size(), late}}))
        GTEST_SKIP() << "no room for a sparse file of 256 MiB";
    QString error;
    const auto found = history::SearchFile(dir.file("h.dat"), range("2016-01-19", "2016-01-21"), nullptr, &error);
    ASSERT_TRUE(found) << error.toStdString();
    EXPECT_EQ(statements(*found), QStringList{"select 2 from dual"});
    // Only the late record is held: its bytes minus the trailing CRLF, so the zeros read past are
    // not kept.
    EXPECT_EQ(found->heldBytes(), late.size() - 2);
    const auto all = history::ReadFile(dir.file("h.dat"), nullptr, &error);
    ASSERT_TRUE(all);
    EXPECT_EQ(statements(*all), (QStringList{"select 1 from dual", "select 2 from dual"}));
    // A full read keeps both records, each without its CRLF, and nothing of the zeros between
    // them.
    EXPECT_EQ(all->heldBytes(), early.size() + late.size() - 4);
}

// A record of more than 2 GiB (its length does not fit 32 bits) is found, listed by its first line and
// previewed, without being held in memory.
TEST(HistorySearch, ARecordOver2GiBIsListedNotShownEmpty)
{
    // The first record starts with a comment line, so everything up to the tail, zeros included,
    // belongs to it.
    TempFolder dir;
    const QByteArray head = "2016-01-20 10:00:00|BIG(1)>>select 1\r\n-- ";
    const QByteArray tail = "\r\nfrom dual##\r\n2016-01-20 10:00:01|DB(1)>>select 2 from dual##\r\n";
    // 2 GiB plus 1 MiB, so the first record's length does not fit 32 bits.
    const qint64 size = (qint64(1) << 31) + (qint64(1) << 20);
    if (!sparseFile(dir.file("h.dat"), size, {{0, head}, {size - tail.size(), tail}}))
        GTEST_SKIP() << "no room for a sparse file over 2 GiB";
    QString error;
    const auto found = history::SearchFile(dir.file("h.dat"), range("2016-01-20", "2016-01-20"), nullptr, &error);
    ASSERT_TRUE(found) << error.toStdString();
    ASSERT_EQ(found->size(), 2u);
    // Worked: the record ends after "\r\nfrom dual##", 13 bytes into the tail, so its length
    // counts the "##" but not the CRLF after it.
    EXPECT_EQ(found->at(0).length, size - tail.size() + 13);
    // Only a few bytes are held in memory for both records, however long the first.
    EXPECT_LT(found->heldBytes(), 100);

    HistoryListModel model;
    model.setRecords(found);
    // The text column shows the record's first line only.
    EXPECT_EQ(model.index(0, HistoryListModel::TextColumn).data().toString(), "2016-01-20 10:00:00|BIG(1)>>select 1");
    EXPECT_TRUE(model.preview(0).startsWith("select 1\r\n-- ")) << model.preview(0).left(40).toStdString();
    EXPECT_EQ(model.index(1, HistoryListModel::TextColumn).data().toString(), "2016-01-20 10:00:01|DB(1)>>select 2 from dual");
}

// The model lists records one per row, shows the first line and a full tooltip, keeps tick states
// and hands back the ticked statements.
TEST(HistoryListModel, ListsTicksAndCollectsStatements)
{
    TempFolder dir;
    dir.write("h.dat", kFixture);
    QString error;
    HistoryListModel model;
    // The tester checks the model's structure and signals on every change and aborts the test at
    // the first violation.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRecords(history::ReadFile(dir.file("h.dat"), nullptr, &error));
    ASSERT_EQ(model.rowCount(), 8);
    // For row 3 the first column holds 3.
    EXPECT_EQ(model.index(3, 0).data().toInt(), 3);
    EXPECT_EQ(model.index(0, 2).data().toString(), "2016-01-18 10:00:00|ORCL(2)>>select 1 from dual");
    // The tooltip is the whole record text, with its CRLF kept and without the "##" terminator.
    EXPECT_EQ(model.index(1, 2).data(Qt::ToolTipRole).toString(), "2016-01-19 10:00:00|TEST(3)>>update emp\r\nset sal = 1");
    // Row 4 is "Commit"; it is ticked first, before row 1 is ticked through the check-state role.
    model.toggle(4);
    model.setData(model.index(1, 1), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(model.index(4, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // Ticked statements come back in row order, not tick order, and without the time or label.
    EXPECT_EQ(model.tickedStatements(), (QStringList{"update emp\r\nset sal = 1", "Commit"}));
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
}

// A batch's statement starts on the line after its tag comment; the list shows the tag and that line.
TEST(HistoryListModel, BatchStatementsAreListedByMoreThanTheirTag)
{
    // A tag comment followed by a line break lists the first non-blank line after it, trimmed and
    // joined by one space; a tag with text on its own line or with nothing after it is listed as
    // it stands; other comments are not tags, so only their first line is listed.
    struct Case {
        const char* statement;
        const char* listed;
    } cases[] = {
        {"/*Tag:10_15_30,2*/\r\nselect 2 from dual", "/*Tag:10_15_30,2*/ select 2 from dual"},
        {"/*Tag:t,3*/  \r\n\r\n  update emp\r\nset x = 1", "/*Tag:t,3*/ update emp"},
        {"/*Tag:t,1*/select 1 from dual", "/*Tag:t,1*/select 1 from dual"},
        {"/*Tag:t,4*/", "/*Tag:t,4*/"},
        {"select 1\r\nfrom dual", "select 1"},
        {"/* note */\r\nselect 1", "/* note */"},
    };
    // Each statement is written through the same record format as the writer, so the file holds
    // ordinary records.
    QByteArray bytes;
    for (const Case& c : cases)
        bytes += history::formatRecord(kWhen, "DB(1)", QString::fromUtf8(c.statement));
    TempFolder dir;
    dir.write("h.dat", bytes);
    QString error;
    HistoryListModel model;
    // ReadFile's result is passed to setRecords directly.
    model.setRecords(history::ReadFile(dir.file("h.dat"), nullptr, &error));
    ASSERT_EQ(model.rowCount(), int(std::size(cases)));
    for (int row = 0; row < model.rowCount(); ++row) {
        EXPECT_EQ(model.index(row, HistoryListModel::TextColumn).data().toString(),
                  "2016-01-20 09:05:31|DB(1)>>" + QString::fromUtf8(cases[row].listed));
        // Whatever the list shows, statement() returns the full statement as written.
        EXPECT_EQ(model.statement(row), QString::fromUtf8(cases[row].statement));
    }
}
