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

QString CurrentStatement(const QStringList& lines, int caretLine)
{
    const int c = caretLine - 1;
    if (c < 0 || c >= lines.size() || IsBlankLine(lines.at(c)))
        return {};
    int first = c;
    while (first > 0 && !IsBlankLine(lines.at(first - 1)))
        --first;
    int last = c;
    while (last + 1 < lines.size() && !IsBlankLine(lines.at(last + 1)))
        ++last;
    QString text;
    for (int i = first; i <= last; ++i)
        text += lines.at(i) + QStringLiteral("\r\n");
    return text;
}

QString CurrentLine(const QStringList& lines, int caretLine)
{
    return caretLine >= 1 && caretLine <= lines.size() ? lines.at(caretLine - 1) : QString();
}

} // namespace statementselect
