/*
 * Tests the four TExport01 writers (text, HTML, workbook, XML) against results built by the
 * fixture's result() and against queries on a local database. The ExportRowModel tests run the
 * shared row model through the text writer into an editor string. They cover unique columns, the
 * number column, record limits, field lists, separators and quoting, and what happens to the
 * cursor and to rows read ahead. The ExportFiles tests write real files and read them back with
 * the readers from readers.h or QXmlStreamReader to check escaping, encodings, sheet layout and
 * failures. For a failure (existing file, unwritable folder, cancel, full disk) they check that
 * the old file stays and no other is left. Every writer returns an empty string on success and an
 * error message otherwise, which is what each test compares.
 */
#include "exportfixture.h"
#include "readers.h"

#include "common/fulldisk.h"
#include "common/localdb.h"

#include "db/dberror.h"
#include "platform/atomicfile.h"
#include "platform/codec.h"

#include <QDir>
#include <QXmlStreamReader>
#include <cerrno>
#include <gmock/gmock.h>
#include <functional>
#include <sys/stat.h>

using transfer::ExportOptions;
using transfer::TExport01;

namespace {

// Hidden files are listed too, so a leftover file of any name beside the target makes the count or
// the list differ.
QStringList filesIn(const TempFolder& folder)
{
    return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

using Writer = std::function<QString(db::Dataset&, ExportOptions&)>;

// Every writer that produces a file, with the name it writes.
struct FileWriter {
    const char* name;
    const char* file;
    Writer run;
};
// The loops below run the writers in this order; no editor target is passed to the text writer, so
// it writes to the file named in the options.
const FileWriter fileWriters[] = {
    {"text", "out.csv", [](db::Dataset& d, ExportOptions& o) { return TExport01::ExportText(d, o); }},
    {"html", "out.htm", [](db::Dataset& d, ExportOptions& o) { return TExport01::ExportHtml(d, o); }},
    {"xlsx", "out.xlsx", [](db::Dataset& d, ExportOptions& o) { return TExport01::ExportExcel(d, o); }},
    {"xml", "out.xml", [](db::Dataset& d, ExportOptions& o) { return TExport01::ExportXml(d, o); }},
};

// Builds rows {i, "name i"} from 1 up, e.g. count 2 gives {1, "name 1"} and {2, "name 2"}; tests
// read the id column back to prove order is kept.
QList<QList<db::Value>> numberedRows(int count)
{
    QList<QList<db::Value>> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({I(i), T(QStringLiteral("name %1").arg(i))});
    return rows;
}

} // namespace

using ExportRowModel = ExportFixture;

// The shared row model, seen through the text writer into the editor target: records in, lines out.
TEST_F(ExportRowModel, recordsBecomeLines)
{
    // Rows 1 and 2 share A and X, row 3 shares only A, row 4 shares only Y, so each prefix length
    // of repetition is present for the unique-column case.
    const QList<QList<db::Value>> groups = {{T("A"), T("X"), I(1)}, {T("A"), T("X"), I(2)},
                                            {T("A"), T("Y"), I(3)}, {T("B"), T("Y"), I(4)}};
    const QStringList abc = {"C1", "C2", "C3"};
    struct Case {
        const char* name;
        QStringList columns;
        QList<QList<db::Value>> rows;
        std::function<void(ExportOptions&)> set;
        QStringList lines;
    };
    // First case traced: uniqueCount 2 covers C1 and C2; row 2 repeats A,X and is blanked to
    // "|||2", row 3 repeats only A and gets "||Y|3" with no number, and only B starts group 2, so
    // the number follows the first column. In the limit-0 case five columns give 5/2 = 2
    // separators before the title, then an empty line and the header.
    const Case cases[] = {
        {"unique columns blank their repeats; the number counts groups", abc, groups,
         [](ExportOptions& o) { o.uniqueCount = 2; o.numberColumn = true; },
         {"No|C1|C2|C3", "1|A|X|1", "|||2", "||Y|3", "2|B|Y|4"}},
        {"a unique count beyond the columns is the column count", {"C1"}, {{T("A")}, {T("A")}, {T("B")}},
         [](ExportOptions& o) { o.uniqueCount = 9; }, {"C1", "A", "", "B"}},
        {"without unique columns an empty first column takes no number", {"A", "B"},
         {{T("x"), I(1)}, {Null(), I(2)}, {T(""), I(3)}, {T("y"), I(4)}},
         [](ExportOptions& o) { o.numberColumn = true; o.startNumber = 5; },
         {"No|A|B", "5|x|1", "||2", "||3", "6|y|4"}},
        {"limit 0: title and header only; the title follows n/2 separators", {"a", "b", "c", "d", "e"},
         {{I(1), I(2), I(3), I(4), I(5)}},
         [](ExportOptions& o) { o.recordLimit = 0; o.title = "Title"; o.separator = ","; },
         {",,Title", "", "a,b,c,d,e"}},
        {"limit -1 writes everything", {"C1"}, {{I(1)}, {I(2)}, {I(3)}}, [](ExportOptions& o) { o.recordLimit = -1; },
         {"C1", "1", "2", "3"}},
        {"a limit stops there", {"C1"}, {{I(1)}, {I(2)}, {I(3)}}, [](ExportOptions& o) { o.recordLimit = 2; },
         {"C1", "1", "2"}},
        {"a limit beyond the rows writes them all", {"C1"}, {{I(1)}, {I(2)}},
         [](ExportOptions& o) { o.recordLimit = 99; }, {"C1", "1", "2"}},
        {"the field list picks and orders columns", abc, {{T("a"), T("b"), T("c")}},
         [](ExportOptions& o) { o.fields = {"C3", "C1"}; }, {"C3|C1", "c|a"}},
        {"two fields of one name listed in order are both taken", {"X", "X", "Y"}, {{I(1), I(2), I(3)}},
         [](ExportOptions& o) { o.fields = {"X", "Y", "X"}; }, {"X|Y|X", "1|3|2"}},
        {"NULL is an empty cell", {"a", "b"}, {{Null(), Null()}}, [](ExportOptions&) {}, {"a|b", "|"}},
        {"a free separator: separators in values become the replacer", {"v"}, {{T("a;b;c")}},
         [](ExportOptions& o) { o.separator = ";"; o.replacer = ","; }, {"v", "a,b,c"}},
        {"an empty replacer removes them", {"v", "w"}, {{T("a;;b"), T("x")}},
         [](ExportOptions& o) { o.separator = ";"; o.replacer = ""; }, {"v;w", "ab;x"}},
        {"#9 is TAB", {"v", "w"}, {{T("a"), T("b")}}, [](ExportOptions& o) { o.separator = "#9"; o.replacer = "<F>"; },
         {"v\tw", "a\tb"}},
        {"CSV quotes a value holding the separator", {"v", "w"}, {{T("a,b"), T("plain")}},
         [](ExportOptions& o) { o.separator = ","; }, {"v,w", "\"a,b\",plain"}},
        {"CSV quotes a value holding a quote and doubles it", {"v"}, {{T("say \"hi\"")}},
         [](ExportOptions& o) { o.separator = ","; }, {"v", "\"say \"\"hi\"\"\""}},
        {"a several-character separator", {"v", "w"}, {{T("a::b"), T("c")}},
         [](ExportOptions& o) { o.separator = "::"; }, {"v::w", "\"a::b\"::c"}},
    };
    // The fetch step of 2 makes every multi-row case cross a fetch boundary.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        result(c.columns, c.rows, 2);
        ExportOptions o;
        // These defaults are set before the case's setter runs, so each case overrides only the
        // options it is about.
        o.separator = "|";
        o.replacer = "\"<F>\"";
        c.set(o);
        QString editor;
        // The editor gets the lines joined by '\n' with no trailing newline, so splitting yields
        // exactly the expected list.
        EXPECT_EQ(TExport01::ExportText(query, o, &editor), QString());
        EXPECT_EQ(editor.split(u'\n'), c.lines);
    }
}

