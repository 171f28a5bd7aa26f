#pragma once
// The tools around a worksheet's result grid: Print Grid (the rest of the result fetched on the worker
// first, then a print preview), the bookmarks with their pick list (lslov), the column widths, the value
// viewer on a cell, a column title or the last statement, copying the selection and the grid's pop-up
// menu. The worksheet owns one; its commands call in here.
//
//     auto* tools = new ResultGridTools(context, grid, lastStatement, window);
//     tools->addBookmark();            // acsetbookmark
//     tools->printGrid();              // acprintgrid
//     connect(tools, &ResultGridTools::bookmarksChanged, menus, &MainMenus::updateBookmarkMenus);
#include "worksheet/gridbookmarks.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>

class QAction;
class QListWidget;
class QPrinter;
class QProgressDialog;
class ResultGrid;
class WorksheetContext;

class ResultGridTools : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxColumnWidth = 2000;
    // Asked before printing more pages than this.
    static constexpr int ManyPages = 100;

    // `lastStatement` gives the text Current SQL shows. `window` is the parent of the tools' windows.
    ResultGridTools(WorksheetContext& context, ResultGrid& grid, std::function<QString()> lastStatement,
                    QWidget* window);
    ~ResultGridTools() override;

    // acprintgrid: nothing while the result is closed, empty or the worksheet busy.
    void printGrid();
    // acsetbookmark, and the pick list of acgobookmark / acfreeabookmark (shown, or hidden again).
    void addBookmark();
    void toggleBookmarkList(bool go);
    void hideBookmarkList();
    // A menu caption or pick-list line ("3:name"): move to that bookmark, or free it.
    void gotoBookmark(const QString& caption);
    void freeBookmark(const QString& caption);
    const GridBookmarks& bookmarks() const { return m_bookmarks; }
    QStringList bookmarkCaptions() const;
    // A statement ran: the bookmarks are forgotten and, once a new result shows, its widest first
    // columns are capped (acadjust).
    void resultOpened();
    // Forgets the bookmarks alone (the session changed).
    void releaseBookmarks();

    // While work on the worker holds the result, the grid lets go of it; the widths the user gave its
    // columns come back when it shows the same columns again.
    void keepWidths();
    void restoreWidths();

    // acadjust: each of the first six columns wider than a sixth of the screen gets that sixth.
    void capColumnWidths();
    // acadj2: one width for every column, asked for with the first column's width offered.
    void adjustAllWidths();

    // acshowvalue: the current cell in the value viewer, editable when the result is; only Update writes.
    void showValue();
    // accsql: the last statement; a column title (double click on it).
    void showCurrentSql();
    void showTitle(int column);

    // Replaces the print preview (tests): it gets the set-up printer and the painter of the pages.
    using Preview = std::function<void(QPrinter& printer, const std::function<void(QPrinter*)>& paint)>;
    void setPreview(Preview preview) { m_preview = std::move(preview); }
    // The worksheet's commands by name, for the grid's pop-up menu (Show Value, Save Grid, ...).
    void setActionLookup(std::function<QAction*(const QString& name)> lookup) { m_action = std::move(lookup); }
    // The screen width acadjust divides (taken when the worksheet was set up).
    void setScreenWidth(int width) { m_screenWidth = width; }

signals:
    // The bookmarks changed: the main window's menus and the Go and Free commands follow.
    void bookmarksChanged();

private:
    bool resultReady() const;
    void fetchRestThen(std::function<void()> next);
    void printFetched();
    void applyLine(const QString& line, bool go);
    void showText(const QString& text);
    void showContextMenu(const QPoint& at);

    WorksheetContext& m_context;
    ResultGrid& m_grid;
    std::function<QString()> m_lastStatement;
    QWidget* m_window;
    GridBookmarks m_bookmarks;
    QListWidget* lslov = nullptr;
    bool m_listGoes = true;
    Preview m_preview;
    std::function<QAction*(const QString&)> m_action;
    int m_screenWidth = 0;
    bool m_capPending = false;
    QStringList m_keptTitles;
    QList<int> m_keptWidths;
    std::atomic<bool> m_cancelFetch{false};
    std::atomic<int> m_fetched{0};
    QPointer<QProgressDialog> m_progress;
};
