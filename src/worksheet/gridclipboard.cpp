/*
 * Builds TAB-separated clipboard text from a grid selection. Callbacks supplied by the caller
 * report what is selected, each cell's value and each column's title, and every value is quoted
 * the way a spreadsheet would quote it.
 */
#include "worksheet/gridclipboard.h"

namespace GridClipboard {

QString CellText(const QString& value)
{
    const bool quote = value.contains(u'\t') || value.contains(u'\n') || value.contains(u'\r')
        || value.startsWith(u'"');
    if (!quote)
        return value;
    // Example: a value starting with a quote, "5", becomes """5""".
    return u'"' + QString(value).replace(QLatin1String("\""), QLatin1String("\"\"")) + u'"';
}

QString SelectionText(const QList<int>& rows, const QList<int>& columns,
                      const std::function<bool(int row, int column)>& selected,
                      const std::function<Cell(int row, int column)>& cell,
                      const std::function<QString(int column)>& title, bool withTitles)
{
    QString text;
    auto addLine = [&text, &columns](const std::function<QString(int)>& valueOf) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (i > 0)
                text += u'\t';
            text += CellText(valueOf(columns.at(i)));
        }
        text += u'\n';
    };
    if (withTitles)
        addLine(title);
    for (const int row : rows) {
        // An unselected cell of a listed row and column still gives an empty field, so every line
        // holds the same number of TABs.
        addLine([&](int column) {
            if (!selected(row, column))
                return QString();
            const Cell c = cell(row, column);
            return c.null ? QString() : c.text;
        });
    }
    return text;
}

} // namespace GridClipboard
