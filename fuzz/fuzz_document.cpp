// Random edit, undo and redo sequences on the editor's document with the SQL description, with
// whole texts put in as one undoable step or as a new start of the history: undoing everything
// gives back the text the history starts from, redoing everything the furthest edited one, the caret
// never stands inside a wide character, and the line states kept up through the edits, partly
// computed as lines are painted, equal those of a fresh scan.
#include "fuzzcheck.h"

#include "editor/skycolumns.h"
#include "editor/skydocument.h"
#include "editor/sqlprofile.h"

#include <QBuffer>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

// Reads the input as a stream of small numbers; past its end every number is 0.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_at >= m_size; }
    int next(int bound) { return atEnd() ? 0 : int(m_data[m_at++] % unsigned(bound)); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// No tab or other control character: an edit that trims the line before it loses such a blank,
// and undo puts blank space back as spaces.
const char32_t kTyped[] = {U'x', U' ', U'\'', U'"', U'/', U'*', U'-', U'1', U'\u4e2d', U'\U0001F600'};

const char* const kPasted[] = {
    "p\r\nq", "\xe6\x96\x87", "a  ", "  \r\n  x\r\n", "\r\n", "/*\r\n*/", "'\r\n--'", "\xf0\x9f\x98\x80\xe4\xb8\xad \r\n ", "",
};

// Every line right-trimmed, with control characters as spaces: the editor's own edits store lines
// trimmed, and undo cannot bring back blanks that an edit trimmed from a line it did not otherwise
// change, nor tell which blank character stood in blank space.
QString trimmedLines(const QString& text)
{
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = unified.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        for (QChar& c : line)
            if (c.unicode() < 32)
                c = QLatin1Char(' ');
        qsizetype n = line.size();
        while (n > 0 && line[n - 1].unicode() <= 32)
            --n;
        line.truncate(n);
    }
    return lines.join(QStringLiteral("\r\n"));
}

SkyPos positionIn(Input& in, const TSkyDocument& doc)
{
    const int col = 1 + in.next(20);
    return SkyPos{col, 1 + in.next(doc.LineCount() + 1)};
}

void checkCaret(const TSkyDocument& doc)
{
    const SkyPos caret = doc.Caret();
    FUZZ_CHECK(caret.line >= 1 && caret.line <= doc.LineCount());
    FUZZ_CHECK(SkyColumns::snapColumn(doc.LineText(caret.line), caret.col, true) == caret.col);
    FUZZ_CHECK(doc.LineEndCol(caret.line) == SkyColumns::endColumn(doc.LineText(caret.line)));
}

// Puts a whole text in by one of the ways that end the undo history; answers whether it counts
// as loaded (unmodified).
bool assign(TSkyDocument& doc, int how, const QString& text)
{
    switch (how) {
    case 0:
        doc.AssignLines(text.split(QStringLiteral("\r\n")));
        return false;
    case 1:
        doc.SetText(text);
        return false;
    case 2:
        doc.Lines().SetTextStr(text);
        return false;
    case 3:
        doc.Lines().BeginUpdate();
        doc.Lines().Clear();
        for (const QString& line : text.split(QStringLiteral("\r\n")))
            doc.Lines().Add(line);
        doc.Lines().EndUpdate();
        return false;
    default: {
        QByteArray bytes = text.toUtf8();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        doc.LoadFromStream(buffer);
        return true;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TSkyParser* const parser = [] {
        auto* p = new TSkyParser;
        ApplySqlProfile(*p);
        return p;
    }();
    // The first line of the input is the starting text (its "|" are line breaks), the rest the edits.
    size_t split = 0;
    while (split < size && data[split] != '\n')
        ++split;
    const QString original = trimmedLines(fuzzText(data, split).replace(QLatin1Char('|'), QLatin1Char('\n')));
    Input in(data + std::min(split + 1, size), size - std::min(split + 1, size));

    TSkyDocument doc;
    doc.SetParser(parser);
    doc.SetText(original);
    doc.SetModified(false);
    // The text the history starts from, and whether undoing back to it leaves it unmodified.
    QString start = doc.GetText();
    bool startSaved = true;
    for (int step = 0; step < 200 && !in.atEnd(); ++step) {
        switch (in.next(13)) {
        case 0:
            doc.SetCaret(positionIn(in, doc));
            doc.CollapseSelection(doc.Caret());
            break;
        case 1: {
            const SkyPos anchor = positionIn(in, doc);
            doc.SetSelection(anchor, positionIn(in, doc));
            break;
        }
        case 2:
            doc.KeyPress(kTyped[in.next(int(std::size(kTyped)))]);
            break;
        case 3:
            doc.KeyReturn();
            break;
        case 4:
            doc.DeleteSelection();
            break;
        case 5:
            doc.ReplaceSelection(QString::fromUtf8(kPasted[in.next(int(std::size(kPasted)))]));
            break;
        case 6:
            doc.DeleteLine(1 + in.next(doc.LineCount() + 1));
            break;
        case 7:
            doc.SetInsertMode(!doc.InsertMode());
            break;
        case 8:
            doc.Undo();
            break;
        case 9:
            doc.Redo();
            break;
        case 10:
            doc.SetTextUndoable(trimmedLines(QString::fromUtf8(kPasted[in.next(int(std::size(kPasted)))])));
            break;
        case 11: {
            // Painting a line computes states down to it; edits then meet known and unknown states.
            const int line = in.next(doc.LineCount());
            SkyLexContext context = doc.ContextAt(line);
            std::vector<SkyTokenRun> runs;
            doc.TokenizeLine(line, context, runs);
            FUZZ_CHECK(doc.LineStatesKnown() >= line);
            break;
        }
        default: {
            const int how = in.next(5);
            const bool loaded = assign(doc, how, trimmedLines(QString::fromUtf8(kPasted[in.next(int(std::size(kPasted)))])));
            FUZZ_CHECK(!doc.CanUndo() && !doc.CanRedo());
            start = doc.GetText();
            startSaved = loaded;
            break;
        }
        }
        checkCaret(doc);
    }

    TSkyDocument fresh;
    fresh.SetParser(parser);
    fresh.SetText(doc.GetText());
    FUZZ_CHECK(fresh.LineCount() == doc.LineCount());
    for (int line = 0; line < doc.LineCount(); ++line) {
        int kept = 0, scanned = 0;
        FUZZ_CHECK(doc.GetLineState(line, kept) == fresh.GetLineState(line, scanned));
        FUZZ_CHECK(kept == scanned);
    }

    while (doc.CanRedo())
        doc.Redo();
    const QString furthest = doc.GetText();
    const bool edited = doc.CanUndo();
    while (doc.CanUndo())
        doc.Undo();
    FUZZ_CHECK(doc.GetText() == start);
    FUZZ_CHECK(startSaved ? !edited || !doc.Modified() : doc.Modified());
    while (doc.CanRedo())
        doc.Redo();
    FUZZ_CHECK(doc.GetText() == furthest);
    return 0;
}
