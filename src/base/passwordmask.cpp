#include "base/passwordmask.h"

#include <QRegularExpression>
#include <QStringMatcher>

namespace {

// Qt's regular expressions match nothing in text that holds a lone surrogate half, which would
// leave a password in the clear: such halves become U+FFFD (the length stays the same).
QString withoutLoneSurrogates(const QString& text)
{
    if (QStringView(text).isValidUtf16())
        return text;
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

} // namespace

QString MaskPasswords(const QString& original)
{
    // Cheap test first: nearly every statement has no password in it (a batch logs thousands a second).
    static const QStringMatcher keyword(QStringLiteral("identified"), Qt::CaseInsensitive);
    if (keyword.indexIn(original) < 0)
        return original;
    const QString statement = withoutLoneSurrogates(original);
    // A password is a double-quoted name, a single-quoted literal ('' inside) or a bare word, which ends
    // where a comment or a quote starts: in a statement quoted inside a literal ('... identified by pw'),
    // the quote after the word closes that literal and stays. A quoted one may follow its keyword without a
    // blank (IDENTIFIED BY"pw"), as the server allows. A comment counts as a blank wherever a blank may stand, as it does for the server;
    // the quantifiers never give back, so a long run of dashes or stars cannot make the match slow.
    static const QString gap = QStringLiteral(R"((?:\s++|--[^\n]*+|/\*(?:[^*]++|\*(?!/))*+(?:\*/|\z))++)");
    static const QString afterKeyword = QStringLiteral(R"((?:%1|(?=["'])))").arg(gap);
    static const QString password =
        QStringLiteral(R"(("(?:[^"]|"")*+"?|'(?:[^']|'')*+'?|(?:(?!--|/\*)[^\s;,)'"])++))");
    static const QRegularExpression pattern(
        QStringLiteral(R"((\bIDENTIFIED%1BY%2(?:VALUES%2)?))").arg(gap, afterKeyword) + password
            + QStringLiteral(R"((?:(%1REPLACE%2))").arg(gap, afterKeyword) + password + QStringLiteral(")?"),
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
