#pragma once
// Helpers for tests on a local (SQLite) session: open one on a file, run a statement, read a column,
// and fill the numbered table many tests start from.
#include "db/session.h"

#include <QStringList>
#include <memory>

namespace localdb {

// A session on the local database `path`, through the local driver even where a scripted driver serves
// every other session.
std::unique_ptr<db::Session> openLocal(const QString& path, bool autoCommit = false);

// Runs a statement without a result set and gives the rows it affected.
qint64 exec(db::Session& session, const QString& sql);

// The first column of every row of the query, as text.
QStringList column(db::Session& session, const QString& sql);

// Creates table t(id, name) with ids 1..rows and names "name1".., committed.
void fillNumbers(db::Session& session, int rows);

} // namespace localdb
