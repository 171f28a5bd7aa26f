#pragma once
// The local test table the database benchmarks read: 1,000,000 rows of six columns (integers, reals,
// short and long texts, NULLs), built once per process in a SQLite file in a temporary folder.
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sqlite3.h>
#include <string>

namespace benchtable {

inline constexpr int Rows = 1000000;
inline constexpr int Columns = 6;
inline const char* const Select = "select id, amount, code, description, note, qty from t";

// Numbers the rows 1..Rows as `i` for the insert that follows it.
inline const std::string Numbers =
    "with recursive n(i) as (select 1 union all select i + 1 from n where i < " + std::to_string(Rows) + ")";

// Table t with a description of some fifty characters and a third of the notes NULL.
inline const std::string PlainTable =
    "create table t(id integer, amount real, code varchar(10), description varchar(200), note text,"
    " qty integer);"
    + Numbers
    + " insert into t select i, i * 0.25, 'C' || (i % 1000),"
      " 'A longer description of item number ' || i || ' with some padding text after it',"
      " case when i % 3 = 0 then 'note' end, i % 17 from n;";

// The database `name` in the benchmarks' temporary folder, made by running `sql` on first use. A
// benchmark cannot measure anything without its table, so a failure ends the program.
inline const QString& database(const char* name, const std::string& sql)
{
    static QTemporaryDir dir;
    static std::map<std::string, QString> made;
    if (auto it = made.find(name); it != made.end())
        return it->second;
    const QString file = dir.filePath(QLatin1String(name));
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "cannot fill the table: %s\n", err);
        std::abort();
    }
    sqlite3_close(db);
    return made.emplace(name, file).first->second;
}

} // namespace benchtable
