/*
 * Lexes one line at a time into coloured runs, and computes the lexer state at a line's end, so
 * that each line can be lexed from the state that the previous line left. The constructor builds
 * per-code tables from the parser, and these are shared by every path: lexLine paints, endState
 * computes only the end state, and when statesAlonePossible holds, the lighter scans
 * statesAloneEndState and scanStep take over. lineEndStateAfterEdit runs the old and new texts of
 * an edited line side by side, and reuses the old end state once both scans agree past the edit. A
 * state value packs a state with a block-comment index or a quote code, through SkyStateValue,
 * SkyStateOf and SkyBlockOf.
 */
#include "editor/skylexer.h"

#include <cstring>

namespace {

template <typename Ch>
inline unsigned unit(Ch c)
{
    // Makes byte texts and UTF-16 texts compare as plain unsigned codes.
    return static_cast<std::make_unsigned_t<Ch>>(c);
}

// Exact search of a marker in s[from, to); the marker lies wholly inside the range.
template <typename Ch>
int findMarker(const Ch* s, int from, int to, const std::u16string& marker)
{
    // An empty marker or a negative start finds nothing.
    const int m = int(marker.size());
    if (m == 0 || from < 0)
        return -1;
    const unsigned first = marker[0];
    for (int i = from; i + m <= to; ++i) {
        if constexpr (sizeof(Ch) == 1) {
            // In a byte text, a marker whose first unit is 128 or above yields -1.
            if (first >= 128)
                return -1;
            // memchr scans only the starts at which the whole marker still fits. With to = 10, m =
            // 2 and i = 3, it looks at 6 bytes, positions 3 to 8.
            const void* hit = std::memchr(s + i, int(first), size_t(to - m + 1 - i));
            if (!hit)
                return -1;
            i = int(static_cast<const Ch*>(hit) - s);
        } else if (unit(s[i]) != first) {
            continue;
        }
        int j = 1;
        while (j < m && unit(s[i + j]) == marker[size_t(j)])
            ++j;
        if (j == m)
            return i;
    }
    return -1;
}

std::vector<std::u16string> markersOf(const QStringList& list)
{
    // Copies the UTF-16 units of each marker into a u16string.
    std::vector<std::u16string> out;
    for (const QString& m : list)
        out.emplace_back(reinterpret_cast<const char16_t*>(m.utf16()), size_t(m.size()));
    return out;
}

// Builds the ASCII text of a word or punctuation run, which never holds characters of 128 or more.
template <typename Ch>
const char* asciiOf(const Ch* s, int start, int end, std::string& buffer)
{
    // For byte text, the pointer goes straight into s and is not NUL-terminated, so callers pass
    // the length. For UTF-16, each unit is narrowed into `buffer`, which the result points into
    // until the next call.
    if constexpr (sizeof(Ch) == 1) {
        return reinterpret_cast<const char*>(s + start);
    } else {
        buffer.resize(size_t(end - start));
        for (int i = start; i < end; ++i)
            buffer[size_t(i - start)] = char(s[i]);
        return buffer.data();
    }
}

} // namespace

SkyLexer::SkyLexer(const TCustomSkyParser& parser) : m_parser(parser)
{
    // Digits plus the parser's alphabet form words. Other codes of 128 or above are Wide, codes 33
    // to 126 are Punctuation, and the rest, including 127, are Blank.
    m_wordSet = SkyCharSet(QStringLiteral("0123456789")).united(parser.alphabetSet());
    for (unsigned c = 0; c < 256; ++c) {
        if (m_wordSet.contains(c))
            m_kinds[c] = SkyTokenKind::Word;
        else if (c >= 128)
            m_kinds[c] = SkyTokenKind::Wide;
        else if (c >= 33 && c <= 126)
            m_kinds[c] = SkyTokenKind::Punctuation;
        else
            m_kinds[c] = SkyTokenKind::Blank;
    }
    m_stringSet = parser.stringSet();
    m_macroSet = parser.macroSet();
    m_escape = TCustomSkyParser::codeOf(parser.EscapeChar());
    m_wrap = TCustomSkyParser::codeOf(parser.MacroWrapChar());
    m_char = TCustomSkyParser::codeOf(parser.Characters());
    // Bases 1, 2 and 4 have head characters, while a base 3 number starts with a digit (see
    // numberEnd).
    for (int base : {1, 2, 4})
        m_heads[base - 1] = TCustomSkyParser::codeOf(parser.IntHeadChar(base));
    for (unsigned c = 33; c <= 126; ++c) {
        // Plain delimiters are punctuation that is neither a special head for the parser nor a
        // number head. lexLine paints runs of them without classifying them.
        m_plainDelimiter[c] = m_kinds[c] == SkyTokenKind::Punctuation && !parser.isSpecialHead((unsigned char)c)
            && int(c) != m_heads[0] && int(c) != m_heads[1] && int(c) != m_heads[3];
    }
    m_lineComments = markersOf(parser.LineComments());
    m_openers = markersOf(parser.BlockCommentOns());
    m_closers = markersOf(parser.BlockCommentOffs());
    for (int base = 1; base <= 4; ++base)
        m_intSets[base - 1] = parser.intSet(base);
    // This must come after the markers, sets and heads above are filled, because
    // statesAlonePossible reads them.
    m_statesAlone = statesAlonePossible();
    for (unsigned c = 0; c < 256; ++c)
        m_numberStart[c] = (c >= '0' && c <= '9') || int(c) == m_heads[0] || int(c) == m_heads[1] || int(c) == m_heads[3];
    // m_stateStop marks the ASCII codes at which the lighter scan must stop: quotes, and the first
    // unit of each line-comment marker and block-comment opener.
    for (unsigned c = 0; c < 128; ++c)
        m_stateStop[c] = m_stringSet.contains(c);
    for (const auto* list : {&m_lineComments, &m_openers})
        for (const std::u16string& marker : *list)
            if (!marker.empty() && marker[0] < 128)
                m_stateStop[marker[0]] = true;
}

