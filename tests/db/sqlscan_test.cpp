/*
 * Checks the SQL text scanner. SqlScan::params collects bind names while skipping quoted text and
 * comments. singleTable decides whether a query reads one table plainly enough to be edited, and
 * withRowId rewrites such a query so it also selects a row identifier. firstKeyword and isBlank
 * look past comments and separators. Both parameterized suites name each generated test after its
 * case label, so a failure points at one SQL text.
 */
#include "db/sqlscan.h"

#include <gtest/gtest.h>

using db::SqlScan;

namespace {

// One bind-name case. names holds the expected names upper-cased, each once, in order of first
// appearance, so a repeated or differently cased bind must not add an entry.
struct ParamCase {
    const char* label;
    const char* sql;
    QStringList names;
};

class BindNames : public testing::TestWithParam<ParamCase> {};

TEST_P(BindNames, areFoundOutsideQuotesAndComments)
{
    // Only the name field is compared here; the spellings a name was written with are checked in
    // keepEverySpellingOfOneName.
    QStringList names;
    for (const db::ParamRef& p : SqlScan::params(QString::fromUtf8(GetParam().sql)))
        names << p.name;
    EXPECT_EQ(names, GetParam().names);
}

// The rows cover one bind in three casings folding into one name, and colons inside single-quoted,
// double-quoted, q-quoted and n-prefixed literals and inside line and block comments. They also
// cover := as an assignment, :NEW and :old in trigger bodies, names made of digits or holding $
// and #, an unterminated quote hiding every later bind, and a time literal whose colon is not a
// bind.
INSTANTIATE_TEST_SUITE_P(
    Texts, BindNames,
    testing::Values(
        ParamCase{"plain", "select * from t where a = :vowner and b = :vname", {"VOWNER", "VNAME"}},
        ParamCase{"repeatedIsOne", "where loc = :vfloc or loc like :VFLOC||'%' or :vfloc is null", {"VFLOC"}},
        ParamCase{"quotes", "select ':x', \":y\", q'[ :z 'it' ]', n':w' from t where c = :real", {"REAL"}},
        ParamCase{"doubledQuote", "select 'it''s :no' from t where d = :yes", {"YES"}},
        ParamCase{"comments", "select 1 -- :a\nfrom t /* :b \n :c */ where x = :d", {"D"}},
        ParamCase{"assignment", "begin x := 1; :out := 2; end;", {"OUT"}},
        ParamCase{"triggerNew", "begin :NEW.id := seq.nextval; :new.name := :old.name; end;", {"NEW", "OLD"}},
        ParamCase{"digitsAndSigns", "values (:1, :p$2, :a#3)", {"1", "P$2", "A#3"}},
        ParamCase{"unterminated", "select ':a from t where :b", QStringList{}},
        ParamCase{"timeInString", "select to_date('12:30', 'hh24:mi') from dual", QStringList{}}),
    [](const testing::TestParamInfo<ParamCase>& info) { return std::string(info.param.label); });

// Three uses of one name give a single ParamRef whose spellings hold each distinct form once, in
// first-seen order: Id, then ID, while the second Id adds nothing.
TEST(BindNames, keepEverySpellingOfOneName)
{
    const QList<db::ParamRef> params = SqlScan::params(QStringLiteral("where a = :Id or b = :ID or c = :Id"));
    ASSERT_EQ(params.size(), 1);
    EXPECT_EQ(params[0].spellings, (QStringList{QStringLiteral("Id"), QStringLiteral("ID")}));
}

// table is compared with the table field singleTable returns, written as after FROM with any
// schema prefix and double quotes.
struct TableCase {
    const char* label;
    const char* sql;
    bool editable;
    const char* table;
    const char* rewritten; // with the row identifier; empty when not editable
};

class SingleTable : public testing::TestWithParam<TableCase> {};

TEST_P(SingleTable, decidesEditabilityAndAddsRowId)
{
    const TableCase& c = GetParam();
    const QString sql = QString::fromUtf8(c.sql);
    const db::SingleTable t = SqlScan::singleTable(sql);
    EXPECT_EQ(t.ok, c.editable);
    if (c.editable) {
        EXPECT_EQ(t.table, QString::fromUtf8(c.table));
        // withRowId takes singleTable's result, so singleTable runs first. It appends a qualified
        // ROWID after the select list, using the alias when there is one, and qualifies a bare
        // star too: "select * from emp" becomes "select emp.* , emp.ROWID from emp".
        EXPECT_EQ(SqlScan::withRowId(sql, t, QStringLiteral("ROWID")), QString::fromUtf8(c.rewritten));
    }
}

// A subquery inside WHERE and a trailing row-limit clause leave the query editable. A second
// source, DISTINCT, an aggregate, GROUP BY, a set operator, a subquery source, a table after @, a
// non-SELECT statement or a missing FROM each make it read-only.
INSTANTIATE_TEST_SUITE_P(
    Texts, SingleTable,
    testing::Values(
        TableCase{"star", "select * from emp", true, "emp", "select emp.* , emp.ROWID from emp"},
        TableCase{"columnsWhere", "SELECT a, b FROM scott.emp WHERE a > 1 ORDER BY b", true, "scott.emp",
                  "SELECT a, b , scott.emp.ROWID FROM scott.emp WHERE a > 1 ORDER BY b"},
        TableCase{"alias", "select e.* from emp e where e.x = (select max(x) from emp)", true, "emp",
                  "select e.* , e.ROWID from emp e where e.x = (select max(x) from emp)"},
        TableCase{"quotedName", "select * from \"My Table\" t", true, "\"My Table\"",
                  "select t.* , t.ROWID from \"My Table\" t"},
        TableCase{"quotedAndQualifiedColumns", "select t.\"a b\", t.c from t", true, "t",
                  "select t.\"a b\", t.c , t.ROWID from t"},
        // An edit goes back under the result's column name: aliases and expressions are read-only.
        TableCase{"functionInList", "select nvl(a, 0) x from t", false, "", ""},
        TableCase{"swappedAliases", "select name as id, id as name from t", false, "", ""},
        TableCase{"aliasWithoutAs", "select sal*12 sal from emp", false, "", ""},
        TableCase{"starAndAlias", "select t.*, a b from t", false, "", ""},
        TableCase{"literal", "select 1, a from t", false, "", ""},
        TableCase{"rowLimit", "select * from t fetch first 5 rows only", true, "t",
                  "select t.* , t.ROWID from t fetch first 5 rows only"},
        TableCase{"join", "select * from a, b", false, "", ""},
        TableCase{"ansiJoin", "select * from a join b on a.id = b.id", false, "", ""},
        TableCase{"distinct", "select distinct a from t", false, "", ""},
        TableCase{"aggregate", "select count(*) from t", false, "", ""},
        TableCase{"groupBy", "select a, count(*) from t group by a", false, "", ""},
        TableCase{"union", "select a from t union select a from u", false, "", ""},
        TableCase{"subquerySource", "select * from (select * from t)", false, "", ""},
        TableCase{"dbLink", "select * from t@remote", false, "", ""},
        TableCase{"notSelect", "update t set a = 1", false, "", ""},
        TableCase{"noFrom", "select 1", false, "", ""}),
    [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.label); });

// firstKeyword skips whitespace and both comment kinds and returns the first word upper-cased.
// isBlank holds only when nothing but spaces, semicolons and comments remains.
TEST(SqlScan, firstKeywordAndBlankTexts)
{
    EXPECT_EQ(SqlScan::firstKeyword(QStringLiteral("  -- note\n/* x */ commit")), QStringLiteral("COMMIT"));
    EXPECT_TRUE(SqlScan::isBlank(QStringLiteral(" ; -- nothing\n ;")));
    EXPECT_FALSE(SqlScan::isBlank(QStringLiteral("; select 1")));
}

} // namespace
