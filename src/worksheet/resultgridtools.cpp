/*
 * Gathers the result grid's extra tools around a worksheet's result query: printing, bookmarks,
 * column widths, a value viewer and the grid's pop-up menu. Every tool first checks resultReady,
 * so it touches the query only while it is open and nothing else runs on the worker. Printing
 * first fetches any rows still on the server through the context's worker, with a progress dialog,
 * then prints the columns in their on-screen order through a preview. Bookmarks live in
 * m_bookmarks by slot number and are reached through the yellow pick list or by caption; each
 * change emits bookmarksChanged. resultOpened clears the bookmarks and schedules one column sizing
 * for the new result.
 */
#include "worksheet/resultgridtools.h"

#include "app/dialogs.h"
#include "app/language.h"
#include "app/tfmvalue.h"
#include "app/worksheetcontext.h"
#include "base/passwordmask.h"
#include "db/dberror.h"
#include "db/gridmodel.h"
#include "db/query.h"
#include "worksheet/gridprinter.h"
#include "worksheet/resultgrid.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScreen>
#include <QTimer>

namespace {

// capColumnWidths limits only columns 0 to 5; any later column keeps the width
// resizeColumnsToContents gave it.
constexpr int kCappedColumns = 6;

} // namespace

ResultGridTools::ResultGridTools(WorksheetContext& context, ResultGrid& grid, std::function<QString()> lastStatement,
                                 QWidget* window)
    : QObject(window)
    , m_context(context)
    , m_grid(grid)
    , m_lastStatement(std::move(lastStatement))
    , m_window(window)
{
    // Read once here; with no window screen the primary screen is used, and capColumnWidths does
    // nothing while the width is zero or less.
    if (const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen())
        m_screenWidth = screen->availableGeometry().width();
    // exec() returns only when the dialog closes, so the paint callback, which refers to locals of
    // printFetched, is used only while those locals exist.
    m_preview = [this](QPrinter& printer, const std::function<void(QPrinter*)>& paint) {
        QPrintPreviewDialog preview(&printer, m_window);
        preview.setObjectName(QStringLiteral("fmprintpreview"));
        // The preview asks for its pages through paintRequested, which may come more than once,
        // each time with the preview's printer.
        connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, paint);
        preview.exec();
    };

    // The pick list: a yellow list over the grid's top, next to the navigator.
    lslov = new QListWidget(m_grid.parentWidget());
    lslov->setObjectName(QStringLiteral("lslov"));
    QPalette yellow = lslov->palette();
    yellow.setColor(QPalette::Base, QColor(Qt::yellow));
    yellow.setColor(QPalette::Text, QColor(Qt::black));
    lslov->setPalette(yellow);
    lslov->hide();
    // The caption is copied before the list hides, and resultReady is checked again because the
    // result may have closed or become busy while the list was open; m_listGoes, set when the list
    // opened, chooses between going to the bookmark and freeing it.
    connect(lslov, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const QString line = item->text();
        hideBookmarkList();
        if (resultReady())
            applyLine(line, m_listGoes);
    });

    // A double-clicked header shows that column's whole title in the value viewer.
    m_grid.horizontalHeader()->setSectionsClickable(true);
    connect(m_grid.horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, &ResultGridTools::showTitle);
    // The menu is built on each request in showContextMenu rather than kept on the grid.
    m_grid.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_grid, &QWidget::customContextMenuRequested, this, &ResultGridTools::showContextMenu);
}

ResultGridTools::~ResultGridTools() = default;

bool ResultGridTools::resultReady() const
{
    const db::Query* result = m_context.resultQuery();
    return result && result->isActive() && !m_context.isBusy();
}

// ---------------------------------------------------------------------------------------------
// Print Grid

void ResultGridTools::printGrid()
{
    // An empty result has nothing to print, so no fetch or dialog is started.
    if (!resultReady() || m_context.resultQuery()->recordCount() == 0)
        return;
    fetchRestThen([this] { printFetched(); });
}

