#pragma once
// A local session on a fresh database file, with helpers to fill and read tables.
#include "db/dberror.h"
#include "db/query.h"
#include "db/session.h"
#include "common/tempfolder.h"

#include <gtest/gtest.h>

class SqliteFixture : public testing::Test {
protected:
    void SetUp() override { session = openLocal(file()); }

    QString file() const { return folder.file(QStringLiteral("local.db")); }

    static std::unique_ptr<db::Session> openLocal(const QString& path, bool autoCommit = false)
    {
        auto s = std::make_unique<db::Session>();
        s->setKind(db::ConnectParams::Kind::Local);
        s->setServer(path);
        s->setAutoCommit(autoCommit);
        s->open();
        return s;
    }

    qint64 exec(const QString& sql, db::Session* on = nullptr)
    {
        db::Query q(on ? on : session.get());
        q.setSql(sql);
        q.execute();
        return q.rowsAffected();
    }

    // Creates table t(id, name) with ids 1..rows, committed.
    void fillNumbers(int rows)
    {
        exec(QStringLiteral("create table t(id integer primary key, name varchar(20))"));
        exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                            "insert into t select i, 'name' || i from n")
                 .arg(rows));
        exec(QStringLiteral("commit"));
    }

    QStringList column(const QString& sql, db::Session* on = nullptr)
    {
        db::Query q(on ? on : session.get());
        q.setFetchAll(true);
        q.setSql(sql);
        q.open();
        QStringList values;
        for (q.first(); !q.eof(); q.next())
            values << q.field(0).asString();
        return values;
    }

    TempFolder folder;
    std::unique_ptr<db::Session> session;
};
