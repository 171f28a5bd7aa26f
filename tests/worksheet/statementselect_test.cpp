/*
 * Tests the helpers that choose which SQL text a worksheet command runs. CurrentStatement takes
 * the block of non-blank lines around a 1-based caret line, and SelectedSql takes the selection or
 * else the whole text. CurrentLine and StripLeading trim what is sent.
 * TSQLD01::GetStatementKeyword classifies a statement by its first word after comments, and
 * batchsplit::Split cuts a script into pieces on a separator.
 */
#include "base/tsqld01.h"
#include "worksheet/batchsplit.h"
#include "worksheet/statementselect.h"

#include <gtest/gtest.h>

using namespace statementselect;

TEST(StatementSelect, SnippetIsTheBlockOfNonBlankLinesAroundTheCaret)
{
    const QStringList lines{QStringLiteral("select 1 from dual"), QStringLiteral(" \t"),
                            QStringLiteral("-- the second"), QStringLiteral("select 2"),
                            QStringLiteral("  from dual"), QString(), QStringLiteral("update t set a = 1")};
    // An empty expected string means the caret picks nothing to run.
    struct Case {
        int caret;
        QString expected;
    } cases[] = {
        {1, QStringLiteral("select 1 from dual\r\n")},
        {2, QString()}, // blanks and a tab: a blank line runs nothing
        {3, QStringLiteral("-- the second\r\nselect 2\r\n  from dual\r\n")},
        {5, QStringLiteral("-- the second\r\nselect 2\r\n  from dual\r\n")},
        {6, QString()},
        {7, QStringLiteral("update t set a = 1\r\n")},
        {0, QString()},
        {8, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CurrentStatement(lines, c.caret), c.expected) << "caret line " << c.caret;
}

// With no selection, the whole text comes back joined by CRLF, with leading blanks kept and no
// CRLF after the last line. A non-empty selection comes back unchanged, and a caret line past the
// end gives an empty line.
TEST(StatementSelect, SelectionOrWholeTextAndTheCaretLine)
{
    const QStringList lines{QStringLiteral("  select 1 from dual"), QStringLiteral("select 2 from dual")};
    EXPECT_EQ(SelectedSql(QString(), lines), QStringLiteral("  select 1 from dual\r\nselect 2 from dual"));
    EXPECT_EQ(SelectedSql(QStringLiteral("select 2"), lines), QStringLiteral("select 2"));
    EXPECT_EQ(CurrentLine(lines, 1), QStringLiteral("  select 1 from dual"));
    EXPECT_EQ(CurrentLine(lines, 3), QString());
    // StripLeading drops leading spaces, tabs, line breaks and control characters such as \x01, so
    // all-blank input gives an empty string.
    EXPECT_EQ(StripLeading(QStringLiteral(" \t\r\n\x01select")), QStringLiteral("select"));
    EXPECT_EQ(StripLeading(QStringLiteral(" \t ")), QString());
}

// Keywords come back upper-cased, and a trailing digit run is cut, so "update2" gives UPDATE. For
// CREATE the result has three parts joined by "--": the kind, the object type and the name. OR
// REPLACE is dropped, TYPE BODY reports as PACKAGE BODY, and a bare "create" leaves the last two
// parts empty.
TEST(StatementKeyword, ClassifiesTheFirstWordAfterComments)
{
    struct Case {
        const char* text;
        const char* keyword;
    } cases[] = {
        {"  select * from dual", "SELECT"},
        {"/* note */ select 1 from dual", "SELECT"},
        {"-- a comment\n  delete from t", "DELETE"},
        {"-- only a comment", ""},
        {"/* never closed select", ""},
        {"with q as (select 1 from dual) select * from q", "WITH"},
        {"(select 1 from dual)", "SELECT"},
        {"update2 t", "UPDATE"},
        {"1234", ""},
        {"CMD (5,1,10,4,2,2)", "CMD"},
        {"create table emp(id number)", "CREATE--TABLE--EMP"},
        {"create or replace procedure myproc(a in number) is", "CREATE--PROCEDURE--MYPROC"},
        {"CREATE OR REPLACE PACKAGE BODY pkg AS", "CREATE--PACKAGE BODY--PKG"},
        {"create\n  or   replace\n\tview v as select 1 from dual", "CREATE--VIEW--V"},
        {"create type body t as", "CREATE--PACKAGE BODY--T"},
        {"create", "CREATE----"},
        {"/*Tag:bench,17*/insert into t values(1)", "INSERT"},
        {"\tSeLeCt 1 from dual", "SELECT"},
    };
    for (const Case& c : cases) {
        // The three markers are the line comment, the block-comment opener and the block-comment
        // closer.
        EXPECT_EQ(TSQLD01::GetStatementKeyword(QString::fromUtf8(c.text), QStringLiteral("--"), QStringLiteral("/*"),
                                               QStringLiteral("*/")),
                  QLatin1String(c.keyword))
            << c.text;
    }
    // Comment markers are matched without case, as the text they lead.
    EXPECT_EQ(TSQLD01::GetStatementKeyword(QStringLiteral("Rem a note\nmerge into t"), QStringLiteral("rem"),
                                           QStringLiteral("/*"), QStringLiteral("*/")),
              QStringLiteral("MERGE"));
}

// A separator inside quotes, q-quoted literals, double-quoted names or comments never cuts. An
// empty piece between two separators is kept, but the empty rest after a final separator is not. A
// line holding only "/" also ends a piece, and an empty separator leaves the script whole.
TEST(BatchSplit, CutsOnlyOutsideLiteralsNamesAndComments)
{
    struct Case {
        const char* script;
        const char* separator;
        QStringList pieces;
    } cases[] = {
        {"a;b;c;", ";", {"a", "b", "c"}},
        {"insert into t values('x;y');b", ";", {"insert into t values('x;y')", "b"}},
        {"select 'it''s;' from dual;b", ";", {"select 'it''s;' from dual", "b"}},
        {"select q'[a;']b]' from dual;b", ";", {"select q'[a;']b]' from dual", "b"}},
        {"select \"a;b\" from t;b", ";", {"select \"a;b\" from t", "b"}},
        {"select 1 -- x;y\nfrom dual;b", ";", {"select 1 -- x;y\nfrom dual", "b"}},
        {"select /* ; */ 1;b", ";", {"select /* ; */ 1", "b"}},
        {"a;;b", ";", {"a", "", "b"}},
        {"a GO b GO", "GO", {"a ", " b "}},
        {"no separator here", "$$", {"no separator here"}},
        {"a;b", "", {"a;b"}},
        {"create or replace procedure p is\nbegin\n  null;\nend;\n/\nselect 1 from dual;\n", ";",
         {"create or replace procedure p is\nbegin\n  null;\nend;\n", "select 1 from dual", "\n"}},
        {"begin\n  x := 1;\nend;\n/\n", ";", {"begin\n  x := 1;\nend;\n"}},
        {"select 1 from dual\n/\n", ";", {"select 1 from dual\n"}},
        {"select 1 from dual;\n/\n", ";", {"select 1 from dual", "\n"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(batchsplit::Split(QString::fromUtf8(c.script), QString::fromUtf8(c.separator)), c.pieces)
            << c.script;
    }
}
