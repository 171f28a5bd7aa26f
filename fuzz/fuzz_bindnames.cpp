// The SQL scanner behind named parameters and editable results over arbitrary text: parameter
// names are consistent with their spellings, nothing inside a comment or a string is a parameter,
// and a single-table query's FROM and "*" are where it says.
#include "fuzzcheck.h"

#include "base/ttools01.h"
#include "db/sqlscan.h"

#include <cstddef>
#include <cstdint>

using db::SqlScan;

namespace {

void checkParams(const QString& sql)
{
    const QList<db::ParamRef> params = SqlScan::params(sql);
    QStringList names;
    for (const db::ParamRef& p : params) {
        FUZZ_CHECK(!p.name.isEmpty() && !names.contains(p.name));
        names.append(p.name);
        FUZZ_CHECK(!p.spellings.isEmpty());
        for (qsizetype i = 0; i < p.spellings.size(); ++i) {
            const QString& spelling = p.spellings.at(i);
            FUZZ_CHECK(Ttools01::UpperText(spelling) == p.name);
            FUZZ_CHECK(p.spellings.indexOf(spelling) == i);
            FUZZ_CHECK(sql.contains(QLatin1Char(':') + spelling));
        }
    }
    if (SqlScan::isBlank(sql))
        FUZZ_CHECK(params.isEmpty() && SqlScan::firstKeyword(sql).isEmpty());
}

void checkSingleTable(const QString& sql)
{
    const db::SingleTable t = SqlScan::singleTable(sql);
    if (!t.ok)
        return;
    FUZZ_CHECK(SqlScan::firstKeyword(sql) == QLatin1String("SELECT"));
    FUZZ_CHECK(t.fromPos > 0 && t.fromPos + 4 <= sql.size());
    FUZZ_CHECK(Ttools01::UpperText(sql.mid(t.fromPos, 4)) == QLatin1String("FROM"));
    FUZZ_CHECK(!t.table.isEmpty() && !t.qualifier.isEmpty());
    FUZZ_CHECK(t.starBegin < t.fromPos);
    if (t.starBegin >= 0)
        FUZZ_CHECK(sql.at(t.starBegin) == u'*');

    const QString rewritten = SqlScan::withRowId(sql, t, QStringLiteral("ROWID"));
    FUZZ_CHECK(rewritten.contains(t.qualifier + QLatin1String(".ROWID ")));
    FUZZ_CHECK(rewritten.endsWith(sql.mid(t.fromPos)));
}

// The text hidden inside a block comment, a line comment and a string literal: none of these may
// yield a parameter or a first keyword.
void checkHidden(QString text)
{
    if (!text.contains(QLatin1String("*/"))) {
        const QString comment = QLatin1String("/*") + text + QLatin1String("*/");
        FUZZ_CHECK(SqlScan::params(comment).isEmpty() && SqlScan::isBlank(comment));
    }
    if (!text.contains(u'\n')) {
        const QString comment = QLatin1String("--") + text;
        FUZZ_CHECK(SqlScan::params(comment).isEmpty() && SqlScan::isBlank(comment));
    }
    const QString literal = QLatin1Char('\'') + text.replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\'');
    FUZZ_CHECK(SqlScan::params(literal).isEmpty() && SqlScan::firstKeyword(literal).isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString sql = fuzzText(data, size);
    checkParams(sql);
    checkSingleTable(sql);
    checkHidden(sql);
    return 0;
}