// The rows not fetched yet come on the worker; a dialog counts them and offers Cancel, which also breaks
// a fetch the server is slow to answer.
void ResultGridTools::fetchRestThen(std::function<void()> next)
{
    db::Query* result = m_context.resultQuery();
    // Already complete: the next step runs at once, with no dialog and no worker run.
    if (result->allFetched()) {
        next();
        return;
    }
    // Reset for this fetch; m_fetched starts at the rows already held so the count begins where
    // the grid is.
    m_cancelFetch = false;
    m_fetched = result->recordCount();
    auto* progress = new QProgressDialog(m_window);
    m_progress = progress;
    progress->setObjectName(QStringLiteral("pbprint"));
    progress->setWindowModality(Qt::WindowModal);
    // A range of 0 to 0 shows a busy bar, since the result's full size is not known.
    progress->setRange(0, 0);
    progress->setMinimumDuration(0);
    progress->setCancelButtonText(MessageText("fmsql.cancel", "&Cancel"));
    auto showCount = [this, progress] {
        progress->setLabelText(MessageText("fmsql.printfetch", "Fetching the rest of the result: <1> record(s)",
                                           {QLocale().toString(m_fetched.load())}));
    };
    showCount();
    // The label is refreshed every 200 ms from m_fetched, which the worker writes; the timer is
    // the dialog's child and goes with it.
    auto* ticker = new QTimer(progress);
    connect(ticker, &QTimer::timeout, progress, showCount);
    ticker->start(200);
    // The flag stops the loop between fetches, and m_context.cancel() breaks a fetch already
    // waiting on the server.
    connect(progress, &QProgressDialog::canceled, this, [this] {
        m_cancelFetch = true;
        m_context.cancel();
    });
    const bool started = m_context.run(
        [this, result] {
            while (!result->allFetched() && !m_cancelFetch) {
                result->fetchMore();
                m_fetched = result->recordCount();
            }
        },
        [this, progress, next = std::move(next)](const QString& error) {
            const bool cancelled = m_cancelFetch;
            progress->deleteLater();
            if (cancelled)
                return;
            if (!error.isEmpty()) {
                ShowError(error, QStringLiteral("Error"));
                return;
            }
            next();
        },
        WorksheetContext::RunUses::Result);
    // If the context would not start the run, the dialog was never shown and is deleted at once;
    // next does not run.
    if (!started) {
        delete progress;
        return;
    }
    progress->show();
}

void ResultGridTools::printFetched()
{
    QList<int> widths;
    const QHeaderView* header = m_grid.horizontalHeader();
    // Columns in the order shown; a hidden column is left out.
    QList<int> order;
    // Walks visual positions, so a column dragged to the front prints first.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column))
            order.append(column);
    }
    // The printer reads columns by position: a model that follows the header's order.
    class ShownColumns : public QAbstractTableModel {
    public:
        // Position i reads source column order[i]; with order {2, 0}, printed column 0 is source
        // column 2. It keeps a reference to the source, so it lives only within this call.
        ShownColumns(const QAbstractItemModel& source, QList<int> order) : m_source(source), m_order(std::move(order)) {}
        int rowCount(const QModelIndex& = {}) const override { return m_source.rowCount(); }
        int columnCount(const QModelIndex& = {}) const override { return int(m_order.size()); }
        QVariant data(const QModelIndex& index, int role) const override
        {
            return m_source.index(index.row(), m_order.at(index.column())).data(role);
        }
        QVariant headerData(int section, Qt::Orientation orientation, int role) const override
        {
            return m_source.headerData(m_order.at(section), orientation, role);
        }

    private:
        const QAbstractItemModel& m_source;
        QList<int> m_order;
    };
    if (!m_grid.model())
        return;
    // Widths follow the same order as the shown columns, one per printed column.
    for (const int column : std::as_const(order))
        widths.append(m_grid.columnWidth(column));
    const ShownColumns shown(*m_grid.model(), order);
    const GridPrinter job(shown, widths, m_grid.font(), m_grid.logicalDpiX());

    QPrinter printer(QPrinter::HighResolution);
    GridPrinter::setUp(printer);
    // Counted before the preview so a very long print can be refused without laying out the pages.
    const qint64 pages = job.pageCount(printer);
    // Above ManyPages any answer other than Yes ends the print.
    if (pages > ManyPages
        && AskYesNo(MessageText("fmsql.printmany", "The grid fills <1> pages. Print them all?",
                                {QLocale().toString(pages)}))
               != DialogService::Answer::Yes)
        return;
    // The grid stays disabled while the preview is open and is enabled again when exec returns.
    m_grid.setEnabled(false);
    m_preview(printer, [&job](QPrinter* target) {
        QString error;
        if (!job.print(*target, error))
            ShowError(error, QStringLiteral("Error"));
    });
    m_grid.setEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Bookmarks

