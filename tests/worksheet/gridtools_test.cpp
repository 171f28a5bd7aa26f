// The result grid's tools: print layout and printing, bookmarks, column widths, the value viewer, copying
// the selection, and the colour scheme reaching every worksheet.
#include "app/mainmenus.h"
#include "app/tfmmain.h"
#include "app/tfmvalue.h"
#include "common/guitest.h"
#include "common/localdb.h"
#include "common/recordingcontext.h"
#include "common/scripteddialogs.h"
#include "common/tempfolder.h"
#include "db/gridmodel.h"
#include "db/query.h"
#include "db/session.h"
#include "editor/tmyeditor.h"
#include "worksheet/gridbookmarks.h"
#include "worksheet/gridclipboard.h"
#include "worksheet/editorzoom.h"
#include "worksheet/gridprinter.h"
#include "worksheet/gridprintlayout.h"
#include "worksheet/resultgrid.h"
#include "worksheet/resultgridtools.h"
#include "worksheet/sqlexecutor.h"
#include "worksheet/tfmsql.h"

#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

namespace {

using Band = GridPrintLayout::Band;

} // namespace

TEST(GridPrintLayout, ColumnsGoInBandsAsWideAsThePage)
{
    // Bands are pairs of first and last column index; each case gives the column widths, the page
    // width, the bands expected and the reason shown on failure.
    const struct {
        QList<int> widths;
        int page;
        QList<Band> bands;
        const char* why;
    } cases[] = {
        {{300, 300, 300}, 1000, {{0, 2}}, "all fit"},
        {{400, 400, 400}, 1000, {{0, 1}, {2, 2}}, "the third does not fit after two"},
        {{500, 500}, 1000, {{0, 1}}, "exactly the page width fits"},
        {{300, 2500, 300}, 1000, {{0, 0}, {1, 1}, {2, 2}}, "a column wider than the page is a band of its own"},
        {{2500, 2500}, 1000, {{0, 0}, {1, 1}}, "two such columns: two bands, printing ends"},
        {{0, 1000, 0}, 1000, {{0, 2}}, "columns of no width go along"},
        {{}, 1000, {}, "no columns, no bands"},
    };
    // Trace {400, 400, 400} on 1000: 400 + 400 = 800 fits, adding the third makes 1200, so the
    // band closes at {0, 1} and the third column opens {2, 2}; {500, 500} shows that a sum equal
    // to the page still fits.
    for (const auto& c : cases)
        EXPECT_EQ(GridPrintLayout::bands(c.widths, c.page), c.bands) << c.why;
    // 1000 / 100 gives ten rows a page; the title row takes one, leaving 9 records.
    EXPECT_EQ(GridPrintLayout::recordsPerPage(1000, 100), 9) << "the title row takes one";
    // 50 / 100 gives no whole row, yet one record is still placed on each page.
    EXPECT_EQ(GridPrintLayout::recordsPerPage(50, 100), 1) << "a record on every page, however small it is";
    // 19 records at 9 a page need 3 pages (9, 9, 1) for each band, and two bands give 6.
    EXPECT_EQ(GridPrintLayout::pageCount(2, 19, 9), 6) << "each band starts on a page of its own";
    // With no records there are no pages, whatever the band count.
    EXPECT_EQ(GridPrintLayout::pageCount(2, 0, 9), 0);
}