TEST_F(ExportRowModel, editorTextKeepsOldTextTwoEmptyLinesAbove)
{
    result({"v"}, {{I(1)}});
    QString editor = "select 1 from dual";
    ASSERT_EQ(TExport01::ExportText(query, ExportOptions{}, &editor), QString());
    // The old text stays and is followed by three newlines, that is two empty lines, before the
    // header.
    EXPECT_EQ(editor, "select 1 from dual\n\n\nv\n1");
}

TEST_F(ExportRowModel, cursorStaysWhereItWasAndUnfetchedRowsAreFetched)
{
    result({"id", "name"}, numberedRows(25), 4);
    // Two next() calls move the cursor, which the export must put back.
    query.next();
    query.next();
    QString editor;
    ASSERT_EQ(TExport01::ExportText(query, ExportOptions{}, &editor), QString());
    // 25 newlines means a header plus all 25 rows, although only part was fetched when the export
    // began.
    EXPECT_EQ(editor.count(u'\n'), 25);
    // The cursor is back at record 2 and the fetch step is still 4 after the export.
    EXPECT_EQ(query.recNo(), 2);
    EXPECT_EQ(query.fetchRows(), 4);
}

// The export reads the next step of a grid's result while it writes the one before. Where it stops (the
// record limit, the end, a cancel), the rows read beyond stay in the result, in order: the grid shows them.
TEST_F(ExportRowModel, rowsReadAheadOfWhereTheExportStopsStayInTheResult)
{
    struct Stop {
        qint64 limit;
        qint64 cancelAfter; // cancel when progress is told of this many records; -1 never
    };
    // Progress is told every few thousand records: the cancel comes with a step read ahead.
    for (const Stop stop : {Stop{0, -1}, Stop{5, -1}, Stop{1001, -1}, Stop{2400, -1}, Stop{-1, -1}, Stop{-1, 1}}) {
        SCOPED_TRACE(testing::Message() << stop.limit << " " << stop.cancelAfter);
        // A fresh result is built for each case, because the export moves through it.
        result({"id", "name"}, numberedRows(5000), 100);
        ExportOptions o;
        o.recordLimit = stop.limit;
        std::atomic<bool> cancel = false;
        o.control.cancel = &cancel;
        o.control.progress = [&](qint64 done) {
            if (stop.cancelAfter >= 0 && done >= stop.cancelAfter)
                cancel = true;
        };
        QString editor;
        const QString error = TExport01::ExportText(query, o, &editor);
        if (stop.cancelAfter >= 0) {
            EXPECT_EQ(error, TExport01::cancelledMessage());
        } else {
            ASSERT_EQ(error, QString());
            // With a limit, the text has one newline per written record after the header line.
            EXPECT_EQ(editor.count(u'\n'), stop.limit < 0 ? 5000 : stop.limit);
        }
        // After fetching the rest, all 5000 ids must be 1..5000 in order, so no row read ahead was
        // dropped, duplicated or reordered.
        query.fetchRemaining();
        ASSERT_EQ(query.recordCount(), 5000);
        for (int row = 0; row < 5000; ++row)
            ASSERT_EQ(query.cell(row, 0).toInteger(), row + 1) << "row " << row;
    }
}

