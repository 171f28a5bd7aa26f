/*
 * Implements the local-database helpers: openLocal builds an SQLite-backed session and opens it,
 * exec and column each run one statement on a fresh query, and fillNumbers uses exec to build
 * table t and commit it.
 */
#include "localdb.h"

#include "db/query.h"
#include "db/sqlite/sqlitedriver.h"

namespace localdb {

std::unique_ptr<db::Session> openLocal(const QString& path, bool autoCommit)
{
    // Always the local driver, also in a test that scripts every other session.
    auto s = std::make_unique<db::Session>(std::make_unique<db::SqliteConnection>());
    s->setKind(db::ConnectParams::Kind::Local);
    s->setServer(path);
    s->setAutoCommit(autoCommit);
    s->open();
    return s;
}

qint64 exec(db::Session& session, const QString& sql)
{
    db::Query q(&session);
    q.setSql(sql);
    q.execute();
    return q.rowsAffected();
}

QStringList column(db::Session& session, const QString& sql)
{
    db::Query q(&session);
    q.setFetchAll(true);
    q.setSql(sql);
    q.open();
    QStringList values;
    for (q.first(); !q.eof(); q.next())
        values << q.field(0).asString();
    return values;
}

void fillNumbers(db::Session& session, int rows)
{
    exec(session, QStringLiteral("create table t(id integer primary key, name varchar(20))"));
    // The recursive CTE counts from 1 to rows, so rows = 3 inserts (1,'name1'), (2,'name2') and
    // (3,'name3').
    exec(session, QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                 "insert into t select i, 'name' || i from n")
                      .arg(rows));
    // The explicit commit keeps the rows even on a session opened without auto-commit, which is
    // openLocal's default.
    exec(session, QStringLiteral("commit"));
}

} // namespace localdb