bool SkyLexer::statesAlonePossible() const
{
    // The lighter scan is used only with no macro wrap, no escape and no character-literal code.
    // It also needs no ASCII macro start, and string quotes that are punctuation.
    if (m_wrap >= 0 || m_escape >= 0 || m_char >= 0)
        return false;
    for (unsigned c = 0; c < 128; ++c) {
        if (m_macroSet.contains(c) || (m_stringSet.contains(c) && m_kinds[c] != SkyTokenKind::Punctuation))
            return false;
    }
    QString markerChars;
    std::vector<const std::u16string*> markers;
    for (const auto* list : {&m_lineComments, &m_openers}) {
        for (const std::u16string& marker : *list) {
            // Every marker must be non-empty and made of ASCII punctuation that is not a quote.
            if (marker.empty())
                return false;
            for (const char16_t c : marker) {
                if (c >= 128 || m_kinds[c] != SkyTokenKind::Punctuation || m_stringSet.contains(c))
                    return false;
                markerChars += QChar(c);
            }
            markers.push_back(&marker);
        }
    }
    // Where one marker starts another, which one counts depends on how far the token reaches.
    for (const std::u16string* a : markers)
        for (const std::u16string* b : markers)
            if (*a != *b && b->compare(0, a->size(), *a) == 0)
                return false;
    const SkyCharSet markerSet(markerChars);
    // Number heads, and the characters a number may continue over, must not be quotes or marker
    // characters. Base 3 has no head, but its set is always checked.
    for (int base = 1; base <= 4; ++base) {
        const int head = m_heads[base - 1];
        if (base != 3 && head < 0)
            continue;
        if (head >= 0 && (m_stringSet.contains(head) || markerSet.contains(head)))
            return false;
        for (unsigned c = 0; c < 128; ++c)
            if (m_intSets[base - 1].contains(c) && (m_stringSet.contains(c) || markerSet.contains(c)))
                return false;
    }
    return true;
}

// A line-comment marker ends the scan; an opener opens its comment; a quote opens a string that
// the next quote of the same kind closes, or the line end.
template <typename Ch>
qint32 SkyLexer::statesAloneEndState(const Ch* s, int n, qint32 before) const
{
    int state = SkyStateOf(before);
    int k = SkyBlockOf(before); // the comment's index, or the string's quote
    auto startsAt = [s, n](int i, const std::u16string& marker) {
        if (i + int(marker.size()) > n)
            return false;
        for (size_t j = 0; j < marker.size(); ++j)
            if (unit(s[i + int(j)]) != marker[j])
                return false;
        return true;
    };
    int i = 0;
    for (;;) {
        if (state == SkyStateBlockComment) {
            // A block comment ends only at its own closer. Without one, the line ends inside the
            // comment with the same index.
            const int p = k < int(m_closers.size()) ? findMarker(s, i, n, m_closers[size_t(k)]) : -1;
            if (p < 0)
                return SkyStateValue(state, k);
            i = p + int(m_closers[size_t(k)].size());
            state = SkyStateNormal;
            continue;
        }
        if (state == SkyStateString) {
            // A string runs to the next quote of the same code. A string still open at the line
            // end does not carry over.
            while (i < n && int(unit(s[i])) != k)
                ++i;
            if (i >= n)
                return SkyStateNormal;
            ++i;
            state = SkyStateNormal;
            continue;
        }
        // Everything up to the next stop code is skipped.
        while (i < n && !(unit(s[i]) < 128 && m_stateStop[unit(s[i])]))
            ++i;
        if (i >= n)
            return SkyStateNormal;
        if (m_stringSet.contains(s[i])) {
            state = SkyStateString;
            k = int(unit(s[i]));
            ++i;
            continue;
        }
        // A line-comment marker ends the line in Normal.
        for (const std::u16string& marker : m_lineComments)
            if (startsAt(i, marker))
                return SkyStateNormal;
        int opener = -1;
        for (size_t j = 0; j < m_openers.size() && opener < 0; ++j)
            if (startsAt(i, m_openers[j]))
                opener = int(j);
        // A stop code that starts no marker is stepped over by one unit.
        if (opener < 0) {
            ++i;
            continue;
        }
        state = SkyStateBlockComment;
        k = opener;
        i += int(m_openers[size_t(opener)].size());
    }
}

