#include "dictionary/dictionary.h"

#include "base/ttools01.h"
#include "db/driver.h"
#include "db/query.h"
#include "db/session.h"

#include <QHash>

#include <QRegularExpression>

namespace TSQLD01 {

namespace {

// The server's texts, blanks and all, as the dictionary windows have always sent them.
constexpr char kServerVersionText[] =
    "Select substr(banner,instr(upper(banner),'RELEASE')+7,length(banner)) version from V$VERSION "
    "where upper(substr(banner,1,6))='ORACLE'";
// The ver column is the text before the first dot of V$INSTANCE.version, so a version of
// 19.3.0.0.0 gives 19.
constexpr char kInstanceVersion[] =
    "Select a.*,substr(version,1,instr(version,'.')-1) ver from V$INSTANCE a";
// Each control file with its directory: decode picks the last '/' when the name has one, otherwise
// the last backslash, and substr keeps everything up to and including it. For example,
// /u01/ctl/c1.ctl gives /u01/ctl/.
constexpr char kControlFiles[] =
    "select name,substr(name,1,decode(instr(name,'/'),0,instr(name,'\\',-1),instr(name,'/',-1))) "
    "pname from V$CONTROLFILE";
// Applies the same directory rule to data, temp, redo and control files alike; distinct leaves one
// row per directory, whichever kinds of file share it.
constexpr char kFileLocations[] =
    "select distinct substr(name,1,decode(instr(name,'/'),0,instr(name,'\\',-1),instr(name,'/',-1))) "
    "file_loc from  ( select name from v$datafile union  select name from v$tempfile  union  "
    "select member from v$Logfile  union  select name from v$controlfile)";
// A file matches when its text up to the last '/' or up to the last backslash equals :vfloc, so
// one directory string serves both separator styles. The caller's extra text is appended after the
// closing parenthesis.
constexpr char kFilesInLocation[] =
    "select file_Kind,status,name from  ( select 0 vnum, 'Ctrl_File' file_Kind,name,status from "
    "v$controlfile union  select 1,'Redo_File',member,type status from v$Logfile  union  select "
    "2,'Temp_File',name,status from v$tempfile union  select 3,'Data_File',name,status  from "
    "v$datafile) where (substr(name,1,instr(name,'/',-1))=:vfloc or substr(name,1,instr(name,'\\',-1))=:vfloc "
    ")";
// One row per redo member: max_g is the group number plus one, vsize the group's size in whole
// megabytes, and file_loc the member's directory by the rule above.
constexpr char kRedoLogGroups[] =
    "select a.group#+1 max_g,round(a.bytes/1024/1024) vsize,decode(instr(b.member,'/'),0,substr(b.member,1,instr(b.member,'\\',-1)),substr(b.member,1,instr"
    "(b.member,'/',-1))) file_loc   from v$Log a,v$Logfile b   where a.group#=b.group#     order "
    "by a.group#";
// Tablespace usage for version 7 servers: free space per tablespace is outer-joined to data-file
// totals, and USED(%) is (total minus free) over total. For example, 100 MB total with 25 MB free
// gives USED(M) 75 and USED(%) 75.
constexpr char kTablespaceUsage7[] =
    "SELECT A1.*,a1.TABLESPACE_NAME \"TS_NAME\",b1.*  from DBA_TABLESPACES a1,  (select * from    "
    "(select f.TABLESPACE_NAME,  D.TOT_GROOTTE_MB \"TOTAL(M)\", D.TOT_GROOTTE_MB - nvl(F.TOTAL_BYTES,0) "
    "\"USED(M)\", ROUND((D.TOT_GROOTTE_MB - nvl(F.TOTAL_BYTES,0)) / D.TOT_GROOTTE_MB * 100,3) "
    "\"USED(%)\", nvl(F.TOTAL_BYTES,0) \"FREE(M)\", nvl(F.MAX_BYTES,0) \"MAX_BLOCK\" from  (SELECT "
    "TABLESPACE_NAME, ROUND(SUM(BYTES) / (1024 * 1024), 3) TOTAL_BYTES,  ROUND(MAX(BYTES) / (1024 "
    "* 1024), 3) MAX_BYTES   FROM DBA_FREE_SPACE GROUP BY TABLESPACE_NAME) F,   (SELECT DD.TABLESPACE_NAME,ROUND(SUM(DD.BYTES) "
    "/ (1024 * 1024),3) TOT_GROOTTE_MB   FROM DBA_DATA_FILES DD  GROUP BY DD.TABLESPACE_NAME) "
    "D   where D.TABLESPACE_NAME = F.TABLESPACE_NAME(+))) b1       WHERE     A1.TABLESPACE_NAME=b1.TABLESPACE_NAME(+) "
    "and a1.tablespace_name like :tname ";
// Same as the version 7 form, plus a union all branch that adds temporary tablespaces from
// V_$TEMP_SPACE_HEADER, with used over used-plus-free as the percentage.
constexpr char kTablespaceUsage8[] =
    "SELECT A1.*,a1.TABLESPACE_NAME \"TS_NAME\",b1.*  from DBA_TABLESPACES a1,  (select * from    "
    "(select d.TABLESPACE_NAME,  D.TOT_GROOTTE_MB \"TOTAL(M)\", D.TOT_GROOTTE_MB - nvl(F.TOTAL_BYTES,0) "
    "\"USED(M)\", ROUND((D.TOT_GROOTTE_MB - nvl(F.TOTAL_BYTES,0)) / D.TOT_GROOTTE_MB * 100, 3) "
    "\"USED(%)\", nvl(F.TOTAL_BYTES,0) \"FREE(M)\", nvl(F.MAX_BYTES,0) \"MAX_BLOCK\" from  (SELECT "
    "TABLESPACE_NAME, ROUND(SUM(BYTES) / (1024 * 1024),3) TOTAL_BYTES,  ROUND(MAX(BYTES) / (1024 "
    "* 1024), 3) MAX_BYTES   FROM DBA_FREE_SPACE GROUP BY TABLESPACE_NAME) F,   (SELECT DD.TABLESPACE_NAME,ROUND(SUM(DD.BYTES) "
    "/ (1024 * 1024),3) TOT_GROOTTE_MB   FROM DBA_DATA_FILES DD  GROUP BY DD.TABLESPACE_NAME) "
    "D   where D.TABLESPACE_NAME = F.TABLESPACE_NAME(+))   union  all   (select  tablespace_name,     "
    "nvl(round(sum(bytes_used + bytes_free) / 1024/1024, 3),0) \"TOTAL(M)\",     nvl(round(sum(bytes_used) "
    "/ 1024/1024,3),0) \"USED(M)\",    nvl(round((sum(bytes_used) / sum(bytes_used + bytes_free)),3) "
    "* 100,0) \"USED(%)\",    nvl(round(sum(bytes_free) / 1024/1024,3),0) \"FREE(M)\" ,    nvl(round(max(bytes_used "
    "+ bytes_free) / 1024/1024, 3),0) \"MAX_BLOCK\"   from   V_$TEMP_SPACE_HEADER   group by "
    "tablespace_name)) b1       WHERE     A1.TABLESPACE_NAME=b1.TABLESPACE_NAME(+) and a1.tablespace_name "
    "like :tname ";
// The form for later servers: temporary usage comes from the extent pool. USED(M) is the pool's
// bytes in use, and FREE(M) is the header's total minus that. The outer join to DBA_TABLESPACES
// keeps a tablespace that has no usage row.
constexpr char kTablespaceUsage[] =
    "SELECT A1.*,a1.TABLESPACE_NAME \"TS_NAME\",b1.*  from DBA_TABLESPACES a1,  (select * from    "
    "(select d.TABLESPACE_NAME,  D.TOT_GROOTTE_MB \"TOTAL(M)\", D.TOT_GROOTTE_MB - nvl(F.TOTAL_BYTES,0) "
    "\"USED(M)\", ROUND((D.TOT_GROOTTE_MB - nvl(F.TOTAL_BYTES,0)) / D.TOT_GROOTTE_MB * 100, 3) "
    "\"USED(%)\", nvl(F.TOTAL_BYTES,0) \"FREE(M)\", nvl(F.MAX_BYTES,0) \"MAX_BLOCK\" from  (SELECT "
    "TABLESPACE_NAME, ROUND(SUM(BYTES) / (1024 * 1024),3) TOTAL_BYTES,  ROUND(MAX(BYTES) / (1024 "
    "* 1024), 3) MAX_BYTES   FROM DBA_FREE_SPACE GROUP BY TABLESPACE_NAME) F,   (SELECT DD.TABLESPACE_NAME,ROUND(SUM(DD.BYTES) "
    "/ (1024 * 1024),3) TOT_GROOTTE_MB   FROM DBA_DATA_FILES DD  GROUP BY DD.TABLESPACE_NAME) "
    "D   where D.TABLESPACE_NAME = F.TABLESPACE_NAME(+))   union  all   (   select h.tablespace_name,  "
    "round(sum(h.bytes_free + h.bytes_used) / 1048576, 2) \"TOTAL(M)\",  round(sum(nvl(p.bytes_used, "
    "0))/ 1048576, 2) \"USED(M)\",   100 - round((sum((h.bytes_free + h.bytes_used) - nvl(p.bytes_used, "
    "0)) / sum(h.bytes_used + h.bytes_free)) * 100,2) \"USED(%)\",  round(sum((h.bytes_free + "
    "h.bytes_used) - nvl(p.bytes_used, 0)) / 1048576, 2) \"FREE(M)\",  round(sum(f.maxbytes) "
    "/ 1048576, 2) \"MAX_BLOCK\"             from   sys.v_$TEMP_SPACE_HEADER h, sys.v_$Temp_extent_pool "
    "p, DBA_TEMP_FILES f   where  p.file_id(+) = h.file_id                and    p.tablespace_name(+) "
    "= h.tablespace_name    and    f.file_id = h.file_id             and    f.tablespace_name "
    "= h.tablespace_name  group by h.tablespace_name)) b1       WHERE     A1.TABLESPACE_NAME=b1.TABLESPACE_NAME(+) "
    "and a1.tablespace_name like :tname ";
// Data files of one tablespace, with free extents outer-joined, so a file with no free extent
// shows FREE(M) 0 and USED(M) equal to its size. MAX(d.bytes) stands for the file's single size
// inside the group by.
constexpr char kDataFiles[] =
    "Select ROUND(MAX(d.bytes)/1024/1024,3) \"TOTAL(M)\",  DECODE(SUM(f.bytes), null, 0, ROUND(SUM(f.Bytes)/1024/1024,3)) "
    "\"FREE(M)\" , d.file_name \"FILENAME\",   DECODE( SUM(f.Bytes), null, ROUND(MAX(d.bytes)/1024/1024,3), "
    "ROUND((MAX(d.bytes)/1024/1024) - (SUM(f.bytes)/1024/1024),3)) \"USED(M)\", round((1-DECODE(SUM(f.bytes), "
    "null, 0, ROUND(SUM(f.Bytes)/1024/1024,3))/ROUND(MAX(d.bytes)/1024/1024,3))*100,3) \"USED(%)\", "
    "d.FILE_ID,d.STATUS,d.AUTOEXTENSIBLE,d.INCREMENT_BY,round(d.MaxBytes/1024/1024,2) Max_MB "
    "from   DBA_FREE_SPACE f , DBA_DATA_FILES d  where  f.tablespace_name(+) = d.tablespace_name  "
    "and    f.file_id(+) = d.file_id  and    d.tablespace_name = :tname  group by d.file_name,d.FILE_ID,STATUS,d.AUTOEXTENSIBLE,d.INCREMENT_BY,d.MaxBytes";
// Temp files for version 8 servers, read from the space header alone, so used and free are the
// header's own figures.
constexpr char kTempFiles8[] =
    "Select round((f.bytes_free + f.bytes_used) / 1024 / 1024, 3) \"TOTAL(M)\",  round(f.bytes_free "
    "/ 1024 / 1024, 3)  \"FREE(M)\" ,  d.file_name  \"FILENAME\",   round(f.Bytes_used / 1024 "
    "/ 1024, 3) \"USED(M)\",   round(f.bytes_used/(f.bytes_free + f.bytes_used)*100,3) \"USED(%)\",d.FILE_ID,STATUS,d.AUTOEXTENSIBLE,INCREMENT_BY,round(Max"
    "Bytes/1024/1024,2) Max_MB from  sys.V_$TEMP_SPACE_HEADER f ,DBA_TEMP_FILES d  where  f.tablespace_name(+) "
    "= d.tablespace_name   and f.file_id(+) = d.file_id    and d.tablespace_name = :tname ";
// Temp files for later servers: USED(M) is the extent pool's bytes in use (0 without a pool row),
// and FREE(M) is the header total minus that.
constexpr char kTempFiles[] =
    "Select round((f.bytes_free + f.bytes_used)/1024/1024,3) \"TOTAL(M)\",   round((f.bytes_free "
    "+ f.bytes_used - nvl(p.bytes_used, 0))/1024/1024,3) \"FREE(M)\", d.file_name \"FILENAME\",          "
    "round(nvl(p.bytes_used, 0)/1024/1024,3)   \"USED(M)\", round(nvl(p.bytes_used, 0)/(f.bytes_free "
    "+ f.bytes_used),3)*100  \"USED(%)\",d.FILE_ID,STATUS,d.AUTOEXTENSIBLE,INCREMENT_BY,round(d.MaxBytes/1024/1024,2) "
    "Max_MB from   SYS.V_$TEMP_SPACE_HEADER f, DBA_TEMP_FILES d, SYS.V_$TEMP_EXTENT_POOL p  where  "
    "f.tablespace_name(+) = d.tablespace_name   and    f.file_id(+) = d.file_id    and    p.file_id(+) "
    "= d.file_id  and    d.tablespace_name = :tname ";
// Name and type are each padded with '=' to 32 characters, so the rows line up under
// kSegmentHeader, whose first two columns are also 32 characters wide.
constexpr char kSegmentSize[] =
    "select rpad(segment_name,32,'=')||rpad(segment_type,32,'=') segment_name,sum(bytes)/(1024*1024) "
    "size_mb  from user_extents  where segment_name = :vtname  group by segment_name,segment_type";
// Constraint columns of one table of the current user, in constraint then position order.
constexpr char kTableConstraints[] =
    " select * from USER_CONS_COLUMNS a,USER_CONSTRAINTS b   where a.table_name=:vtname and a.constraint_name=b.constraint_name  "
    "order by a.constraint_name,a.position";
// Index columns of a table owned by :vowner, with each index's uniqueness, tablespace and status.
// Indexes are matched on both name and owner.
constexpr char kTableIndexColumns[] =
    "select a.index_owner,a.index_name,a.COLUMN_position ,a.column_name,b.uniqueness,b.tablespace_name,b.status "
    "from ALL_IND_COLUMNS a,ALL_INDEXES b where a.table_name=:vtname and a.index_name=b.index_name "
    "and a.index_owner = b.owner and a.table_owner=:vowner order by a.index_owner,a.index_name,a.COLUMN_position";
// Optimizer statistics of every index on the table, ordered by owner and then index name.
constexpr char kIndexStatistics[] =
    "select owner,index_name, blevel, leaf_blocks, distinct_keys, avg_leaf_blocks_per_key, avg_data_blocks_per_key, "
    "clustering_factor, status,  num_rows, sample_size, last_analyzed,  user_stats, global_stats  "
    "from  ALL_INDEXES where  table_name=:vtname and table_owner=:vowner order by 1,2";
// Joins a session's open-cursor texts and the pieces of its current statement into one list tagged
// by Command_Flag. no is the hash value for cursors and the piece number for statement text, so
// the pieces sort in order.
constexpr char kSessionSqlText[] =
    "select * from  ((SELECT a.username, a.sid, a.serial#,'Cursor_Text' Command_Flag,hash_value "
    "no, b.SQL_TEXT Command_String  FROM V$SESSION A,V$open_cursor b  WHERE a.sid=b.sid) Union  "
    "(SELECT a.username, a.sid, a.serial#,'SQL_Text' Command_Flag,PIECE no,b.SQL_TEXT Command_String  "
    "FROM V$SESSION A,V$SQLTEXT b  WHERE a.sql_hash_value = B.hash_value )) where sid=:id  order "
    "by  no,command_flag ";
// Objects a session holds locks on, found through v$locked_object, for the sid bound as :vsid.
constexpr char kLockedObjects[] =
    "select b.owner,b.object_type,b.object_name from v$locked_object a,all_objects b,v$session "
    "c  where a.session_id=c.sid  and b.object_id=a.object_id  and c.sid=:vsid  order by b.owner,b.object_type,b.object_name ";
// Every session with its process, I/O counters and current wait event. The (+) outer joins keep a
// session that lacks any of those rows.
constexpr char kSessionBase[] =
    "SELECT S.STATUS,si.sid, S.SERIAL#, S.TYPE , S.USERNAME, S.OSUSER , S.SERVER, S.MACHINE,  "
    "S.TERMINAL , S.PROGRAM , s.Module, s.action,P.PROGRAM p_program, s.logon_time , s.lockwait "
    ", si.physical_reads , si.block_gets , si.consistent_gets , si.block_changes , si.consistent_changes, "
    "s.process ,  p.spid, p.pid,sw.event FROM  V$SESSION S, V$PROCESS P, sys.V_$SESS_IO si,v$session_wait "
    "sw   WHERE  S.paddr = P.addr(+) and  si.sid(+)=s.sid and  sw.sid(+)=s.sid ";
constexpr char kCompileErrors[] =
    "select 'Line '||to_char(Line)||':'||Position||'>>'||text error_text from ALL_ERRORS a where name=:vname "
    "and type=:vtype and owner=:vowner and attribute='ERROR' order by sequence";
// Used when neither pattern narrows the list: no binds at all.
constexpr char kUserObjectsAll[] =
    "select object_name,object_type,status from USER_OBJECTS order by object_type,object_name";
// The 1=1 is a placeholder that userObjectsText may replace with the caller's condition; the two
// like binds follow it.
constexpr char kUserObjectsFiltered[] =
    "select object_name,object_type,status from USER_OBJECTS where 1=1 and object_name like :oname and "
    "object_type like :otype  order by object_type,object_name";
// The header GetSegmentSizeText puts above its rows; its first two columns match the 32-character
// padding of kSegmentSize.
constexpr char kSegmentHeader[] = "[SEGMENT_NAME]==================[SEGMENT_TYPE]==================[SIZE_MB]";

// The local database's forms. A local database is one schema, MAIN, whose objects are always valid; the
// columns keep the dictionary's names so that a window reads both alike.
constexpr char kLocalObjects[] =
    "(select 'MAIN' OWNER,name OBJECT_NAME,upper(type) OBJECT_TYPE,'VALID' STATUS from sqlite_schema "
    "where name not like 'sqlite\\_%' escape '\\')";
// The escape clause makes the underscore literal, so only names starting with "sqlite_" are left
// out, not names like "sqliteX".
constexpr char kLocalTables[] =
    "select * from (select name TABLE_NAME,'MAIN' OWNER,'VALID' STATUS from sqlite_schema where type='table' "
    "and name not like 'sqlite\\_%' escape '\\') where TABLE_NAME like :tname";
// The view's name fills both TABLE_NAME and VIEW_NAME, as the Oracle form does with view_name.
constexpr char kLocalViews[] =
    "select * from (select name TABLE_NAME,name VIEW_NAME,sql TEXT from sqlite_schema where type='view') "
    "where VIEW_NAME like :vname";
constexpr char kLocalColumns[] =
    "select * from (select :vname TABLE_NAME,name COLUMN_NAME,cid+1 COLUMN_ID,"
    "case when \"notnull\" then 'N' else 'Y' end NULLABLE,upper(type) DATA_TYPE,dflt_value DATA_DEFAULT "
    "from pragma_table_info(:vname)) ";
// Foreign keys give one row per column, named FK_<table>_<id+1>. Primary-key columns all fall
// under PK_<table>, with pk as their 1-based position. For a table T keyed on (a,b) that means
// PK_T/a at 1 and PK_T/b at 2.
constexpr char kLocalConstraints[] =
    "select * from (select 'FK_'||:vtname||'_'||(f.id+1) CONSTRAINT_NAME,'MAIN' OWNER,:vtname TABLE_NAME,"
    "f.\"from\" COLUMN_NAME,f.seq+1 POSITION,'R' CONSTRAINT_TYPE,f.\"table\" R_TABLE_NAME,"
    "f.\"to\" R_COLUMN_NAME,f.on_delete DELETE_RULE,'ENABLED' STATUS from pragma_foreign_key_list(:vtname) f "
    "union all select 'PK_'||:vtname,'MAIN',:vtname,p.name,p.pk,'P',null,null,null,'ENABLED' "
    "from pragma_table_info(:vtname) p where p.pk>0) order by CONSTRAINT_NAME,POSITION";
constexpr char kLocalTableIndexColumns[] =
    "select 'MAIN' INDEX_OWNER,il.name INDEX_NAME,ii.seqno+1 COLUMN_POSITION,ii.name COLUMN_NAME,"
    "case when il.\"unique\" then 'UNIQUE' else 'NONUNIQUE' end UNIQUENESS,null TABLESPACE_NAME,'VALID' STATUS "
    "from pragma_index_list(:vtname) il,pragma_index_info(il.name) ii order by 1,2,3";
// Triggers are matched on the exact table name and a like pattern on the trigger's name.
constexpr char kLocalTriggers[] =
    "select 'MAIN' OWNER,name TRIGGER_NAME,'MAIN' TABLE_OWNER,tbl_name TABLE_NAME,'ENABLED' STATUS,"
    "sql TRIGGER_BODY from sqlite_schema where type='trigger' and tbl_name=:vtname and name like :vtr";
// The left join looks up each index in its own table's index list, for the unique flag.
constexpr char kLocalIndexes[] =
    "select s.name INDEX_NAME,'MAIN' TABLE_OWNER,s.tbl_name TABLE_NAME,"
    "case when il.\"unique\" then 'UNIQUE' else 'NONUNIQUE' end UNIQUENESS,'NORMAL' INDEX_TYPE,'VALID' STATUS "
    "from sqlite_schema s left join pragma_index_list(s.tbl_name) il on il.name=s.name "
    "where s.type='index' and s.name like :vname";
constexpr char kLocalIndexColumns[] =
    "select * from (select s.name INDEX_NAME,s.tbl_name TABLE_NAME,x.name COLUMN_NAME,x.seqno+1 COLUMN_POSITION,"
    "case when x.\"desc\" then 'DESC' else 'ASC' end DESCEND from pragma_index_xinfo(:vname) x,sqlite_schema s "
    "where x.key=1 and s.type='index' and s.name=:vname) order by INDEX_NAME,COLUMN_POSITION";

// The query texts hold only ASCII, so Latin-1 reads them exactly.
QString text(const char* sql)
{
    return QString::fromLatin1(sql);
}

// A query with no session counts as not local.
bool isLocal(const db::Query& query)
{
    return query.session() && query.session()->isLocal();
}

// Throws before any text is installed, so the query keeps whatever it held.
void requireOracle(const db::Query& query)
{
    if (isLocal(query))
        throw OracleOnly();
}

// The one pattern every operation follows: the query's text is replaced, the binds are set by name as
// strings, and it reads in the dictionary's step. Read-only: an editable open would add a row
// identifier, which a dictionary view does not have.
void install(db::Query& query, const QStringList& lines, const BindValues& binds)
{
    // Marked read-only before the text is set. openOneRow changes this afterwards when it needs an
    // editable row.
    query.setReadOnly(true);
    // setSql replaces the text; binds are set by name afterwards, each as a string whatever the
    // column's type.
    query.setSql(lines);
    for (const BindValue& bind : binds)
        query.paramByName(bind.name).setString(bind.value);
    // The fetch step is only raised: a query already set above DictionaryFetchRows keeps its
    // larger step.
    if (query.fetchRows() < DictionaryFetchRows)
        query.setFetchRows(DictionaryFetchRows);
}

// Installs and opens in one step. Callers that need to change a setting between those steps call
// install themselves.
void open(db::Query& query, const QStringList& lines, const BindValues& binds = {})
{
    install(query, lines, binds);
    query.open();
}

// Wraps a single line of text as a one-line list.
void open(db::Query& query, const QString& line, const BindValues& binds = {})
{
    open(query, QStringList{line}, binds);
}

// Lets the constant texts above be passed as they are.
void open(db::Query& query, const char* line, const BindValues& binds = {})
{
    open(query, QStringList{text(line)}, binds);
}

// A view only the Oracle dictionary has: a local session refuses it before anything is sent.
template <typename Text>
void openOracle(db::Query& query, const Text& sql, const BindValues& binds = {})
{
    requireOracle(query);
    open(query, sql, binds);
}

// The Oracle text, or on a local session its local form, with the same binds.
void openEither(db::Query& query, const char* oracle, const char* local, const BindValues& binds)
{
    // Chooses only the text: the binds must suit both forms, which is why the local forms reuse
    // the Oracle names.
    open(query, isLocal(query) ? local : oracle, binds);
}

// Right after open, not being at eof means at least one row came back.
bool hasRows(const db::Query& query)
{
    return !query.eof();
}

// The user-object listing over `source`: USER_OBJECTS, or the local objects.
QString userObjectsText(const QString& source, const QString& typePattern, const QString& namePattern,
                        const QString& condition, bool& filtered)
{
    const QString oracleSource = QStringLiteral("USER_OBJECTS");
    filtered = !(typePattern == QLatin1String("%") && namePattern == QLatin1String("%"));
    QString sql = text(filtered ? kUserObjectsFiltered : kUserObjectsAll).replace(oracleSource, source);
    if (filtered && !condition.isEmpty())
        sql.replace(QStringLiteral("1=1"), condition);
    return sql;
}

const QString kIdentifier = QStringLiteral(R"((?:[A-Za-z][A-Za-z0-9_$#.]*|"[^"]+"))");

// "Group by" and column names, or "Order by" and columns or positions each with an optional direction.
bool isGroupClause(const QString& clause)
{
    // Built once on first use. "group by username, machine" matches; "group by 1" or anything with
    // a function call does not.
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*group\s+by\s+%1(\s*,\s*%1)*\s*$)").arg(kIdentifier),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(clause).hasMatch();
}

bool isOrderClause(const QString& clause)
{
    // An item may also be a column position, each with an optional direction, so "order by 2 desc,
    // username" matches. The pattern is built only on the first call.
    const QString item = QStringLiteral(R"((?:%1|\d+)(?:\s+(?:asc|desc))?)").arg(kIdentifier);
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*order\s+by\s+%1(\s*,\s*%1)*\s*$)").arg(item),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(clause).hasMatch();
}

} // namespace

