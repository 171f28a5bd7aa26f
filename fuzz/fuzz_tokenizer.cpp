// The editor's tokenizer over arbitrary lines, with the SQL description, one that has escapes,
// macros, character literals and number heads, and one with several comment markers: runs cover
// every line exactly once, the ASCII fast path agrees with the text path, tokens found at a column
// contain that column, and stored line states are those the run lexer reaches.
#include "fuzzcheck.h"

#include "editor/skylexer.h"
#include "editor/sqlprofile.h"
#include "platform/textfile.h"

#include <cstddef>
#include <cstdint>

namespace {

// A description that reaches what the SQL one leaves unused.
void applyMacroProfile(TCustomSkyParser& parser)
{
    parser.SetStringChars(QStringLiteral("\""));
    parser.SetEscapeChar(QLatin1Char('\\'));
    parser.SetMacroSymbols(QStringLiteral("#"));
    parser.SetMacroWrapChar(QLatin1Char('\\'));
    parser.SetCharacters(QLatin1Char('\''));
    parser.SetLineComments({QStringLiteral("//"), QStringLiteral(";")});
    parser.SetBlockCommentOns({QStringLiteral("/*"), QStringLiteral("{"), QStringLiteral("(*")});
    parser.SetBlockCommentOffs({QStringLiteral("*/"), QStringLiteral("}")});
    parser.SetIntHeadChar(1, QLatin1Char('%'));
    parser.SetIntChars(1, QStringLiteral("01"));
    parser.SetIntHeadChar(2, QLatin1Char('@'));
    parser.SetIntChars(2, QStringLiteral("01234567"));
    parser.SetIntHeadChar(4, QLatin1Char('$'));
    parser.SetFloat_HeadChar(QLatin1Char('.'));
    parser.SetWords(1, {QStringLiteral("if"), QStringLiteral("else"), QStringLiteral("/*x")});
}

// A description whose line states are still found by a scan for quotes and markers alone, with
// several markers of each kind, a block comment without a closer and numbers with a point.
void applyBraceProfile(TCustomSkyParser& parser)
{
    parser.SetLineComments({QStringLiteral("//"), QStringLiteral("#")});
    parser.SetBlockCommentOns({QStringLiteral("(*"), QStringLiteral("{"), QStringLiteral("/+")});
    parser.SetBlockCommentOffs({QStringLiteral("*)"), QStringLiteral("}")});
    parser.SetStringChars(QStringLiteral("\"`"));
    parser.SetIntChars(3, QStringLiteral("0123456789."));
    parser.SetIntHeadChar(4, QLatin1Char('$'));
    parser.SetWords(1, {QStringLiteral("begin"), QStringLiteral("end")});
}

struct Parsers {
    Parsers()
    {
        ApplySqlProfile(sql);
        applyMacroProfile(macro);
        applyBraceProfile(brace);
    }
    TSkyParser sql;
    TSkyParser macro;
    TSkyParser brace;
};

bool isAscii(const QString& line)
{
    for (const QChar c : line) {
        if (c.unicode() >= 128)
            return false;
    }
    return true;
}

void checkRuns(const std::vector<SkyTokenRun>& runs, qsizetype size)
{
    qsizetype next = 0;
    for (const SkyTokenRun& run : runs) {
        FUZZ_CHECK(run.start == next);
        FUZZ_CHECK(run.length > 0);
        FUZZ_CHECK(static_cast<int>(run.attr) < SkyAttrCount);
        next = run.start + run.length;
    }
    FUZZ_CHECK(next == size);
}

void checkTokens(const SkyLexer& lexer, const QString& line)
{
    for (int column = 0; column < line.size(); ++column) {
        for (const bool allowBack : {false, true}) {
            const SkyToken t = lexer.nextToken(line, column, allowBack);
            FUZZ_CHECK(t.start <= column && column < t.end && t.end <= line.size());
            FUZZ_CHECK(allowBack || t.start == column);
        }
    }
}

// `agrees`: the run lexer, painting downwards, ends each line in the state the line store keeps
// for it, and so does a line lexed on its own from any state. Not for macros: a macro continued
// across lines carries more than the stored value.
void lexLines(const TCustomSkyParser& parser, const QStringList& lines, bool agrees)
{
    const SkyLexer lexer(parser);
    FUZZ_CHECK(!agrees || lexer.scansStatesAlone());
    SkyLexContext context;
    qint32 stored = 0;
    std::vector<SkyTokenRun> runs;
    std::vector<SkyTokenRun> byteRuns;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const qint32 before = stored;
        stored = lexer.lineEndState(line, before);

        const SkyLexContext atStart = context;
        lexer.tokenize(line, i, context, runs);
        checkRuns(runs, line.size());
        if (agrees) {
            FUZZ_CHECK(context.value() == stored);
            for (const qint32 from : {0, 4, 4 + 1024, 4 + 2048, 8 + 1024 * '\'', 8 + 1024 * '"', 8 + 1024 * '`'})
                FUZZ_CHECK(lexer.lineEndState(line, from) == lexer.paintedEndState(line, from));
        }
        if (isAscii(line)) {
            const QByteArray latin1 = line.toLatin1();
            FUZZ_CHECK(lexer.lineEndState(QLatin1StringView(latin1), before) == stored);
            SkyLexContext byteContext = atStart;
            lexer.tokenize(QLatin1StringView(latin1), i, byteContext, byteRuns);
            FUZZ_CHECK(byteRuns == runs);
            FUZZ_CHECK(byteContext.state == context.state && byteContext.block == context.block
                       && byteContext.quote == context.quote);
        }
        checkTokens(lexer, line);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Parsers parsers;
    if (size < 1)
        return 0;
    const QStringList lines = platform::splitLines(fuzzText(data + 1, size - 1));
    switch (data[0] % 3) {
    case 0:
        lexLines(parsers.sql, lines, true);
        break;
    case 1:
        lexLines(parsers.macro, lines, false);
        break;
    default:
        lexLines(parsers.brace, lines, true);
        break;
    }
    return 0;
}
