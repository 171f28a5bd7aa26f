/*
 * Maps between UTF-16 unit indexes and the 1-based display columns of one line. Each query first
 * checks whether the text up to the point it needs is below U+1100; then the column is simply the
 * index + 1, which avoids a walk over a long line. Otherwise a Walker steps one character at a
 * time from the start. charAt joins surrogate pairs, and charWidth reads ICU's East Asian Width
 * property. Past the end of the text, each column counts as one blank.
 */
#include "editor/skycolumns.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace SkyColumns {

namespace {

// Walks the characters of a text with their columns.
struct Walker {
    QStringView text;
    int index = 0;
    int column = 1;

    bool atEnd() const { return index >= text.size(); }
    // Units and columns of the character at index.
    void current(int& units, int& width) const { charAt(text, index, units, width); }
    // Must not be called at the end: charAt reads the unit at index.
    void advance()
    {
        int units = 0, width = 0;
        current(units, width);
        index += units;
        column += width;
    }
};

// Whether the first n units are narrow: a column up to n + 1 then lies at index column - 1, so
// a position near the start of a very long line costs what its column costs.
bool narrowBefore(QStringView text, qsizetype n)
{
    return isNarrow(text.first(std::clamp<qsizetype>(n, 0, text.size())));
}

} // namespace

int charWidth(char32_t code)
{
    if (code < 0x1100)
        return 1;
    // Only code points from U+1100 reach ICU; Wide and Fullwidth take two columns, and every other
    // value takes one.
    const int w = u_getIntPropertyValue(UChar32(code), UCHAR_EAST_ASIAN_WIDTH);
    return (w == U_EA_WIDE || w == U_EA_FULLWIDTH) ? 2 : 1;
}

char32_t charAt(QStringView text, int index, int& units, int& width)
{
    const char16_t u = text[index].unicode();
    units = 1;
    width = 1;
    if (u < 0x1100)
        return u;
    char32_t code = u;
    // A high surrogate without a low one after it, and a lone low surrogate, each count as one
    // unit.
    if (QChar::isHighSurrogate(u) && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        code = QChar::surrogateToUcs4(u, text[index + 1].unicode());
        units = 2;
    }
    width = charWidth(code);
    return code;
}

bool isNarrow(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x1100)
            return false;
    return true;
}

int endColumn(QStringView text)
{
    if (isNarrow(text))
        return int(text.size()) + 1;
    Walker w{text};
    while (!w.atEnd())
        w.advance();
    return w.column;
}

int columnOfIndex(QStringView text, int index)
{
    if (index <= 0)
        return 1;
    if (narrowBefore(text, index))
        return index + 1;
    Walker w{text};
    while (!w.atEnd() && w.index < index)
        w.advance();
    // Blanks past the end add one column each. With "日a" and index 4, the walk ends at index 2,
    // column 4, and returns 6.
    return w.column + (index > w.index ? index - w.index : 0);
}

int indexOfColumn(QStringView text, int column)
{
    if (column <= 1)
        return 0;
    if (narrowBefore(text, column - 1))
        return column - 1;
    Walker w{text};
    while (!w.atEnd()) {
        int units = 0, width = 0;
        w.current(units, width);
        if (column < w.column + width)
            return w.index;
        w.advance();
    }
    // With "日a" and column 6, the walk ends at index 2, column 4, and returns 4.
    return w.index + (column - w.column);
}

int snapColumn(QStringView text, int column, bool preferLeft)
{
    if (column <= 1 || narrowBefore(text, column - 1))
        return std::max(column, 1);
    Walker w{text};
    while (!w.atEnd() && w.column < column) {
        int units = 0, width = 0;
        w.current(units, width);
        // With "日" at columns 1-2, column 2 snaps to 1 when preferLeft, else to 3.
        if (column < w.column + width)
            return preferLeft ? w.column : w.column + width;
        w.advance();
    }
    return column;
}

int cellOfColumn(QStringView text, int column, int tabWidth)
{
    const int index = std::min(indexOfColumn(text, column), int(text.size()));
    int tabs = 0;
    for (int i = 0; i < index; ++i)
        if (text[i] == QLatin1Char('\t'))
            ++tabs;
    // Each tab before the column adds tabWidth - 1 cells. With "\tx", column 2 and tab width 4,
    // that gives 1 + 3 = 4.
    return column - 1 + tabs * (tabWidth - 1);
}

} // namespace SkyColumns