// Gives other files the version query without exposing the anonymous namespace.
const char* const kServerVersionSql = kServerVersionText;

// Carries a fixed message and Code, so callers can tell this refusal apart from server errors.
OracleOnly::OracleOnly()
    : db::Error(QStringLiteral("You can not use this function,it's for oracle only!"), Code)
{
}

// Recognizes the refusal by its message alone, comparing against a freshly built OracleOnly, so
// the two always agree on the text.
bool IsOracleOnly(const QString& error)
{
    return error == OracleOnly().message();
}

// --- A ---

QString GetServerMajorVersion(db::Query& query)
{
    // Defaults to "9" when V$VERSION gives no row.
    openOracle(query, kServerVersionText);
    QString version = QStringLiteral("9");
    if (hasRows(query)) {
        const QString release = query.fieldByName(QStringLiteral("version")).asString();
        // The text before the first dot, trimmed. For example, " 10.2.0.1.0" gives "10". Without a
        // dot, indexOf returns -1 and left(-1) keeps the whole string.
        version = Ttools01::TrimText(release.left(release.indexOf(QLatin1Char('.'))));
    }
    // Closed after reading, unlike GetInstanceMajorVersion and GetDatabaseName, which leave their
    // query open.
    query.close();
    return version;
}

QString GetInstanceMajorVersion(db::Query& query)
{
    // Refused before the close, so a local query stays as it was.
    requireOracle(query);
    query.close();
    open(query, kInstanceVersion);
    // Returns an empty string when V$INSTANCE gives no row.
    return hasRows(query) ? query.fieldByName(QStringLiteral("VER")).asString() : QString();
}

