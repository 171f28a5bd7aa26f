#include "editor/colorscheme.h"
#include "editor/skylexer.h"
#include "editor/sqlprofile.h"

#include <gtest/gtest.h>

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// One letter per unit of a line: the attribute it is drawn with.
char letterOf(SkyAttrId attr)
{
    switch (attr) {
    case SkyAttrId::NormalText: return '.';
    case SkyAttrId::Comments: return 'C';
    case SkyAttrId::Delimiters: return 'D';
    case SkyAttrId::Macros: return 'M';
    case SkyAttrId::Strings: return 'S';
    case SkyAttrId::Char: return 'Q';
    case SkyAttrId::Int1: return 'B';
    case SkyAttrId::Int2: return 'O';
    case SkyAttrId::Int3: return '9';
    case SkyAttrId::Int4: return 'H';
    case SkyAttrId::Words1: return 'K';
    case SkyAttrId::Words8: return 'W';
    default: return '?';
    }
}

struct Painted {
    QString letters;
    qint32 endValue = 0;
};

// Lexes the lines top to bottom like a paint pass, also checking that runs tile every line.
std::vector<Painted> paint(const TCustomSkyParser& parser, const QStringList& lines)
{
    SkyLexer lexer(parser);
    SkyLexContext context;
    std::vector<Painted> out;
    std::vector<SkyTokenRun> runs;
    for (int i = 0; i < lines.size(); ++i) {
        // The byte path for ASCII lines must agree with the text path.
        SkyLexContext byteContext = context;
        std::vector<SkyTokenRun> byteRuns;
        const QByteArray latin1 = lines[i].toLatin1();
        lexer.tokenize(lines[i], i, context, runs);
        if (QString::fromLatin1(latin1) == lines[i] && latin1.size() == lines[i].toUtf8().size()) {
            lexer.tokenize(QLatin1StringView(latin1), i, byteContext, byteRuns);
            EXPECT_EQ(byteRuns, runs) << lines[i].toStdString();
            EXPECT_EQ(byteContext.state, context.state);
        }
        Painted p;
        int next = 0;
        for (const SkyTokenRun& run : runs) {
            EXPECT_EQ(run.start, next) << lines[i].toStdString();
            p.letters += QString(run.length, QLatin1Char(letterOf(run.attr)));
            next = run.start + run.length;
        }
        EXPECT_EQ(next, lines[i].size()) << lines[i].toStdString();
        p.endValue = context.value();
        out.push_back(p);
    }
    return out;
}

// The stored end-of-line values of a text, from state 0.
std::vector<qint32> lineStates(const TCustomSkyParser& parser, const QStringList& lines)
{
    SkyLexer lexer(parser);
    std::vector<qint32> out;
    qint32 value = 0;
    for (const QString& line : lines) {
        const QByteArray latin1 = line.toLatin1();
        if (latin1.size() == line.toUtf8().size()) {
            EXPECT_EQ(lexer.lineEndState(QLatin1StringView(latin1), value), lexer.lineEndState(line, value));
        }
        value = lexer.lineEndState(line, value);
        out.push_back(value);
    }
    return out;
}

class SqlLexer : public ::testing::Test {
protected:
    SqlLexer() { ApplySqlProfile(parser); }
    QString letters(const QString& line) { return paint(parser, {line}).front().letters; }
    TSkyParser parser;
};