// The same machine as statesAloneEndState, one stop at a time, over any indexable text.
template <typename Text>
void SkyLexer::scanStep(const Text& t, ScanPoint& p) const
{
    // Each call makes one transition and sets p.done when the scan reaches the line end or a line
    // comment.
    const int n = t.size();
    auto startsAt = [&t, n](int i, const std::u16string& marker) {
        if (i + int(marker.size()) > n)
            return false;
        for (size_t j = 0; j < marker.size(); ++j)
            if (t[i + int(j)] != marker[j])
                return false;
        return true;
    };
    if (p.state == SkyStateBlockComment) {
        const std::u16string* closer = p.k < int(m_closers.size()) ? &m_closers[size_t(p.k)] : nullptr;
        // An empty closer, or an index with no closer, leaves the comment open to the line end.
        if (closer && !closer->empty())
            for (int q = p.i; q + int(closer->size()) <= n; ++q)
                if (startsAt(q, *closer)) {
                    p.i = q + int(closer->size());
                    p.state = SkyStateNormal;
                    return;
                }
        p.done = true;
        return;
    }
    if (p.state == SkyStateString) {
        // A string open at the line end returns to Normal with done set.
        while (p.i < n && int(t[p.i]) != p.k)
            ++p.i;
        p.state = SkyStateNormal;
        if (p.i >= n)
            p.done = true;
        else
            ++p.i;
        return;
    }
    while (p.i < n && !(t[p.i] < 128 && m_stateStop[t[p.i]]))
        ++p.i;
    if (p.i >= n) {
        p.done = true;
        return;
    }
    if (m_stringSet.contains(t[p.i])) {
        p.state = SkyStateString;
        p.k = int(t[p.i]);
        ++p.i;
        return;
    }
    for (const std::u16string& marker : m_lineComments)
        if (startsAt(p.i, marker)) {
            p.done = true;
            return;
        }
    for (size_t j = 0; j < m_openers.size(); ++j)
        if (startsAt(p.i, m_openers[j])) {
            p.state = SkyStateBlockComment;
            p.k = int(j);
            p.i += int(m_openers[j].size());
            return;
        }
    ++p.i;
}

namespace {

// A line as it stood before an edit, read through the edited one and the removed units.
struct TextBeforeEdit {
    QStringView now;
    QStringView removed;
    int at;
    int inserted;
    // Example: now "abXYe", at 2, inserted 2 and removed "cd" give an old text of 5 units. old[3]
    // is 'd' from `removed`, and old[4] is now[4], which is 'e'.
    int size() const { return int(now.size()) - inserted + int(removed.size()); }
    char16_t operator[](int i) const
    {
        if (i < at)
            return now[i].unicode();
        if (i < at + int(removed.size()))
            return removed[i - at].unicode();
        return now[i - int(removed.size()) + inserted].unicode();
    }
};

struct TextView {
    QStringView text;
    int size() const { return int(text.size()); }
    char16_t operator[](int i) const { return text[i].unicode(); }
};

} // namespace

qint32 SkyLexer::lineEndStateAfterEdit(QStringView text, qint32 before, qint32 oldEnd, int at, QStringView removed,
                                       int inserted) const
{
    const int state = SkyStateOf(before);
    const int n = int(text.size());
    // Wrap characters, a lighter scan that is not allowed, a state other than these three, edit
    // bounds outside the line, or an edit starting past half the line all go to the full
    // lineEndState.
    if (m_wrap >= 0 || !scansStatesAlone()
        || (state != SkyStateNormal && state != SkyStateBlockComment && state != SkyStateString) || at < 0
        || inserted < 0 || at + inserted > n || at > n / 2)
        return lineEndState(text, before);
    // Blanks neither stop the scan nor decide anything at a stop, so blanks added before the
    // edit or trimmed after it change no state; the old line is read without them.
    const TextView now{text};
    const TextBeforeEdit old{text, removed, at, inserted};
    // Strings do not carry over in this scan, so only a block comment keeps its index.
    const auto valueOf = [](const ScanPoint& p) { return p.state == SkyStateBlockComment ? SkyStateValue(p.state, p.k) : qint32(SkyStateNormal); };
    ScanPoint a{state, SkyBlockOf(before), 0, false};
    ScanPoint b = a;
    // The scan that lags, measured from the end of the edit, always steps next. When both reach
    // the same offset past the edit in the same state, the rest of both lines is the same, so
    // oldEnd stands. For example, with at 2, inserted 3 and one unit removed, a.i = 10 and b.i = 8
    // are both 5 past the edit.
    for (;;) {
        if (a.done)
            return valueOf(a);
        if (b.done)
            break;
        const int ra = a.i - (at + inserted);
        const int rb = b.i - (at + int(removed.size()));
        if (ra >= 0 && ra == rb && a.state == b.state && (a.state == SkyStateNormal || a.k == b.k))
            return oldEnd;
        if (ra <= rb)
            scanStep(now, a);
        else
            scanStep(old, b);
    }
    // The old text ended first, so the new one is scanned alone to its end.
    while (!a.done)
        scanStep(now, a);
    return valueOf(a);
}

