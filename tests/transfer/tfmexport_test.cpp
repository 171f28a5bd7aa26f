/*
 * Drives the export dialog end to end on scripted results. The fixture lends its session and query
 * through the recording context and swaps the file opener for a recorder; runExport clicks OK and
 * waits on exportFinished. Tests cover the opening counts and defaults, how each export type sets
 * its boxes, the field-list buttons, refused input, CSV, workbook, HTML and editor output read
 * back through the readers, and cancelling or closing while the export thread runs. WatchedGrid
 * records how a grid was switched around an export, so tests can check that it let go of the
 * result and then saw every fetched row.
 */
#include "exportfixture.h"
#include "readers.h"

#include "common/guitest.h"
#include "common/recordingcontext.h"
#include "common/scripteddialogs.h"
#include "db/gridmodel.h"
#include "common/localdb.h"
#include "transfer/tfmexport.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

class ExportDialog : public ExportFixture {
protected:
    void SetUp() override
    {
        // The application must exist before the base class opens the session, and the session must
        // be open before any result is made.
        testApplication();
        ExportFixture::SetUp();
        // Files the dialog would open after an export are recorded in opened instead.
        Tfmexport::setFileOpener([this](const QString& path) { opened << path; });
        // The dialog reaches the session and result through the context's lent fields, so both
        // point at this fixture's objects.
        context.lent.session = &session;
        context.lent.result = &query;
    }
    // The opener is static, so it is reset to keep later tests from writing into a destroyed
    // fixture.
    void TearDown() override { Tfmexport::setFileOpener({}); }

