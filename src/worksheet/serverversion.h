#pragma once
// The server's major release number ("11" for release 11.2.0.1.0), which some dictionary texts
// depend on.
#include <QString>

namespace db {
class Query;
}

// The query sent to read the release banner.
extern const char* const kServerVersionSql;

// Runs the banner query on `query`: the digits before the release's first point, trimmed; "9" when
// no row comes back. Errors raise db::Error to the caller.
QString GetServerMajorVersion(db::Query& query);
