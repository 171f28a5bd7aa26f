#include "app/passwordmask.h"

#include <QRegularExpression>

QString MaskPasswords(const QString& statement)
{
    // Cheap test first: nearly every statement has no password in it.
    if (!statement.contains(QLatin1String("identified"), Qt::CaseInsensitive))
        return statement;
    // A password is a double-quoted name, a single-quoted literal ('' inside) or a bare word. A
    // quoted one may follow its keyword without a blank (IDENTIFIED BY"pw"), as the server allows.
    static const QRegularExpression pattern(
        QStringLiteral(R"((\bIDENTIFIED\s+BY(?:\s+|(?=["']))(?:VALUES(?:\s+|(?=["'])))?))"
                       R"(("(?:[^"]|"")*"?|'(?:[^']|'')*'?|[^\s;,)]+))"
                       R"((?:(\s+REPLACE(?:\s+|(?=["'])))("(?:[^"]|"")*"?|'(?:[^']|'')*'?|[^\s;,)]+))?)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(statement.size());
    qsizetype last = 0;
    auto it = pattern.globalMatch(statement);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(statement).mid(last, m.capturedStart() - last);
        out += m.captured(1);
        out += QLatin1String("***");
        if (m.capturedLength(3) > 0) {
            out += m.captured(3);
            out += QLatin1String("***");
        }
        last = m.capturedEnd();
    }
    out += QStringView(statement).mid(last);
    return out;
}