QString GetDatabaseName(db::Query& query)
{
    requireOracle(query);
    query.close();
    // NAME is read from the first row of V$DATABASE.
    open(query, "select * from V$DATABASE");
    return hasRows(query) ? query.fieldByName(QStringLiteral("NAME")).asString() : QString();
}

// Run with execute rather than open, since commit returns no rows. It acts on the query's session.
void CommitWork(db::Query& query)
{
    install(query, {QStringLiteral("commit")}, {});
    query.execute();
}

void RollbackWork(db::Query& query)
{
    // Like CommitWork, on the same session, with execute.
    install(query, {QStringLiteral("rollback")}, {});
    query.execute();
}

// The link name is pasted into the text, so it must match the pattern first: a letter, optional
// dotted parts, and an optional @ qualifier. "LNK.DOM@CFG" passes; anything with a blank or a
// quote throws.
void TestDbLink(db::Query& query, const QString& link)
{
    requireOracle(query);
    static const QRegularExpression linkName(QStringLiteral(R"(^[A-Za-z][A-Za-z0-9_$#]*(\.[A-Za-z0-9_$#]+)*(@[A-Za-z0-9_$#]+)?$)"));
    if (!linkName.match(link).hasMatch())
        throw db::Error(QStringLiteral("'%1' is not a database link name.").arg(link));
    // Opening a row from dual through the link is the test: a failing link surfaces as the open's
    // own error.
    open(query, QStringLiteral("select * from dual@") + link);
}