template <typename Ch>
qint32 SkyLexer::paintedState(const Ch* s, int n, qint32 before) const
{
    // The runs are thrown away, and only the context is kept. The thread_local buffer is reused
    // per thread without being shared between threads.
    thread_local std::vector<SkyTokenRun> scratch;
    SkyLexContext context = SkyLexContext::fromValue(before);
    lexLine(s, n, 0, context, scratch);
    return context.value();
}

qint32 SkyLexer::paintedEndState(QStringView text, qint32 before) const
{
    return paintedState(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), before);
}

template <typename Ch>
bool SkyLexer::escaped(const Ch* s, int j, int start) const
{
    if (m_escape < 0)
        return false;
    // Counts the escapes directly before j, not going below start, and an odd count escapes. Two
    // escapes before a quote leave it unescaped.
    int count = 0;
    for (int i = j - 1; i >= start && int(unit(s[i])) == m_escape; --i)
        ++count;
    return count % 2 == 1;
}

// Whether a character literal is open at `column` when scanning from `from`; `after` is then
// the unit after its closing quote (or the line end).
template <typename Ch>
bool SkyLexer::literalOpenAt(const Ch* s, int n, int from, int column, int& after) const
{
    if (m_char < 0)
        return false;
    int open = -1;
    // Pairs literal delimiters from `from` up to `column`, and an escaped delimiter does not close
    // an open one. For "q a q b" with the delimiter q and column 3, the literal opened at 0 closes
    // at 4, so none is open.
    for (int j = from; j < column; ++j) {
        if (int(unit(s[j])) != m_char)
            continue;
        if (open < 0)
            open = j;
        else if (!escaped(s, j, open + 1))
            open = -1;
    }
    if (open < 0)
        return false;
    after = n;
    // The literal open at `column` closes at its next unescaped delimiter, or at the line end.
    for (int j = column; j < n; ++j) {
        if (int(unit(s[j])) == m_char && !escaped(s, j, open + 1)) {
            after = j + 1;
            break;
        }
    }
    return true;
}

template <typename Ch>
bool SkyLexer::lineCommentWithin(const Ch* s, int n, int from, int to, bool skipLiterals) const
{
    for (const std::u16string& marker : m_lineComments) {
        // Any occurrence counts, unless skipLiterals is set and it lies inside an open character
        // literal.
        for (int p = findMarker(s, from, to, marker); p >= 0; p = findMarker(s, p + 1, to, marker)) {
            int after = 0;
            if (!skipLiterals || !literalOpenAt(s, n, from, p, after))
                return true;
        }
    }
    return false;
}

// The earliest line-comment marker or block-comment opener in s[from, to); a line-comment marker
// wins a tie.
template <typename Ch>
int SkyLexer::earliestMarker(const Ch* s, int from, int to) const
{
    int best = -1;
    for (const auto* list : {&m_lineComments, &m_openers}) {
        for (const std::u16string& marker : *list) {
            // Once a candidate is found, a later marker must lie wholly before best + size - 1, so
            // it must start strictly earlier. With best = 5 and a marker of length 2, starts up to
            // 4 count.
            const int p = findMarker(s, from, best >= 0 ? std::min(to, best + int(marker.size()) - 1) : to, marker);
            if (p >= 0 && (best < 0 || p < best))
                best = p;
        }
    }
    return best;
}