TEST(GridBookmarks, FreedSlotsCloseUpWhenTheLastSlotWasTaken)
{
    // Slots are numbered 1 to 8; add returns the slot it used, or 0 when every slot is taken.
    GridBookmarks marks;
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(marks.add(db::Bookmark(100 + i)), i);
        marks.setName(i, QStringLiteral("m%1").arg(i));
    }
    EXPECT_EQ(marks.add(200), 0) << "all eight in use";
    // free reports whether the slot held a bookmark, so freeing the same slot twice gives false
    // the second time.
    EXPECT_TRUE(marks.free(3));
    EXPECT_FALSE(marks.free(3)) << "freed already";
    // Slot 8 is in use, so the freed slot 3 is closed up by shifting the later bookmarks down one
    // slot, and the new bookmark takes the last slot.
    EXPECT_EQ(marks.add(300), 8) << "1, 2 and 4 to 8 move down to 1 to 7; the new one takes 8";
    QStringList captions;
    for (int slot = 1; slot <= 8; ++slot)
        captions << marks.caption(slot);
    // Captions read "slot:name"; slot 8's name is left over from the bookmark that moved to slot
    // 7.
    EXPECT_EQ(captions, QStringList({"1:m1", "2:m2", "3:m4", "4:m5", "5:m6", "6:m7", "7:m8", "8:m8"}))
        << "slot 8 keeps its old name until the new bookmark is named";
    // Slot 3 now holds the bookmark added fourth, at position 100 + 4.
    EXPECT_EQ(marks.at(3).position, 104u);
    EXPECT_EQ(marks.at(8).position, 300u);

    marks.clear();
    marks.add(1);
    marks.setName(1, QStringLiteral("first"));
    // The pick list begins with an empty entry and then one caption per slot; the seven unused
    // slots show "<NULL>" as their name.
    EXPECT_EQ(marks.pickList(), QStringList({"", "1:first", "2:<NULL>", "3:<NULL>", "4:<NULL>", "5:<NULL>", "6:<NULL>",
                                             "7:<NULL>", "8:<NULL>"}));
    // slotOfCaption takes the number before the first colon: a leading "&" is skipped, later
    // colons belong to the name, and slot 9, an empty caption or a non-number give 0.
    for (auto [caption, slot] : {std::pair{"1:first", 1}, std::pair{"&2:<NULL>", 2}, std::pair{"8:a:b", 8},
                                 std::pair{"9:x", 0}, std::pair{"", 0}, std::pair{"x:1", 0}})
        EXPECT_EQ(GridBookmarks::slotOfCaption(QString::fromUtf8(caption)), slot) << caption;
}

TEST(GridClipboard, SelectionBecomesSpreadsheetCells)
{
    // Cell (0, 2) is NULL; the others carry a TAB, a CR LF pair or inner quotes to show which
    // texts get quoted.
    const QString values[2][3] = {{"1", "tab\there", ""}, {"2", "two\r\nlines", "say \"hi\""}};
    const bool nulls[2][3] = {{false, false, true}, {false, false, false}};
    auto cell = [&](int row, int column) { return GridClipboard::Cell{values[row][column], nulls[row][column]}; };
    auto title = [](int column) { return QStringLiteral("C%1").arg(column); };
    auto all = [](int, int) { return true; };
    // Arguments: the rows, the columns in output order, which cells are selected, how to read a
    // cell and a column title, and whether titles come first. Cells are joined by TAB and each row
    // ends with "\n".
    EXPECT_EQ(GridClipboard::SelectionText({0, 1}, {0, 1, 2}, all, cell, title, false),
              "1\t\"tab\there\"\t\n2\t\"two\r\nlines\"\tsay \"hi\"\n")
        << "TAB and line breaks quoted, NULL empty, an inner quote left as it is";
    EXPECT_EQ(GridClipboard::SelectionText({1}, {2, 0}, all, cell, title, true), "C2\tC0\nsay \"hi\"\t2\n")
        << "titles first, columns in the order shown";
    // With row == column only (0, 0) and (1, 1) are selected, so row 0 ends in an empty cell and
    // row 1 starts with one.
    EXPECT_EQ(GridClipboard::SelectionText({0, 1}, {0, 1}, [](int row, int column) { return row == column; }, cell,
                                           title, false),
              "1\t\n\t\"two\r\nlines\"\n")
        << "cells outside a ragged selection stay empty";
    // Each of the two inner quotes is doubled and the whole text is wrapped in quotes.
    EXPECT_EQ(GridClipboard::CellText(QStringLiteral("\"quoted\"")), "\"\"\"quoted\"\"\"");
}

