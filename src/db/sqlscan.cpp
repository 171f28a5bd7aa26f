/*
 * A small lexer cuts SQL text into words, quoted names, strings and single punctuation characters,
 * skipping blanks and comments, and every SqlScan function walks its tokens. These functions find
 * the named parameters, read the first keyword, test for empty text, and tell whether a query
 * reads one plain table with a plain select list. singleTable records the offset of FROM and of a
 * lone leading star. withRowId uses those offsets to add a row-identifier column, so it needs a
 * result that singleTable produced from the same text.
 */
#include "db/sqlscan.h"

#include "base/ttools01.h"

namespace db {

namespace {

// Besides letters, digits and underscore, $ and # and every non-ASCII character continue a name.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c.unicode() >= 128;
}

// One token of a text: a word, a quoted name, a string, a punctuation character. Comments and blanks are
// skipped. Enough to find keywords and the FROM clause at the outer level.
struct Token {
    enum Kind { End, Word, QuotedName, String, Punct } kind = End;
    // Offsets into the lexed text, with end one past the token's last character.
    qsizetype begin = 0;
    qsizetype end = 0;
};

// Holds a reference to the text, so the text must outlive the lexer.
class Lexer {
public:
    explicit Lexer(const QString& text) : m_text(text) {}

    Token next()
    {
        skipBlanksAndComments();
        Token t;
        t.begin = m_pos;
        const qsizetype n = m_text.size();
        if (m_pos >= n) {
            t.kind = Token::End;
            t.end = m_pos;
            return t;
        }
        const QChar c = m_text.at(m_pos);
        // A q, Q, n or N starts a string only when isQuoteStart finds the quote after the prefix;
        // otherwise the letter falls through to a word.
        if ((c == u'q' || c == u'Q' || c == u'n' || c == u'N') && isQuoteStart(m_pos)) {
            t.kind = Token::String;
            m_pos = skipString(m_pos);
        } else if (c == u'\'') {
            t.kind = Token::String;
            m_pos = skipString(m_pos);
        } else if (c == u'"') {
            t.kind = Token::QuotedName;
            m_pos = skipQuotedName(m_pos);
        } else if (isNameChar(c)) {
            t.kind = Token::Word;
            while (m_pos < n && isNameChar(m_text.at(m_pos)))
                ++m_pos;
        } else {
            // Every other character, such as ':', ';', '(' or '.', is a token of its own.
            t.kind = Token::Punct;
            ++m_pos;
        }
        t.end = m_pos;
        return t;
    }

    qsizetype pos() const { return m_pos; }

    void skipBlanksAndComments()
    {
        const qsizetype n = m_text.size();
        while (m_pos < n) {
            const QChar c = m_text.at(m_pos);
            if (c.unicode() <= 32) {
                ++m_pos;
            } else if (c == u'-' && m_pos + 1 < n && m_text.at(m_pos + 1) == u'-') {
                while (m_pos < n && m_text.at(m_pos) != u'\n')
                    ++m_pos;
            } else if (c == u'/' && m_pos + 1 < n && m_text.at(m_pos + 1) == u'*') {
                const qsizetype close = m_text.indexOf(QLatin1String("*/"), m_pos + 2);
                m_pos = close < 0 ? n : close + 2;
            } else {
                break;
            }
        }
    }

    // q'[...]', Q'{...}', n'...', nq'<...>'
    bool isQuoteStart(qsizetype at) const
    {
        const qsizetype n = m_text.size();
        qsizetype p = at;
        if (m_text.at(p) == u'n' || m_text.at(p) == u'N')
            ++p;
        if (p < n && (m_text.at(p) == u'q' || m_text.at(p) == u'Q'))
            ++p;
        // A prefix letter inside a word, as in seq'..., does not start a string.
        if (at > 0 && isNameChar(m_text.at(at - 1)))
            return false;
        // For nq'<a>' p moves past n and q to the quote and the answer is true. For name p stops
        // on the a, so the answer is false.
        return p > at && p < n && m_text.at(p) == u'\'';
    }

