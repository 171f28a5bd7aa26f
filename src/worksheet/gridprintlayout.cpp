/*
 * Plain arithmetic for printing: columns are split greedily from the left into bands as wide as
 * the page, then records per page and pages are counted.
 */
#include "worksheet/gridprintlayout.h"

#include <algorithm>

namespace GridPrintLayout {

QList<Band> bands(const QList<int>& widths, int pageWidth)
{
    QList<Band> result;
    int column = 0;
    const int count = int(widths.size());
    while (column < count) {
        Band band{column, column};
        int used = std::max(widths.at(column), 0);
        // The first column of a band always goes in: one wider than the page is cut, not skipped.
        while (band.last + 1 < count && used + std::max(widths.at(band.last + 1), 0) <= pageWidth) {
            ++band.last;
            used += std::max(widths.at(band.last), 0);
        }
        result.append(band);
        column = band.last + 1;
    }
    return result;
}

int recordsPerPage(int pageHeight, int rowHeight)
{
    if (rowHeight <= 0)
        return 1;
    // One row goes to the title: a 1000-pixel page with 100-pixel rows takes 9 records.
    return std::max(1, pageHeight / rowHeight - 1);
}

qint64 pageCount(qsizetype bandCount, qint64 records, int recordsPerPage)
{
    if (bandCount <= 0 || records <= 0)
        return 0;
    // Ceiling division: 25 records at 10 a page take 3 pages per band, so 2 bands make 6 pages.
    const qint64 perBand = (records + recordsPerPage - 1) / std::max(recordsPerPage, 1);
    return qint64(bandCount) * perBand;
}

} // namespace GridPrintLayout
