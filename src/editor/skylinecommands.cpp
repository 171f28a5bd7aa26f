/*
 * Line commands for a TSkyDocument: deleting blank lines, shifting lines by one space, changing
 * case, and toggling "--" line comments. Each command takes the selection's lines (or the caret's
 * line), edits them as a QStringList, and writes them back through ReplaceLines, which selects a
 * span and replaces it in one ReplaceSelection call. Afterwards the command sets the selection and
 * caret again. Positions are SkyPos{col, line}, with column 1 at a line's start.
 */
#include "editor/skylinecommands.h"

#include "base/ttools01.h"

namespace {

// An inclusive range of lines.
struct Lines {
    int first;
    int last;
};

// The selection's lines, or the caret's line.
Lines selectedLines(const TSkyDocument& doc)
{
    if (!doc.HasSelection())
        return {doc.Caret().line, doc.Caret().line};
    return {doc.SelBegin().line, doc.SelEnd().line};
}

QStringList linesOf(const TSkyDocument& doc, Lines range)
{
    QStringList lines;
    lines.reserve(range.last - range.first + 1);
    for (int line = range.first; line <= range.last; ++line)
        lines.append(doc.LineText(line));
    return lines;
}

bool isBlank(const QString& line)
{
    // Every unit with code 32 or below counts as blank (spaces, tabs, control characters), so an
    // empty line is blank too.
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() <= 32; });
}

// The commented form of a line: "--" at its start after its indentation, or -1 when it has none.
qsizetype commentAt(const QString& line)
{
    qsizetype at = 0;
    while (at < line.size() && (line.at(at) == u' ' || line.at(at) == u'\t'))
        ++at;
    // mid returns fewer units near the line's end, so a line ending in a single '-' gives -1.
    return line.mid(at, 2) == QLatin1String("--") ? at : -1;
}

} // namespace