// --- B ---

void OpenControlFiles(db::Query& query)
{
    // Leaves the rows open for the caller.
    openOracle(query, kControlFiles);
}

int GetFileLocations(db::Query& query, QStringList& list)
{
    // The list is cleared first, so on a local session or a failing open it comes back empty.
    list.clear();
    openOracle(query, kFileLocations);
    for (; !query.eof(); query.next())
        list.append(query.fieldByName(QStringLiteral("file_loc")).asString());
    // The count equals the list's length, 0 when no directory was found; the query is left at eof.
    return int(list.size());
}

bool OpenFilesInLocation(db::Query& query, const QString& directory, const QString& extra)
{
    // The directory is bound, while extra is pasted after the text, so extra may add conditions or
    // an order by.
    openOracle(query, text(kFilesInLocation) + extra, {{QStringLiteral("vfloc"), directory}});
    return hasRows(query);
}

bool OpenRedoLogGroups(db::Query& query)
{
    openOracle(query, kRedoLogGroups);
    return hasRows(query);
}

void OpenTablespaceList(db::Query& query)
{
    openOracle(query, "select * from DBA_TABLESPACES order by tablespace_name");
}

// Picks the form by version text: "7", "8", and anything else, including an empty string, gets the
// newest form. The pattern is bound as :tname and trailing is pasted after it.
void OpenTablespaceUsage(db::Query& query, const QString& pattern, const QString& version, const QString& trailing)
{
    requireOracle(query);
    const char* sql = version == QLatin1String("7")   ? kTablespaceUsage7
                      : version == QLatin1String("8") ? kTablespaceUsage8
                                                      : kTablespaceUsage;
    open(query, text(sql) + trailing, {{QStringLiteral("tname"), pattern}});
}

