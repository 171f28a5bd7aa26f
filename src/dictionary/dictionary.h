#pragma once
// The data-dictionary half of the TSQLD01 toolbox: every dictionary text the program sends, in one place.
// Each operation takes the caller's query, throws away the text it held, installs its own, binds its
// parameters by name (as strings) and opens it; a few execute instead, and a few read the result into
// a value or a list. An opened result stays on the caller's query for it to read by column name.
//
// The operations block while the server works: a window calls them inside its worksheet context's
// run(), so the window keeps painting and Cancel breaks the statement.
//
//     db::Query& list = *context.quget();
//     context.run([&list] { TSQLD01::OpenTablesLike(list, QStringLiteral("EMP%")); },
//                 [this, &list](const QString& error) { if (error.isEmpty()) showTables(list); else ShowError(error); });
//
// Every failure raises db::Error to the caller, the operations that answer with a Boolean or a text
// included: a missing privilege must not read as "no rows". On a local (SQLite) session the operations
// that have a local form run it with the same result columns; the others raise TSQLD01::OracleOnly.
// Names typed by a user never become SQL text: patterns and values are bound, and the few names that
// must be pasted (a database link, the object view) are checked first.
#include "base/tsqld01.h"
#include "db/dberror.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Query;
}

namespace TSQLD01 {

// A named value for a condition the caller writes with its own ":name" placeholders.
struct BindValue {
    QString name;
    QString value;
};
using BindValues = QList<BindValue>;

// Raised on a local session by an operation that needs the Oracle dictionary. Its message is the English
// text of the language key "fmsql.plnot"; windows show their translation of that key instead.
class OracleOnly : public db::Error {
public:
    OracleOnly();
    static constexpr int Code = -2000;
};
// Whether a failure text from a run() is OracleOnly's.
bool IsOracleOnly(const QString& error);

// A dictionary open reads in steps of at least this many rows, so that a long list costs few round trips.
constexpr int DictionaryFetchRows = 500;
// What a list cut at its limit ends with.
inline QString MoreEntry() { return QStringLiteral("[MORE...]"); }

// The text GetServerMajorVersion sends.
extern const char* const kServerVersionSql;

// --- A. Server identity, transactions and links ---
// The digits before the release's first point ("11" for 11.2.0.1.0), trimmed; "9" when no banner row
// starts with ORACLE. The query is closed afterwards.
QString GetServerMajorVersion(db::Query& query);
// The VER column of V$INSTANCE ("" without a row); the result stays open for its other columns.
QString GetInstanceMajorVersion(db::Query& query);
// NAME of V$DATABASE ("" without a row); the result stays open.
QString GetDatabaseName(db::Query& query);
void CommitWork(db::Query& query);
void RollbackWork(db::Query& query);
// Opens "select * from dual@" + the link. The link name is pasted, so only a database-link name is
// taken (letters, digits, _ $ # and dots, an optional "@connection qualifier"); anything else is refused.
void TestDbLink(db::Query& query, const QString& link);

// --- B. Files, redo logs and tablespaces ---
void OpenControlFiles(db::Query& query);
// Clears `list` and adds every directory that holds a database file; returns the count. A failure
// raises its error with the directories read so far in the list.
int GetFileLocations(db::Query& query, QStringList& list);
// `extra` is the caller's own further conditions (program text), appended directly. True when rows came.
bool OpenFilesInLocation(db::Query& query, const QString& directory, const QString& extra);
// True when rows came; the caller reads max_g, vsize and file_loc of the first row.
bool OpenRedoLogGroups(db::Query& query);
void OpenTablespaceList(db::Query& query);
// One of three texts by server version ("7", "8", later), followed directly by `trailing` (" order by 1"
// or the program's sort clause).
void OpenTablespaceUsage(db::Query& query, const QString& pattern, const QString& version, const QString& trailing);
// The data files of a tablespace, or its temp files for kind "T", by server version; `trailing` follows
// on a line of its own after one blank.
void OpenTablespaceFiles(db::Query& query, const QString& tablespace, const QString& version, const QString& kind,
                         const QString& trailing);
// A header line and one line per segment (name and type padded with "=" to 32, then the size in MB);
// empty when the segment has no extents.
QString GetSegmentSizeText(db::Query& query, const QString& segment);

// --- C. Tables, views and their parts ---
void OpenTablesLike(db::Query& query, const QString& pattern);
// The view name also comes as table_name, so views and tables list through one column.
void OpenViewsLike(db::Query& query, const QString& pattern);
// `trailing` (" order by column_id" or the program's sort clause) follows the text directly.
void OpenTableColumns(db::Query& query, const QString& table, const QString& trailing);
// These four: true when rows came back.
bool OpenTableConstraints(db::Query& query, const QString& table);
bool OpenTableIndexColumns(db::Query& query, const QString& owner, const QString& table);
bool OpenTableTriggers(db::Query& query, const QString& owner, const QString& table, const QString& triggerPattern);
bool OpenIndexStatistics(db::Query& query, const QString& owner, const QString& table);

// --- D. Other schema objects ---
void OpenIndexesLike(db::Query& query, const QString& pattern);
void OpenIndexColumns(db::Query& query, const QString& index);
void OpenSequencesLike(db::Query& query, const QString& pattern);
void OpenDbLinksLike(db::Query& query, const QString& pattern);
void OpenSynonyms(db::Query& query, const QString& pattern);
void OpenSourceLines(db::Query& query, const QString& pattern, const QString& sourceType);
// object_name, object_type, status of the user's objects by type and name pattern; every "1=1" of the
// filtered text becomes `condition` (the program's own, e.g. "object_type in ('TABLE','VIEW')").
void OpenUserObjects(db::Query& query, const QString& typePattern, const QString& namePattern,
                     const QString& condition = QString());
// owner, object_name, object_type, status from one of the object views USER_OBJECTS, ALL_OBJECTS or
// DBA_OBJECTS (any letter case; another name is refused). USER_OBJECTS is read through all_objects
// restricted to the current user, so the owner column exists. `condition` is the program's own text
// ("status='INVALID'"); a pattern other than "%" adds its bound filter (an empty one matches nothing).
void OpenObjects(db::Query& query, const QString& view, const QString& condition, const QString& typePattern,
                 const QString& namePattern, const QString& ownerPattern);

// --- E. Users, roles, privileges and quotas ---
void OpenUsersLike(db::Query& query, const QString& pattern, const QString& trailing);
void OpenUser(db::Query& query, const QString& user);
// qo of the first row (MB, -1 for unlimited), -1 without rows; the result stays open for the caller.
int GetUserQuotas(db::Query& query, const QString& user);
void OpenRoles(db::Query& query);
void OpenProfiles(db::Query& query);
void OpenPrivilegeNames(db::Query& query);
void OpenRolePrivileges(db::Query& query, const QString& granteePattern);
void OpenSystemPrivileges(db::Query& query, const QString& granteePattern);

// --- F. Sessions and locks ---
// The session list; `filter` is the user's own condition and runs as typed, its ":name" values bound
// from `binds`. Returns the text installed.
QString OpenSessions(db::Query& query, const QString& filter, const BindValues& binds = {});
// The session list grouped: `group` is "Group by" and column names, `order` "Order by" and column names
// (each ignored when empty or exactly its keyword; anything but names, commas, ASC/DESC and numbers is
// refused). A condition built from a row's values goes in `filter` with placeholders and `binds`.
QString OpenSessionSummary(db::Query& query, const QString& filter, const QString& group, const QString& order,
                           const BindValues& binds = {});
// The session's SQL_Text pieces joined in order ("" when none).
QString GetSessionSqlText(db::Query& query, const QString& sessionId);
void OpenLockedObjects(db::Query& query, const QString& sessionId);

// --- G. Generic operations ---
// Clears `list` and adds `field` of each row from the current one on, skipping empty values; once the
// list holds more than `limit` entries (limit -1: never) it adds "[MORE...]" and stops.
void FillListFromField(db::Query& query, QStringList& list, const QString& field, int limit);
// Opens "select * from " + `from` (the program's table and condition, with ":name" values in `binds`);
// when exactly one row came back, writes its LOB field to the file, or loads the file into it and posts,
// and returns true; else false.
bool SaveBlobToFile(db::Query& query, const QString& field, const QString& fileName, const QString& from,
                    const BindValues& binds = {});
bool LoadBlobFromFile(db::Query& query, const QString& field, const QString& fileName, const QString& from,
                      const BindValues& binds = {});

// --- Compiling ---
// Each error of the object as "Line n:position>>text" followed by CR LF, in order; "" when it has none.
// Only errors count: PL/SQL warnings do not fail a compile.
QString GetCompileErrors(db::Query& query, const QString& owner, const QString& name, const QString& type);

// --- Names in generated statements ---
// A name from the dictionary as a quoted identifier: "SCOTT" stays SCOTT's exact spelling, an inner
// double quote is doubled.
QString QuoteName(const QString& name);
// "OWNER"."NAME".
QString QualifiedName(const QString& owner, const QString& name);

} // namespace TSQLD01