TEST_F(ExportRowModel, aFieldThatDoesNotExistIsReportedAndNoFileWritten)
{
    result({"A", "B"}, {{I(1), I(2)}});
    // XML is skipped; each other writer must check the field list before it creates anything.
    for (const FileWriter& w : fileWriters) {
        if (QByteArray(w.name) == "xml")
            continue; // XML writes every field
        SCOPED_TRACE(w.name);
        ExportOptions o;
        o.fileName = folder.file(w.file);
        o.fields = {"A", "NOPE"};
        EXPECT_EQ(w.run(query, o), "Field \"NOPE\" not found!");
    }
    // No file at all may remain after any of the failed exports.
    EXPECT_EQ(filesIn(folder), QStringList());
}

using ExportFiles = ExportFixture;

// Values that break naive writers, read back by an RFC 4180 reader.
TEST_F(ExportFiles, csvAndTabReadBackValueForValue)
{
    // A one-mebibyte value (1 << 20 characters) sits among the short ones; the list also holds
    // NUL, CR, CRLF, formula-like text and an empty value.
    const QString mega(1 << 20, u'x');
    const QString values[] = {"comma, inside", "quote \" inside", "\"quoted\"", "line\nbreak", "cr\rhere",
                              "crlf\r\nhere", QString("nul") + QChar(0) + "byte", "tab\there", "<script>x</script>",
                              "=1+2", "ünïcødé 中文", mega, ""};
    QList<QList<db::Value>> rows;
    for (const QString& v : values)
        rows.append({T(v), I(7)});
    result({"value", "n"}, rows, 3);
    // The same result is written with a comma and with a tab separator, overwriting the previous
    // run's file.
    for (const char* sep : {",", "\t"}) {
        SCOPED_TRACE(sep);
        ExportOptions o;
        o.fileName = folder.file("out.txt");
        o.separator = sep;
        o.overwrite = true;
        ASSERT_EQ(TExport01::ExportText(query, o), QString());
        QList<QList<QByteArray>> records;
        // The reader takes a single separator character, so sep[0] is passed.
        ASSERT_TRUE(readCsv(folder.read("out.txt"), sep[0], records));
        // One record per value plus the header: a line break inside a value must not split a
        // record.
        ASSERT_EQ(records.size(), qsizetype(std::size(values)) + 1);
        EXPECT_EQ(records[0], (QList<QByteArray>{"value", "n"}));
        for (size_t i = 0; i < std::size(values); ++i)
            EXPECT_EQ(records[qsizetype(i) + 1], (QList<QByteArray>{values[i].toUtf8(), "7"})) << i;
    }
}

TEST_F(ExportFiles, textThatIsNotWellFormedIsWrittenAsValidUtf8)
{
    // A lone high surrogate in a QString, and byte strings that are not valid UTF-8.
    const QString lone = QString("a") + QChar(0xD800) + "b";
    result({"v"}, {{T(lone)}, {db::Value::fromUtf8("\xff\xfe bad")}, {db::Value::fromUtf8("\xed\xa0\x80")}});
    ExportOptions o;
    o.fileName = folder.file("out.csv");
    ASSERT_EQ(TExport01::ExportText(query, o), QString());
    const QByteArray bytes = folder.read("out.csv");
    EXPECT_TRUE(platform::isValidUtf8(bytes));
    // Four CRLF endings are one header and three records, so none of the bad values was dropped or
    // merged.
    EXPECT_EQ(bytes.count("\r\n"), 4);
}