void OpenTablespaceFiles(db::Query& query, const QString& tablespace, const QString& version, const QString& kind,
                         const QString& trailing)
{
    requireOracle(query);
    QString sql;
    // On version 7, kind is ignored and the data-file form is always used.
    if (version == QLatin1String("7")) {
        // Version 7 data files know neither growth step nor maximum size.
        sql = text(kDataFiles)
                  .replace(QStringLiteral(",d.INCREMENT_BY,round(d.MaxBytes/1024/1024,2) Max_MB"),
                           QStringLiteral(",null INCREMENT_BY,null Max_MB"))
                  .remove(QStringLiteral(",d.INCREMENT_BY,d.MaxBytes"));
    } else if (kind != QLatin1String("T")) {
        // Any kind other than "T" reads data files.
        sql = text(kDataFiles);
    } else {
        sql = text(version == QLatin1String("8") ? kTempFiles8 : kTempFiles);
    }
    // trailing goes in as a second line with a leading blank, so it never runs into the text
    // before it.
    open(query, QStringList{sql, QLatin1Char(' ') + trailing}, {{QStringLiteral("tname"), tablespace}});
}

// Each row starts with a CRLF, so the first row begins on the line after the header. With no rows
// the result is empty and carries no header.
QString GetSegmentSizeText(db::Query& query, const QString& segment)
{
    openOracle(query, kSegmentSize, {{QStringLiteral("vtname"), segment}});
    QString result;
    for (; !query.eof(); query.next()) {
        result += QStringLiteral("\r\n") + query.fieldByName(QStringLiteral("segment_name")).asString()
            + query.fieldByName(QStringLiteral("size_mb")).asString();
    }
    return result.isEmpty() ? result : text(kSegmentHeader) + result;
}

// --- C ---

void OpenTablesLike(db::Query& query, const QString& pattern)
{
    // Same bind name in both forms, so openEither can pass one list.
    openEither(query, "select * from USER_TABLES where table_name like :tname", kLocalTables,
               {{QStringLiteral("tname"), pattern}});
}

