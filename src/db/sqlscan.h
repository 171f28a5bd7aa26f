#pragma once
// Reading SQL texts without a parser: named parameters outside quotes and comments, the first keyword,
// and whether a query reads exactly one table so that its rows can be edited by row identifier.
#include <QString>
#include <QStringList>

namespace db {

struct ParamRef {
    QString name;      // upper-cased; the key of the parameter
    QStringList spellings; // every spelling the text uses, without the colon (a driver may match case)
};

struct SingleTable {
    bool ok = false;
    QString table;     // as written, e.g. SCOTT.EMP or "Mixed"
    QString qualifier; // the alias if there is one, else the table
    qsizetype fromPos = -1;  // where the top-level FROM starts
    qsizetype starBegin = -1; // a select list of a lone "*": its position
};

class SqlScan {
public:
    // The :NAME parameters in order of first use; ":=" and text inside quotes or comments are skipped,
    // a name used twice is one parameter.
    static QList<ParamRef> params(const QString& sql);
    // The first word of the text, upper-cased, after blanks and comments.
    static QString firstKeyword(const QString& sql);
    // Whether a statement with this first keyword is DDL, which a server commits around.
    static bool isDdlKeyword(const QString& keyword);
    // Whether the text holds nothing but blanks, comments and semicolons.
    static bool isBlank(const QString& sql);
    // Whether `sql` is a SELECT over one table (no join, DISTINCT, GROUP BY, set operator or sub-query
    // source) and where its FROM and select list are.
    static SingleTable singleTable(const QString& sql);
    // `sql` with the row identifier column `qualifier.rowId` added at the end of the select list.
    static QString withRowId(const QString& sql, const SingleTable& table, const QString& rowId);
};

} // namespace db