TEST_F(ExportFiles, legacyCodePageWritesGbk)
{
    result({"名"}, {{T("中文")}});
    ExportOptions o;
    o.fileName = folder.file("out.txt");
    // The legacy code page option switches the output from UTF-8.
    o.encoding = transfer::ExportEncoding::Gbk;
    ASSERT_EQ(TExport01::ExportText(query, o), QString());
    const QByteArray bytes = folder.read("out.txt");
    EXPECT_FALSE(platform::isValidUtf8(bytes));
    // Decoding with the same code page gives back the header and the value, each ending in CRLF.
    EXPECT_EQ(platform::decodeLegacy(bytes, platform::LegacyCodePage::Gbk), "名\r\n中文\r\n");
}

TEST_F(ExportFiles, htmlEscapesMarkupInValuesNamesAndTitle)
{
    result({"a<b", "c"}, {{T("<script>alert('x&y')</script>"), T("\"q\"")}, {T("x"), Null()},
                          {T("ok"), T(QString("nul") + QChar(0))}});
    ExportOptions o;
    o.fileName = folder.file("out.htm");
    o.title = "R&D <report>";
    o.numberColumn = true;
    // One unique column with the number column, so the second record's "x" starts group 2.
    o.uniqueCount = 1;
    ASSERT_EQ(TExport01::ExportHtml(query, o), QString());
    const QString page = QString::fromUtf8(folder.read("out.htm"));
    EXPECT_FALSE(page.contains("<script>"));
    EXPECT_FALSE(page.contains(QChar(0)));
    // The page uses CRLF line ends, so it is split on them to match whole lines.
    const QStringList lines = page.split("\r\n");
    EXPECT_TRUE(lines.contains("<TITLE>R&amp;D &lt;report&gt;</TITLE>"));
    EXPECT_TRUE(lines.contains("<p align=\"center\"><b><font size=\"4\">R&amp;D &lt;report&gt;"));
    EXPECT_TRUE(lines.contains("<td><b><font size=\"2\">a&lt;b</font></b></td>"));
    EXPECT_TRUE(lines.contains(
        "<td><font size=\"2\">&nbsp;&lt;script&gt;alert(&#39;x&amp;y&#39;)&lt;/script&gt;</font></td>"));
    EXPECT_TRUE(lines.contains("<td><font size=\"2\">&nbsp;&quot;q&quot;</font></td>"));
    // A NUL character is written as the replacement character reference.
    EXPECT_TRUE(lines.contains("<td><font size=\"2\">&nbsp;nul&#xFFFD;</font></td>"));
    // A NULL outside the unique columns is a written cell holding only the space.
    const qsizetype second = lines.indexOf("<td><font size=\"2\">&nbsp;2</font></td>");
    ASSERT_GT(second, 0);
    // The line after the number cell is the grp value of record 2.
    EXPECT_EQ(lines[second + 1], "<td><font size=\"2\">&nbsp;x</font></td>");
    EXPECT_EQ(lines[second + 2], "<td><font size=\"2\">&nbsp;</font></td>");
    EXPECT_EQ(lines.first(), "<HTML>");
    // The page ends with a line break, so the last element of the split is empty and "</HTML>" is
    // second to last.
    EXPECT_EQ(lines[lines.size() - 2], "</HTML>");
}