    std::unique_ptr<Tfmexport> open(Tfmexport::EditorTarget editor = {}, const QString& title = {})
    {
        // An empty editor target (the default) is what makes the editor type refused in the
        // wrong-input test.
        auto d = std::make_unique<Tfmexport>(context, &query, std::move(editor), title);
        d->show();
        return d;
    }
    template <typename T> static T* child(Tfmexport& d, const char* name)
    {
        // A missing widget fails the test with its name, and the null pointer that follows then
        // crashes visibly instead of hiding the miss.
        T* w = d.findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    static QStringList fieldList(Tfmexport& d)
    {
        QStringList names;
        auto* list = child<QListWidget>(d, "lsfield");
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
    // Clicks OK and waits for the export thread's outcome.
    bool runExport(Tfmexport& d)
    {
        // The spy is made before the click, so an export that finishes quickly is still caught.
        QSignalSpy finished(&d, &Tfmexport::exportFinished);
        child<QPushButton>(d, "btok")->click();
        // When validation refuses the input no export starts, so this returns false without
        // waiting.
        if (!d.isExporting())
            return false;
        // The first argument of the first exportFinished tells whether the export succeeded; a
        // timeout of 60 seconds counts as failure.
        return finished.wait(60000) && finished.first().first().toBool();
    }

    ScriptedDialogs dialogs;
    RecordingContext context;
    QStringList opened;
};

// A grid on a result, checked by Qt's model tester, and how it was switched off and on around an export
// (the worksheet's grid lets go of its result while work that reads it runs).
struct WatchedGrid {
    // With `fetcher`, the grid leaves fetching to it, as a worksheet's grid leaves it to its worker.
    explicit WatchedGrid(db::Dataset& dataset, std::function<void()> fetcher = {})
    {
        if (fetcher)
            model.setFetcher(std::move(fetcher));
        model.setDataset(&dataset);
    }
    void bind(RecordingContext& context, db::Dataset& dataset)
    {
        context.onResultHeld = [this, &dataset](bool held) {
            // Storing !held makes a run that holds and then releases the result read as {false,
            // true}: off, then on again.
            switched << !held;
            // While the result is held the grid has no dataset; on release it gets the same
            // dataset back and rereads its rows.
            model.setDataset(held ? nullptr : &dataset);
        };
    }

    db::GridModel model;
    // Fatal mode stops the test at the first model inconsistency, such as rows appearing without
    // an insert signal.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QList<bool> switched;
};

QList<QList<db::Value>> rowsOf(int count)
{
    QList<QList<db::Value>> rows;
    // Row i is (i, "n<i>", "c"), so row 3 is (3, "n3", "c").
    for (int i = 1; i <= count; ++i)
        rows.append({I(i), T(QStringLiteral("n%1").arg(i)), T("c")});
    return rows;
}

} // namespace

TEST_F(ExportDialog, opensWithTheDatasetsCountsAndDefaults)
{
    // Five rows with 30 fetched at a time are all fetched when the query opens, so the record
    // count is known as 5.
    result({"ID", "NAME", "C"}, rowsOf(5), 30);
    auto d = open({}, "Error for \"x\"");
    EXPECT_EQ(child<QLabel>(*d, "larc")->text(), "Record Count:5");
    EXPECT_EQ(child<QLineEdit>(*d, "edecount")->text(), "5");
    EXPECT_EQ(child<QLabel>(*d, "lamsg")->text(), "Field Count:3");
    EXPECT_EQ(fieldList(*d), (QStringList{"ID", "NAME", "C"}));
    EXPECT_EQ(child<QLineEdit>(*d, "edtitle")->text(), "Error for \"x\"");
    EXPECT_EQ(child<QLineEdit>(*d, "edunique")->text(), "0");
    EXPECT_EQ(child<QLineEdit>(*d, "edbno")->text(), "1");
    EXPECT_FALSE(child<QCheckBox>(*d, "cknum")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(*d, "ckopen")->isChecked());
    EXPECT_EQ(child<QComboBox>(*d, "cbtype")->currentIndex(), 0);
    EXPECT_EQ(child<QLineEdit>(*d, "edsp")->text(), ",");
    EXPECT_EQ(child<QLineEdit>(*d, "edreplacer")->text(), "<F>");

    // Fifty rows fetched 10 at a time leave the result only partly fetched, so the count shows -1.
    // Without a caller's title the program's default title appears.
    result({"ID", "NAME", "C"}, rowsOf(50), 10);
    auto partial = open();
    EXPECT_EQ(child<QLabel>(*partial, "larc")->text(), "Record Count:-1");
    EXPECT_EQ(child<QLineEdit>(*partial, "edtitle")->text(), "/*==Exp Data(By Quillmate)==*/");
}

TEST_F(ExportDialog, typesSetTheBoxesTheyUse)
{
    result({"ID"}, rowsOf(1));
    auto d = open();
    auto* type = child<QComboBox>(*d, "cbtype");
    auto* sep = child<QLineEdit>(*d, "edsp");
    auto* file = child<QLineEdit>(*d, "edefile");
    // CSV empties the separator box and locks it.
    type->setCurrentIndex(Tfmexport::TypeCsv);
    EXPECT_TRUE(sep->text().isEmpty());
    EXPECT_TRUE(sep->isReadOnly());
    EXPECT_TRUE(child<QLabel>(*d, "laexcelmsg")->isHidden());
    file->setText("/tmp/x.csv");
    // Switching to the workbook type shows its note and keeps the file name already typed.
    type->setCurrentIndex(Tfmexport::TypeExcel);
    EXPECT_FALSE(child<QLabel>(*d, "laexcelmsg")->isHidden());
    EXPECT_EQ(file->text(), "/tmp/x.csv");
    type->setCurrentIndex(Tfmexport::TypeXml);
    EXPECT_FALSE(child<QCheckBox>(*d, "cknum")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(*d, "ckutf8")->isEnabled());
    // The editor type takes no file, so the name is cleared and locked, and the separator and
    // field placeholder return to "," and "<F>".
    type->setCurrentIndex(Tfmexport::TypeEditor);
    EXPECT_TRUE(file->isReadOnly());
    EXPECT_TRUE(file->text().isEmpty());
    EXPECT_EQ(sep->text(), ",");
    EXPECT_EQ(child<QLineEdit>(*d, "edreplacer")->text(), "<F>");
    EXPECT_FALSE(sep->isReadOnly());
    EXPECT_TRUE(child<QCheckBox>(*d, "cknum")->isEnabled());
}

TEST_F(ExportDialog, fieldListTools)
{
    result({"A", "B", "C", "D"}, {{I(1), I(2), I(3), I(4)}});
    auto d = open();
    auto* list = child<QListWidget>(*d, "lsfield");
    const auto press = [&](const char* name) { child<QToolButton>(*d, name)->click(); };
    list->setCurrentRow(0);
    // Trace: up at row 0 does nothing; down moves A to row 1 and the current row follows it;
    // bottom moves A last; down on the last row does nothing.
    press("spup"); // at the top already
    EXPECT_EQ(fieldList(*d), (QStringList{"A", "B", "C", "D"}));
    press("spdown");
    EXPECT_EQ(fieldList(*d), (QStringList{"B", "A", "C", "D"}));
    press("sbbuttom");
    EXPECT_EQ(fieldList(*d), (QStringList{"B", "C", "D", "A"}));
    press("spdown"); // at the bottom already
    list->setCurrentRow(2);
    // Moving D from row 2 to the top also makes row 0 current.
    press("sbtop");
    EXPECT_EQ(fieldList(*d), (QStringList{"D", "B", "C", "A"}));
    EXPECT_EQ(list->currentRow(), 0);
    // SpeedButton3 brings the list back to A B C D from D B C A.
    press("SpeedButton3");
    EXPECT_EQ(fieldList(*d), (QStringList{"A", "B", "C", "D"}));
    list->clearSelection();
    list->item(1)->setSelected(true);
    list->item(3)->setSelected(true);
    // Delete removes every selected row, here B and D, and the field count label follows.
    press("spdelete");
    EXPECT_EQ(fieldList(*d), (QStringList{"A", "C"}));
    EXPECT_EQ(child<QLabel>(*d, "lamsg")->text(), "Field Count:2");
    // spref rebuilds the full list from the dataset's fields.
    press("spref");
    EXPECT_EQ(fieldList(*d), (QStringList{"A", "B", "C", "D"}));
}

TEST_F(ExportDialog, wrongInputIsRefusedAndTheDialogStays)
{
    result({"A", "B", "C"}, {{I(1), I(2), I(3)}});
    struct Case {
        const char* name;
        std::function<void(Tfmexport&)> set;
        QString message;
    };
    // Each case breaks exactly one thing on a dialog that is otherwise valid, so the message shown
    // must be that case's.
    const Case cases[] = {
        {"unique beyond the dataset's fields", [](Tfmexport& d) { child<QLineEdit>(d, "edunique")->setText("4"); },
         "Unique Field Count can't Exceed 3!"},
        {"no field listed",
         [](Tfmexport& d) {
             child<QListWidget>(d, "lsfield")->selectAll();
             child<QToolButton>(d, "spdelete")->click();
         },
         "Field is Null!"},
        {"the editor without an editor",
         [](Tfmexport& d) { child<QComboBox>(d, "cbtype")->setCurrentIndex(Tfmexport::TypeEditor); },
         "Can't choose this type to export!"},
        {"no file name", [](Tfmexport& d) { child<QLineEdit>(d, "edefile")->setText("  "); },
         "Please input a file name for exporting!"},
        {"a record count that is no number", [](Tfmexport& d) { child<QLineEdit>(d, "edecount")->setText("ten"); },
         "\"ten\" is not a whole number!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh dialog per case, with a valid file name set before the case changes anything.
        auto d = open();
        child<QLineEdit>(*d, "edefile")->setText(folder.file("out.txt"));
        c.set(*d);
        dialogs.clear();
        EXPECT_FALSE(runExport(*d));
        ASSERT_EQ(dialogs.shownOf("error").size(), 1);
        EXPECT_EQ(dialogs.shownOf("error").first().message, c.message);
        // A refused export keeps the dialog open for correction.
        EXPECT_TRUE(d->isVisible());
    }
    // No case got as far as writing, so the file never appeared.
    EXPECT_FALSE(folder.exists("out.txt"));
}

// CSV with line numbers and open-after-export, read back; a unique count beyond the listed fields is
// the number of listed fields.
TEST_F(ExportDialog, exportsCsvReportsTheTimeAndOpensTheFile)
{
    result({"ID", "NAME", "C"}, rowsOf(3));
    auto d = open();
    child<QComboBox>(*d, "cbtype")->setCurrentIndex(Tfmexport::TypeCsv);
    // The padded file name is trimmed: the file written, the message and the opened path all use
    // it without spaces.
    child<QLineEdit>(*d, "edefile")->setText(" " + folder.file("out.csv") + " ");
    child<QLineEdit>(*d, "edtitle")->clear();
    // Only two fields remain after the edits below, so a unique count of 3 is taken as 2 and not
    // refused.
    child<QLineEdit>(*d, "edunique")->setText("3");
    child<QCheckBox>(*d, "cknum")->setChecked(true);
    child<QCheckBox>(*d, "ckopen")->setChecked(true);
    auto* list = child<QListWidget>(*d, "lsfield");
    list->setCurrentRow(2);
    child<QToolButton>(*d, "spdelete")->click();
    list->setCurrentRow(1);
    // Deleting C leaves ID, NAME; moving NAME to the top gives NAME, ID, and cknum adds a leading
    // "No" column numbered from 1.
    child<QToolButton>(*d, "sbtop")->click();
    ASSERT_TRUE(runExport(*d));
    QList<QList<QByteArray>> records;
    ASSERT_TRUE(readCsv(folder.read("out.csv"), ',', records));
    // With the title cleared the header is the first record, and readCsv's acceptance shows
    // quoting and CRLF endings follow the format.
    EXPECT_EQ(records, (QList<QList<QByteArray>>{{"No", "NAME", "ID"}, {"1", "n1", "1"}, {"2", "n2", "2"}, {"3", "n3", "3"}}));
    ASSERT_EQ(dialogs.shownOf("inform").size(), 1);
    EXPECT_TRUE(dialogs.shownOf("inform").first().message.startsWith(
        QStringLiteral("Export Data to file \"%1\" finished,Time Cost:").arg(folder.file("out.csv"))));
    EXPECT_EQ(opened, QStringList{folder.file("out.csv")});
    // A successful export hides the dialog.
    EXPECT_FALSE(d->isVisible());
}

// A CSV file's first line is its header: the format starts without a title, other formats keep the
// default (the caller's or the program's), and a title the user typed stays through format changes.
TEST_F(ExportDialog, aCsvExportStartsWithItsHeaderNotTheDefaultTitle)
{
    result({"ID", "NAME", "C"}, rowsOf(2));
    auto d = open();
    auto* type = child<QComboBox>(*d, "cbtype");
    auto* title = child<QLineEdit>(*d, "edtitle");
    type->setCurrentIndex(Tfmexport::TypeCsv);
    // CSV starts with an empty title, so the file's first line is the header row.
    EXPECT_EQ(title->text(), "");
    child<QLineEdit>(*d, "edefile")->setText(folder.file("out.csv"));
    ASSERT_TRUE(runExport(*d));
    EXPECT_TRUE(folder.read("out.csv").startsWith("ID,NAME,C\r\n")) << folder.read("out.csv").constData();

    auto titled = open({}, "Error for \"x\"");
    auto* other = child<QLineEdit>(*titled, "edtitle");
    auto* otherType = child<QComboBox>(*titled, "cbtype");
    otherType->setCurrentIndex(Tfmexport::TypeCsv);
    // A caller's title is also cleared for CSV, and a non-CSV type brings it back.
    EXPECT_EQ(other->text(), "");
    otherType->setCurrentIndex(Tfmexport::TypeHtml);
    EXPECT_EQ(other->text(), "Error for \"x\"");
    other->clear();
    // Typing the title marks it as the user's own, so neither CSV nor another type replaces it
    // afterwards.
    QTest::keyClicks(other, "Mine");
    otherType->setCurrentIndex(Tfmexport::TypeCsv);
    EXPECT_EQ(other->text(), "Mine");
    otherType->setCurrentIndex(Tfmexport::TypeText);
    EXPECT_EQ(other->text(), "Mine");
}

TEST_F(ExportDialog, aWorkbookNameGetsXlsxAndAnExistingFileIsReplacedOnlyOnYes)
{
    result({"ID", "NAME", "C"}, rowsOf(3));
    folder.write("book.xlsx", "old");
    auto d = open();
    child<QComboBox>(*d, "cbtype")->setCurrentIndex(Tfmexport::TypeExcel);
    // The ".xls" name is changed to ".xlsx", which is the file that already exists, so the replace
    // question is asked for that name.
    child<QLineEdit>(*d, "edefile")->setText(folder.file("book.xls"));
    dialogs.answer(DialogService::Answer::No);
    // Answering No stops before writing: the old bytes stay and the dialog stays open.
    EXPECT_FALSE(runExport(*d));
    ASSERT_EQ(dialogs.shownOf("ask").size(), 1);
    EXPECT_EQ(dialogs.shownOf("ask").first().message,
              QStringLiteral("File \"%1\" already exists. Replace it?").arg(folder.file("book.xlsx")));
    EXPECT_EQ(folder.read("book.xlsx"), "old");
    EXPECT_TRUE(d->isVisible());

    dialogs.answer(DialogService::Answer::Yes);
    ASSERT_TRUE(runExport(*d));
    // After the Yes run the box shows the corrected name, and the old ".xls" name was never
    // created.
    EXPECT_EQ(child<QLineEdit>(*d, "edefile")->text(), folder.file("book.xlsx"));
    EXPECT_TRUE(dialogs.shownOf("inform").first().message.contains(folder.file("book.xlsx")));
    XlsxBook book;
    QString error;
    ASSERT_TRUE(readXlsx(folder.file("book.xlsx"), book, error)) << error.toStdString();
    // B6 holds the third record's NAME in the written sheet.
    EXPECT_EQ(book.sheets[0].cells.value("B6").text, "n3");
    EXPECT_FALSE(folder.exists("book.xls"));
}

TEST_F(ExportDialog, exportsIntoTheEditorBelowItsText)
{
    result({"ID", "NAME", "C"}, rowsOf(2));
    QString editor = "select * from t";
    auto d = open({[&] { return editor; }, [&](const QString& t) { editor = t; }});
    child<QComboBox>(*d, "cbtype")->setCurrentIndex(Tfmexport::TypeEditor);
    child<QLineEdit>(*d, "edtitle")->clear();
    // The editor text is read through the target's getter and written back through its setter.
    child<QLineEdit>(*d, "edsp")->setText(";");
    ASSERT_TRUE(runExport(*d));
    // The export goes below the existing text after blank lines, uses LF line breaks and the ";"
    // separator, and calls no file opener.
    EXPECT_EQ(editor, "select * from t\n\n\nID;NAME;C\n1;n1;c\n2;n2;c");
    EXPECT_TRUE(opened.isEmpty());
}

// Rows fetched by the export reach the grid afterwards; the grid switched off while it ran.
TEST_F(ExportDialog, exportsEveryRecordOfAPartlyFetchedResultAndTheGridHearsOfThem)
{
    // 95 rows fetched 10 at a time; the export has to fetch the remaining rows itself.
    result({"ID", "NAME", "C"}, rowsOf(95), 10);
    WatchedGrid grid(query);
    grid.bind(context, query);
    auto d = open();
    child<QComboBox>(*d, "cbtype")->setCurrentIndex(Tfmexport::TypeHtml);
    child<QLineEdit>(*d, "edefile")->setText(folder.file("out.htm"));
    ASSERT_TRUE(runExport(*d));
    // One <tr> for the header plus one per record gives 96.
    EXPECT_EQ(folder.read("out.htm").count("<tr>"), 96);
    // The grid, given the query back after the export, sees all 95 rows without a fetch of its
    // own.
    EXPECT_EQ(grid.model.rowCount(), 95);
    EXPECT_EQ(grid.switched, (QList<bool>{false, true}));
}

TEST_F(ExportDialog, cancelStopsTheExportAndLeavesNoFile)
{
    // 200,000 rows fetched 1,000 at a time keep the export running long enough for Cancel to land
    // mid-way.
    result({"ID", "NAME", "C"}, rowsOf(200000), 1000);
    folder.write("big.xlsx", "old");
    auto d = open();
    child<QComboBox>(*d, "cbtype")->setCurrentIndex(Tfmexport::TypeExcel);
    child<QLineEdit>(*d, "edefile")->setText(folder.file("big.xlsx"));
    dialogs.answer(DialogService::Answer::Yes);
    QSignalSpy finished(d.get(), &Tfmexport::exportFinished);
    child<QPushButton>(*d, "btok")->click();
    ASSERT_TRUE(d->isExporting());
    child<QPushButton>(*d, "btcancel")->click();
    // A cancelled export still emits exportFinished, with false.
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_EQ(folder.read("big.xlsx"), "old");
    // Listing hidden files too shows that the cancelled write left no partial or temporary file
    // beside the old one.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"big.xlsx"});
    // No finish message appears after a cancel, and the dialog is hidden all the same.
    EXPECT_TRUE(dialogs.shownOf("inform").isEmpty());
    EXPECT_FALSE(d->isVisible());
}

// A result whose next row never comes: the dialog shows how far the export came, and Cancel still ends
// it, and closing the window too. The result ends with the rows that came; the grid hears of them.
TEST_F(ExportDialog, cancelStopsAnExportWaitingForRowsThatDoNotCome)
{
    for (const bool closeWindow : {false, true}) {
        SCOPED_TRACE(closeWindow);
        const auto local = localdb::openLocal(folder.file("local.db"));
        db::Query endless(local.get());
        endless.setFetchRows(30);
        // Rows 1 to 5000 arrive at once. Past them only multiples of the large modulus pass the
        // filter, so the fetch keeps working with no row to return.
        endless.setSql("with recursive n(i) as (select 1 union all select i + 1 from n) "
                       "select i from n where i <= 5000 or i % 1000000000000 = 0");
        endless.open();
        // The empty fetcher stops the grid from fetching on its own, leaving all fetching to the
        // export.
        WatchedGrid grid(endless, [] {});
        grid.bind(context, endless);
        // This test lends a local database and its query in place of the fixture's scripted ones.
        context.lent.session = local.get();
        context.lent.result = &endless;
        auto d = std::make_unique<Tfmexport>(context, &endless);
        d->show();
        child<QComboBox>(*d, "cbtype")->setCurrentIndex(Tfmexport::TypeCsv);
        child<QLineEdit>(*d, "edefile")->setText(folder.file("endless.csv"));
        QSignalSpy finished(d.get(), &Tfmexport::exportFinished);
        child<QPushButton>(*d, "btok")->click();
        ASSERT_TRUE(d->isExporting());
        QTest::qWait(100);
        if (closeWindow) {
            // Destroying the dialog mid-export must end the export just as Cancel does.
            d.reset();
        } else {
            auto* count = child<QLabel>(*d, "laprogress");
            QTRY_VERIFY_WITH_TIMEOUT(count->isVisible(), 10000);
            // The progress label shows the written count in the current locale's number format.
            QTRY_COMPARE(count->text(), QLocale().toString(4096) + " record(s) written");
            child<QPushButton>(*d, "btcancel")->click();
            ASSERT_TRUE(finished.wait(20000));
            EXPECT_FALSE(finished.first().first().toBool());
        }
        // However the export ended, the query counts as fully fetched with the 5000 rows that
        // came, and the grid, switched off and back on, shows them all.
        EXPECT_TRUE(endless.allFetched());
        EXPECT_EQ(endless.recordCount(), 5000);
        EXPECT_EQ(grid.model.rowCount(), 5000);
        EXPECT_EQ(grid.switched, (QList<bool>{false, true}));
        EXPECT_FALSE(folder.exists("endless.csv"));
    }
}

TEST_F(ExportDialog, closingTheDialogDuringAnExportGivesTheDatasetBackToItsGrid)
{
    // 100,000 rows fetched 50 at a time are still being read when the dialog is destroyed.
    result({"ID", "NAME", "C"}, rowsOf(100000), 50);
    WatchedGrid grid(query);
    grid.bind(context, query);
    auto d = open();
    child<QComboBox>(*d, "cbtype")->setCurrentIndex(Tfmexport::TypeCsv);
    child<QLineEdit>(*d, "edefile")->setText(folder.file("out.csv"));
    child<QPushButton>(*d, "btok")->click();
    ASSERT_TRUE(d->isExporting());
    // Destroying the dialog while exporting must release the result before it returns, since the
    // checks below run right after.
    d.reset();
    EXPECT_EQ(grid.switched, (QList<bool>{false, true}));
    // The grid shows exactly as many rows as the query holds after the export stopped.
    EXPECT_EQ(grid.model.rowCount(), query.recordCount());
    EXPECT_FALSE(folder.exists("out.csv"));
}