template <typename Ch>
qint32 SkyLexer::endState(const Ch* s, int n, qint32 before) const
{
    // Without continued macro lines the state at a line's end is whatever painting reaches there.
    // The two-pass scan below judges a quote by the first opener anywhere on the line, so a '/*'
    // inside an earlier string, or a "--" inside an open comment, would colour every later line
    // wrongly: one left-to-right pass cannot disagree with what is drawn.
    if (m_wrap < 0) {
        const int state = SkyStateOf(before);
        if (scansStatesAlone()
            && (state == SkyStateNormal || state == SkyStateBlockComment || state == SkyStateString))
            return statesAloneEndState(s, n, before);
        return paintedState(s, n, before);
    }
    int state = SkyStateOf(before);
    // In a block comment, the packed index is the comment's index. In a string, it is the quote
    // code.
    int k = state == SkyStateBlockComment ? SkyBlockOf(before) : 0;
    int quote = state == SkyStateString ? SkyBlockOf(before) : 0;
    int b = 0;
    bool macroComment = false;

    if (m_wrap >= 0 && state != SkyStateBlockComment && state != SkyStateString) {
        int g = 0;
        while (g < n && unit(s[g]) <= 32)
            ++g;
        // A blank line ends a macro.
        if (g >= n) {
            state = SkyStateNormal;
        } else if (state != SkyStateMacro && !m_macroSet.contains(s[g])) {
            state = SkyStateNormal;
        } else if (int(unit(s[n - 1])) == m_wrap) {
            const int p = earliestMarker(s, state == SkyStateMacro ? g : g + 1, n - 1);
            if (p >= 0) {
                state = SkyStateNormal;
                b = p;
                macroComment = true;
            } else {
                state = SkyStateMacro;
            }
        } else {
            state = SkyStateNormal;
        }
    }
    if (state == SkyStateMacro)
        return SkyStateMacro;

    // Strings: quotes open and close on the line, each string at its own quote; an opener before an
    // opening quote means the quote is commented out, which the comment pass below then finds.
    int firstOpener[8];
    // The first position of each of up to eight openers is found once per line, only when a quote
    // is met. Any further openers are searched each time.
    const int cachedOpeners = std::min(int(m_openers.size()), 8);
    bool openersKnown = false;
    if (state != SkyStateBlockComment && n > 0) {
        while (b < n) {
            if (state == SkyStateString) {
                int j = b;
                // A continued string closes at its quote unless that quote is escaped.
                while (j < n && !(int(unit(s[j])) == quote && !escaped(s, j, b)))
                    ++j;
                if (j >= n)
                    break;
                state = SkyStateNormal;
                b = j + 1;
                continue;
            }
            int q = b;
            while (q < n && !m_stringSet.contains(s[q]))
                ++q;
            if (q >= n)
                break;
            int after = 0;
            // A quote inside an open character literal moves the scan past the literal and ends
            // the string pass.
            if (literalOpenAt(s, n, b, q, after)) {
                b = after;
                break;
            }
            // A line comment before the quote ends the line in Normal.
            if (lineCommentWithin(s, n, b, q, true)) {
                b = n;
                break;
            }
            const int searchStart = b;
            state = SkyStateString;
            quote = int(unit(s[q]));
            b = q + 1;
            if (!openersKnown) {
                for (int i = 0; i < cachedOpeners; ++i)
                    firstOpener[i] = findMarker(s, 0, n, m_openers[size_t(i)]);
                openersKnown = true;
            }
            int commented = -1;
            for (int i = 0; i < int(m_openers.size()) && commented < 0; ++i) {
                const int p = i < cachedOpeners ? firstOpener[i] : findMarker(s, 0, n, m_openers[size_t(i)]);
                if (p >= 0 && p < b)
                    commented = i;
            }
            // An opener found anywhere before the quote's end means the quote is commented out.
            // The string pass gives up, and the comment pass restarts from searchStart.
            if (commented >= 0) {
                state = SkyStateNormal;
                k = commented;
                b = searchStart;
                break;
            }
        }
    }

    if (state == SkyStateString) {
        // A string left open carries over only when the line's last unit is the escape character.
        if (!(m_escape >= 0 && n > 0 && int(unit(s[n - 1])) == m_escape))
            state = SkyStateNormal;
    } else if (!m_openers.empty()) {
        while (b < n) {
            if (state == SkyStateBlockComment) {
                const int p = k < int(m_closers.size()) ? findMarker(s, b, n, m_closers[size_t(k)]) : -1;
                if (p < 0)
                    break;
                state = macroComment ? SkyStateMacro : SkyStateNormal;
                b = p + int(m_closers[size_t(k)].size());
                continue;
            }
            int index = -1;
            int p = -1;
            // The openers are tried in list order from b, and the first one that occurs is taken.
            for (size_t i = 0; i < m_openers.size() && index < 0; ++i) {
                p = findMarker(s, b, n, m_openers[i]);
                if (p >= 0)
                    index = int(i);
            }
            if (index < 0)
                break;
            int after = 0;
            // An opener inside a character literal is skipped.
            if (literalOpenAt(s, n, b, p, after)) {
                b = after;
                continue;
            }
            const int openerEnd = p + int(m_openers[size_t(index)].size());
            // A line-comment marker before the opener's end ends the line in Normal.
            if (lineCommentWithin(s, n, b, openerEnd, false)) {
                b = n;
                break;
            }
            state = SkyStateBlockComment;
            k = index;
            b = openerEnd;
        }
    }

    // Character literals and line comments end with the line.
    if (state != SkyStateNormal && state != SkyStateBlockComment && state != SkyStateMacro
        && state != SkyStateString)
        state = SkyStateNormal;
    return SkyStateValue(state, state == SkyStateString ? quote : k);
}

qint32 SkyLexer::lineEndState(QStringView text, qint32 before) const
{
    return endState(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), before);
}