namespace {

// A result grid with its tools over a local table, as a worksheet holds them.
class GridToolsTest : public ::testing::Test {
protected:
    // Table c has three rows: row 2's note holds a CR LF between a and b, and row 3 has a NULL
    // name next to an empty note, so tests can tell the two apart.
    GridToolsTest()
    {
        testApplication();
        session = localdb::openLocal(dir.file("local.db"));
        localdb::exec(*session, "create table c(id integer primary key, name text, note text)");
        localdb::exec(*session, "insert into c values (1, 'one', 'plain'), (2, 'two', 'a' || char(13, 10) || 'b'), "
                                "(3, null, '')");
        localdb::exec(*session, "commit");
        query = std::make_unique<db::Query>(session.get());
        context.lent.session = session.get();
        context.lent.result = query.get();
        // While the context reports the result held, the model has no dataset; when the result is
        // released, the model gets the query back.
        context.onResultHeld = [this](bool held) { model.setDataset(held ? nullptr : query.get()); };
        grid.setModel(&model);
        grid.resize(800, 400);
        tools = std::make_unique<ResultGridTools>(context, grid, [] { return QStringLiteral("select 1 from dual"); },
                                                  &window);
    }

    // The query is closed before its settings change. An editable result uses cached updates, so
    // edits stay pending (pendingCount) until they are cancelled or applied.
    void open(const QString& sql, bool editable = false, int fetchRows = 30)
    {
        query->close();
        query->setReadOnly(!editable);
        query->setCachedUpdates(editable);
        query->setFetchRows(fetchRows);
        query->setSql(sql);
        query->open();
        model.setDataset(query.get());
    }

    QString cellOf(int row, int column) { return query->cell(row, column).toString(); }

    // Declaration order matters: dir exists before the session opens its file in it, window exists
    // before grid takes it as parent, and tools is destroyed first.
    TempFolder dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<db::Session> session;
    std::unique_ptr<db::Query> query;
    RecordingContext context;
    db::GridModel model;
    QWidget window;
    ResultGrid grid{&window};
    std::unique_ptr<ResultGridTools> tools;
};

} // namespace

// The viewer's buttons × whether the text was edited, on a one-line value and a CR LF value: only an
// edited text left through Update reaches the cell.
TEST_F(GridToolsTest, TheValueViewerWritesOnlyOnUpdateOfAChangedText)
{
    // Update and bt3 are the viewer's buttons; CloseBox closes the window itself.
    enum class Leave { Update, Close, CloseBox };
    const struct {
        int row;
        Leave leave;
        bool edit;
        const char* expected;
    } cases[] = {
        {0, Leave::Update, true, "edited"},   {0, Leave::Update, false, "plain"}, {0, Leave::Close, true, "plain"},
        {0, Leave::CloseBox, true, "plain"},  {1, Leave::Update, false, "a\r\nb"}, {1, Leave::Close, false, "a\r\nb"},
        {1, Leave::Update, true, "edited"},
    };
    // Each case reopens the result, and cancelUpdates at the end drops any pending edit, so no
    // case sees an earlier one's change.
    for (const auto& c : cases) {
        open("select id, name, note from c order by id", true);
        grid.setCurrentIndex(model.index(c.row, 2));
        bool seen = false;
        // The zero-delay timer fires inside the modal loop that showValue starts, so the lambda
        // drives the viewer while showValue blocks. seen catches a viewer that never appeared,
        // because an ASSERT here only leaves the lambda.
        QTimer::singleShot(0, [&] {
            auto* viewer = qobject_cast<Tfmvalue*>(QApplication::activeModalWidget());
            ASSERT_TRUE(viewer);
            seen = true;
            EXPECT_TRUE(viewer->btupdate->isEnabled());
            EXPECT_FALSE(viewer->edvalue->ReadOnly());
            if (c.edit) {
                viewer->edvalue->SelectAll();
                viewer->edvalue->InsertText(QStringLiteral("edited"));
            }
            switch (c.leave) {
            case Leave::Update: viewer->btupdate->click(); break;
            case Leave::Close: viewer->bt3->click(); break;
            case Leave::CloseBox: viewer->close(); break;
            }
        });
        tools->showValue();
        ASSERT_TRUE(seen);
        EXPECT_EQ(cellOf(c.row, 2), QString::fromUtf8(c.expected)) << c.row << int(c.leave) << c.edit;
        // Only the edited cases leave a change pending; row 1's CR LF value sent unedited through
        // Update counts as unchanged.
        EXPECT_EQ(query->pendingCount(), QString::fromUtf8(c.expected) == "edited" ? 1 : 0);
        query->cancelUpdates();
    }
}