TEST_F(SqlLexer, ColoursEveryCharacterOfALine)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"SELECT select Select", "KKKKKK.KKKKKK.KKKKKK"},
        {"v$session x#1", "........................."},
        {"12.5 1e5 1abc", "9999.999.9999"},
        {"1xyz x1", "9......"},
        {"a.5", ".D9"},
        {"(;", "DD"},
        // A string closes only at the quote that opened it; a doubled quote closes and reopens.
        {"'abc\" x", "SSSSSSS"},
        {"select 'q\"x' as quote, 1 from dual", "KKKKKK.SSSSS.KK......D.9.KKKK....."},
        {"\"it's\" x", "SSSSSS.."},
        {"'a\"' \"b'\" c", "SSSS.SSSS.."},
        {"'it''s'", "SSSSSSS"},
        {"\"a\"\"b\" x", "SSSSSS.."},
        {"'abc", "SSSS"},
        {"'a--b' a--b", "SSSSSS..CCC"},
        {"/**/x", "CCCC."},
        {"/*/ x", "CCCCC"},
        {");/*x*/y", "DDCCCCC."},
        {"x -- 'y' /* z", "..CCCCCCCCCCC"},
        {"from-- c", "KKKKCCCC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(letters(QString::fromUtf8(c.text)), QString::fromLatin1(c.expected).left(int(strlen(c.text))))
            << c.text;

    // Punctuation runs longer than any keyword or marker, lexed a piece at a time.
    const auto repeat = [](char c, int n) { return QString(n, QLatin1Char(c)); };
    EXPECT_EQ(letters(repeat('/', 60) + QStringLiteral("*x*/")), repeat('D', 59) + QStringLiteral("CCCCC"));
    EXPECT_EQ(letters(repeat('\'', 61) + QStringLiteral("x")), repeat('S', 62));
    EXPECT_EQ(letters(QStringLiteral("+") + repeat('-', 60)), QStringLiteral("D") + repeat('C', 60));
    EXPECT_EQ(letters(repeat('=', 70) + QStringLiteral("'a'")), repeat('D', 70) + QStringLiteral("SSS"));
}

TEST_F(SqlLexer, IdentifiersStopAtCharactersAbove127)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"select名", "KKKKKK."},    // the keyword ends where the wide character starts
        {"名select", ".KKKKKK"},
        {"é1 x1", ".9..."},          // a digit after a non-word character starts a number
        {"'名' -- é", "SSS.CCCC"},
        {"名/*x*/名", ".CCCCC."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(letters(QString::fromUtf8(c.text)), QString::fromLatin1(c.expected)) << c.text;
}

TEST_F(SqlLexer, KeywordListsAndTheirPrecedence)
{
    int block = 0;
    EXPECT_EQ(parser.ClassifyToken(QStringLiteral("SeLeCt"), block), SkyClassWords1);
    EXPECT_EQ(parser.CurrentAttr().Name(), QStringLiteral("Word List 1"));
    EXPECT_EQ(parser.ClassifyToken(QStringLiteral("/*"), block), SkyClassBlockComment);
    EXPECT_EQ(block, 0);
    EXPECT_EQ(parser.CurrentAttr().Style(), SkyStyleItalic);
    EXPECT_EQ(parser.ClassifyToken(QStringLiteral("--"), block), SkyClassLineComment);
    EXPECT_EQ(block, -1);
    EXPECT_EQ(parser.ClassifyToken(QStringLiteral("'"), block), SkyClassString);
    EXPECT_EQ(parser.ClassifyToken(QStringLiteral("select : SQLKeyWord"), block), SkyClassWords1 + 6);
    EXPECT_EQ(parser.ClassifyToken(QStringLiteral("nosuchword"), block), SkyClassNormal);
    EXPECT_EQ(SqlKeywords().size(), 355);
    EXPECT_EQ(SqlKeywords().front(), QStringLiteral("abort"));
    EXPECT_EQ(SqlKeywords().back(), QStringLiteral("xor"));

    // Highlighted words come from the setting; word list 8 still knows every keyword.
    SetHighlightedKeywords(parser, QStringLiteral("mytable\r\nSELECT\r\n"));
    EXPECT_EQ(letters(QStringLiteral("select from mytable")), QStringLiteral("KKKKKK.WWWW.KKKKKKK"));
    SetHighlightedKeywords(parser, QStringLiteral(" \r\n"));
    EXPECT_EQ(parser.Words(1), parser.Words(8));

    parser.SetCaseSensitive(true);
    EXPECT_EQ(letters(QStringLiteral("select Select")), QStringLiteral("KKKKKK......."));
}