TEST_F(ExportFiles, xmlReadsBackEveryFieldAndRecord)
{
    result({"id", "name"}, numberedRows(12), 5);
    ExportOptions o;
    o.fileName = folder.file("out.xml");
    // The field list and the record limit are set to prove the XML writer ignores both.
    o.fields = {"name"}; // no option applies to XML
    o.recordLimit = 1;
    ASSERT_EQ(TExport01::ExportXml(query, o), QString());
    QFile f(o.fileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader r(&f);
    QStringList names;
    while (!r.atEnd()) {
        // Each record is a z:row element whose attributes are named after the columns.
        if (r.readNext() == QXmlStreamReader::StartElement && r.qualifiedName() == u"z:row")
            names << r.attributes().value(QLatin1String("name")).toString();
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    // All 12 rows are present despite the limit of 1 and the fetch step of 5.
    ASSERT_EQ(names.size(), 12);
    EXPECT_EQ(names.last(), "name 12");
}

TEST_F(ExportFiles, xlsxKeepsKindsOfValuesAndTheSheetLayout)
{
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 30));
    result({"text", "int", "num", "when"},
           {{T("=SUM(A1:A9)"), I(42), db::Value::fromNumberText("0.1"), db::Value::fromDateTime(when)},
            {T("+1"), I(1234567890123456789), db::Value::fromNumberText("123456789012345678901234567890"), Null()},
            {T("-2"), Null(), db::Value::fromFloat(2.5), db::Value::fromDateTime(QDateTime(QDate(1800, 1, 1), QTime()))},
            {T("@cmd"), I(-3), db::Value::fromNumberText("-1e3"), Null()},
            {T(QString("ctl") + QChar(1) + "<&>" + QChar(0xD800)), I(0), Null(), Null()},
            {T(QString(40000, u'y')), I(0), Null(), Null()},
            {T("_x0041_ and _x00e9_x"), I(0), Null(), Null()},
            {T(QString("nul") + QChar(0) + "byte"), I(0), Null(), Null()}});
    ExportOptions o;
    // An .xls name is given on purpose; the writer changes it to .xlsx and writes the new name
    // back into the options.
    o.fileName = folder.file("book.xls");
    o.title = "Sales & more";
    o.numberColumn = true;
    ASSERT_EQ(TExport01::ExportExcel(query, o), QString());
    EXPECT_EQ(o.fileName, folder.file("book.xlsx"));
    // Only the .xlsx file exists, so nothing was left under the .xls name.
    EXPECT_EQ(filesIn(folder), QStringList{"book.xlsx"});

    XlsxBook book;
    QString error;
    ASSERT_TRUE(readXlsx(o.fileName, book, error)) << error.toStdString();
    ASSERT_EQ(book.sheets.size(), 1);
    const XlsxSheet& s = book.sheets[0];
    const auto text = [&](const char* ref) { return s.cells.value(ref).text; };
    const auto type = [&](const char* ref) { return s.cells.value(ref).type; };
    // The title spans the first two rows across all five columns, the number column included.
    EXPECT_EQ(s.merges, QStringList{"A1:E2"});
    EXPECT_EQ(text("A1"), "Sales & more");
    // Title rows 1 and 2 and header row 3 stay in view, so the panes freeze at A4.
    EXPECT_EQ(s.frozenAt, "A4");
    EXPECT_EQ((QStringList{text("A3"), text("B3"), text("C3"), text("D3"), text("E3")}),
              (QStringList{"No", "text", "int", "num", "when"}));
    // Formula-like texts stay texts; digits a spreadsheet number would lose are kept as text; a date is a
    // number with a date format (2024-02-29 13:45:30 is day 45351.573...) unless it is before 1900.
    const QString str = "inlineStr";
    // Column A is the number column, so the result's columns start at B.
    const struct {
        const char* ref;
        QString type;
        QString text;
    } expected[] = {
        {"A4", "n", "1"}, {"B4", str, "=SUM(A1:A9)"}, {"C4", "n", "42"}, {"D4", "n", "0.1"},
        {"B5", str, "+1"}, {"C5", str, "1234567890123456789"}, {"D5", str, "123456789012345678901234567890"},
        {"B6", str, "-2"}, {"D6", "n", "2.5"}, {"E6", str, "1800-01-01 00:00:00"},
        {"B7", str, "@cmd"}, {"D7", "n", "-1000"},
        {"B8", str, T(QString("ctl") + QChar(1) + "<&>" + QChar(0xD800)).toString()},
        {"B9", str, QString(32767, u'y')},
        {"B10", str, "_x0041_ and _x00e9_x"},
        {"B11", str, QString("nul") + QChar(0xFFFD) + "byte"},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(type(e.ref), e.type) << e.ref;
        EXPECT_EQ(text(e.ref), e.text) << e.ref;
    }
    EXPECT_EQ(type("E4"), "n");
    // Worked value: the day serial 45351 plus 13*3600+45*60+30 = 49530 seconds over 86400, about
    // 45351.573.
    EXPECT_NEAR(text("E4").toDouble(), 45351.0 + (13 * 3600 + 45 * 60 + 30) / 86400.0, 1e-9);
    EXPECT_EQ(book.numberFormats.value(s.cells.value("E4").style), "yyyy-mm-dd hh:mm:ss");
    // Few records: the data range has borders.
    EXPECT_TRUE(book.styleHasBorder.value(s.cells.value("C4").style));
}

TEST_F(ExportFiles, xlsxWithoutTitleFreezesBelowTheHeaderAndContinuesOnNextSheet)
{
    result({"id", "name"}, numberedRows(25), 7);
    ExportOptions o;
    // A name with no extension also gets .xlsx appended.
    o.fileName = folder.file("book");
    // sheetRows counts the header, so each sheet holds 9 records: 9 + 9 + 7 = 25 across three
    // sheets.
    o.sheetRows = 10;
    ASSERT_EQ(TExport01::ExportExcel(query, o), QString());
    EXPECT_EQ(o.fileName, folder.file("book.xlsx"));
    XlsxBook book;
    QString error;
    ASSERT_TRUE(readXlsx(o.fileName, book, error)) << error.toStdString();
    ASSERT_EQ(book.sheets.size(), 3);
    QStringList ids;
    for (const XlsxSheet& s : book.sheets) {
        EXPECT_EQ(s.cells.value("A1").text, "id");
        // Without a title, only the header row is frozen and nothing is merged.
        EXPECT_EQ(s.frozenAt, "A2");
        EXPECT_TRUE(s.merges.isEmpty());
        // Data starts at row 2 on every sheet; the ids gathered from all sheets must run 1..25
        // without a gap or a repeat.
        for (int r = 2; r <= s.rows; ++r)
            ids << s.cells.value(QStringLiteral("A%1").arg(r)).text;
    }
    QStringList expected;
    for (int i = 1; i <= 25; ++i)
        expected << QString::number(i);
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(book.sheets[0].rows, 10);
}