void ResultGridTools::addBookmark()
{
    if (!resultReady())
        return;
    db::Query* result = m_context.resultQuery();
    const QModelIndex current = m_grid.currentIndex();
    // The grid's current row becomes the query's record, so the bookmark marks the row the user
    // sees.
    if (current.isValid() && current.row() < result->recordCount())
        result->setRecNo(current.row());
    if (result->recordCount() == 0)
        return;
    // add returns slot 0 when no slot is free.
    const int slot = m_bookmarks.add(result->bookmark());
    if (slot == 0) {
        ShowError(MessageText("fmsql.bookmarkover", "Bookmark Stack Overflow,Please free some of it first!"),
                  QStringLiteral("Error"));
        return;
    }
    // The slot's own name is offered; if the dialog is cancelled the bookmark keeps it.
    QString name = m_bookmarks.at(slot).name;
    if (DialogService::instance().inputBox(QString(), MessageText("fmsql.addbookmark",
                                                                  "Bookmark have added,Please signal a string for it:"),
                                           name)) {
        m_bookmarks.setName(slot, name);
    }
    // The menus follow in every case: the bookmark is set even when its naming was cancelled.
    emit bookmarksChanged();
}

void ResultGridTools::toggleBookmarkList(bool go)
{
    if (!resultReady())
        return;
    // A second call closes the list instead of rebuilding it.
    if (lslov->isVisible()) {
        lslov->hide();
        return;
    }
    m_listGoes = go;
    lslov->clear();
    lslov->addItems(m_bookmarks.pickList());
    const int rowHeight = lslov->fontMetrics().height() + 2;
    // At least 160 wide; the height fits every line, e.g. a font 16 high and 3 bookmarks give 18 *
    // 3 + 6 = 60.
    lslov->resize(std::max(160, lslov->sizeHintForColumn(0) + 24), rowHeight * lslov->count() + 6);
    QWidget* area = lslov->parentWidget();
    // Starts past the row numbers; if it would run past the parent, it moves left to 10 px from
    // the right edge, but not past 0, e.g. area 500, list 200, left 350 becomes 290.
    int left = m_grid.x() + m_grid.verticalHeader()->width();
    if (left + lslov->width() > area->width())
        left = std::max(0, area->width() - lslov->width() - 10);
    lslov->move(left, m_grid.y());
    lslov->raise();
    lslov->show();
}

void ResultGridTools::hideBookmarkList()
{
    lslov->hide();
}

void ResultGridTools::applyLine(const QString& line, bool go)
{
    // slotOfCaption returns 0 for a caption that names no slot.
    const int slot = GridBookmarks::slotOfCaption(line);
    if (slot == 0 || !m_bookmarks.isUsed(slot) || !resultReady())
        return;
    if (go) {
        db::Query* result = m_context.resultQuery();
        if (result->gotoBookmark(m_bookmarks.at(slot).position) && m_grid.model()) {
            // Keeps the current column, or column 0 when there is no current cell (column -1).
            const int column = std::max(0, m_grid.currentIndex().column());
            const QModelIndex target = m_grid.model()->index(result->recNo(), column);
            m_grid.setCurrentIndex(target);
            m_grid.scrollTo(target);
        }
    } else {
        m_bookmarks.free(slot);
    }
    // Emitted on every call that gets past the checks above, even when going to the bookmark
    // failed.
    emit bookmarksChanged();
}