TEST_F(SqlLexer, StoredLineStatesFollowCommentsAcrossLines)
{
    const QStringList lines = {
        QStringLiteral("select /* open"),
        QStringLiteral("  'still comment"),
        QStringLiteral(""),
        QStringLiteral("end */ x -- /* not an opener"),
        QStringLiteral("'unclosed /* in a string"),
        QStringLiteral("x /* 'a */"),
        QStringLiteral("'a' /* b"),
        QStringLiteral("*/ 'q"),
        // An opener inside an earlier string, or in a comment closed before the quote, opens nothing;
        // a "--" inside an open comment starts no line comment.
        QStringLiteral("select '/*' a, '/*' b from dual"),
        QStringLiteral("/**/'/*"),
        QStringLiteral("/* Author -- don't edit"),
        QStringLiteral("still a comment */"),
        // A quote of the other kind inside a string neither closes it nor hides what follows it.
        QStringLiteral("select '\"' /* c"),
        QStringLiteral("*/ x \"it's\" /* d"),
        QStringLiteral("*/ 'a\"' -- /* e"),
    };
    const std::vector<qint32> expected = {4, 4, 4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 4, 4, 0};
    EXPECT_EQ(lineStates(parser, lines), expected);

    // The run lexer agrees and colours the comment's middle lines entirely.
    const std::vector<Painted> painted = paint(parser, lines);
    EXPECT_EQ(painted[1].letters, QStringLiteral("CCCCCCCCCCCCCCCC"));
    EXPECT_EQ(painted[3].letters, QStringLiteral("CCCCCC...CCCCCCCCCCCCCCCCCCC"));
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(painted[size_t(i)].endValue, expected[size_t(i)]) << i;
}

TEST(SkyLexerStates, ScanningStatesAloneAgreesWithTheRunLexer)
{
    // The stored state of a line comes from a scan for quotes and markers alone wherever no token
    // can change what they do; it must end every line where the run lexer does, from every state.
    TSkyParser sql;
    ApplySqlProfile(sql);
    TSkyParser pascal;
    pascal.SetLineComments({QStringLiteral("//"), QStringLiteral("#")});
    pascal.SetBlockCommentOns({QStringLiteral("(*"), QStringLiteral("{"), QStringLiteral("/+")});
    pascal.SetBlockCommentOffs({QStringLiteral("*)"), QStringLiteral("}")}); // "/+" never closes
    pascal.SetStringChars(QStringLiteral("\"`"));
    pascal.SetIntChars(3, QStringLiteral("0123456789."));
    pascal.SetIntHeadChar(4, QLatin1Char('$'));
    pascal.SetWords(1, {QStringLiteral("begin"), QStringLiteral("end")});
    TSkyParser prefixed; // "(" starts "(*": which one counts depends on the token
    prefixed.SetBlockCommentOns({QStringLiteral("("), QStringLiteral("(*")});
    prefixed.SetBlockCommentOffs({QStringLiteral(")"), QStringLiteral("*)")});
    prefixed.SetStringChars(QStringLiteral("'"));
    TSkyParser quoteWord; // a word that swallows quotes
    ApplySqlProfile(quoteWord);
    SetHighlightedKeywords(quoteWord, QStringLiteral("select\r\n''"));
    TSkyParser dottedNumbers; // a number that runs over a comment marker
    ApplySqlProfile(dottedNumbers);
    dottedNumbers.SetIntChars(3, QStringLiteral("0123456789-"));

    struct Profile {
        const char* name;
        const TSkyParser& parser;
        bool alone;
    };
    const Profile profiles[] = {
        {"sql", sql, true},
        {"pascal", pascal, true},
        {"prefixed", prefixed, false},
        {"quote word", quoteWord, false},
        {"dotted numbers", dottedNumbers, false},
    };
    const char* const pieces[] = {"/*", "*/", "--", "-", "/", "*", "'", "''", "\"", "`", "(*", "*)", "(",
                                  "{", "}", "#", "//", "/+", "x", "1", "1.5", "$f", " ", "begin", "\xe4\xb8\xad"};
    quint32 seed = 99;
    auto next = [&seed](int bound) { return int(((seed = seed * 1103515245u + 12345u) >> 8) % quint32(bound)); };
    for (const Profile& p : profiles) {
        const SkyLexer lexer(p.parser);
        EXPECT_EQ(lexer.scansStatesAlone(), p.alone) << p.name;
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes;
            for (int i = next(9); i > 0; --i)
                bytes += pieces[next(int(std::size(pieces)))];
            const QString line = QString::fromUtf8(bytes);
            for (const qint32 before : {0, 4, 4 + 1024, 4 + 2048, 8 + 1024 * '\'', 8 + 1024 * '"', 8 + 1024 * '`'}) {
                const qint32 painted = lexer.paintedEndState(line, before);
                ASSERT_EQ(lexer.lineEndState(line, before), painted) << p.name << " " << bytes.constData() << " " << before;
                if (!bytes.contains('\xe4')) {
                    ASSERT_EQ(lexer.lineEndState(QLatin1StringView(bytes), before), painted) << p.name << " " << bytes.constData();
                }
            }
        }
    }
}

