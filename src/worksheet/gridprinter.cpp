/*
 * Prints the model's title row and records onto a QPrinter. layout() derives a scale, padding, row
 * height, column bands and page count from the printer. print() takes each band over all records a
 * page at a time, drawing the title row, then the cells, then the grid lines. Call setUp() first,
 * because the page rectangle it sets feeds the layout.
 */
#include "worksheet/gridprinter.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

const QString GridPrinter::JobTitle = QStringLiteral("-----Grid Data--------->");

GridPrinter::GridPrinter(const QAbstractItemModel& model, const QList<int>& screenWidths, const QFont& font,
                         int screenDpi)
    : m_model(model)
    , m_screenWidths(screenWidths)
    , m_font(font)
    , m_screenDpi(screenDpi > 0 ? screenDpi : 96)
{
}

void GridPrinter::setUp(QPrinter& printer)
{
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    printer.setDocName(JobTitle);
}

GridPrinter::Layout GridPrinter::layout(QPrinter& printer) const
{
    Layout l;
    const int dpi = printer.logicalDpiX();
    // Example: a 600 dpi printer and a 96 dpi screen give round(6.25) = 6, so a 120-pixel column
    // prints 720 pixels wide; the scale is never below 1.
    l.scale = std::max(1, int(std::lround(double(dpi) / m_screenDpi)));
    // The text stands 8 dots of a 600 dpi printer off the cell's corner, whatever the resolution.
    l.padding = std::max(1, 8 * dpi / 600);
    l.rowHeight = QFontMetrics(m_font, &printer).height() + 2 * l.padding;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    l.pageWidth = page.width();
    l.pageHeight = page.height();
    for (const int width : m_screenWidths)
        l.widths.append(std::max(width, 0) * l.scale);
    l.bands = GridPrintLayout::bands(l.widths, l.pageWidth);
    l.recordsPerPage = GridPrintLayout::recordsPerPage(l.pageHeight, l.rowHeight);
    l.pages = GridPrintLayout::pageCount(l.bands.size(), m_model.rowCount(), l.recordsPerPage);
    return l;
}

bool GridPrinter::print(QPrinter& printer, QString& error) const
{
    const Layout l = layout(printer);
    const int records = m_model.rowCount();
    // Having nothing to print counts as success, and no print job is opened.
    if (records == 0 || l.bands.isEmpty())
        return true;
    QPainter painter;
    if (!painter.begin(&printer)) {
        error = QStringLiteral("The printer could not start the print job.");
        return false;
    }
    painter.setFont(m_font);
    const QFontMetrics metrics(m_font, &printer);
    const int ascent = metrics.ascent();
    QPen pen(Qt::black);
    // Lines thicken with the scale, a quarter of it but at least 1 pixel: a scale of 6 gives 1 and
    // a scale of 8 gives 2.
    pen.setWidth(std::max(1, l.scale / 4));
    painter.setPen(pen);

    // One row of a band: the cells' texts, clipped to their cells only when they do not fit.
    auto drawRow = [&](const GridPrintLayout::Band& band, int y, const auto& textOf) {
        int x = 0;
        // The loop stops at the page edge and narrows the last cell to the width that is left, so
        // a column wider than the page is cut there.
        for (int column = band.first; column <= band.last && x < l.pageWidth; ++column) {
            const int width = std::min(l.widths.at(column), l.pageWidth - x);
            const QString text = textOf(column);
            const QRect cell(x, y, width, l.rowHeight);
            if (!text.isEmpty()) {
                const QPoint at(x + l.padding, y + l.padding + ascent);
                // Only text wider than its cell is clipped. The clip ends one padding short of the
                // cell's right edge, which keeps the text off the border line.
                if (metrics.horizontalAdvance(text) + 2 * l.padding > width) {
                    painter.save();
                    painter.setClipRect(cell.adjusted(0, 0, -l.padding, 0));
                    painter.drawText(at, text);
                    painter.restore();
                } else {
                    painter.drawText(at, text);
                }
            }
            x += width;
        }
        // Returns the right edge reached; drawLines uses it as the length of the horizontal rules.
        return x;
    };
    auto drawLines = [&](const GridPrintLayout::Band& band, int rows, int right) {
        // The count of rows includes the title row, so a page of 3 records draws 4 rows and 5
        // horizontal lines.
        const int bottom = rows * l.rowHeight;
        for (int row = 0; row <= rows; ++row)
            painter.drawLine(0, row * l.rowHeight, right, row * l.rowHeight);
        int x = 0;
        painter.drawLine(0, 0, 0, bottom);
        for (int column = band.first; column <= band.last && x < l.pageWidth; ++column) {
            x += std::min(l.widths.at(column), l.pageWidth - x);
            painter.drawLine(x, 0, x, bottom);
        }
    };
    auto cellText = [this](int row, int column) {
        QString text = m_model.index(row, column).data(Qt::DisplayRole).toString();
        // Line breaks become spaces, so a value of several lines stays on its one printed row.
        return text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    };

    bool firstPage = true;
    for (const GridPrintLayout::Band& band : l.bands) {
        for (int start = 0; start < records; start += l.recordsPerPage) {
            // Every page but the first starts with newPage(). If that fails, the painter is ended
            // and the job reports the failure.
            if (!firstPage && !printer.newPage()) {
                painter.end();
                error = QStringLiteral("The printer could not start a new page.");
                return false;
            }
            firstPage = false;
            // The title row repeats at y 0 on every page, and records start one row height below
            // it.
            const int right = drawRow(band, 0, [this](int column) {
                return m_model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            });
            const int end = std::min(records, start + l.recordsPerPage);
            for (int row = start; row < end; ++row)
                drawRow(band, (row - start + 1) * l.rowHeight, [&](int column) { return cellText(row, column); });
            drawLines(band, end - start + 1, right);
        }
    }
    if (!painter.end()) {
        error = QStringLiteral("The print job failed.");
        return false;
    }
    return true;
}
