#pragma once
// A local session on a fresh database file, with helpers to fill and read tables.
#include "db/dberror.h"
#include "db/query.h"
#include "db/session.h"
#include "common/localdb.h"
#include "common/tempfolder.h"

#include <gtest/gtest.h>

class SqliteFixture : public testing::Test {
protected:
    void SetUp() override { session = openLocal(file()); }

    QString file() const { return folder.file(QStringLiteral("local.db")); }

    static std::unique_ptr<db::Session> openLocal(const QString& path, bool autoCommit = false)
    {
        return localdb::openLocal(path, autoCommit);
    }
    qint64 exec(const QString& sql, db::Session* on = nullptr) { return localdb::exec(on ? *on : *session, sql); }
    QStringList column(const QString& sql, db::Session* on = nullptr)
    {
        return localdb::column(on ? *on : *session, sql);
    }
    // Creates table t(id, name) with ids 1..rows, committed.
    void fillNumbers(int rows) { localdb::fillNumbers(*session, rows); }

    TempFolder folder;
    std::unique_ptr<db::Session> session;
};