qint32 SkyLexer::lineEndState(QLatin1StringView ascii, qint32 before) const
{
    return endState(reinterpret_cast<const unsigned char*>(ascii.data()), int(ascii.size()), before);
}

template <typename Ch>
SkyToken SkyLexer::tokenAt(const Ch* s, int n, int column, bool allowBack, int maxPunctuation) const
{
    // Codes of 256 or above are Wide.
    auto kindOf = [this](Ch c) { return unit(c) < 256 ? m_kinds[unit(c)] : SkyTokenKind::Wide; };
    SkyToken t;
    t.start = column;
    t.kind = kindOf(s[column]);
    int e = column + 1;
    // The token extends over units of its own kind.
    if (t.kind == SkyTokenKind::Blank) {
        // A blank run (or a lone DEL) continues over codes up to 32.
        while (e < n && unit(s[e]) <= 32)
            ++e;
    } else {
        // Punctuation is capped at maxPunctuation units only when that is less than what remains
        // of the line. For example, in "a+=b" from column 1 with a large cap, the token is
        // Punctuation over units 1 to 3.
        const int limit = t.kind == SkyTokenKind::Punctuation && maxPunctuation < n - column ? column + maxPunctuation : n;
        while (e < limit && kindOf(s[e]) == t.kind)
            ++e;
        // allowBack also grows the start back over the same kind, except for Wide.
        if (allowBack && t.kind != SkyTokenKind::Wide)
            while (t.start > 0 && kindOf(s[t.start - 1]) == t.kind)
                --t.start;
    }
    t.end = e;
    return t;
}

SkyToken SkyLexer::nextToken(QStringView text, int column, bool allowBack) const
{
    // An out-of-range column gives an empty Blank token.
    if (column < 0 || column >= text.size())
        return SkyToken{column, column, SkyTokenKind::Blank};
    return tokenAt(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), column, allowBack);
}

// Numbers: a head character, or a digit that does not continue a word. Returns the end of the
// number (which may lie past the token) or `end` unchanged when no number starts at `st`.
template <typename Ch>
int SkyLexer::numberEnd(const Ch* s, int n, int st, SkyAttrId& attr, int end) const
{
    const unsigned x = unit(s[st]);
    int base = 0;
    // A digit starts a base 3 number only when it is not preceded by a word character, so the "1"
    // in "x1" stays part of the word.
    if (int(x) == m_heads[0])
        base = 1;
    else if (int(x) == m_heads[1])
        base = 2;
    else if (x >= '0' && x <= '9' && (st == 0 || !m_wordSet.contains(s[st - 1])))
        base = 3;
    else if (int(x) == m_heads[3])
        base = 4;
    if (base == 0)
        return end;
    const SkyCharSet& set = m_intSets[base - 1];
    int e = st + 1;
    // The number continues over the base's integer set, and the attribute is chosen by base, from
    // Int1 onward.
    while (e < n && set.contains(s[e]))
        ++e;
    attr = SkyAttrId(int(SkyAttrId::Int1) + base - 1);
    return e;
}