TEST_F(GridToolsTest, AReadOnlyResultShowsItsValueReadOnly)
{
    // Opened without editable, so the query is read-only and the viewer must refuse edits.
    open("select id, name, note from c order by id");
    grid.setCurrentIndex(model.index(1, 2));
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* viewer = qobject_cast<Tfmvalue*>(QApplication::activeModalWidget());
        ASSERT_TRUE(viewer);
        shown = viewer->text();
        EXPECT_FALSE(viewer->btupdate->isEnabled());
        EXPECT_TRUE(viewer->edvalue->ReadOnly());
        viewer->bt3->click();
    });
    tools->showValue();
    // The viewer shows the value with its CR LF intact.
    EXPECT_EQ(shown, "a\r\nb");
}

TEST_F(GridToolsTest, ABookmarkIsFoundAgainAndBelongsToItsOwnGrid)
{
    open("select id, name from c order by id");
    grid.setCurrentIndex(model.index(2, 1));
    // The scripted input answers the naming prompt that addBookmark raises.
    dialogs.input(QStringLiteral("third"));
    tools->addBookmark();
    grid.setCurrentIndex(model.index(0, 0));

    // The other worksheet's grid, on a result of its own.
    RecordingContext otherContext;
    db::Query otherQuery(session.get());
    otherQuery.setSql(QStringLiteral("select id from c"));
    otherQuery.open();
    otherContext.lent.session = session.get();
    otherContext.lent.result = &otherQuery;
    db::GridModel otherModel;
    otherModel.setDataset(&otherQuery);
    ResultGrid otherGrid(&window);
    otherGrid.setModel(&otherModel);
    // The second tools get their own context and an empty statement-text function, so they share
    // nothing with the fixture's tools.
    ResultGridTools other(otherContext, otherGrid, {}, &window);
    // Eight empty captions: none of its slots is used.
    EXPECT_EQ(other.bookmarkCaptions(), QStringList(8));
    other.gotoBookmark(QStringLiteral("1:third"));
    // A caption naming a slot this grid never set leaves its current index unset.
    EXPECT_FALSE(otherGrid.currentIndex().isValid()) << "no bookmark of its own";

    EXPECT_EQ(tools->bookmarkCaptions().first(), "1:third");
    tools->gotoBookmark(QStringLiteral("1:third"));
    EXPECT_EQ(grid.currentIndex().row(), 2);
    // Going to a bookmark moves to its row (2) but keeps the current column 0, not the column 1 it
    // was set on.
    EXPECT_EQ(grid.currentIndex().column(), 0) << "the column stays";

    // Naming cancelled: the bookmark is set all the same.
    grid.setCurrentIndex(model.index(1, 0));
    dialogs.cancelInput();
    tools->addBookmark();
    // The cancelled prompt still takes slot 2, with an empty name after the colon.
    EXPECT_EQ(tools->bookmarkCaptions().at(1), "2:");
    tools->freeBookmark(QStringLiteral("1:third"));
    EXPECT_FALSE(tools->bookmarks().isUsed(1));

    // resultOpened marks a new statement result, which drops every bookmark.
    tools->resultOpened();
    EXPECT_FALSE(tools->bookmarks().anyUsed()) << "a statement ran: the bookmarks are gone";
}

