#pragma once
// Scanning with a parser's language description: the lexical state at the end of a line (what the
// line store keeps per line) and the classified token runs of a line (what the view draws).
// Lines are scanned either as QString text or, on the fast path, as ASCII bytes.
#include "editor/skyparser.h"

#include <QStringView>
#include <climits>
#include <string>
#include <vector>

// Lexical states; the value kept per line is the state, plus 1024 * k where k is the block
// comment's index (state 4) or the code of the quote that opened the string (state 8): a string
// closes only at its own quote, so the next line must know which one is open.
enum SkyLexState : int {
    SkyStateNormal = 0,
    SkyStateLineComment = 3,
    SkyStateBlockComment = 4,
    SkyStateMacro = 7,
    SkyStateString = 8,
    SkyStateChar = 9,
};

inline int SkyStateOf(qint32 value) { return value & 0xFF; }
inline int SkyBlockOf(qint32 value) { return value >> 10; }
inline qint32 SkyStateValue(int state, int k)
{
    return state == SkyStateBlockComment || state == SkyStateString ? state + 1024 * k : state;
}

// The units [start, start + length) of one line (QString indices, 0-based) drawn with one attribute.
struct SkyTokenRun {
    int start = 0;
    int length = 0;
    SkyAttrId attr = SkyAttrId::NormalText;
    bool operator==(const SkyTokenRun&) const = default;
};

// What the run lexer carries from one line to the next while the view paints downwards.
struct SkyLexContext {
    int state = SkyStateNormal;
    int block = 0;
    int commentLine = -1; // line on which the open block comment started
    bool macroResumes = false;
    int quote = 0; // the quote that opened the string (state 8)

    // The value to store at the end of a line that ends in this context.
    qint32 value() const { return SkyStateValue(state, state == SkyStateString ? quote : block); }
    // The context at the start of a line whose previous line ended in the given stored value.
    static SkyLexContext fromValue(qint32 value)
    {
        SkyLexContext c;
        c.state = SkyStateOf(value);
        (c.state == SkyStateString ? c.quote : c.block) = SkyBlockOf(value);
        return c;
    }
};

enum class SkyTokenKind : quint8 { Word, Wide, Punctuation, Blank };

struct SkyToken {
    int start = 0; // first unit of the classified text
    int end = 0;   // unit after the run
    SkyTokenKind kind = SkyTokenKind::Blank;
};

class SkyLexer {
public:
    // Copies what it needs from the parser; rebuild after the parser's description changes.
    explicit SkyLexer(const TCustomSkyParser& parser);

    // The stored value at the end of a line, given the value at the end of the line before.
    qint32 lineEndState(QStringView text, qint32 before) const;
    qint32 lineEndState(QLatin1StringView ascii, qint32 before) const;
    // lineEndState of a line edited in place, given its value before the edit (`oldEnd`, for the
    // same `before`): the units [at, at + inserted) replaced `removed`, and blanks may have been
    // added or trimmed at the end. Where only quotes and comment markers decide states, the scans
    // of the old and the new line run side by side until they stand at the same place after the
    // edit in the same state, from where the old value holds: typing costs what lies before the
    // change and up to the next quote or marker, not the whole line.
    qint32 lineEndStateAfterEdit(QStringView text, qint32 before, qint32 oldEnd, int at, QStringView removed,
                                 int inserted) const;
    // Whether the state painting reaches at a line's end is the one lineEndState gives, which
    // holds unless macros continue across lines.
    bool paintingReachesLineStates() const { return m_wrap < 0; }
    // The state the run lexer reaches at the end of a line: what painting carries to the next.
    qint32 paintedEndState(QStringView text, qint32 before) const;
    // Whether lineEndState looks only at quotes and comment markers instead of cutting the line
    // into tokens. It can when no token decides what a quote or marker does: no macros,
    // character literals or escapes, markers and quotes made of punctuation, no marker the start
    // of another, no punctuation word, and no number running over a quote or marker character.
    bool scansStatesAlone() const { return m_statesAlone && !m_parser.hasPunctuationWord(); }

    // Cuts a line into attribute runs covering every unit, continuing the context of the line above.
    void tokenize(QStringView text, int line, SkyLexContext& context, std::vector<SkyTokenRun>& runs) const;
    void tokenize(QLatin1StringView ascii, int line, SkyLexContext& context, std::vector<SkyTokenRun>& runs) const;

    // The token at a unit; with allowBack a word or punctuation run also extends to the left.
    SkyToken nextToken(QStringView text, int column, bool allowBack) const;

private:
    template <typename Ch> qint32 endState(const Ch* s, int n, qint32 before) const;
    template <typename Ch> qint32 statesAloneEndState(const Ch* s, int n, qint32 before) const;
    // Where the quote-and-marker scan stands: its state, its k (block comment or opening quote, as
    // in the stored value) and the next unit to look at.
    struct ScanPoint {
        int state = 0;
        int k = 0;
        int i = 0;
        bool done = false;
    };
    // Moves the quote-and-marker scan to its next stop (or to the line's end: done).
    template <typename Text> void scanStep(const Text& t, ScanPoint& p) const;
    template <typename Ch> qint32 paintedState(const Ch* s, int n, qint32 before) const;
    bool statesAlonePossible() const;
    template <typename Ch> void lexLine(const Ch* s, int n, int line, SkyLexContext& c, std::vector<SkyTokenRun>& runs) const;
    template <typename Ch> int numberEnd(const Ch* s, int n, int st, SkyAttrId& attr, int end) const;
    // A punctuation run reaches no further than column + maxPunctuation.
    template <typename Ch>
    SkyToken tokenAt(const Ch* s, int n, int column, bool allowBack, int maxPunctuation = INT_MAX) const;
    template <typename Ch> bool escaped(const Ch* s, int j, int start) const;
    template <typename Ch> bool literalOpenAt(const Ch* s, int n, int from, int column, int& after) const;
    template <typename Ch> bool lineCommentWithin(const Ch* s, int n, int from, int to, bool skipLiterals) const;
    template <typename Ch> int earliestMarker(const Ch* s, int from, int to) const;

    const TCustomSkyParser& m_parser;
    SkyCharSet m_wordSet, m_stringSet, m_macroSet;
    // The token kind each character code below 256 starts (codes above are all Wide).
    SkyTokenKind m_kinds[256];
    // Punctuation that, outside any open construct, is always drawn as a delimiter by itself.
    bool m_plainDelimiter[128] = {};
    int m_escape = -1, m_wrap = -1, m_char = -1;
    int m_heads[4] = {-1, -1, -1, -1};
    SkyCharSet m_intSets[4];
    bool m_statesAlone = false;
    // Characters a number can start with: digits and the head characters.
    bool m_numberStart[256] = {};
    // Quotes and the first characters of line-comment markers and block-comment openers.
    bool m_stateStop[128] = {};
    std::vector<std::u16string> m_lineComments, m_openers, m_closers;
};