void ResultGridTools::gotoBookmark(const QString& caption)
{
    applyLine(caption, true);
}

void ResultGridTools::freeBookmark(const QString& caption)
{
    applyLine(caption, false);
}

QStringList ResultGridTools::bookmarkCaptions() const
{
    QStringList captions;
    // One caption per slot, so index i holds slot i + 1.
    for (int slot = 1; slot <= GridBookmarks::Slots; ++slot)
        captions.append(m_bookmarks.caption(slot));
    return captions;
}

void ResultGridTools::releaseBookmarks()
{
    m_bookmarks.clear();
    hideBookmarkList();
    emit bookmarksChanged();
}

void ResultGridTools::resultOpened()
{
    // Bookmarks mark positions in the previous result, so they go when a new one opens.
    releaseBookmarks();
    if (m_capPending)
        return;
    m_capPending = true;
    // Once the grid shows the new result (a batch's statements all end up here; one sizing serves them).
    QTimer::singleShot(0, this, [this] {
        m_capPending = false;
        if (!m_grid.model() || m_grid.model()->columnCount() == 0)
            return;
        m_grid.resizeColumnsToContents();
        capColumnWidths();
    });
}

// ---------------------------------------------------------------------------------------------
// Column widths

namespace {

QStringList titlesOf(const QAbstractItemModel* model)
{
    QStringList titles;
    // A null model gives an empty list.
    for (int column = 0; model && column < model->columnCount(); ++column)
        titles.append(model->headerData(column, Qt::Horizontal).toString());
    return titles;
}

} // namespace

void ResultGridTools::keepWidths()
{
    // Titles are kept with the widths so restoreWidths can tell whether the same columns came
    // back.
    m_keptTitles = titlesOf(m_grid.model());
    m_keptWidths.clear();
    for (int column = 0; column < m_keptTitles.size(); ++column)
        m_keptWidths.append(m_grid.columnWidth(column));
}

void ResultGridTools::restoreWidths()
{
    // Widths come back only when the titles match in number and order; with nothing kept, nothing
    // changes.
    if (m_keptTitles.isEmpty() || titlesOf(m_grid.model()) != m_keptTitles)
        return;
    for (int column = 0; column < m_keptWidths.size(); ++column)
        m_grid.setColumnWidth(column, m_keptWidths.at(column));
}

void ResultGridTools::capColumnWidths()
{
    if (!m_grid.model() || m_screenWidth <= 0)
        return;
    // A screen 1920 wide gives 320: a column 500 wide becomes 320, one 200 wide stays.
    const int sixth = m_screenWidth / 6;
    const int columns = std::min(kCappedColumns, m_grid.model()->columnCount());
    for (int column = 0; column < columns; ++column) {
        if (m_grid.columnWidth(column) > sixth)
            m_grid.setColumnWidth(column, sixth);
    }
}

void ResultGridTools::adjustAllWidths()
{
    if (!resultReady() || !m_grid.model() || m_grid.model()->columnCount() == 0)
        return;
    // The first column's width is offered as the default answer.
    QString answer = QString::number(m_grid.columnWidth(0));
    if (!DialogService::instance().inputBox(
            MessageText("fmsql.value", "Value"),
            MessageText("fmsql.adjfieldwidth",
                        "Please input a new value for all field's width(default value is the first field' width):"),
            answer))
        return;
    bool ok = false;
    // Blanks around the number are dropped, so " 80 " gives 80.
    const int width = answer.trimmed().toInt(&ok);
    if (!ok) {
        ShowError(QLatin1Char('\'') + answer + QStringLiteral("' is not a valid integer value"), QStringLiteral("Error"));
        return;
    }
    if (width <= 0 || width > MaxColumnWidth) {
        ShowError(MessageText("fmsql.widthrange", "A column width must be from 1 to <1> pixels.",
                              {QString::number(MaxColumnWidth)}),
                  QStringLiteral("Error"));
        return;
    }
    for (int column = 0; column < m_grid.model()->columnCount(); ++column)
        m_grid.setColumnWidth(column, width);
}