void OpenViewsLike(db::Query& query, const QString& pattern)
{
    // view_name is repeated as table_name, so a window reads views and tables by the same column.
    openEither(query, "select a.view_name table_name,a.* from USER_VIEWS a where view_name like :vname", kLocalViews,
               {{QStringLiteral("vname"), pattern}});
}

void OpenTableColumns(db::Query& query, const QString& table, const QString& trailing)
{
    // Not refused on a local session: the local form takes the same bind, and trailing is appended
    // to whichever text was chosen.
    const char* sql = isLocal(query) ? kLocalColumns : "select * from USER_TAB_COLUMNS where table_name=:vname ";
    open(query, text(sql) + trailing, {{QStringLiteral("vname"), table}});
}

bool OpenTableConstraints(db::Query& query, const QString& table)
{
    // Returns whether the table has any constraint rows.
    openEither(query, kTableConstraints, kLocalConstraints, {{QStringLiteral("vtname"), table}});
    return hasRows(query);
}

// The owner is bound only on Oracle; the local form has no :vowner.
bool OpenTableIndexColumns(db::Query& query, const QString& owner, const QString& table)
{
    // A local database has the one owner: the table's name says it all.
    if (isLocal(query))
        open(query, kLocalTableIndexColumns, {{QStringLiteral("vtname"), table}});
    else
        open(query, kTableIndexColumns, {{QStringLiteral("vowner"), owner}, {QStringLiteral("vtname"), table}});
    return hasRows(query);
}

// The trigger pattern is a like pattern in both forms; the table name must match exactly.
bool OpenTableTriggers(db::Query& query, const QString& owner, const QString& table, const QString& triggerPattern)
{
    if (isLocal(query)) {
        open(query, kLocalTriggers, {{QStringLiteral("vtname"), table}, {QStringLiteral("vtr"), triggerPattern}});
    } else {
        open(query, "select * from ALL_TRIGGERS where table_owner=:vowner and table_name=:vtname and trigger_name like :vtr",
             {{QStringLiteral("vowner"), owner}, {QStringLiteral("vtname"), table}, {QStringLiteral("vtr"), triggerPattern}});
    }
    return hasRows(query);
}

// Returns false when the table has no indexes.
bool OpenIndexStatistics(db::Query& query, const QString& owner, const QString& table)
{
    openOracle(query, kIndexStatistics, {{QStringLiteral("vowner"), owner}, {QStringLiteral("vtname"), table}});
    return hasRows(query);
}

// --- D ---

void OpenIndexesLike(db::Query& query, const QString& pattern)
{
    // The local form reports every index as NORMAL and VALID.
    openEither(query, "select * from USER_INDEXES where index_name like :vname", kLocalIndexes,
               {{QStringLiteral("vname"), pattern}});
}

void OpenIndexColumns(db::Query& query, const QString& index)
{
    // Rows come ordered by position in both forms.
    openEither(query, "select * from USER_IND_COLUMNS where index_name=:vname order by index_name,COLUMN_position",
               kLocalIndexColumns, {{QStringLiteral("vname"), index}});
}

void OpenSequencesLike(db::Query& query, const QString& pattern)
{
    // Sequences, database links and synonyms exist only in the Oracle dictionary, so these refuse
    // a local session.
    openOracle(query, "select * from USER_SEQUENCES where SEQUENCE_name like :vname",
               {{QStringLiteral("vname"), pattern}});
}

void OpenDbLinksLike(db::Query& query, const QString& pattern)
{
    openOracle(query, "select * from USER_DB_LINKS where DB_LINK like :vname", {{QStringLiteral("vname"), pattern}});
}

void OpenSynonyms(db::Query& query, const QString& pattern)
{
    openOracle(query, "select * from USER_SYNONYMS where synonym_name like :vname",
               {{QStringLiteral("vname"), pattern}});
}

void OpenSourceLines(db::Query& query, const QString& pattern, const QString& sourceType)
{
    // Source lines of objects whose name matches the pattern and whose type equals sourceType
    // exactly, in line order.
    openOracle(query, "select * from USER_SOURCE where name like :vname and type=:type order by line",
               {{QStringLiteral("vname"), pattern}, {QStringLiteral("type"), sourceType}});
}

void OpenUserObjects(db::Query& query, const QString& typePattern, const QString& namePattern,
                     const QString& condition)
{
    // userObjectsText sets filtered, and that decides whether the text has the two placeholders to
    // bind.
    bool filtered = false;
    const QString source = isLocal(query) ? text(kLocalObjects) : QStringLiteral("USER_OBJECTS");
    const QString sql = userObjectsText(source, typePattern, namePattern, condition, filtered);
    if (filtered)
        open(query, sql, {{QStringLiteral("oname"), namePattern}, {QStringLiteral("otype"), typePattern}});
    else
        open(query, sql);
}

// The view name is pasted into the text, so only the three object views are accepted, in any case.
// Anything else throws before any text is sent.
void OpenObjects(db::Query& query, const QString& view, const QString& condition, const QString& typePattern,
                 const QString& namePattern, const QString& ownerPattern)
{
    const QString upperView = Ttools01::UpperText(view);
    if (upperView != QLatin1String("USER_OBJECTS") && upperView != QLatin1String("ALL_OBJECTS")
        && upperView != QLatin1String("DBA_OBJECTS"))
        throw db::Error(QStringLiteral("'%1' is not one of the object views.").arg(view));
    // An empty condition becomes " 1=1 ", so each later " and ..." line has something to follow.
    QString where = condition.isEmpty() ? QStringLiteral(" 1=1 ") : condition;
    QString source = view;
    if (isLocal(query)) {
        // A local session reads its own objects whichever view was named; its OWNER is always
        // MAIN, and no owner subselect is added.
        source = text(kLocalObjects);
    } else if (upperView == QLatin1String("USER_OBJECTS")) {
        // USER_OBJECTS has no owner column: the same objects come from all_objects.
        where += QStringLiteral(" and owner=(select username from user_users) ");
        source = QStringLiteral("all_objects");
    }
    QStringList lines{QStringLiteral("select owner,object_name,object_type,status from ") + source
                      + QStringLiteral(" where ") + where};
    BindValues binds;
    // A pattern of "%" adds neither a condition nor a bind. For example, type "TABLE" with the
    // other two at "%" gives one line and the single bind otype.
    if (typePattern != QLatin1String("%")) {
        lines << QStringLiteral(" and object_type like :otype ");
        binds.append({QStringLiteral("otype"), typePattern});
    }
    if (namePattern != QLatin1String("%")) {
        lines << QStringLiteral(" and object_name like :oname ");
        binds.append({QStringLiteral("oname"), namePattern});
    }
    if (ownerPattern != QLatin1String("%")) {
        lines << QStringLiteral(" and owner like :vowner ");
        binds.append({QStringLiteral("vowner"), ownerPattern});
    }
    lines << QStringLiteral(" order by owner,object_type,object_name");
    open(query, lines, binds);
}