    qsizetype skipString(qsizetype at) const
    {
        const qsizetype n = m_text.size();
        qsizetype p = at;
        bool qQuote = false;
        // Walks from the prefix to the opening quote and notes whether the prefix holds a q. For a
        // plain '...' string the loop ends at once.
        while (p < n && m_text.at(p) != u'\'') {
            if (m_text.at(p) == u'q' || m_text.at(p) == u'Q')
                qQuote = true;
            ++p;
        }
        ++p; // the opening quote
        // q-quoted text ends only at the closing bracket directly followed by a quote, so quotes
        // inside it need no doubling. In q'[it's]' the text ends after ]' and the inner quote is
        // kept.
        if (qQuote && p < n) {
            QChar open = m_text.at(p);
            QChar close = open;
            if (open == u'[') close = u']';
            else if (open == u'{') close = u'}';
            else if (open == u'(') close = u')';
            else if (open == u'<') close = u'>';
            for (++p; p + 1 < n; ++p) {
                if (m_text.at(p) == close && m_text.at(p + 1) == u'\'')
                    return p + 2;
            }
            return n;
        }
        // A doubled quote is an escaped quote and does not end the string. An unclosed string runs
        // to the end of the text.
        while (p < n) {
            if (m_text.at(p) == u'\'') {
                if (p + 1 < n && m_text.at(p + 1) == u'\'') {
                    p += 2;
                    continue;
                }
                return p + 1;
            }
            ++p;
        }
        return n;
    }

    qsizetype skipQuotedName(qsizetype at) const
    {
        // A quoted name has no escape, so the next double quote closes it.
        const qsizetype close = m_text.indexOf(u'"', at + 1);
        return close < 0 ? m_text.size() : close + 1;
    }

private:
    const QString& m_text;
    qsizetype m_pos = 0;
};

QString upperWord(const QString& text, const Token& t)
{
    // Keyword lists are compared against this upper-cased form.
    return Ttools01::UpperText(text.mid(t.begin, t.end - t.begin));
}

// Whether every item of the select list names a table column as it stands (a column, q.column, *, q.*).
// An edit is written back under the result's column name, so an alias or an expression would have it
// land in the wrong column ("select name as id, id as name", "select sal*12 sal").
bool plainSelectList(const QString& sql, qsizetype fromPos)
{
    Lexer lexer(sql);
    // The first token is taken to be SELECT, as singleTable has checked.
    lexer.next(); // SELECT
    // At the start of an item or after a dot, only a name or * may come. After a name only a dot
    // or a comma may come, and after * only a comma. For "select a, t.b from t" the state ends at
    // AfterName, so the list passes; in "select sal*12 sal" the * after a name refuses it.
    enum { ItemStart, AfterName, AfterDot, AfterStar } at = ItemStart;
    for (Token t = lexer.next(); t.kind != Token::End && t.begin < fromPos; t = lexer.next()) {
        const QChar c = t.kind == Token::Punct ? sql.at(t.begin) : QChar();
        // A word that starts with a digit is a number, not a name.
        const bool name = t.kind == Token::QuotedName || (t.kind == Token::Word && !sql.at(t.begin).isDigit());
        switch (at) {
        case ItemStart:
        case AfterDot:
            if (name)
                at = AfterName;
            else if (c == u'*')
                at = AfterStar;
            else
                return false;
            break;
        case AfterName:
            if (c == u'.')
                at = AfterDot;
            else if (c == u',')
                at = ItemStart;
            else
                return false;
            break;
        case AfterStar:
            if (c != u',')
                return false;
            at = ItemStart;
            break;
        }
    }
    // An empty list, or one that ends on a dot or a comma, is refused.
    return at == AfterName || at == AfterStar;
}

} // namespace

