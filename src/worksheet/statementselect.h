#pragma once
// Picks the text one execution command runs from an editor's lines: the selection (or everything), the
// block of non-blank lines around the caret, or the caret line. Nothing here parses SQL.
#include <QString>
#include <QStringList>
#include <functional>

namespace statementselect {

// The text with its leading blanks and control characters removed; the executor's first step.
QString StripLeading(const QString& text);

// A line empty after trimming characters of code 32 or less.
bool IsBlankLine(const QString& line);

// Execute Selected SQL: the selection, or the whole text when nothing is selected.
QString SelectedSql(const QString& selection, const QStringList& lines);

// Line `i` (counted from 1) of an editor; read one at a time, so a long text is never copied whole.
using LineAt = std::function<QString(int)>;

// Execute Current Statement: the lines around `caretLine` (counted from 1) up to the nearest blank line on
// either side, each ending in CR LF. Empty when the caret line is blank or out of range.
QString CurrentStatement(int lineCount, const LineAt& lineAt, int caretLine);
QString CurrentStatement(const QStringList& lines, int caretLine);

// Execute Current Line: the caret line as it stands; empty when out of range.
QString CurrentLine(const QStringList& lines, int caretLine);

} // namespace statementselect