TEST(SkyLexerStates, AnEditedLineEndsInTheStateAWholeScanGives)
{
    // The end state of a line after an edit is found from its old one where the scans of the old
    // and the new line meet again; wherever they would not, or cannot be trusted to, it must still
    // be what a scan of the whole new line gives. Blanks at the end come and go with trimming.
    TSkyParser sql;
    ApplySqlProfile(sql);
    TSkyParser pascal;
    pascal.SetLineComments({QStringLiteral("//")});
    pascal.SetBlockCommentOns({QStringLiteral("(*"), QStringLiteral("{")});
    pascal.SetBlockCommentOffs({QStringLiteral("*)"), QStringLiteral("}")});
    pascal.SetStringChars(QStringLiteral("\"`"));
    TSkyParser escaped; // strings with an escape character are scanned token by token
    ApplySqlProfile(escaped);
    escaped.SetEscapeChar(QLatin1Char('\\'));
    const char* const pieces[] = {"/*", "*/", "--", "-", "/", "*", "'", "\"", "`", "(*", "*)", "{", "}",
                                  "//", "x", "1", " ", "  ", "\\", "\xe4\xb8\xad"};
    quint32 seed = 7;
    auto next = [&seed](int bound) { return int(((seed = seed * 1103515245u + 12345u) >> 8) % quint32(bound)); };
    auto pieceText = [&](int count) {
        QByteArray bytes;
        for (int i = count; i > 0; --i)
            bytes += pieces[next(int(std::size(pieces)))];
        return QString::fromUtf8(bytes);
    };
    auto trimmed = [](QString text) {
        while (!text.isEmpty() && text.back().unicode() <= 32)
            text.chop(1);
        return text;
    };
    for (const TSkyParser* parser : {&sql, &pascal, &escaped}) {
        const SkyLexer lexer(*parser);
        for (int round = 0; round < 4000; ++round) {
            const QString old = pieceText(next(24));
            const int at = next(int(old.size()) + 1);
            const QString removed = old.mid(at, next(4));
            const QString typed = pieceText(next(3));
            const QString edited = trimmed(old.left(at) + typed + old.mid(at + removed.size()));
            const int inserted = std::clamp(int(edited.size()) - at, 0, int(typed.size()));
            for (const qint32 before : {0, 4, 4 + 1024, 8 + 1024 * '\'', 8 + 1024 * '"'}) {
                ASSERT_EQ(lexer.lineEndStateAfterEdit(edited, before, lexer.lineEndState(old, before), at, removed, inserted),
                          lexer.lineEndState(edited, before))
                    << old.toStdString() << " -> " << edited.toStdString() << " at " << at << " from " << before;
            }
        }
    }
}