// --- E ---

void OpenUsersLike(db::Query& query, const QString& pattern, const QString& trailing)
{
    // trailing is pasted after the bound condition, for an order by or further conditions.
    openOracle(query, QStringLiteral("select * from DBA_USERS where username like :vname ") + trailing,
               {{QStringLiteral("vname"), pattern}});
}

void OpenUser(db::Query& query, const QString& user)
{
    openOracle(query, "select * from DBA_USERS where username=:vname", {{QStringLiteral("vname"), user}});
}

// Reads only the first row's quota. qo is whole megabytes, truncated, so 52428800 bytes gives 50,
// while a stored -1 stays -1. No rows also gives -1.
int GetUserQuotas(db::Query& query, const QString& user)
{
    openOracle(query,
               "select decode(max_bytes,-1,-1,trunc(max_bytes/1024/1024)) qo,tablespace_name from DBA_TS_QUOTAS where "
               "username=:vname",
               {{QStringLiteral("vname"), user}});
    return hasRows(query) ? int(query.fieldByName(QStringLiteral("qo")).asInteger()) : -1;
}

void OpenRoles(db::Query& query)
{
    openOracle(query, "select * from DBA_ROLES order by role");
}

void OpenProfiles(db::Query& query)
{
    openOracle(query, "select distinct PROFILE profile from DBA_PROFILES order by profile ");
}

void OpenPrivilegeNames(db::Query& query)
{
    // Only privilege names whose PROPERTY is '0'.
    openOracle(query, "select * from SYSTEM_PRIVILEGE_MAP where PROPERTY='0' order by NAME");
}

void OpenRolePrivileges(db::Query& query, const QString& granteePattern)
{
    openOracle(query, "select * from DBA_ROLE_PRIVS where grantee like :vname",
               {{QStringLiteral("vname"), granteePattern}});
}

void OpenSystemPrivileges(db::Query& query, const QString& granteePattern)
{
    openOracle(query, "select * from DBA_SYS_PRIVS where grantee like :vname",
               {{QStringLiteral("vname"), granteePattern}});
}

// --- F ---

QString OpenSessions(db::Query& query, const QString& filter, const BindValues& binds)
{
    // The filter is pasted inside a wrapping select, so it may name the base's column aliases. Its
    // placeholders are bound from binds. The text as sent is returned.
    requireOracle(query);
    QString sql = text(kSessionBase);
    if (!filter.isEmpty())
        sql = QStringLiteral("Select * from (") + sql + QStringLiteral(") where 1=1 and ") + filter;
    open(query, sql, binds);
    return sql;
}

QString OpenSessionSummary(db::Query& query, const QString& filter, const QString& group, const QString& order,
                           const BindValues& binds)
{
    requireOracle(query);
    // A clause that is just the bare keyword, as an empty editor leaves it, counts as absent.
    const bool grouped = !group.isEmpty() && group != QLatin1String("Group by");
    const bool ordered = !order.isEmpty() && order != QLatin1String("Order by");
    // The clauses are pasted: only column names may come in them.
    if (grouped && !isGroupClause(group))
        throw db::Error(QStringLiteral("'%1' is not a grouping of columns.").arg(group));
    if (ordered && !isOrderClause(order))
        throw db::Error(QStringLiteral("'%1' is not an ordering of columns.").arg(order));
    QString source = text(kSessionBase);
    if (!filter.isEmpty())
        source = QStringLiteral("select * from (") + source + QStringLiteral(") where ") + filter;
    QString sql = source;
    if (grouped) {
        // The grouped columns become the select list with a count added. For example, "Group by
        // username" gives "Select  username,Count(1) total from (...) Group by username".
        sql = QStringLiteral("Select ") + QString(group).remove(QStringLiteral("Group by"), Qt::CaseInsensitive)
            + QStringLiteral(",Count(1) total from (") + source + QStringLiteral(") ") + group;
    }
    if (ordered)
        sql += order;
    open(query, sql, binds);
    return sql;
}

// Only SQL_Text rows are kept, concatenated in piece order to rebuild the session's current
// statement. Cursor rows are skipped, and no row gives an empty string.
QString GetSessionSqlText(db::Query& query, const QString& sessionId)
{
    openOracle(query, kSessionSqlText, {{QStringLiteral("id"), sessionId}});
    QString sql;
    for (; !query.eof(); query.next()) {
        if (query.fieldByName(QStringLiteral("Command_flag")).asString() == QLatin1String("SQL_Text"))
            sql += query.fieldByName(QStringLiteral("Command_String")).asString();
    }
    return sql;
}

void OpenLockedObjects(db::Query& query, const QString& sessionId)
{
    openOracle(query, kLockedObjects, {{QStringLiteral("vsid"), sessionId}});
}

// --- G ---

void FillListFromField(db::Query& query, QStringList& list, const QString& field, int limit)
{
    list.clear();
    for (; !query.eof(); query.next()) {
        const QString value = query.fieldByName(field).asString();
        if (!value.isEmpty())
            list.append(value);
        if (limit != -1 && list.size() > limit) {
            list.append(MoreEntry());
            return;
        }
    }
}

namespace {

// Opens the one row a LOB transfer works on; false unless exactly one came back. The dictionary's fetch
// step reads well past one row, so the count fetched is the whole count here.
bool openOneRow(db::Query& query, const QString& from, const BindValues& binds, bool editable)
{
    // install marks the query read-only, and the next line overrides that for an edit. from is
    // pasted after "select * from", so it carries the table and its where clause, with binds for
    // its placeholders.
    install(query, {QStringLiteral("select * from ") + from}, binds);
    query.setReadOnly(!editable);
    query.open();
    // Zero rows, several rows, or a fetch that has not reached the end all give false.
    return query.recordCount() == 1 && query.allFetched();
}

} // namespace

bool SaveBlobToFile(db::Query& query, const QString& field, const QString& fileName, const QString& from,
                    const BindValues& binds)
{
    // Nothing is written to the file unless exactly one row matched.
    if (!openOneRow(query, from, binds, false))
        return false;
    query.first();
    // Saves the named field of that single row to fileName.
    query.fieldByName(field).saveToFile(fileName);
    return true;
}

bool LoadBlobFromFile(db::Query& query, const QString& field, const QString& fileName, const QString& from,
                      const BindValues& binds)
{
    // Opened editable, so the row can be changed in place.
    if (!openOneRow(query, from, binds, true))
        return false;
    query.first();
    // edit, load and post in that order: the field's new content is written back to the row by
    // post.
    query.edit();
    query.fieldByName(field).loadFromFile(fileName);
    query.post();
    return true;
}

// --- Compiling ---