TEST_F(ExportFiles, xlsxOfManyRecordsGoesWithoutBorders)
{
    // The last record is all NULL: without borders it holds no cell at all.
    result({"id", "name"}, numberedRows(20000) << QList<db::Value>{Null(), Null()}, 1000);
    ExportOptions o;
    o.fileName = folder.file("big.xlsx");
    ASSERT_EQ(TExport01::ExportExcel(query, o), QString());
    XlsxBook book;
    QString error;
    ASSERT_TRUE(readXlsx(o.fileName, book, error)) << error.toStdString();
    // 20001 sheet rows are the header plus 20000 numbered records; the all-NULL record adds no
    // row, as row 20001 holds "name 20000".
    EXPECT_EQ(book.sheets[0].rows, 20001);
    EXPECT_EQ(book.sheets[0].cells.value("B20001").text, "name 20000");
    // With this many records the data cells carry no border.
    EXPECT_FALSE(book.styleHasBorder.value(book.sheets[0].cells.value("A2").style));
}

// An export that owns its result lets go of the records it has written: every writer gives what it gives
// from a result held whole, also where a unique group and the number column run across a fetch step.
TEST_F(ExportFiles, lettingWrittenRecordsGoWritesTheSameFiles)
{
    QList<QList<db::Value>> rows;
    // The group changes every 300 ids (i / 300), crossing the fetch steps of 100; every fourth
    // note is NULL.
    for (int i = 1; i <= 2500; ++i)
        rows.append({T(QStringLiteral("group %1").arg(i / 300)), I(i), i % 4 ? T(QStringLiteral("n%1").arg(i)) : Null()});
    // Reduces a workbook to "type:text" per cell reference, sheet by sheet, so two runs can be
    // compared without zip or timestamp differences.
    const auto xlsxCells = [](const QString& path) {
        XlsxBook book;
        QString error;
        EXPECT_TRUE(readXlsx(path, book, error)) << error.toStdString();
        QList<QMap<QString, QString>> sheets;
        for (const XlsxSheet& s : book.sheets) {
            QMap<QString, QString> cells;
            for (auto it = s.cells.begin(); it != s.cells.end(); ++it)
                cells.insert(it.key(), it->type + u':' + it->text);
            sheets << cells;
        }
        return sheets;
    };
    for (const FileWriter& w : fileWriters) {
        SCOPED_TRACE(w.name);
        QByteArray files[2];
        QList<QMap<QString, QString>> sheets[2];
        // The bool indexes files and sheets: 0 for the result held whole, 1 for released records.
        for (const bool release : {false, true}) {
            result({"grp", "id", "note"}, rows, 100);
            ExportOptions o;
            o.fileName = folder.file(w.file);
            o.overwrite = true;
            o.uniqueCount = 1;
            o.numberColumn = true;
            // With sheetRows 2000, sheet 1 holds 1999 records and sheet 2 the other 501 in rows
            // 2..502, so id 2500 lands in C502 (columns No, grp, id, note).
            o.sheetRows = 2000;
            o.control.releaseWritten = release;
            ASSERT_EQ(w.run(query, o), QString());
            // Files are compared byte for byte for the text, HTML and XML writers.
            files[release] = folder.read(w.file);
            if (QLatin1String(w.name) == QLatin1String("xlsx"))
                sheets[release] = xlsxCells(o.fileName);
            // The workbook reads 20,000 records ahead to choose its borders, more than this result holds.
            if (release && QLatin1String(w.name) != QLatin1String("xlsx"))
                EXPECT_LT(query.recordCount(), 2500);
            else
                EXPECT_EQ(query.recordCount(), 2500);
        }
        if (QLatin1String(w.name) == QLatin1String("xlsx")) {
            ASSERT_EQ(sheets[0].size(), 2);
            EXPECT_EQ(sheets[0][1].value("C502"), "n:2500");
            EXPECT_EQ(sheets[1], sheets[0]);
        } else {
            EXPECT_TRUE(files[0].contains("2500")) << "the last record is written";
            EXPECT_EQ(files[1], files[0]);
        }
    }
}

TEST_F(ExportFiles, anExistingFileIsReplacedOnlyWhenAsked)
{
    result({"v"}, {{T("new")}});
    for (const FileWriter& w : fileWriters) {
        SCOPED_TRACE(w.name);
        // "old" is not a valid file of any of these formats, so any change shows that the file was
        // replaced.
        folder.write(w.file, "old");
        ExportOptions o;
        o.fileName = folder.file(w.file);
        // Without overwrite the writer refuses with the full path in the message and leaves the
        // old content.
        EXPECT_EQ(w.run(query, o), QStringLiteral("File \"%1\" already exists!").arg(folder.file(w.file)));
        EXPECT_EQ(folder.read(w.file), "old");
        o.overwrite = true;
        EXPECT_EQ(w.run(query, o), QString());
        EXPECT_NE(folder.read(w.file), "old");
    }
    // One file per writer, so replacing left no side file.
    EXPECT_EQ(filesIn(folder).size(), qsizetype(std::size(fileWriters)));
}

