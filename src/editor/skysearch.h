#pragma once
// Finding and replacing in a TSkyDocument where the text lies: each step reads the lines from a
// position on, never a copy of the rest of the text, so a Find Next in the middle of a 100 MB script
// costs what the way to the next match costs. A match lies within one line.
//
//     SkySearch search(doc, {"emp", /*matchCase*/ false});
//     SkyMatch m = search.next({0, 0});                 // from the top
//     while (m.found()) m = search.next(m.end());
//     const QString text = search.replaceAll("dept", &count);   // for SetTextUndoable
#include "editor/skydocument.h"

#include <QRegularExpression>
#include <QString>

struct SkySearchOptions {
    QString text;
    bool matchCase = false;
    bool wholeWord = false; // the match has no word character (TSkyDocument::IsWordChar) on either side
    bool regex = false;     // `text` is a regular expression; the replacement may use \0 .. \9
};

// A place in the text: line from 0, unit index in the line.
struct SkyTextPos {
    int line = 0;
    int index = 0;
    bool operator==(const SkyTextPos&) const = default;
    bool operator<(const SkyTextPos& o) const { return line != o.line ? line < o.line : index < o.index; }
    bool operator<=(const SkyTextPos& o) const { return !(o < *this); }
};

struct SkyMatch {
    int line = -1;
    int index = 0;
    int length = 0;
    bool found() const { return line >= 0; }
    SkyTextPos start() const { return {line, index}; }
    SkyTextPos end() const { return {line, index + length}; }
};

class SkySearch {
public:
    SkySearch(const TSkyDocument& doc, SkySearchOptions options);

    // False for an empty search text or a regular expression that does not compile (see error()).
    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // The first match that starts at or after `from` and ends no later than `limit` (default: the end).
    SkyMatch next(SkyTextPos from, SkyTextPos limit = {INT_MAX, INT_MAX}) const;
    // The last match that ends no later than `before` and starts at or after `limit`.
    SkyMatch previous(SkyTextPos before, SkyTextPos limit = {0, 0}) const;
    // The match that covers exactly `from`..`to`, if there is one (Replace checks the selection with it).
    SkyMatch exactly(SkyTextPos from, SkyTextPos to) const;
    // What a match is replaced by: `replacement`, with \0 .. \9 filled in for a regular expression.
    QString replacementFor(const SkyMatch& match, const QString& replacement) const;
    // The text from `from` to `to` (default: all of it) with every match in it replaced, lines
    // joined by CR LF; `count` receives the number of matches.
    QString replaceAll(const QString& replacement, int* count, SkyTextPos from = {0, 0},
                       SkyTextPos to = {INT_MAX, INT_MAX}) const;

    // The last position of the text, and a document position as a text position and back.
    SkyTextPos endOfText() const;
    SkyTextPos toTextPos(SkyPos pos) const;
    SkyPos toSkyPos(SkyTextPos pos) const;

private:
    // The first match in line `line` starting at or after `from` and ending no later than `end`
    // (-1 for none), with its length; `text` is the line.
    int matchIn(QStringView text, int from, int end, int& length) const;
    int lastMatchIn(QStringView text, int before, int start, int& length) const;
    bool wordBounded(QStringView text, int at, int length) const;
    QString lineText(int line) const;

    const TSkyDocument& m_doc;
    SkySearchOptions m_options;
    QRegularExpression m_regex;
    QString m_error;
};
