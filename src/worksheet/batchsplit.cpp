/*
 * Cuts a script by scanning it one character at a time and jumping over each string literal,
 * q-quoted literal, quoted name and comment whole, so no separator inside them is seen. Each piece
 * is classified once, at its first word, by StartsPlsqlUnit. Under the ";" rule a PL/SQL piece
 * ignores the separator and ends only at a slash line. The cut lambda closes a piece and resets
 * that per-piece state.
 */
#include "worksheet/batchsplit.h"

#include "base/tsqld01.h"

namespace batchsplit {

namespace {

// A bracket closes with its mate and any other delimiter with itself, so q'!x!' ends at "!'".
QChar closingOf(QChar open)
{
    switch (open.unicode()) {
    case '[': return u']';
    case '{': return u'}';
    case '(': return u')';
    case '<': return u'>';
    default: return open;
    }
}

bool isBlank(QChar c)
{
    return c.unicode() <= 32;
}

// Whether the line starting at `from` holds only "/" (blanks around it allowed); sets `end` past it.
bool slashLineAt(const QString& s, qsizetype from, qsizetype& end)
{
    qsizetype i = from;
    while (i < s.size() && s.at(i) != u'\n' && isBlank(s.at(i)))
        ++i;
    if (i >= s.size() || s.at(i) != u'/')
        return false;
    ++i;
    while (i < s.size() && s.at(i) != u'\n' && isBlank(s.at(i)))
        ++i;
    if (i < s.size() && s.at(i) != u'\n')
        return false;
    // The line feed is consumed, so the next piece starts on the following line.
    end = i < s.size() ? i + 1 : i;
    return true;
}

} // namespace

bool StartsPlsqlUnit(const QString& statement)
{
    const QString keyword = TSQLD01::GetStatementKeyword(statement, QStringLiteral("--"), QStringLiteral("/*"),
                                                         QStringLiteral("*/"));
    if (keyword == QLatin1String("DECLARE") || keyword == QLatin1String("BEGIN"))
        return true;
    // The code reads the keyword as words joined by "--". The eight characters of "CREATE--" are
    // cut off and only the next word is compared, so "CREATE--TRIGGER--T1" gives "TRIGGER" and
    // true, and "CREATE--TABLE--T" gives false.
    if (!keyword.startsWith(QLatin1String("CREATE--")))
        return false;
    static const char* const units[] = {"PROCEDURE", "FUNCTION", "PACKAGE", "PACKAGE BODY", "TRIGGER", "TYPE",
                                        "EDITIONABLE", "NONEDITIONABLE", "LIBRARY", "JAVA"};
    const QString type = keyword.mid(8).section(QStringLiteral("--"), 0, 0);
    for (const char* unit : units) {
        if (type == QLatin1String(unit))
            return true;
    }
    return false;
}

QStringList Split(const QString& s, const QString& separator)
{
    QStringList pieces;
    if (separator.isEmpty()) {
        if (!s.isEmpty())
            pieces << s;
        return pieces;
    }
    const bool slashRule = separator == QLatin1String(";");
    qsizetype start = 0;
    qsizetype i = 0;
    bool atLineStart = true;
    // Whether the current piece has been checked for a PL/SQL start, and what was found.
    bool checked = false;
    bool plsql = false;
    auto cut = [&](qsizetype end, qsizetype next) {
        pieces << s.mid(start, end - start);
        start = i = next;
        atLineStart = true;
        checked = plsql = false;
    };
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        // This is tested first on each line, so a slash line ends a PL/SQL piece too, and the
        // slash line itself belongs to no piece.
        if (slashRule && atLineStart) {
            qsizetype end = 0;
            if (slashLineAt(s, i, end)) {
                cut(i, end);
                continue;
            }
        }
        // Literals and block comments are jumped over by continue, so a "/" line inside a
        // multi-line literal is never at a line start.
        atLineStart = c == u'\n';
        if (!checked && !isBlank(c) && c != u'-' && c != u'/') {
            // The first word decides; comments before it are skipped by the classifier.
            checked = true;
            // The classifier gets at most 400 characters past the first word: a piece with a
            // 10-character leading comment hands over 410, or the rest of the text if that is
            // shorter.
            plsql = slashRule && StartsPlsqlUnit(s.mid(start, std::min<qsizetype>(n - start, 400 + (i - start))));
        }
        // A q opens a literal only when it does not end a longer name and a delimiter follows the
        // quote. A name ending in q followed by a quote leaves a plain literal.
        if (c == u'\'' || ((c == u'q' || c == u'Q') && i + 2 < n && s.at(i + 1) == u'\''
                           && (i == 0 || !(s.at(i - 1).isLetterOrNumber() || s.at(i - 1) == u'_')))) {
            if (c == u'\'') {
                // '' inside a literal is a quote, so the literal goes on.
                ++i;
                while (i < n) {
                    if (s.at(i) == u'\'') {
                        if (i + 1 < n && s.at(i + 1) == u'\'') {
                            i += 2;
                            continue;
                        }
                        break;
                    }
                    ++i;
                }
                ++i;
            } else {
                const QChar close = closingOf(s.at(i + 2));
                i += 3;
                while (i < n && !(s.at(i) == close && i + 1 < n && s.at(i + 1) == u'\''))
                    ++i;
                i += 2;
            }
            continue;
        }
        if (c == u'"') {
            const qsizetype close = s.indexOf(u'"', i + 1);
            i = close < 0 ? n : close + 1;
            continue;
        }
        if (c == u'-' && i + 1 < n && s.at(i + 1) == u'-') {
            const qsizetype lf = s.indexOf(u'\n', i);
            i = lf < 0 ? n : lf; // the line feed itself starts the next line
            continue;
        }
        if (c == u'/' && i + 1 < n && s.at(i + 1) == u'*') {
            const qsizetype close = s.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
            continue;
        }
        // The separator may be several characters long.
        if (!plsql && QStringView(s).mid(i).startsWith(separator)) {
            cut(i, i + separator.size());
            continue;
        }
        ++i;
    }
    // Example: "a;;b;" gives "a", "" and "b".
    if (start < n)
        pieces << s.mid(start);
    return pieces;
}

} // namespace batchsplit