QList<ParamRef> SqlScan::params(const QString& sql)
{
    QList<ParamRef> result;
    Lexer lexer(sql);
    for (Token t = lexer.next(); t.kind != Token::End; t = lexer.next()) {
        // Colons inside strings, quoted names and comments never get here, because the lexer takes
        // those whole.
        if (t.kind != Token::Punct || sql.at(t.begin) != u':')
            continue;
        // Directly after the colon: a name (":=" and ": name" are not parameters).
        const qsizetype start = t.end;
        qsizetype end = start;
        while (end < sql.size() && isNameChar(sql.at(end)))
            ++end;
        // ":=" and ": name" have no name character right after the colon.
        if (end == start)
            continue;
        const QString spelling = sql.mid(start, end - start);
        // Names compare upper-cased, so ":id ... :ID ... :id" gives one parameter ID with the
        // spellings id and ID. Parameters keep the order of their first appearance.
        const QString name = Ttools01::UpperText(spelling);
        auto it = std::find_if(result.begin(), result.end(), [&](const ParamRef& p) { return p.name == name; });
        if (it == result.end())
            result.append({name, {spelling}});
        else if (!it->spellings.contains(spelling))
            it->spellings.append(spelling);
        // Consumes the name's token, so the loop goes on after it.
        lexer.next(); // the name itself
    }
    return result;
}

QString SqlScan::firstKeyword(const QString& sql)
{
    Lexer lexer(sql);
    const Token t = lexer.next();
    // Leading blanks and comments are skipped. Text that starts with anything but a word, such as
    // "(select", gives an empty string.
    return t.kind == Token::Word ? upperWord(sql, t) : QString();
}

bool SqlScan::isDdlKeyword(const QString& keyword)
{
    static const QStringList ddl{QStringLiteral("CREATE"), QStringLiteral("ALTER"),  QStringLiteral("DROP"),
                                 QStringLiteral("TRUNCATE"), QStringLiteral("RENAME"), QStringLiteral("GRANT"),
                                 QStringLiteral("REVOKE"), QStringLiteral("COMMENT")};
    // Matching is exact, so the keyword must already be upper-case, as firstKeyword returns it.
    return ddl.contains(keyword);
}

bool SqlScan::isBlank(const QString& sql)
{
    Lexer lexer(sql);
    // Empty text, or text of only blanks, comments and semicolons, is blank.
    for (Token t = lexer.next(); t.kind != Token::End; t = lexer.next()) {
        if (t.kind != Token::Punct || sql.at(t.begin) != u';')
            return false;
    }
    return true;
}