TEST_F(ExportFiles, aTargetFolderThatCannotBeWrittenFailsWithoutAFile)
{
    result({"v"}, {{T("x")}});
    folder.write("plain", "a file, not a folder");
    // One folder that does not exist and one path that runs through a regular file.
    for (const QString& dir : {folder.file("missing"), folder.file("plain")}) {
        for (const FileWriter& w : fileWriters) {
            SCOPED_TRACE(std::string(w.name) + " in " + dir.toStdString());
            ExportOptions o;
            o.fileName = dir + "/" + w.file;
            const QString error = w.run(query, o);
            // The message must name the folder that could not be written.
            EXPECT_TRUE(error.contains(dir)) << error.toStdString();
        }
    }
    // Only the regular file created above remains.
    EXPECT_EQ(filesIn(folder), QStringList{"plain"});
}

TEST_F(ExportFiles, aCancelledExportLeavesTheOldFileAndNoOther)
{
    for (const FileWriter& w : fileWriters) {
        SCOPED_TRACE(w.name);
        result({"id", "name"}, numberedRows(10000), 500);
        folder.write(w.file, "old");
        std::atomic<bool> cancel = false;
        qint64 seen = 0;
        ExportOptions o;
        o.fileName = folder.file(w.file);
        o.overwrite = true;
        o.control.cancel = &cancel;
        // The first progress call records the count and sets cancel, so each writer stops right
        // after its first report.
        o.control.progress = [&](qint64 done) {
            seen = done;
            cancel = true;
        };
        EXPECT_EQ(w.run(query, o), TExport01::cancelledMessage());
        // A positive count shows progress was reported with records before the cancel took effect.
        EXPECT_GT(seen, 0);
        // The old file stays and, as the final count checks, no partial file is left beside it.
        EXPECT_EQ(folder.read(w.file), "old");
    }
    EXPECT_EQ(filesIn(folder).size(), qsizetype(std::size(fileWriters)));
}

// A disk that fills: a child process may write no more than a set size per file. A small export used
// to go wrong where a large one did not: its few lines waited in a buffer until the end, the failed
// last write was not noticed, and an empty file replaced the old one with "finished" reported.
TEST_F(ExportFiles, aFullDiskFailsAndLeavesTheOldFile)
{
    const struct {
        int rows;
        qint64 limit;
    } sizes[] = {{20000, 64 * 1024}, {10, 256}};
    for (const auto& size : sizes) {
        QList<QList<db::Value>> rows;
        for (int i = 0; i < size.rows; ++i)
            rows.append({I(i), T(QStringLiteral("a value long enough to fill the disk quickly %1").arg(i))});
        result({"id", "text"}, rows, 1000);
        for (const FileWriter& w : fileWriters) {
            SCOPED_TRACE(std::string(w.name) + ", " + std::to_string(size.rows) + " rows");
            folder.write(w.file, "old");
            // The child process's return code is the outcome: 0 for the expected failure, 1 for
            // reported success, 2 for a message lacking the system text.
            const int outcome = inChildWithFileLimit(size.limit, [&] {
                ExportOptions o;
                o.fileName = folder.file(w.file);
                o.overwrite = true;
                const QString error = w.run(query, o);
                if (error.isEmpty())
                    return 1;
                // The workbook library keeps the system's reason to itself.
                return QLatin1String(w.name) == "xlsx" || error.endsWith(platform::systemErrorText(EFBIG)) ? 0 : 2;
            });
            EXPECT_EQ(outcome, 0) << "1: the export reported success, 2: without the system's reason";
            EXPECT_EQ(folder.read(w.file), "old");
        }
        EXPECT_EQ(filesIn(folder).size(), qsizetype(std::size(fileWriters)));
    }
}

// A workbook used to be readable by its owner only while every other export followed the umask, as
// files a program writes for the user do.
TEST_F(ExportFiles, everyExportIsCreatedAsTheUmaskAllows)
{
    result({"v"}, {{T("x")}});
    // Umask 027 clears group write and all bits for others, so a file asking for 0666 gets 0640:
    // owner read and write, group read. The old mask is restored after the loop.
    const mode_t previous = ::umask(027);
    for (const FileWriter& w : fileWriters) {
        SCOPED_TRACE(w.name);
        ExportOptions o;
        o.fileName = folder.file(w.file);
        EXPECT_EQ(w.run(query, o), QString());
        EXPECT_EQ(QFile::permissions(o.fileName),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
                      | QFileDevice::ReadGroup);
    }
    ::umask(previous);
}

