#pragma once
// Display columns of a line: East Asian Wide and Fullwidth characters take two columns, every
// other character (a tab too) one. Columns count from 1 and may lie beyond the end of a line.
// Characters below U+1100 are all narrow, so most lines never reach the width table.
#include <QStringView>

namespace SkyColumns {

// 1 or 2 for one code point.
int charWidth(char32_t code);
// The character starting at unit `index` (a surrogate pair read as one code point), with the
// units it takes and its columns.
char32_t charAt(QStringView text, int index, int& units, int& width);
// True when every character of the text takes one column (then column = index + 1).
bool isNarrow(QStringView text);
// The column after the last character.
int endColumn(QStringView text);
// The column at which the unit `index` starts; an index at or past the end counts on in blanks.
int columnOfIndex(QStringView text, int index);
// The unit whose character covers `column` (the start of a wide character for its second
// column); a column past the end gives text.size() + the blanks needed to reach it.
int indexOfColumn(QStringView text, int column);
// A column that does not fall inside a wide character: moved to the character's start when
// `preferLeft`, else just after it.
int snapColumn(QStringView text, int column, bool preferLeft);
// The 0-based display cell of a column with tabs expanded to tabWidth cells each.
int cellOfColumn(QStringView text, int column, int tabWidth);

} // namespace SkyColumns