SingleTable SqlScan::singleTable(const QString& sql)
{
    SingleTable result;
    Lexer lexer(sql);
    Token t = lexer.next();
    // Here and at every refusal below the result is a default SingleTable, and ok is set only at
    // the end.
    if (t.kind != Token::Word || upperWord(sql, t) != QLatin1String("SELECT"))
        return {};

    static const QStringList refused{QStringLiteral("DISTINCT"), QStringLiteral("UNIQUE"),
                                     QStringLiteral("GROUP"),    QStringLiteral("UNION"),
                                     QStringLiteral("INTERSECT"), QStringLiteral("MINUS"),
                                     QStringLiteral("EXCEPT"),   QStringLiteral("JOIN"),
                                     QStringLiteral("CONNECT"),  QStringLiteral("HAVING")};
    // A row made by an aggregate stands for many table rows.
    static const QStringList aggregates{QStringLiteral("COUNT"), QStringLiteral("SUM"), QStringLiteral("AVG"),
                                        QStringLiteral("MIN"),   QStringLiteral("MAX"), QStringLiteral("LISTAGG"),
                                        QStringLiteral("GROUP_CONCAT"), QStringLiteral("STDDEV"),
                                        QStringLiteral("VARIANCE"), QStringLiteral("MEDIAN")};
    static const QStringList clauseStart{QStringLiteral("WHERE"), QStringLiteral("ORDER"),
                                         QStringLiteral("FOR"), QStringLiteral("START"),
                                         QStringLiteral("LIMIT"), QStringLiteral("OFFSET"),
                                         QStringLiteral("FETCH")};
    // depth counts open parentheses, so that words in function arguments and sub-queries skip the
    // stage logic. listTokens counts select-list tokens at depth 0.
    int depth = 0;
    int listTokens = 0;
    enum { SelectList, FromTable, AfterTable, Rest } stage = SelectList;
    for (t = lexer.next(); t.kind != Token::End; t = lexer.next()) {
        if (t.kind == Token::Punct) {
            const QChar c = sql.at(t.begin);
            if (c == u';' && depth == 0)
                continue;
            // A sub-query source, a second table, a database link: not one plain table.
            if (stage == FromTable || stage == AfterTable)
                return {};
            if (stage == SelectList && depth == 0 && ++listTokens == 1 && c == u'*')
                result.starBegin = t.begin;
            if (c == u'(')
                ++depth;
            else if (c == u')')
                --depth;
            continue;
        }
        const QString word = t.kind == Token::Word ? upperWord(sql, t) : QString();
        // Refused words count at any depth, because this test comes before the depth check.
        if (refused.contains(word))
            return {};
        if (depth > 0)
            continue;
        switch (stage) {
        case SelectList:
            if (aggregates.contains(word))
                return {};
            if (word == QLatin1String("FROM")) {
                if (listTokens != 1)
                    result.starBegin = -1;
                result.fromPos = t.begin;
                stage = FromTable;
            } else {
                ++listTokens;
            }
            break;
        case FromTable: {
            // A quoted name may name the table, but a string may not.
            if (t.kind == Token::String)
                return {};
            // schema.table, "schema"."table"
            qsizetype end = t.end;
            while (end < sql.size() && sql.at(end) == u'.') {
                qsizetype p = end + 1;
                if (p < sql.size() && sql.at(p) == u'"') {
                    const qsizetype close = sql.indexOf(u'"', p + 1);
                    if (close < 0)
                        return {};
                    p = close + 1;
                } else {
                    while (p < sql.size() && isNameChar(sql.at(p)))
                        ++p;
                }
                if (p == end + 1)
                    return {};
                end = p;
            }
            result.table = sql.mid(t.begin, end - t.begin);
            result.qualifier = result.table;
            // Moves the lexer past the qualified name, so its dots are not seen as punctuation.
            while (lexer.pos() < end)
                lexer.next();
            stage = AfterTable;
            break;
        }
        case AfterTable:
            if (clauseStart.contains(word)) {
                stage = Rest;
            } else if (word == QLatin1String("AS")) {
                break;
            } else if (result.qualifier == result.table && (t.kind == Token::Word || t.kind == Token::QuotedName)) {
                result.qualifier = sql.mid(t.begin, t.end - t.begin);
            } else {
                return {};
            }
            break;
        case Rest:
            // After a clause keyword only refused words and unbalanced text matter.
            break;
        }
    }
    // Text with no FROM, or with FROM but no table after it, is refused.
    if (stage != AfterTable && stage != Rest)
        return {};
    if (!plainSelectList(sql, result.fromPos))
        return {};
    result.ok = true;
    return result;
}

QString SqlScan::withRowId(const QString& sql, const SingleTable& table, const QString& rowId)
{
    QString out = sql;
    const QString column = QStringLiteral(", ") + table.qualifier + u'.' + rowId + u' ';
    // Inserts before FROM first; the star lies before FROM, so its offset stays valid. With
    // "select * from emp e", qualifier e and rowid, the text becomes "select e.* , e.rowid from
    // emp e".
    out.insert(table.fromPos, column);
    if (table.starBegin >= 0)
        out.replace(table.starBegin, 1, table.qualifier + QStringLiteral(".*"));
    return out;
}

} // namespace db