// A result that fails part way, in a step read ahead: the export fails with the database's message and
// leaves no file; the grid's result keeps the rows that came before the failure.
TEST(ExportLocal, aFetchFailingPartWayFailsTheExport)
{
    TempFolder folder;
    const auto session = localdb::openLocal(folder.file("local.db"));
    db::Session& local = *session;
    db::Query q(&local);
    // A fetch step of 50 makes row 2500 fall in a step read ahead of the one being written.
    q.setFetchRows(50);
    // Row 2500 takes the absolute value of the smallest 64-bit integer, which makes the query fail
    // with an integer overflow there.
    q.setSql("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
             "select i, case when i = 2500 then abs(-9223372036854775808) else i end from n");
    q.open();
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release);
        // Reopened for each pass, so every pass starts from the first row.
        q.open();
        ExportOptions o;
        o.fileName = folder.file("q.csv");
        o.control.releaseWritten = release;
        EXPECT_THAT(TExport01::ExportText(q, o).toStdString(), testing::HasSubstr("integer overflow"));
        // A failed export leaves no file at its target name.
        EXPECT_FALSE(QFile::exists(o.fileName));
        EXPECT_TRUE(q.allFetched());
        if (!release) {
            // Without releasing, the result keeps the 2499 rows before the failing one.
            EXPECT_EQ(q.recordCount(), 2499);
        }
    }
}

// From a local database's query, fetched in steps: each format read back cell for cell by its reader.
TEST(ExportLocal, aQueryResultReadsBackCellForCellInEveryFormat)
{
    TempFolder folder;
    const auto session = localdb::openLocal(folder.file("local.db"));
    db::Session& local = *session;
    db::Query fill(&local);
    fill.setSql("create table t(id integer, amount real, label text, note text)");
    fill.execute();
    // Forty rows; each label holds a comma, quotes and a line feed, and every third note is NULL
    // while the others hold markup.
    fill.setSql("with recursive n(i) as (select 1 union all select i + 1 from n where i < 40) insert into t "
                "select i, i * 0.5, 'label, \"' || i || '\"' || char(10) || 'next', case when i % 3 = 0 then null "
                "else '<b>' || i || '</b>' end from n");
    fill.execute();
    db::Query q(&local);
    q.setFetchRows(7);
    q.setSql("select id, amount, label, note from t order by id");
    q.open();
    QList<QStringList> expected;
    {
        // A second query fetching everything gives each field's string form, the reference every
        // format is compared against.
        db::Query all(&local);
        all.setFetchAll(true);
        all.setSql(q.text());
        all.open();
        for (all.first(); !all.eof(); all.next())
            expected.append({all.field(0).asString(), all.field(1).asString(), all.field(2).asString(),
                             all.field(3).asString()});
    }
    ASSERT_EQ(expected.size(), 40);

    ExportOptions o;
    o.fileName = folder.file("q.csv");
    ASSERT_EQ(TExport01::ExportText(q, o), QString());
    QList<QList<QByteArray>> records;
    ASSERT_TRUE(readCsv(folder.read("q.csv"), ',', records));
    // The header plus 40 records: the line feeds inside labels did not split records.
    ASSERT_EQ(records.size(), 41);
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(QString::fromUtf8(records[r + 1][c]), expected[r][c]) << r << "," << c;

    o.fileName = folder.file("q.xlsx");
    ASSERT_EQ(TExport01::ExportExcel(q, o), QString());
    XlsxBook book;
    QString error;
    ASSERT_TRUE(readXlsx(o.fileName, book, error)) << error.toStdString();
    for (int r = 0; r < 40; ++r) {
        for (int c = 0; c < 4; ++c) {
            const XlsxCell cell = book.sheets[0].cells.value(QChar(u'A' + c) + QString::number(r + 2));
            EXPECT_EQ(cell.text, expected[r][c]) << r << "," << c;
            // id and amount are numbers; a NULL note has no cell type and no text; the other texts
            // are inline strings.
            EXPECT_EQ(cell.type, c < 2 ? "n" : expected[r][c].isEmpty() ? "" : "inlineStr") << r << "," << c;
        }
    }

    o.fileName = folder.file("q.htm");
    ASSERT_EQ(TExport01::ExportHtml(q, o), QString());
    const QString page = QString::fromUtf8(folder.read("q.htm"));
    for (const QStringList& row : expected)
        EXPECT_TRUE(page.contains(QStringLiteral("&nbsp;%1</font>").arg(row[2].toHtmlEscaped().replace("'", "&#39;"))));

    o.fileName = folder.file("q.xml");
    ASSERT_EQ(TExport01::ExportXml(q, o), QString());
    QFile f(o.fileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader x(&f);
    int r = 0;
    while (!x.atEnd()) {
        // Only z:row start elements are records; every other token is skipped.
        if (x.readNext() != QXmlStreamReader::StartElement || x.qualifiedName() != u"z:row")
            continue;
        ASSERT_LT(r, 40);
        const QStringList names = {"id", "amount", "label", "note"};
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(x.attributes().value(names[c]).toString(), expected[r][c]) << r << "," << c;
        ++r;
    }
    EXPECT_FALSE(x.hasError());
    // Exactly 40 rows were read, with no XML error along the way.
    EXPECT_EQ(r, 40);
}