template <typename Ch>
void SkyLexer::lexLine(const Ch* s, int n, int line, SkyLexContext& c, std::vector<SkyTokenRun>& runs) const
{
    runs.clear();
    // An empty line ends a macro or a string, while a block comment carries on.
    if (n == 0) {
        if (c.state == SkyStateMacro || c.state == SkyStateString)
            c.state = SkyStateNormal;
        return;
    }
    // The closer of an opener found inside a punctuation run is searched after that opener.
    bool openerPending = false;
    int openerEnd = 0;
    std::string buffer;
    // Adjacent runs with the same attribute are merged into one.
    auto addRun = [&](int from, int end, SkyAttrId attr) {
        if (!runs.empty() && runs.back().attr == attr && runs.back().start + runs.back().length == from)
            runs.back().length += end - from;
        else
            runs.push_back({from, end - from, attr});
    };
    // True when `column` is the first non-blank unit of the line.
    auto firstOnLine = [&](int column) {
        int g = 0;
        while (g < n && unit(s[g]) <= 32)
            ++g;
        return g == column;
    };

    // A punctuation run longer than any listed word or marker is plain text whose first character
    // is cut off and drawn alone, and the rest is lexed again: reading only one character more
    // than the longest key keeps a long run of "/" or "'" from costing its length squared.
    const int punctuationCap = int(std::min<qsizetype>(m_parser.longestKey(), n)) + 1;
    int from = 0;
    while (from < n) {
        const SkyToken t = tokenAt(s, n, from, false, punctuationCap);
        const int st = t.start;
        int end = t.end;
        if (c.state == SkyStateNormal && t.kind == SkyTokenKind::Punctuation) {
            // Each plain character of a run would be cut off and drawn as a delimiter in turn.
            int e = st;
            while (e < t.end && m_plainDelimiter[unit(s[e])])
                ++e;
            // Only the leading plain run is painted here, and the rest is lexed again from e.
            if (e > st) {
                addRun(st, e, SkyAttrId::Delimiters);
                from = e;
                continue;
            }
        }
        int block = -1;
        SkyAttrId attr = SkyAttrId::NormalText;
        int cls = SkyClassNormal;
        // Words and punctuation are classified by the parser, which may also return a block index
        // and an attribute.
        if (t.kind == SkyTokenKind::Word || t.kind == SkyTokenKind::Punctuation)
            cls = m_parser.classifyAscii(asciiOf(s, st, t.end, buffer), t.end - st, block, attr);
        // Blanks, wide text, plain words and keywords outside any open construct need no rule
        // but the number test.
        if (c.state == SkyStateNormal && t.kind != SkyTokenKind::Punctuation
            && (cls == SkyClassNormal || cls >= SkyClassWords1)) {
            // A plain or listed word in Normal cancels any pending return to a macro after a
            // comment.
            c.macroResumes = false;
            // Only a plain word whose first unit can start a number is tested.
            if (cls == SkyClassNormal && t.kind == SkyTokenKind::Word && m_numberStart[unit(s[st])])
                end = numberEnd(s, n, st, attr, end);
            addRun(st, end, attr);
            from = end;
            continue;
        }
        const bool punct = t.kind == SkyTokenKind::Punctuation;
        bool number = true;
        // Anything but a block comment or punctuation cancels a pending return to a macro.
        if (cls != SkyClassBlockComment && c.state != SkyStateBlockComment && !punct)
            c.macroResumes = false;

        // The macro rule: starts a macro when first on the line, or continues one.
        auto ruleD = [&]() {
            if (c.state != SkyStateMacro) {
                // A macro character that is not first on the line is plain text.
                if (!firstOnLine(st)) {
                    cls = SkyClassNormal;
                    attr = SkyAttrId::NormalText;
                    return;
                }
                c.state = SkyStateMacro;
            }
            attr = SkyAttrId::Macros;
            // The macro is painted up to the earliest comment marker after it, or to the line end.
            const int p = earliestMarker(s, st + 1, n);
            end = p >= 0 ? p : n;
            // With no marker and a trailing wrap character, the state stays Macro for the next
            // line.
            if (p < 0 && m_wrap >= 0 && int(unit(s[n - 1])) == m_wrap)
                return;
            // When wrap characters exist, a comment that starts here and closes on the same line
            // returns to Macro.
            c.macroResumes = m_wrap >= 0;
            c.state = SkyStateNormal;
            number = false;
        };

        bool handledPunct = false;
        for (;;) {
            if (c.state == SkyStateBlockComment) {
                attr = SkyAttrId::Comments;
                const int searchFrom = openerPending ? std::max(openerEnd, st) : st;
                openerPending = false;
                const int k = c.block;
                const int p = k >= 0 && k < int(m_closers.size()) ? findMarker(s, searchFrom, n, m_closers[size_t(k)]) : -1;
                if (p < 0) {
                    end = n;
                } else {
                    end = p + int(m_closers[size_t(k)].size());
                    // The state returns to Macro only when the comment opened on this line inside
                    // a macro.
                    c.state = c.macroResumes && c.commentLine == line ? SkyStateMacro : SkyStateNormal;
                    c.macroResumes = false;
                    number = false;
                }
                break;
            }
            if (c.state == SkyStateString || (c.state == SkyStateNormal && cls == SkyClassString)) {
                attr = SkyAttrId::Strings;
                const bool opening = c.state != SkyStateString;
                const int scan = opening ? st + 1 : st;
                // A state arriving from an earlier line keeps its quote code.
                if (opening)
                    c.quote = int(unit(s[st]));
                c.state = SkyStateString;
                // Only the opening quote closes: 'q"x' and "it's" are whole strings.
                int j = scan;
                while (j < n && !(int(unit(s[j])) == c.quote && !escaped(s, j, 0)))
                    ++j;
                if (j < n) {
                    c.state = SkyStateNormal;
                    number = false;
                    end = j + 1;
                } else if (m_escape >= 0 && int(unit(s[n - 1])) == m_escape) {
                    // A continued string whose token reaches the line end stops being continued
                    // when the escapes at the end pair up, that is, when there is an even count.
                    if (!opening && end >= n && !escaped(s, n, 0)) {
                        c.state = SkyStateNormal;
                        end = n;
                    }
                } else {
                    // With no escape at the end, the string ends with the line.
                    end = n;
                    c.state = SkyStateNormal;
                }
                break;
            }
            if (c.state == SkyStateChar || (c.state == SkyStateNormal && cls == SkyClassChar)) {
                attr = SkyAttrId::Char;
                const bool opening = c.state != SkyStateChar;
                c.state = SkyStateChar;
                for (int j = opening ? st + 1 : st; j < n; ++j) {
                    if (int(unit(s[j])) != m_char)
                        continue;
                    // A delimiter preceded by exactly one escape does not close the literal, but
                    // one preceded by two escapes does.
                    const bool e1 = j >= 1 && int(unit(s[j - 1])) == m_escape;
                    const bool e2 = e1 && j >= 2 && int(unit(s[j - 2])) == m_escape;
                    if (m_escape < 0 || !e1 || e2) {
                        c.state = SkyStateNormal;
                        number = false;
                        end = j + 1;
                        break;
                    }
                }
                break;
            }
            if (c.state == SkyStateMacro || cls == SkyClassMacro) {
                ruleD();
                break;
            }
            // A line comment paints the rest of the line.
            if (c.state == SkyStateLineComment || (c.state == SkyStateNormal && cls == SkyClassLineComment)) {
                attr = SkyAttrId::Comments;
                end = n;
                c.state = SkyStateNormal;
                number = false;
                break;
            }
            // The token is the opener itself, so the closer is searched from the next token
            // onward.
            if (cls == SkyClassBlockComment) {
                attr = SkyAttrId::Comments;
                c.state = SkyStateBlockComment;
                c.block = block;
                c.commentLine = line;
                break;
            }
            if (punct && !handledPunct) {
                handledPunct = true;
                // Markers inside the run are searched, except in a run that starts with a macro
                // character.
                if (!m_macroSet.contains(s[st])) {
                    int opener = -1, openerAt = -1, commentAt = -1;
                    for (size_t i = 0; i < m_openers.size(); ++i) {
                        const int p = findMarker(s, st, end, m_openers[i]);
                        if (p >= 0 && (openerAt < 0 || p < openerAt)) {
                            openerAt = p;
                            opener = int(i);
                        }
                    }
                    for (const std::u16string& marker : m_lineComments) {
                        const int p = findMarker(s, st, end, marker);
                        if (p >= 0 && (commentAt < 0 || p < commentAt))
                            commentAt = p;
                    }
                    // A marker at the run's start switches the state, and the loop handles that
                    // state.
                    if (commentAt == st) {
                        c.state = SkyStateLineComment;
                        continue;
                    }
                    if (openerAt == st) {
                        c.state = SkyStateBlockComment;
                        c.block = opener;
                        c.commentLine = line;
                        openerPending = true;
                        openerEnd = st + int(m_openers[size_t(opener)].size());
                        continue;
                    }
                    // A marker later in the run cuts the run before it, so that the next token
                    // starts at the marker.
                    if (openerAt > st || commentAt > st)
                        end = (openerAt > st && (commentAt < 0 || openerAt < commentAt)) ? openerAt : commentAt;
                }
                // The run is still unclassified, so only its first character is taken, and that
                // character is classified alone.
                if (cls == SkyClassNormal && attr == SkyAttrId::NormalText) {
                    SkyAttrId single = SkyAttrId::NormalText;
                    int ignored = -1;
                    if (t.end - st > 1) // a one-character run is classified already
                        cls = m_parser.classifyAscii(asciiOf(s, st, st + 1, buffer), 1, ignored, single);
                    end = st + 1;
                    if (cls == SkyClassMacro) {
                        ruleD();
                        // When ruleD did not take the character, it is classified again as a
                        // single character.
                        if (c.state == SkyStateMacro || attr == SkyAttrId::Macros)
                            break;
                        end = st + 1;
                    }
                    if (cls == SkyClassString) {
                        c.state = SkyStateString;
                        c.quote = int(unit(s[st]));
                        attr = SkyAttrId::Strings;
                    } else if (cls == SkyClassChar) {
                        c.state = SkyStateChar;
                        attr = SkyAttrId::Char;
                    } else {
                        // A plain character is painted as a delimiter, and a listed one with the
                        // attribute of its class.
                        attr = cls == SkyClassNormal ? SkyAttrId::Delimiters : TCustomSkyParser::attrOfClass(cls);
                    }
                }
            }
            // Whatever remains in Normal may still start a number.
            if (cls == SkyClassNormal && c.state == SkyStateNormal && number)
                end = numberEnd(s, n, st, attr, end);
            break;
        }
        if (end <= st)
            end = st + 1; // every token advances
        addRun(st, end, attr);
        from = end;
    }
    // Line comments, character literals and numbers never continue onto the next line.
    if (c.state != SkyStateBlockComment && c.state != SkyStateMacro && c.state != SkyStateString)
        c.state = SkyStateNormal;
}

// Lexes UTF-16 text with the same template that the Latin-1 overload below uses.
void SkyLexer::tokenize(QStringView text, int line, SkyLexContext& context, std::vector<SkyTokenRun>& runs) const
{
    lexLine(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), line, context, runs);
}

void SkyLexer::tokenize(QLatin1StringView ascii, int line, SkyLexContext& context,
                        std::vector<SkyTokenRun>& runs) const
{
    // Byte text is read as unsigned char, so codes of 128 or above keep their table entries.
    lexLine(reinterpret_cast<const unsigned char*>(ascii.data()), int(ascii.size()), line, context, runs);
}
