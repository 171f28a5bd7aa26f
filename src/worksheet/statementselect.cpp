/*
 * Every helper treats a character of code 32 or less as blank and counts lines from 1, while
 * QStringList counts from 0, hence the i - 1 in the list overloads.
 */
#include "worksheet/statementselect.h"

namespace statementselect {

QString StripLeading(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).unicode() <= 32)
        ++i;
    return text.mid(i);
}

bool IsBlankLine(const QString& line)
{
    for (const QChar c : line) {
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

QString SelectedSql(const QString& selection, const QStringList& lines)
{
    return selection.isEmpty() ? lines.join(QStringLiteral("\r\n")) : selection;
}

QString CurrentStatement(int lineCount, const LineAt& lineAt, int caretLine)
{
    if (caretLine < 1 || caretLine > lineCount)
        return {};
    // The block grows outward from the caret line: for lines "select 1", "from t", "", "x" and
    // caret 2 it is "select 1\r\nfrom t\r\n", while caret 3 gives an empty string.
    QStringList block{lineAt(caretLine)};
    if (IsBlankLine(block.first()))
        return {};
    for (int i = caretLine - 1; i >= 1; --i) {
        QString line = lineAt(i);
        if (IsBlankLine(line))
            break;
        block.prepend(std::move(line));
    }
    for (int i = caretLine + 1; i <= lineCount; ++i) {
        QString line = lineAt(i);
        if (IsBlankLine(line))
            break;
        block.append(std::move(line));
    }
    return block.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString CurrentStatement(const QStringList& lines, int caretLine)
{
    return CurrentStatement(int(lines.size()), [&lines](int i) { return lines.at(i - 1); }, caretLine);
}

QString CurrentLine(const QStringList& lines, int caretLine)
{
    return caretLine >= 1 && caretLine <= lines.size() ? lines.at(caretLine - 1) : QString();
}

} // namespace statementselect