TEST(SkyLexerEscapes, StringsWithAndWithoutTheEscapeCharacter)
{
    TSkyParser parser;
    parser.SetStringChars(QStringLiteral("\""));
    parser.SetLineComments({QStringLiteral("//")});
    parser.SetBlockCommentOns({QStringLiteral("/*")});
    parser.SetBlockCommentOffs({QStringLiteral("*/")});
    const QStringList lines = {
        QStringLiteral("\"a\\\"b\" x"),  // "a\"b" x
        QStringLiteral("\"open \\"),     // ends with the escape character
        QStringLiteral("still\" y"),
        QStringLiteral("\"even \\\\"),   // an escaped escape does not continue the string
        QStringLiteral("z"),
    };
    const std::vector<Painted> without = paint(parser, lines);
    EXPECT_EQ(without[0].letters, QStringLiteral("SSSS.SSS"));
    EXPECT_EQ(lineStates(parser, lines), (std::vector<qint32>{0, 0, 0, 0, 0}));

    parser.SetEscapeChar(QLatin1Char('\\'));
    const std::vector<Painted> with = paint(parser, lines);
    EXPECT_EQ(with[0].letters, QStringLiteral("SSSSSS.."));
    EXPECT_EQ(with[1].endValue, SkyStateValue(SkyStateString, '"'));
    EXPECT_EQ(with[2].letters, QStringLiteral("SSSSSS.."));
    EXPECT_EQ(with[3].endValue, 0);
    // The kept states agree with painting, so a paint pass that starts lower colours the same.
    EXPECT_EQ(lineStates(parser, lines), (std::vector<qint32>{0, SkyStateValue(SkyStateString, '"'), 0, 0, 0}));
}

TEST(SkyLexerEscapes, AStringContinuedOnTheNextLineClosesOnlyAtItsOwnQuote)
{
    // The kept state names the quote that opened the string, for either kind, so the next line
    // closes it at that quote and not at the other one.
    TSkyParser parser;
    ApplySqlProfile(parser);
    parser.SetEscapeChar(QLatin1Char('\\'));
    const QStringList lines = {
        QStringLiteral("x 'open \"\\"),
        QStringLiteral("still \" in' y"),
        QStringLiteral("\"open '\\"),
        QStringLiteral("still ' in\" y"),
    };
    const std::vector<Painted> painted = paint(parser, lines);
    EXPECT_EQ(painted[0].endValue, SkyStateValue(SkyStateString, '\''));
    EXPECT_EQ(painted[1].letters, QStringLiteral("SSSSSSSSSSS.."));
    EXPECT_EQ(painted[2].endValue, SkyStateValue(SkyStateString, '"'));
    EXPECT_EQ(painted[3].letters, QStringLiteral("SSSSSSSSSSS.."));
    EXPECT_EQ(lineStates(parser, lines),
              (std::vector<qint32>{SkyStateValue(SkyStateString, '\''), 0, SkyStateValue(SkyStateString, '"'), 0}));
}

TEST(SkyLexerNumbers, EachBaseWithItsHeadCharacter)
{
    TSkyParser parser;
    parser.SetIntHeadChar(1, QLatin1Char('%'));
    parser.SetIntChars(1, QStringLiteral("01"));
    parser.SetIntHeadChar(2, QLatin1Char('@'));
    parser.SetIntChars(2, QStringLiteral("01234567"));
    parser.SetIntHeadChar(4, QLatin1Char('$'));
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"%1012", "BBBB."}, // a digit after a digit is no new number
        {"@178", "OOO."},
        {"$1fZ", "HHH."},
        {"190 a9", "999..."},
        {"+", "D"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paint(parser, {QString::fromLatin1(c.text)}).front().letters, QString::fromLatin1(c.expected))
            << c.text;
}

TEST(SkyLexerMacros, MacroLinesAndTheirContinuation)
{
    TSkyParser parser;
    parser.SetMacroSymbols(QStringLiteral("#"));
    parser.SetMacroWrapChar(QLatin1Char('\\'));
    parser.SetLineComments({QStringLiteral("//")});
    parser.SetBlockCommentOns({QStringLiteral("/*")});
    parser.SetBlockCommentOffs({QStringLiteral("*/")});
    const QStringList lines = {
        QStringLiteral("#define A \\"),
        QStringLiteral("  B"),
        QStringLiteral("x # y"),
        QStringLiteral("#if /* c */ z"),
    };
    const std::vector<Painted> painted = paint(parser, lines);
    EXPECT_EQ(painted[0].letters, QStringLiteral("MMMMMMMMMMM"));
    EXPECT_EQ(painted[0].endValue, SkyStateMacro);
    EXPECT_EQ(painted[1].letters, QStringLiteral("MMM"));
    EXPECT_EQ(painted[2].letters, QStringLiteral("....."));
    EXPECT_EQ(painted[3].letters, QStringLiteral("MMMMCCCCCCCMM"));
    EXPECT_EQ(lineStates(parser, lines), (std::vector<qint32>{7, 0, 0, 0}));
}

