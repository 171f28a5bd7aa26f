/*
 * Finds and replaces text line by line in a document, reading only the lines a search visits. The
 * constructor checks the options once: an empty text or a pattern that does not compile leaves an
 * error, and every search then finds nothing. next and previous walk lines forwards or backwards
 * and hand each line to matchIn or lastMatchIn with the range that applies to it. replaceAll
 * rebuilds the text of a range and expands group references through replacementFor. Text positions
 * count lines from 0 and units within a line; document positions count lines from 1 and use
 * columns.
 */
#include "editor/skysearch.h"

#include "editor/skycolumns.h"

namespace {

// Only the plain-text path uses this; a regular expression carries its case rule in its pattern
// options.
Qt::CaseSensitivity caseOf(const SkySearchOptions& options)
{
    return options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

} // namespace

SkySearch::SkySearch(const TSkyDocument& doc, SkySearchOptions options) : m_doc(doc), m_options(std::move(options))
{
    // An empty text is rejected before anything else, so every search with it returns no match.
    if (m_options.text.isEmpty()) {
        m_error = QStringLiteral("The search text is empty.");
        return;
    }
    // Plain text needs no compiling; for a pattern, only a failed compile sets m_error.
    if (!m_options.regex)
        return;
    m_regex.setPattern(m_options.text);
    m_regex.setPatternOptions(m_options.matchCase ? QRegularExpression::NoPatternOption
                                                  : QRegularExpression::CaseInsensitiveOption);
    if (!m_regex.isValid())
        m_error = m_regex.errorString();
}

QString SkySearch::lineText(int line) const
{
    return m_doc.Lines().Strings(line);
}

// Checks both neighbours, the character before `at` and the one at `at + length`, and a line edge
// counts as a boundary. With whole words on, "emp" is found in "emp x" but not in "temp" when
// IsWordChar accepts 't'.
bool SkySearch::wordBounded(QStringView text, int at, int length) const
{
    if (!m_options.wholeWord)
        return true;
    if (at > 0 && m_doc.IsWordChar(text.at(at - 1)))
        return false;
    const int end = at + length;
    return end >= text.size() || !m_doc.IsWordChar(text.at(end));
}

int SkySearch::matchIn(QStringView text, int from, int end, int& length) const
{
    // A negative or oversized end means the whole line; next asks for every line except the
    // limit's line this way.
    if (end < 0 || end > text.size())
        end = int(text.size());
    if (m_options.regex) {
        // A match that is not word-bounded is retried from one past its start, not its end, so an
        // overlapping bounded match is still found. The search stops once a match would end past
        // `end`.
        for (int at = from; at <= end;) {
            const QRegularExpressionMatch m = m_regex.match(text, at);
            if (!m.hasMatch() || m.capturedEnd() > end)
                return -1;
            const int start = int(m.capturedStart());
            length = int(m.capturedLength());
            if (wordBounded(text, start, length))
                return start;
            at = start + 1;
        }
        return -1;
    }
    length = int(m_options.text.size());
    // Plain text has a fixed length. For "emp" in "temp emp" with whole words, the search finds 1,
    // rejects it, resumes at 2 and returns 5.
    for (qsizetype at = from; at + length <= end;) {
        at = text.indexOf(m_options.text, at, caseOf(m_options));
        if (at < 0 || at + length > end)
            return -1;
        if (wordBounded(text, int(at), length))
            return int(at);
        ++at;
    }
    return -1;
}

int SkySearch::lastMatchIn(QStringView text, int before, int start, int& length) const
{
    before = std::min(before, int(text.size()));
    if (m_options.regex) {
        // The last of the matches found going forwards.
        int last = -1;
        int lastLength = 0;
        int len = 0;
        // Each round restarts one past the last find, so overlapping matches count and the one
        // that starts last wins. Passing `before` as matchIn's end keeps every match inside the
        // range.
        for (int at = start; at <= before;) {
            const int found = matchIn(text, at, before, len);
            if (found < 0)
                break;
            last = found;
            lastLength = len;
            at = found + 1;
        }
        length = lastLength;
        return last;
    }
    length = int(m_options.text.size());
    // Searching backwards from before - length makes any hit end at or before `before`. With
    // before 10 and "emp", the search starts at 7.
    for (qsizetype at = before - length; at >= start;) {
        at = text.lastIndexOf(m_options.text, at, caseOf(m_options));
        if (at < start)
            return -1;
        if (wordBounded(text, int(at), length))
            return int(at);
        --at;
    }
    return -1;
}

SkyMatch SkySearch::next(SkyTextPos from, SkyTextPos limit) const
{
    if (!isValid())
        return {};
    // Lines beyond the document and a negative start line are clamped. `from.index` applies only
    // on from.line and `limit.index` only on limit.line; with the default limit no line equals
    // limit.line, so each line is searched whole.
    const int last = std::min(limit.line, m_doc.LineCount() - 1);
    for (int line = std::max(from.line, 0); line <= last; ++line) {
        const QString text = lineText(line);
        const int start = line == from.line ? from.index : 0;
        // A start index past the line's end skips that line instead of failing.
        if (start > text.size())
            continue;
        int length = 0;
        const int at = matchIn(text, start, line == limit.line ? limit.index : -1, length);
        if (at >= 0)
            return SkyMatch{line, at, length};
    }
    return {};
}

SkyMatch SkySearch::previous(SkyTextPos before, SkyTextPos limit) const
{
    if (!isValid())
        return {};
    // Walks up from before.line, or from the last line when before.line is beyond the document,
    // down to limit.line.
    for (int line = std::min(before.line, m_doc.LineCount() - 1); line >= std::max(limit.line, 0); --line) {
        const QString text = lineText(line);
        const int end = line == before.line ? before.index : int(text.size());
        int length = 0;
        const int at = lastMatchIn(text, end, line == limit.line ? limit.index : 0, length);
        if (at >= 0)
            return SkyMatch{line, at, length};
    }
    return {};
}

SkyMatch SkySearch::exactly(SkyTextPos from, SkyTextPos to) const
{
    // Only one-line ranges qualify. next, bounded at `to`, gives the first match from `from`, and
    // that match counts only if it starts at `from` and ends at `to`. For the range 3:4..3:7 and
    // "emp", the match {3, 4, 3} is returned.
    if (from.line != to.line || to.index < from.index)
        return {};
    const SkyMatch m = next(from, to);
    return m.found() && m.start() == from && m.end() == to ? m : SkyMatch{};
}

QString SkySearch::replacementFor(const SkyMatch& match, const QString& replacement) const
{
    // Without a pattern or without a backslash, the replacement is literal and no second match is
    // run.
    if (!m_options.regex || !replacement.contains(u'\\'))
        return replacement;
    const QString text = lineText(match.line);
    // The line is cut at the match's end and the pattern is anchored at its start. The match found
    // here therefore starts where the original did and cannot run past its end, and its groups
    // feed the backslash references.
    const QRegularExpressionMatch m = m_regex.match(QStringView(text).first(match.index + match.length), match.index,
                                                    QRegularExpression::NormalMatch,
                                                    QRegularExpression::AnchorAtOffsetMatchOption);
    QString out;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        if (c == u'\\' && i + 1 < replacement.size()) {
            const QChar n = replacement.at(i + 1);
            if (n.isDigit()) {
                out += m.captured(n.digitValue());
                ++i;
                continue;
            }
            if (n == u'\\') {
                out += n;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString SkySearch::replaceAll(const QString& replacement, int* count, SkyTextPos from, SkyTextPos to) const
{
    int replaced = 0;
    QString out;
    const int first = std::max(from.line, 0);
    const int last = std::min(to.line, m_doc.LineCount() - 1);
    // Computed once: without a pattern and a backslash, every match gets the same text.
    const bool expand = m_options.regex && replacement.contains(u'\\');
    for (int line = first; line <= last; ++line) {
        if (line > first)
            out += QLatin1String("\r\n");
        const QString text = lineText(line);
        // Only the range's text is returned: the first line from from.index and the last line up
        // to to.index, both capped at the line length, with lines joined by CR LF.
        const int begin = line == first ? std::min(from.index, int(text.size())) : 0;
        const int end = line == to.line ? std::min(to.index, int(text.size())) : int(text.size());
        int at = begin;
        // With an invalid search this loop never runs, and the range is copied unchanged with a
        // count of 0.
        while (isValid() && at <= end) {
            int length = 0;
            const int found = matchIn(text, at, end, length);
            if (found < 0)
                break;
            out += QStringView(text).sliced(at, found - at);
            out += expand ? replacementFor(SkyMatch{line, found, length}, replacement) : replacement;
            ++replaced;
            // With the pattern "x*" on "ab", empty matches at 0, 1 and 2 give "RaRbR" and a count
            // of 3. An empty match at `end` sets `at` past it, so the tail copy below is skipped.
            if (length == 0) {
                // An empty match (a regular expression such as "^") is replaced once, then passed.
                if (found < end)
                    out += text.at(found);
                at = found + 1;
            } else {
                at = found + length;
            }
        }
        if (at < end)
            out += QStringView(text).sliced(at, end - at);
    }
    if (count)
        *count = replaced;
    return out;
}

SkyTextPos SkySearch::endOfText() const
{
    const int last = m_doc.LineCount() - 1;
    // An empty document gives {0, 0}; otherwise the result is the last line, counted from 0, at
    // its length.
    return last < 0 ? SkyTextPos{} : SkyTextPos{last, m_doc.Lines().Length(last)};
}

SkyTextPos SkySearch::toTextPos(SkyPos pos) const
{
    const QString text = m_doc.LineText(pos.line);
    // Document positions count lines from 1 and use columns. The index is capped at the line
    // length, so a column past the end lands at the end.
    return SkyTextPos{pos.line - 1, std::min(SkyColumns::indexOfColumn(text, pos.col), int(text.size()))};
}

SkyPos SkySearch::toSkyPos(SkyTextPos pos) const
{
    // The reverse conversion: the line goes from 0-based back to 1-based, and the index goes back
    // to its column through SkyColumns.
    return SkyPos{SkyColumns::columnOfIndex(m_doc.LineText(pos.line + 1), pos.index), pos.line + 1};
}
