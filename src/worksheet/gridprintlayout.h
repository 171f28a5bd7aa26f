#pragma once
// How a result grid goes onto paper: its columns in bands as wide as the page, each band printed over
// every record before the next band starts, a title row at the top of every page. A column wider than
// the page is a band of its own and is cut at the page's edge, so printing always ends.
//
//     const auto bands = GridPrintLayout::bands({300, 500, 2000, 100}, 1000);  // {0,1} {2,2} {3,3}
//     const int perPage = GridPrintLayout::recordsPerPage(pageHeight, rowHeight);
//     const qint64 pages = GridPrintLayout::pageCount(bands.size(), records, perPage);
#include <QList>

namespace GridPrintLayout {

// Columns first..last (counted from 0).
struct Band {
    int first = 0;
    int last = 0;
    bool operator==(const Band&) const = default;
};

// The bands of columns of these widths on a printable width of `pageWidth`. Columns of no width go with
// the band they stand in.
QList<Band> bands(const QList<int>& widths, int pageWidth);
// Records below the title row of one page; at least one, however small the page.
int recordsPerPage(int pageHeight, int rowHeight);
// Pages for `records` records: each band starts on a page of its own.
qint64 pageCount(qsizetype bandCount, qint64 records, int recordsPerPage);

} // namespace GridPrintLayout