TEST(SkyWordTable, FoldsOnlyLettersAtEveryLength)
{
    // Only "a"-"z" fold: the characters 32 below "{" and "`" are "[" and "@", which must not match.
    const QStringList lists[2] = {{"exception_init", "a{b", "z`", "maxloghistory_x2"}, {"Go"}};
    SkyWordTable table;
    table.build(lists, 2, false);
    struct Case {
        const char* token;
        int list;
    };
    const Case insensitive[] = {{"EXCEPTION_INIT", 0}, {"Exception_inIT", 0}, {"A{B", 0}, {"a[b", -1}, {"Z`", 0},
                                {"z@", -1}, {"MAXLOGHISTORY_X2", 0}, {"maxloghistory_x3", -1}, {"gO", 1}, {"exception_ini", -1}};
    for (const Case& c : insensitive)
        EXPECT_EQ(table.find(c.token, qsizetype(strlen(c.token))), c.list) << c.token;
    table.build(lists, 2, true);
    EXPECT_EQ(table.find("Go", 2), 1);
    EXPECT_EQ(table.find("GO", 2), -1);
    EXPECT_EQ(table.find("EXCEPTION_INIT", 14), -1);
    EXPECT_EQ(table.find("exception_init", 14), 0);
}

TEST_F(SqlLexer, NextTokenWidensBackwardsOnlyWhenAsked)
{
    SkyLexer lexer(parser);
    const QString line = QStringLiteral("ab_c1 <= 名字 x");
    SkyToken t = lexer.nextToken(line, 2, false);
    EXPECT_EQ(t.start, 2);
    EXPECT_EQ(t.end, 5);
    t = lexer.nextToken(line, 2, true);
    EXPECT_EQ(t.start, 0);
    EXPECT_EQ(t.kind, SkyTokenKind::Word);
    t = lexer.nextToken(line, 7, true);
    EXPECT_EQ(t.kind, SkyTokenKind::Punctuation);
    EXPECT_EQ(t.start, 6);
    EXPECT_EQ(t.end, 8);
    t = lexer.nextToken(line, 9, false);
    EXPECT_EQ(t.kind, SkyTokenKind::Wide);
    EXPECT_EQ(t.end, 11);
}

} // namespace

TEST(EditorColorScheme, NamedTokenKindsTakeTheSchemeAndOthersKeepTheirColours)
{
    TSkyParser parser;
    ApplySqlProfile(parser);
    const SkyColor floatBefore = parser.Attr(SkyAttrId::Float).FrgColor();
    EditorColorScheme scheme;
    scheme.background = 0xEEEEEE;
    ApplyEditorColorScheme(parser, scheme);
    const struct {
        SkyAttrId id;
        SkyColor colour;
    } cases[] = {
        {SkyAttrId::Words1, 0xFF0000}, {SkyAttrId::NormalText, 0}, {SkyAttrId::Words8, 0},
        {SkyAttrId::Int3, 0x800080},   {SkyAttrId::Delimiters, 0x80}, {SkyAttrId::Strings, 0xFF},
        {SkyAttrId::Comments, 0x8000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parser.Attr(c.id).FrgColor(), c.colour) << int(c.id);
        EXPECT_EQ(parser.Attr(c.id).BkgColor(), 0xEEEEEE) << int(c.id);
    }
    EXPECT_EQ(parser.Attr(SkyAttrId::Float).FrgColor(), floatBefore) << "the scheme does not name floats";
    EXPECT_EQ(parser.Attr(SkyAttrId::Space).BkgColor(), 0xEEEEEE) << "but every kind stands on the background";
}