QString GetCompileErrors(db::Query& query, const QString& owner, const QString& name, const QString& type)
{
    openOracle(query, kCompileErrors,
               {{QStringLiteral("vname"), name}, {QStringLiteral("vtype"), type}, {QStringLiteral("vowner"), owner}});
    QString errors;
    for (; !query.eof(); query.next())
        errors += query.fieldByName(QStringLiteral("error_text")).asString() + QStringLiteral("\r\n");
    return errors;
}

// --- Explain plan ---

namespace {

// Walks the plan tree from ID 0 down parent_id for one statement id, indenting three blanks per
// level. Options are cut to 80 characters and Content to 125. The root carries the optimizer mode,
// and full table scans are marked with "==>".
constexpr char kPlanText[] =
    "SELECT replace(substr(lpad(' ',3*level)||operation||decode(options, null,'',' '||options)||  "
    "DECODE(ID,0,DECODE(OPTIMIZER,NULL,' ', ' [OPTIMIZER]:' ||OPTIMIZER)),1,80),'TABLE ACCESS FULL','TABLE ACCESS FULL==>') "
    "Options,   substr(decode(object_name, null, ' ', ' '||object_owner || '.' || object_name),1,125) Content  "
    "FROM PLAN_TABLE  CONNECT BY PRIOR  id= parent_id AND STATEMENT_ID =:vid  START WITH ID=0 AND STATEMENT_ID =:vid  ";

// The statement as explained: trailing blanks and one statement terminator go.
QString explainedText(const QString& statement)
{
    QString text = statement;
    const auto chopBlanks = [&text] {
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
    };
    chopBlanks();
    if (text.endsWith(QLatin1Char(';'))) {
        text.chop(1);
        chopBlanks();
    }
    return text;
}

// A statement of its own on the query's session, so that the plan result the query holds stays open.
void executeBeside(db::Query& query, const QString& sql)
{
    // An empty bind list: the savepoint statements take no parameters.
    std::vector<db::Bind> none;
    query.session()->connection().createStatement()->execute(sql, none);
}

// Doubles each single quote and wraps the text, so it's becomes 'it''s'.
QString sqliteLiteral(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// SQLite's plan rows (id, parent, detail) turned into the two columns of the Oracle plan: each level
// three blanks deeper, a scan that uses no index marked as a full scan, the table it reads in Content.
void explainLocal(db::Query& query, const QString& statement)
{
    install(query, {QStringLiteral("EXPLAIN QUERY PLAN ") + statement}, {});
    // Every plan row is read before the query is reused for the rebuilt result.
    query.setFetchAll(true);
    query.open();
    // Captures the verb and the table: "SEARCH TABLE t USING INDEX i" gives SEARCH and t.
    static const QRegularExpression scan(QStringLiteral(R"(^(SCAN|SEARCH)\s+(?:TABLE\s+)?(\S+))"));
    QHash<int, int> levels; // plan row id -> its level
    QStringList rows;
    for (query.first(); !query.eof(); query.next()) {
        const int id = query.fieldByName(QStringLiteral("id")).asString().toInt();
        const int parent = query.fieldByName(QStringLiteral("parent")).asString().toInt();
        const QString detail = query.fieldByName(QStringLiteral("detail")).asString();
        const int level = levels.value(parent, 0) + 1;
        levels.insert(id, level);
        QString options = QString(3 * level, QLatin1Char(' ')) + detail;
        QString content = QStringLiteral(" ");
        if (const QRegularExpressionMatch m = scan.match(detail); m.hasMatch()) {
            content += m.captured(2);
            // "SCAN t" is marked, but "SCAN t USING COVERING INDEX i" is not, since it contains "
            // INDEX ".
            if (m.captured(1) == QLatin1String("SCAN") && !detail.contains(QLatin1String(" INDEX ")))
                options += QStringLiteral("==>");
        }
        // Each row is clipped to the Oracle form's widths and quoted as a literal, so the values
        // query holds them as text.
        rows << QLatin1Char('(') + sqliteLiteral(options.left(80)) + QLatin1Char(',') + sqliteLiteral(content.left(125))
                    + QLatin1Char(')');
    }
    query.setFetchAll(false);
    // With no plan rows, a select that returns nothing still gives the two columns a window
    // expects.
    const QString sql = rows.isEmpty()
        ? QStringLiteral("select '' as Options, '' as Content where 0")
        : QStringLiteral("select column1 as Options, column2 as Content from (values ") + rows.join(QLatin1Char(','))
            + QLatin1Char(')');
    install(query, {sql}, {});
    query.setFetchAll(true);
    query.open();
    // The rebuilt rows are read in full, then the fetch-all setting is put back.
    query.setFetchAll(false);
}

} // namespace

const char* const kPlanSql = kPlanText;

// Closed first, so a failing explain leaves no earlier result open.
void ExplainPlan(db::Query& query, const QString& statement)
{
    query.close();
    const QString sent = explainedText(statement);
    if (isLocal(query)) {
        explainLocal(query, sent);
        return;
    }
    // The id tags this call's rows in plan_table; it goes into the explain text as a literal and
    // into the delete and the read as a bind.
    const QString id = PlanStatementId();
    // EXPLAIN PLAN writes rows to the plan table: inside a savepoint they go again afterwards, and the
    // transaction the user has open is left exactly as it was.
    executeBeside(query, QStringLiteral("savepoint ") + PlanSavepoint());
    try {
        // Rows left under the same id by an earlier run are removed, so the tree walk sees only
        // this plan.
        install(query, {QStringLiteral("delete from plan_table where statement_id = :vid")}, {{QStringLiteral("vid"), id}});
        query.execute();
        install(query, {QStringLiteral("explain plan set statement_id = '") + id + QStringLiteral("' for ") + sent}, {});
        query.execute();
        // Every row is read before the rows are rolled back.
        install(query, {text(kPlanText)}, {{QStringLiteral("vid"), id}});
        query.setFetchAll(true);
        query.open();
        query.setFetchAll(false);
    } catch (...) {
        // Any failure closes the query and undoes the writes. Only a std::exception from the
        // rollback is swallowed, and the original error is then rethrown.
        query.setFetchAll(false);
        query.close();
        try {
            executeBeside(query, QStringLiteral("rollback to savepoint ") + PlanSavepoint());
        } catch (const std::exception&) {
            // The explain's own failure is the one to report.
        }
        throw;
    }
    // Runs only after every plan row has been fetched, undoing both the delete and the new plan
    // rows.
    executeBeside(query, QStringLiteral("rollback to savepoint ") + PlanSavepoint());
}

// Doubles any inner double quote and keeps the name's case, so a"b becomes "a""b".
QString QuoteName(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString QualifiedName(const QString& owner, const QString& name)
{
    // Each part is quoted on its own, for example "HR"."EMP".
    return QuoteName(owner) + QLatin1Char('.') + QuoteName(name);
}

} // namespace TSQLD01