// ---------------------------------------------------------------------------------------------
// The value viewer

void ResultGridTools::showValue()
{
    if (!resultReady() || !m_grid.model())
        return;
    const QModelIndex index = m_grid.currentIndex();
    if (!index.isValid())
        return;
    db::Query* result = m_context.resultQuery();
    const db::FieldInfo info = result->fieldInfo(index.column());
    const bool large = db::isLobType(info.type);
    const bool editable = (m_grid.model()->flags(index) & Qt::ItemIsEditable) != 0;
    Tfmvalue viewer(m_window);
    // A large object is shown whole (a CLOB's text), and saved as its own bytes.
    const db::Value& value = result->cell(index.row(), index.column());
    // A large object other than Blob or LongRaw shows its full value as text; every other cell
    // shows the grid's edit text.
    viewer.setText(large && info.type != db::FieldType::Blob && info.type != db::FieldType::LongRaw
                       ? value.toString()
                       : index.data(Qt::EditRole).toString());
    if (large) {
        // Only a large object gets a saver: it moves the query to the cell's row and saves the
        // field's bytes, returning an empty string on success or the error's message.
        viewer.setSaver(
            [result, index](const QString& path) {
                try {
                    result->setRecNo(index.row());
                    result->field(index.column()).saveToFile(path);
                    return QString();
                } catch (const db::Error& e) {
                    return e.message();
                }
            },
            QStringLiteral("All files (*)"));
    }
    viewer.setEditable(editable);
    viewer.setUpdateEnabled(editable);
    viewer.exec();
    // Only Update writes, and only a text the user changed: a value merely looked at stays as it is,
    // line ends included.
    if (!viewer.updated() || !viewer.modified() || !editable)
        return;
    // The model's error is shown only when the model is a GridModel that recorded one.
    if (!m_grid.model()->setData(index, viewer.text(), Qt::EditRole)) {
        if (auto* grid = qobject_cast<db::GridModel*>(m_grid.model()); grid && !grid->lastError().isEmpty())
            ShowError(grid->lastError(), QStringLiteral("Error"));
    }
}

void ResultGridTools::showText(const QString& text)
{
    Tfmvalue viewer(m_window);
    viewer.setText(text);
    viewer.exec();
}

void ResultGridTools::showCurrentSql()
{
    // Passwords are masked before the statement is shown; without a statement source the viewer
    // opens empty.
    showText(MaskPasswords(m_lastStatement ? m_lastStatement() : QString()));
}

void ResultGridTools::showTitle(int column)
{
    if (m_grid.model())
        showText(m_grid.model()->headerData(column, Qt::Horizontal).toString());
}

// ---------------------------------------------------------------------------------------------
// The pop-up menu

void ResultGridTools::showContextMenu(const QPoint& at)
{
    QMenu menu(&m_grid);
    menu.setObjectName(QStringLiteral("pmgrid"));
    QAction* copy = menu.addAction(MessageText("fmsql.gridcopy", "Copy"));
    // The shortcuts only label the entries here; ResultGrid::keyPressEvent handles the keys
    // themselves.
    copy->setShortcut(QKeySequence::Copy);
    connect(copy, &QAction::triggered, this, [this] { m_grid.copySelection(false); });
    QAction* copyTitles = menu.addAction(MessageText("fmsql.gridcopytitles", "Copy with Headers"));
    copyTitles->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+C")));
    connect(copyTitles, &QAction::triggered, this, [this] { m_grid.copySelection(true); });
    menu.addSeparator();
    // Actions are looked up by name; a name the lookup does not find, or a missing lookup, leaves
    // its entry out.
    if (m_action) {
        for (const char* name : {"acshowvalue", "acsavegrid", "acprintgrid", "acadj2"}) {
            if (QAction* a = m_action(QLatin1String(name)))
                menu.addAction(a);
        }
    }
    // The requested position is relative to the grid's viewport, so it is mapped to the screen
    // through the viewport.
    menu.exec(m_grid.viewport()->mapToGlobal(at));
}