TEST_F(GridToolsTest, WidthsOutOfRangeAreRefusedAndWideFirstColumnsCapped)
{
    open("select id, name, note from c");
    const struct {
        const char* typed;
        int width; // 0: refused
    } cases[] = {{"150", 150}, {"0", 0}, {"-5", 0}, {"2001", 0}, {"abc", 0}, {"2000", 2000}};
    for (const auto& c : cases) {
        // Column 0 is reset to 77 before each entry, so a refused width shows as 77 left in place.
        grid.setColumnWidth(0, 77);
        dialogs.clear();
        dialogs.input(QString::fromUtf8(c.typed));
        tools->adjustAllWidths();
        // Each attempt shows exactly one input prompt titled "Value", and a refused entry adds one
        // error message.
        ASSERT_EQ(dialogs.shownOf("input").size(), 1);
        EXPECT_EQ(dialogs.shownOf("input").first().title, "Value");
        EXPECT_EQ(dialogs.shownOf("error").size(), c.width == 0 ? 1 : 0) << c.typed;
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(grid.columnWidth(column), c.width == 0 ? (column == 0 ? 77 : grid.columnWidth(column)) : c.width)
                << c.typed;
    }

    // Ten columns of 1000 pixels on a screen 1200 wide: the first six become 200.
    open("select 1 a, 2 b, 3 c, 4 d, 5 e, 6 f, 7 g, 8 h, 9 i, 10 j");
    for (int column = 0; column < 10; ++column)
        grid.setColumnWidth(column, 1000);
    grid.setColumnWidth(2, 150);
    tools->setScreenWidth(1200);
    tools->capColumnWidths();
    // Of the first six columns, the five at 1000 are cut to 200 and column 2 at 150 is left alone;
    // columns 6 to 9 keep 1000.
    const QList<int> expected{200, 200, 150, 200, 200, 200, 1000, 1000, 1000, 1000};
    for (int column = 0; column < 10; ++column)
        EXPECT_EQ(grid.columnWidth(column), expected.at(column)) << column;
}

TEST_F(GridToolsTest, CtrlCCopiesTheSelectionAsCells)
{
    open("select id, name, note from c order by id");
    // Rows 1 and 2, all three columns.
    grid.selectionModel()->select(QItemSelection(model.index(1, 0), model.index(2, 2)), QItemSelectionModel::Select);
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(&grid, &copy);
    // Row 1's note is quoted for its CR LF; row 2's NULL name and empty note both copy as empty
    // cells.
    EXPECT_EQ(QApplication::clipboard()->text(), "2\ttwo\t\"a\r\nb\"\n3\t\t\n");
    // Adding Shift puts a line of column titles before the cells.
    QKeyEvent withTitles(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(&grid, &withTitles);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("id\tname\tnote\n2\t"));
    // The model's NullRole separates the NULL name from the empty note, although both copy alike.
    EXPECT_EQ(model.index(2, 1).data(db::GridModel::NullRole), true);
    EXPECT_EQ(model.index(2, 2).data(db::GridModel::NullRole), false) << "an empty text is no NULL";
    EXPECT_EQ(model.index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
}

namespace {

int pdfPages(const QString& path)
{
    // Returns -1 when the file cannot be opened.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = file.readAll();
    // Counts page objects by "/Type /Page" followed by a line end, a space or a slash; the
    // following character keeps "/Type /Pages" out of the count.
    return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page ")
               + pdf.count("/Type /Page/"));
}

} // namespace

TEST_F(GridToolsTest, PrintingFetchesTheRestFirstAndAsksBeforeManyPages)
{
    localdb::exec(*session, "create table n(v integer)");
    // A recursive query fills n with 1 to 1500.
    localdb::exec(*session, "with recursive r(v) as (select 1 union all select v + 1 from r where v < 1500) "
                            "insert into n select v from r");
    localdb::exec(*session, "commit");
    // Fifty rows a fetch, so the open result is far from complete, as the ASSERT below checks.
    open("select v, 'text of ' || v as t from n order by v", false, 50);
    grid.setFont(QFont(grid.font().family(), 36)); // few rows to a page: many pages from few rows
    ASSERT_FALSE(query->allFetched());

    int previews = 0;
    QString pdf = dir.file("grid.pdf");
    // The preview hook replaces the print preview: it checks the job's setup and paints the pages
    // into a PDF file instead.
    tools->setPreview([&](QPrinter& printer, const std::function<void(QPrinter*)>& paint) {
        ++previews;
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
        EXPECT_EQ(printer.docName(), GridPrinter::JobTitle);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        paint(&printer);
    });
    // The first print answers No to the many-pages question.
    dialogs.answer(DialogService::Answer::No);
    tools->printGrid();
    // Waiting on the context lets the fetch of the remaining rows finish; processEvents then
    // delivers whatever it queued.
    context.wait();
    QCoreApplication::processEvents();
    EXPECT_TRUE(query->allFetched()) << "every row is fetched before printing";
    EXPECT_EQ(model.rowCount(), 1500);
    ASSERT_EQ(dialogs.shownOf("ask").size(), 1) << "1500 rows in a large font fill more than 100 pages";
    EXPECT_EQ(previews, 0) << "No prints nothing";

    dialogs.clear();
    dialogs.answer(DialogService::Answer::Yes);
    // All rows are now fetched, and Yes lets printing go on to the preview.
    tools->printGrid();
    EXPECT_EQ(previews, 1);
    QPrinter printer(QPrinter::HighResolution);
    GridPrinter::setUp(printer);
    // A separate GridPrinter over the same model, widths, font and DPI computes the expected page
    // count, which the PDF's page objects must match.
    const GridPrinter job(model, {grid.columnWidth(0), grid.columnWidth(1)}, grid.font(), grid.logicalDpiX());
    EXPECT_EQ(pdfPages(pdf), job.pageCount(printer));
}