namespace skylines {

void ReplaceLines(TSkyDocument& doc, int first, int last, const QStringList& lines)
{
    const int count = doc.LineCount();
    const QLatin1String crlf("\r\n");
    QString text;
    SkyPos from{1, first};
    SkyPos to;
    if (last < count) {
        // Through the line break after the last line, so that no line or every line can take its place.
        to = SkyPos{1, last + 1};
        for (const QString& line : lines)
            text += line + crlf;
    } else if (first > 1) {
        // The last line has no break after it: take the one before the first line instead.
        from = SkyPos{doc.LineEndCol(first - 1), first - 1};
        to = SkyPos{doc.LineEndCol(last), last};
        for (const QString& line : lines)
            text += crlf + line;
    } else {
        to = SkyPos{doc.LineEndCol(last), last};
        text = lines.join(crlf);
    }
    doc.SetSelection(from, to);
    doc.ReplaceSelection(text);
}

bool DeleteBlankLines(TSkyDocument& doc)
{
    // A selection within one line is left alone and reports false; every other path reports true.
    if (!doc.HasSelection() || doc.SelBegin().line == doc.SelEnd().line)
        return false;
    const Lines range = selectedLines(doc);
    QStringList kept = linesOf(doc, range);
    kept.removeIf(isBlank);
    // No blank line in the range: true without an edit.
    if (kept.size() == range.last - range.first + 1)
        return true;
    ReplaceLines(doc, range.first, range.last, kept);
    if (kept.isEmpty()) {
        // The min keeps the caret on an existing line when the removed lines ended the document.
        doc.SetCaret(SkyPos{1, std::min(range.first, doc.LineCount())});
        doc.CollapseSelection(doc.Caret());
        return true;
    }
    // The kept lines now fill first..first + kept - 1; they are selected whole.
    const int last = range.first + int(kept.size()) - 1;
    doc.SetSelection(SkyPos{1, range.first}, SkyPos{doc.LineEndCol(last), last});
    doc.SetCaret(doc.SelActive());
    return true;
}

void IncreaseBlank(TSkyDocument& doc)
{
    if (!doc.HasSelection()) {
        const SkyPos caret = doc.Caret();
        ReplaceLines(doc, caret.line, caret.line, {QLatin1Char(' ') + doc.LineText(caret.line)});
        // The inserted space pushes the caret one column right.
        doc.SetCaret(SkyPos{caret.col + 1, caret.line});
        doc.CollapseSelection(doc.Caret());
        return;
    }
    const SkyPos end = doc.SelEnd();
    const Lines range = selectedLines(doc);
    QStringList lines = linesOf(doc, range);
    for (QString& line : lines)
        line.prepend(QLatin1Char(' '));
    ReplaceLines(doc, range.first, range.last, lines);
    // The selection end moves right with the space added to the last line.
    doc.SetSelection(SkyPos{1, range.first}, SkyPos{end.col + 1, range.last});
    doc.SetCaret(doc.SelActive());
}

void DecreaseBlank(TSkyDocument& doc)
{
    if (!doc.HasSelection()) {
        const SkyPos caret = doc.Caret();
        const QString line = doc.LineText(caret.line);
        if (!line.startsWith(QLatin1Char(' ')))
            return;
        ReplaceLines(doc, caret.line, caret.line, {line.mid(1)});
        // At column 1 the caret stays at column 1.
        doc.SetCaret(SkyPos{std::max(caret.col - 1, 1), caret.line});
        doc.CollapseSelection(doc.Caret());
        return;
    }
    const SkyPos end = doc.SelEnd();
    const Lines range = selectedLines(doc);
    QStringList lines = linesOf(doc, range);
    bool changed = false;
    for (QString& line : lines) {
        if (line.startsWith(QLatin1Char(' '))) {
            line.remove(0, 1);
            changed = true;
        }
    }
    if (!changed)
        return;
    // Read before ReplaceLines overwrites the line; the selection end moves left only if the last
    // line actually lost a space.
    const bool lastLost = doc.LineText(range.last).startsWith(QLatin1Char(' '));
    ReplaceLines(doc, range.first, range.last, lines);
    doc.SetSelection(SkyPos{1, range.first}, SkyPos{std::max(end.col - (lastLost ? 1 : 0), 1), range.last});
    doc.SetCaret(doc.SelActive());
}

void ChangeCase(TSkyDocument& doc, bool upper)
{
    if (!doc.HasSelection())
        return;
    const SkyPos anchor = doc.SelAnchor();
    const SkyPos active = doc.SelActive();
    const QString text = doc.GetSelText();
    const QString changed = upper ? Ttools01::UpperText(text) : LowerText(text);
    // Text with no case to change leaves the document untouched.
    if (changed == text)
        return;
    doc.ReplaceSelection(changed);
    // Only letters a to z changed: the text keeps its columns.
    doc.SetSelection(anchor, active);
    doc.SetCaret(active);
}

void ToggleLineComment(TSkyDocument& doc)
{
    const Lines range = selectedLines(doc);
    QStringList lines = linesOf(doc, range);
    // Uncomments only when every non-blank line already has "--"; one plain line means all get
    // commented, e.g. ["-- a", "b"] becomes ["-- -- a", "-- b"].
    const bool commented = std::all_of(lines.begin(), lines.end(),
                                       [](const QString& line) { return isBlank(line) || commentAt(line) >= 0; });
    for (QString& line : lines) {
        if (isBlank(line))
            continue;
        if (commented) {
            const qsizetype at = commentAt(line);
            // Removes the marker and, if present, the one space after it, undoing what "-- " adds.
            line.remove(at, line.mid(at + 2, 1) == QLatin1String(" ") ? 3 : 2);
        } else {
            // The marker goes before the indentation, while commentAt finds it after the
            // indentation, so both forms toggle back.
            line.prepend(QLatin1String("-- "));
        }
    }
    ReplaceLines(doc, range.first, range.last, lines);
    doc.SetSelection(SkyPos{1, range.first}, SkyPos{doc.LineEndCol(range.last), range.last});
    doc.SetCaret(doc.SelActive());
}

QString LowerText(const QString& text)
{
    QString lower = text;
    for (QChar& c : lower) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return lower;
}

} // namespace skylines
