#pragma once
// Prints a result grid as a table: landscape, the grid's font, 1 cm margins, column widths as on the
// screen scaled to the printer, the columns in bands as wide as the page (GridPrintLayout), a title row
// on every page. It reads the cells through the grid's model, so the rows must all be there first; a
// page is drawn and left behind before the next, so memory stays flat however long the result.
//
//     GridPrinter job(model, {120, 80, 300}, grid.font(), grid.logicalDpiX());
//     QPrinter printer(QPrinter::HighResolution);
//     GridPrinter::setUp(printer);
//     if (job.pageCount(printer) > 100) ...ask...
//     QString error;
//     if (!job.print(printer, error)) ShowError(error);
#include "worksheet/gridprintlayout.h"

#include <QFont>
#include <QList>
#include <QString>

class QAbstractItemModel;
class QPrinter;

class GridPrinter {
public:
    // The print job's title.
    static const QString JobTitle;

    GridPrinter(const QAbstractItemModel& model, const QList<int>& screenWidths, const QFont& font, int screenDpi);

    // Landscape, 1 cm margins, the job title.
    static void setUp(QPrinter& printer);

    // How the grid falls onto this printer's pages.
    struct Layout {
        int scale = 1;
        int padding = 0;
        int rowHeight = 0;
        int pageWidth = 0;
        int pageHeight = 0;
        QList<int> widths; // printer pixels
        QList<GridPrintLayout::Band> bands;
        int recordsPerPage = 1;
        qint64 pages = 0;
    };
    Layout layout(QPrinter& printer) const;
    qint64 pageCount(QPrinter& printer) const { return layout(printer).pages; }

    // Prints every page; false with the reason when the printer could not start or failed.
    bool print(QPrinter& printer, QString& error) const;

private:
    const QAbstractItemModel& m_model;
    QList<int> m_screenWidths;
    QFont m_font;
    int m_screenDpi;
};