TEST(GridPrinter, AColumnWiderThanThePageIsPrintedCutAndPrintingEnds)
{
    testApplication();
    TempFolder dir;
    QStandardItemModel model(3, 3);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            model.setItem(row, column, new QStandardItem(QString(400, QChar(u'a' + column))));
    QPrinter printer(QPrinter::HighResolution);
    GridPrinter::setUp(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.file("wide.pdf"));
    // The 5000 column is wider than the page, so each column is a band of its own; three rows fit
    // one page per band, so there are 3 pages.
    const GridPrinter job(model, {100, 5000, 100}, QFont(), 96);
    EXPECT_EQ(job.layout(printer).bands.size(), 3);
    EXPECT_EQ(job.pageCount(printer), 3);
    QString error;
    // print returns false and fills error on failure.
    EXPECT_TRUE(job.print(printer, error)) << error.toStdString();
    EXPECT_EQ(pdfPages(dir.file("wide.pdf")), 3);
}

TEST(WorksheetScheme, ASchemeChangeReachesEverySheetOfEveryWorksheet)
{
    testApplication();
    TempFolder dir;
    ScriptedDialogs dialogs;
    Tfmmain::Options options;
    options.showSplash = false;
    Tfmmain main(dir.folder(), options);
    Tfmsql first(main, nullptr);
    // first gets a second sheet and second keeps one, so the change must reach sheets beyond the
    // first.
    first.newSheet();
    Tfmsql second(main, nullptr);

    main.colorScheme() = DarkScheme(main.schemeFonts());
    main.colorScheme().gridFontSize = 14;
    // schemeChanged passes the scheme set above to the editors, result grids and tokenizers of
    // both worksheets.
    main.schemeChanged();
    for (Tfmsql* sheet : {&first, &second}) {
        for (int i = 0; i < sheet->sheetCount(); ++i) {
            EXPECT_EQ(sheet->editorAt(i)->Color(), 0x1E1E1E);
            EXPECT_TRUE(sheet->editorAt(i)->CurrHighlight());
        }
        auto* grid = static_cast<ResultGrid*>(sheet->resultView());
        EXPECT_EQ(grid->colors(), main.colorScheme().grid);
        EXPECT_EQ(grid->font().pointSize(), 14);
        EXPECT_EQ(sheet->tokenizer().Attr(SkyAttrId::Words1).FrgColor(), 0xD69C56);
    }
    first.newSheet();
    // Index 2 is first's third sheet, created after the scheme changed.
    EXPECT_EQ(first.editorAt(2)->Color(), 0x1E1E1E) << "a new sheet starts in the scheme";

    // Ctrl+wheel zooms the editor under it, a point a notch, never past the bounds.
    TmyEditor* editor = first.editorAt(0);
    const int size = editor->font().pointSize();
    auto wheel = [editor](int delta) {
        QWheelEvent e(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(editor->viewport(), &e);
    };
    // 240 is two notches of 120, so the font grows two points.
    wheel(240);
    EXPECT_EQ(editor->font().pointSize(), size + 2);
    // Half notches add up: +60 and -60 leave no step.
    wheel(60);
    wheel(-60);
    EXPECT_EQ(editor->font().pointSize(), size + 2) << "half notches that cancel out";
    // A hundred notches down stop at EditorZoom::MinPoints instead of going further.
    for (int i = 0; i < 100; ++i)
        wheel(-120);
    EXPECT_EQ(editor->font().pointSize(), EditorZoom::MinPoints);
    EXPECT_EQ(first.editorAt(1)->font().pointSize(), size) << "the other sheets keep their size";
}

TEST(WorksheetBookmarks, TheMainMenusShowTheActiveWorksheetsBookmarks)
{
    testApplication();
    TempFolder dir;
    ScriptedDialogs dialogs;
    Tfmmain::Options options;
    options.showSplash = false;
    Tfmmain main(dir.folder(), options);
    // The history file is kept in the temporary folder.
    main.settings().historyPath = dir.file("sqltemp.dat");
    main.show();
    db::ConnectParams local;
    local.kind = db::ConnectParams::Kind::Local;
    local.server = dir.file("local.db");
    auto* sheet = new Tfmsql(main, nullptr);
    QString error;
    ASSERT_TRUE(sheet->setUp(2, local, error)) << error.toStdString();
    main.mdiArea()->addSubWindow(sheet)->show();
    // The sheet is made active so the main menus follow its bookmarks.
    main.mdiArea()->setActiveSubWindow(main.mdiArea()->subWindowList().first());
    // Runs a statement in the current editor, waits for the executor, then processes the events
    // that deliver its result.
    auto run = [sheet](const char* sql) {
        sheet->currentEditor()->SetText(QString::fromUtf8(sql));
        sheet->runCommand("acexecsql");
        sheet->context().executor().wait();
        QCoreApplication::processEvents();
    };
    run("select 1 as a union all select 2");
    QMenu* go = main.menus()->menu("migo");
    auto item = [go](int n) { return go->findChild<QAction*>(QStringLiteral("migo%1").arg(n)); };
    // With no bookmark set, the Go menu and the sheet's go action are disabled.
    EXPECT_FALSE(go->menuAction()->isEnabled()) << "no bookmark yet";
    EXPECT_FALSE(sheet->action("acgobookmark")->isEnabled());

    dialogs.input(QStringLiteral("first"));
    // The scripted input names the new bookmark "first"; it takes slot 1.
    sheet->runCommand("acsetbookmark");
    EXPECT_TRUE(go->menuAction()->isEnabled());
    EXPECT_TRUE(main.menus()->menu("mifree")->menuAction()->isEnabled());
    EXPECT_TRUE(item(1)->isVisible());
    EXPECT_EQ(item(1)->text(), "1:first");
    // Only used slots have a visible item in the Go menu.
    EXPECT_FALSE(item(2)->isVisible());
    EXPECT_TRUE(sheet->action("acgobookmark")->isEnabled());

    run("select 3");
    // Running a statement drops the bookmarks, and the menu items go with them.
    EXPECT_FALSE(item(1)->isVisible()) << "a statement ran: its bookmarks are gone";
    EXPECT_FALSE(go->menuAction()->isEnabled());

    // Printing fetches the rest of the result while the grid lets go of it; the widths stay as they were.
    run("with recursive r(v) as (select 1 union all select v + 1 from r where v < 100) select v, v * 2 w from r");
    // A hundred rows exceed what the first fetch brings, so printing has rows left to fetch.
    ASSERT_FALSE(sheet->context().qumain()->allFetched());
    sheet->resultView()->setColumnWidth(0, 77);
    int previews = 0;
    // The preview only counts calls and paints nothing.
    sheet->gridTools().setPreview([&](QPrinter&, const std::function<void(QPrinter*)>&) { ++previews; });
    sheet->runCommand("acprintgrid");
    // Waits until the remaining rows are fetched and the grid has the result back.
    sheet->context().wait();
    QCoreApplication::processEvents();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(sheet->resultModel()->rowCount(), 100);
    // The width set before printing survives the grid letting go of the result and taking it back.
    EXPECT_EQ(sheet->resultView()->columnWidth(0), 77);
}
