// The dictionary query set: every text it sends to Oracle with its binds (on the scripted driver), the
// reading operations, failures reaching the caller, the checks on pasted names, and the local forms on a
// real SQLite file.
#include "common/localdb.h"
#include "common/scripteddriver.h"
#include "common/tempfolder.h"
#include "db/dberror.h"
#include "db/query.h"
#include "db/session.h"
#include "dictionary/dictionary.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Binds = QMap<QString, QString>;

// The long texts, as the server has always received them.
const char kUsage7[] =
    "SELECT A1.*,a1.TABLESPACE_NAME \"TS_NAME\",b1.*  from DBA_TABLESPACES a1,  (select * from    "
    "(select f.TABLESPACE_NAME,  D.TOT_GROOTTE_MB \"TOTAL(M)\", D.TOT_GROOTTE_MB - nvl(F.TOTAL_BYTES,0) "
    "\"USED(M)\", ROUND((D.TOT_GROOTTE_MB - nvl(F.TOTAL_BYTES,0)) / D.TOT_GROOTTE_MB * 100,3) "
    "\"USED(%)\", nvl(F.TOTAL_BYTES,0) \"FREE(M)\", nvl(F.MAX_BYTES,0) \"MAX_BLOCK\" from  (SELECT "
    "TABLESPACE_NAME, ROUND(SUM(BYTES) / (1024 * 1024), 3) TOTAL_BYTES,  ROUND(MAX(BYTES) / (1024 "
    "* 1024), 3) MAX_BYTES   FROM DBA_FREE_SPACE GROUP BY TABLESPACE_NAME) F,   (SELECT DD.TABLESPACE_NAME,ROUND(SUM(DD.BYTES) "
    "/ (1024 * 1024),3) TOT_GROOTTE_MB   FROM DBA_DATA_FILES DD  GROUP BY DD.TABLESPACE_NAME) "
    "D   where D.TABLESPACE_NAME = F.TABLESPACE_NAME(+))) b1       WHERE     A1.TABLESPACE_NAME=b1.TABLESPACE_NAME(+) "
    "and a1.tablespace_name like :tname ";
// kUsage8 is the kUsage7 text plus a union all over V_$TEMP_SPACE_HEADER, so temporary tablespaces
// also get total, used, free and largest-block figures; it is expected for version "8". Every
// usage text ends with "like :tname " so the caller's pattern chooses tablespaces, and the
// caller's order clause follows the trailing space.
const char kUsage8[] =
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
// Expected for version "11". The temporary figures come from v_$TEMP_SPACE_HEADER outer-joined to
// v_$Temp_extent_pool, with used space from the pool and the largest block from DBA_TEMP_FILES
// maxbytes, rounded to two places where the permanent part rounds to three.
const char kUsage11[] =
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
// One row per data file of :tname, with DBA_FREE_SPACE outer-joined so a file without free extents
// shows 0 free and its whole size used. It is expected for kind "P" at version "11".
const char kDataFiles[] =
    "Select ROUND(MAX(d.bytes)/1024/1024,3) \"TOTAL(M)\",  DECODE(SUM(f.bytes), null, 0, ROUND(SUM(f.Bytes)/1024/1024,3)) "
    "\"FREE(M)\" , d.file_name \"FILENAME\",   DECODE( SUM(f.Bytes), null, ROUND(MAX(d.bytes)/1024/1024,3), "
    "ROUND((MAX(d.bytes)/1024/1024) - (SUM(f.bytes)/1024/1024),3)) \"USED(M)\", round((1-DECODE(SUM(f.bytes), "
    "null, 0, ROUND(SUM(f.Bytes)/1024/1024,3))/ROUND(MAX(d.bytes)/1024/1024,3))*100,3) \"USED(%)\", "
    "d.FILE_ID,d.STATUS,d.AUTOEXTENSIBLE,d.INCREMENT_BY,round(d.MaxBytes/1024/1024,2) Max_MB "
    "from   DBA_FREE_SPACE f , DBA_DATA_FILES d  where  f.tablespace_name(+) = d.tablespace_name  "
    "and    f.file_id(+) = d.file_id  and    d.tablespace_name = :tname  group by d.file_name,d.FILE_ID,STATUS,d.AUTOEXTENSIBLE,d.INCREMENT_BY,d.MaxBytes";
// Same columns as kDataFiles, but INCREMENT_BY and Max_MB are selected as null and left out of the
// group by. Version "7" gets it even for kind "T".
const char kDataFiles7[] =
    "Select ROUND(MAX(d.bytes)/1024/1024,3) \"TOTAL(M)\",  DECODE(SUM(f.bytes), null, 0, ROUND(SUM(f.Bytes)/1024/1024,3)) "
    "\"FREE(M)\" , d.file_name \"FILENAME\",   DECODE( SUM(f.Bytes), null, ROUND(MAX(d.bytes)/1024/1024,3), "
    "ROUND((MAX(d.bytes)/1024/1024) - (SUM(f.bytes)/1024/1024),3)) \"USED(M)\", round((1-DECODE(SUM(f.bytes), "
    "null, 0, ROUND(SUM(f.Bytes)/1024/1024,3))/ROUND(MAX(d.bytes)/1024/1024,3))*100,3) \"USED(%)\", "
    "d.FILE_ID,d.STATUS,d.AUTOEXTENSIBLE,null INCREMENT_BY,null Max_MB from   DBA_FREE_SPACE "
    "f , DBA_DATA_FILES d  where  f.tablespace_name(+) = d.tablespace_name  and    f.file_id(+) "
    "= d.file_id  and    d.tablespace_name = :tname  group by d.file_name,d.FILE_ID,STATUS,d.AUTOEXTENSIBLE";
// Temporary files of :tname with figures from V_$TEMP_SPACE_HEADER, expected for kind "T" at
// version "8".
const char kTemp8[] =
    "Select round((f.bytes_free + f.bytes_used) / 1024 / 1024, 3) \"TOTAL(M)\",  round(f.bytes_free "
    "/ 1024 / 1024, 3)  \"FREE(M)\" ,  d.file_name  \"FILENAME\",   round(f.Bytes_used / 1024 "
    "/ 1024, 3) \"USED(M)\",   round(f.bytes_used/(f.bytes_free + f.bytes_used)*100,3) \"USED(%)\",d.FILE_ID,STATUS,d.AUTOEXTENSIBLE,INCREMENT_BY,round(Max"
    "Bytes/1024/1024,2) Max_MB from  sys.V_$TEMP_SPACE_HEADER f ,DBA_TEMP_FILES d  where  f.tablespace_name(+) "
    "= d.tablespace_name   and f.file_id(+) = d.file_id    and d.tablespace_name = :tname ";
// Adds V_$TEMP_EXTENT_POOL for used bytes. The case labelled 9+ expects it for kind "T" at version
// "10".
const char kTemp11[] =
    "Select round((f.bytes_free + f.bytes_used)/1024/1024,3) \"TOTAL(M)\",   round((f.bytes_free "
    "+ f.bytes_used - nvl(p.bytes_used, 0))/1024/1024,3) \"FREE(M)\", d.file_name \"FILENAME\",          "
    "round(nvl(p.bytes_used, 0)/1024/1024,3)   \"USED(M)\", round(nvl(p.bytes_used, 0)/(f.bytes_free "
    "+ f.bytes_used),3)*100  \"USED(%)\",d.FILE_ID,STATUS,d.AUTOEXTENSIBLE,INCREMENT_BY,round(d.MaxBytes/1024/1024,2) "
    "Max_MB from   SYS.V_$TEMP_SPACE_HEADER f, DBA_TEMP_FILES d, SYS.V_$TEMP_EXTENT_POOL p  where  "
    "f.tablespace_name(+) = d.tablespace_name   and    f.file_id(+) = d.file_id    and    p.file_id(+) "
    "= d.file_id  and    d.tablespace_name = :tname ";
// Sessions with their process, I/O counts and current wait, outer-joined on paddr and sid so a
// session missing from a side view still appears. Filters and summaries wrap this text in a
// subselect.
const char kSessionBase[] =
    "SELECT S.STATUS,si.sid, S.SERIAL#, S.TYPE , S.USERNAME, S.OSUSER , S.SERVER, S.MACHINE,  "
    "S.TERMINAL , S.PROGRAM , s.Module, s.action,P.PROGRAM p_program, s.logon_time , s.lockwait "
    ", si.physical_reads , si.block_gets , si.consistent_gets , si.block_changes , si.consistent_changes, "
    "s.process ,  p.spid, p.pid,sw.event FROM  V$SESSION S, V$PROCESS P, sys.V_$SESS_IO si,v$session_wait "
    "sw   WHERE  S.paddr = P.addr(+) and  si.sid(+)=s.sid and  sw.sid(+)=s.sid ";
// pname is the folder of each control file, cut after the last '/' or, when there is no '/', after
// the last backslash: "/u01/ctl1.ctl" gives "/u01/".
const char kOpenControlFiles[] =
    "select name,substr(name,1,decode(instr(name,'/'),0,instr(name,'\\',-1),instr(name,'/',-1))) "
    "pname from V$CONTROLFILE";
// The folder of every data, temp, redo log and control file, each listed once.
const char kGetFileLocations[] =
    "select distinct substr(name,1,decode(instr(name,'/'),0,instr(name,'\\',-1),instr(name,'/',-1))) "
    "file_loc from  ( select name from v$datafile union  select name from v$tempfile  union  "
    "select member from v$Logfile  union  select name from v$controlfile)";
// :vfloc appears twice, once per separator, yet is bound once. The caller's extra condition is
// appended after the closing parenthesis, as the OpenFilesInLocation case shows.
const char kOpenFilesInLocation[] =
    "select file_Kind,status,name from  ( select 0 vnum, 'Ctrl_File' file_Kind,name,status from "
    "v$controlfile union  select 1,'Redo_File',member,type status from v$Logfile  union  select "
    "2,'Temp_File',name,status from v$tempfile union  select 3,'Data_File',name,status  from "
    "v$datafile) where (substr(name,1,instr(name,'/',-1))=:vfloc or substr(name,1,instr(name,'\\',-1))=:vfloc "
    ")";
// max_g is each group number plus one, vsize the size in MB, and file_loc each member's folder,
// cut the same way as pname.
const char kOpenRedoLogGroups[] =
    "select a.group#+1 max_g,round(a.bytes/1024/1024) vsize,decode(instr(b.member,'/'),0,substr(b.member,1,instr(b.member,'\\',-1)),substr(b.member,1,instr"
    "(b.member,'/',-1))) file_loc   from v$Log a,v$Logfile b   where a.group#=b.group#     order "
    "by a.group#";
// Segment name and type are each right-padded with '=' to 32 characters and joined, with the total
// size in MB per segment.
const char kGetSegmentSizeText[] =
    "select rpad(segment_name,32,'=')||rpad(segment_type,32,'=') segment_name,sum(bytes)/(1024*1024) "
    "size_mb  from user_extents  where segment_name = :vtname  group by segment_name,segment_type";
// Constraint columns of :vtname joined to their constraints, ordered by constraint and then
// position.
const char kOpenTableConstraints[] =
    " select * from USER_CONS_COLUMNS a,USER_CONSTRAINTS b   where a.table_name=:vtname and a.constraint_name=b.constraint_name  "
    "order by a.constraint_name,a.position";
// Index columns of one table, matched on both index name and owner and limited by :vowner.
const char kOpenTableIndexColumns[] =
    "select a.index_owner,a.index_name,a.COLUMN_position ,a.column_name,b.uniqueness,b.tablespace_name,b.status "
    "from ALL_IND_COLUMNS a,ALL_INDEXES b where a.table_name=:vtname and a.index_name=b.index_name "
    "and a.index_owner = b.owner and a.table_owner=:vowner order by a.index_owner,a.index_name,a.COLUMN_position";
// Optimizer statistics for each index on one table of one owner.
const char kOpenIndexStatistics[] =
    "select owner,index_name, blevel, leaf_blocks, distinct_keys, avg_leaf_blocks_per_key, avg_data_blocks_per_key, "
    "clustering_factor, status,  num_rows, sample_size, last_analyzed,  user_stats, global_stats  "
    "from  ALL_INDEXES where  table_name=:vtname and table_owner=:vowner order by 1,2";
// Open-cursor texts and statement-text pieces for one session, unioned and ordered by no and then
// by the flag. GetSessionSqlText later keeps only the SQL_Text rows.
const char kGetSessionSqlText[] =
    "select * from  ((SELECT a.username, a.sid, a.serial#,'Cursor_Text' Command_Flag,hash_value "
    "no, b.SQL_TEXT Command_String  FROM V$SESSION A,V$open_cursor b  WHERE a.sid=b.sid) Union  "
    "(SELECT a.username, a.sid, a.serial#,'SQL_Text' Command_Flag,PIECE no,b.SQL_TEXT Command_String  "
    "FROM V$SESSION A,V$SQLTEXT b  WHERE a.sql_hash_value = B.hash_value )) where sid=:id  order "
    "by  no,command_flag ";
// Objects locked by the session whose sid is :vsid.
const char kOpenLockedObjects[] =
    "select b.owner,b.object_type,b.object_name from v$locked_object a,all_objects b,v$session "
    "c  where a.session_id=c.sid  and b.object_id=a.object_id  and c.sid=:vsid  order by b.owner,b.object_type,b.object_name ";

// Reads a constant as Latin-1; every constant here is single-byte text.
QString t(const char* text)
{
    return QString::fromLatin1(text);
}

class ScriptedDictionary : public ::testing::Test {
protected:
    // The session opens before the query is made on it. Members are declared driver, session,
    // query, so the query is destroyed first and the driver last.
    ScriptedDictionary()
    {
        session.open();
        query = std::make_unique<db::Query>(&session);
    }

    // What the last text sent was bound to, by upper-cased name.
    Binds lastBinds() const
    {
        // Keys are upper-cased so expectations ignore spelling; two spellings of one name collapse
        // into one entry holding the later value. The transcript must not be empty when this runs.
        Binds binds;
        const QMap<QString, db::Value>& sent = driver.transcript().constLast().binds;
        for (auto it = sent.cbegin(); it != sent.cend(); ++it)
            binds.insert(it.key().toUpper(), it.value().toString());
        return binds;
    }

    ScriptedDriver driver;
    db::Session session;
    std::unique_ptr<db::Query> query;
};

// One dictionary call: call runs it on the fixture's query, sql is the exact text expected, and
// binds maps upper-cased bind names to their values as text.
struct TextCase {
    const char* operation;
    std::function<void(db::Query&)> call;
    QString sql; // lines joined by line feeds
    Binds binds;
};

// One row per operation and per variant of its text.
QList<TextCase> textCases()
{
    using namespace TSQLD01;
    // The shared start of the OpenObjects texts; the view name follows it directly.
    const QString objects = QStringLiteral("select owner,object_name,object_type,status from ");
    const QString objectsOrder = QStringLiteral("\n order by owner,object_type,object_name");
    // The filtered summary wraps kSessionBase in a subselect with the caller's condition, and the
    // grouped form wraps that again.
    const QString summaryBase = QStringLiteral("select * from (") + t(kSessionBase) + QStringLiteral(") where username=:u");
    // In OpenObjects a "%" pattern adds no condition or bind, while an empty pattern is still
    // bound. OpenUserObjects drops its where clause, condition included, only when both patterns
    // are "%", and otherwise binds both. The "User_Objects" view is read as all_objects limited to
    // the current user's objects. OpenSessionSummary with a bare "Group by" and "Order by" sends
    // the plain session text.
    return {
        {"GetServerMajorVersion", [](db::Query& q) { GetServerMajorVersion(q); }, t(kServerVersionSql), {}},
        {"GetInstanceMajorVersion", [](db::Query& q) { GetInstanceMajorVersion(q); },
         "Select a.*,substr(version,1,instr(version,'.')-1) ver from V$INSTANCE a", {}},
        {"GetDatabaseName", [](db::Query& q) { GetDatabaseName(q); }, "select * from V$DATABASE", {}},
        {"CommitWork", [](db::Query& q) { CommitWork(q); }, "commit", {}},
        {"RollbackWork", [](db::Query& q) { RollbackWork(q); }, "rollback", {}},
        {"TestDbLink", [](db::Query& q) { TestDbLink(q, "REMOTE.WORLD"); }, "select * from dual@REMOTE.WORLD", {}},
        {"OpenControlFiles", [](db::Query& q) { OpenControlFiles(q); }, t(kOpenControlFiles), {}},
        {"GetFileLocations", [](db::Query& q) { QStringList l; GetFileLocations(q, l); }, t(kGetFileLocations), {}},
        {"OpenFilesInLocation", [](db::Query& q) { OpenFilesInLocation(q, "/u01/", " and status='ONLINE'"); },
         t(kOpenFilesInLocation) + " and status='ONLINE'", {{"VFLOC", "/u01/"}}},
        {"OpenRedoLogGroups", [](db::Query& q) { OpenRedoLogGroups(q); }, t(kOpenRedoLogGroups), {}},
        {"OpenTablespaceList", [](db::Query& q) { OpenTablespaceList(q); },
         "select * from DBA_TABLESPACES order by tablespace_name", {}},
        {"OpenTablespaceUsage 7", [](db::Query& q) { OpenTablespaceUsage(q, "%", "7", " order by 1"); },
         t(kUsage7) + " order by 1", {{"TNAME", "%"}}},
        {"OpenTablespaceUsage 8", [](db::Query& q) { OpenTablespaceUsage(q, "USERS", "8", " order by 1"); },
         t(kUsage8) + " order by 1", {{"TNAME", "USERS"}}},
        {"OpenTablespaceUsage 11", [](db::Query& q) { OpenTablespaceUsage(q, "%", "11", " order by 2 desc"); },
         t(kUsage11) + " order by 2 desc", {{"TNAME", "%"}}},
        {"OpenTablespaceFiles 7", [](db::Query& q) { OpenTablespaceFiles(q, "USERS", "7", "T", " order by 3"); },
         t(kDataFiles7) + "\n  order by 3", {{"TNAME", "USERS"}}},
        {"OpenTablespaceFiles data", [](db::Query& q) { OpenTablespaceFiles(q, "USERS", "11", "P", " order by 3"); },
         t(kDataFiles) + "\n  order by 3", {{"TNAME", "USERS"}}},
        {"OpenTablespaceFiles temp 8", [](db::Query& q) { OpenTablespaceFiles(q, "TEMP", "8", "T", " order by 3"); },
         t(kTemp8) + "\n  order by 3", {{"TNAME", "TEMP"}}},
        {"OpenTablespaceFiles temp 9+", [](db::Query& q) { OpenTablespaceFiles(q, "TEMP", "10", "T", "order by 1"); },
         t(kTemp11) + "\n order by 1", {{"TNAME", "TEMP"}}},
        {"GetSegmentSizeText", [](db::Query& q) { GetSegmentSizeText(q, "EMP"); }, t(kGetSegmentSizeText),
         {{"VTNAME", "EMP"}}},
        {"OpenTablesLike", [](db::Query& q) { OpenTablesLike(q, "EMP%"); },
         "select * from USER_TABLES where table_name like :tname", {{"TNAME", "EMP%"}}},
        {"OpenViewsLike", [](db::Query& q) { OpenViewsLike(q, "V%"); },
         "select a.view_name table_name,a.* from USER_VIEWS a where view_name like :vname", {{"VNAME", "V%"}}},
        {"OpenTableColumns", [](db::Query& q) { OpenTableColumns(q, "EMP", " order by column_id"); },
         "select * from USER_TAB_COLUMNS where table_name=:vname  order by column_id", {{"VNAME", "EMP"}}},
        {"OpenTableConstraints", [](db::Query& q) { OpenTableConstraints(q, "EMP"); }, t(kOpenTableConstraints),
         {{"VTNAME", "EMP"}}},
        {"OpenTableIndexColumns", [](db::Query& q) { OpenTableIndexColumns(q, "SCOTT", "EMP"); },
         t(kOpenTableIndexColumns), {{"VOWNER", "SCOTT"}, {"VTNAME", "EMP"}}},
        {"OpenTableTriggers", [](db::Query& q) { OpenTableTriggers(q, "SCOTT", "EMP", "%"); },
         "select * from ALL_TRIGGERS where table_owner=:vowner and table_name=:vtname and trigger_name like :vtr",
         {{"VOWNER", "SCOTT"}, {"VTNAME", "EMP"}, {"VTR", "%"}}},
        {"OpenIndexStatistics", [](db::Query& q) { OpenIndexStatistics(q, "SCOTT", "EMP"); }, t(kOpenIndexStatistics),
         {{"VOWNER", "SCOTT"}, {"VTNAME", "EMP"}}},
        {"OpenIndexesLike", [](db::Query& q) { OpenIndexesLike(q, "PK%"); },
         "select * from USER_INDEXES where index_name like :vname", {{"VNAME", "PK%"}}},
        {"OpenIndexColumns", [](db::Query& q) { OpenIndexColumns(q, "PK_EMP"); },
         "select * from USER_IND_COLUMNS where index_name=:vname order by index_name,COLUMN_position",
         {{"VNAME", "PK_EMP"}}},
        {"OpenSequencesLike", [](db::Query& q) { OpenSequencesLike(q, "S%"); },
         "select * from USER_SEQUENCES where SEQUENCE_name like :vname", {{"VNAME", "S%"}}},
        {"OpenDbLinksLike", [](db::Query& q) { OpenDbLinksLike(q, "%"); },
         "select * from USER_DB_LINKS where DB_LINK like :vname", {{"VNAME", "%"}}},
        {"OpenSynonyms", [](db::Query& q) { OpenSynonyms(q, "%"); },
         "select * from USER_SYNONYMS where synonym_name like :vname", {{"VNAME", "%"}}},
        {"OpenSourceLines", [](db::Query& q) { OpenSourceLines(q, "PKG_A", "PACKAGE BODY"); },
         "select * from USER_SOURCE where name like :vname and type=:type order by line",
         {{"VNAME", "PKG_A"}, {"TYPE", "PACKAGE BODY"}}},
        {"OpenUserObjects unfiltered", [](db::Query& q) { OpenUserObjects(q, "%", "%", "object_type='VIEW'"); },
         "select object_name,object_type,status from USER_OBJECTS order by object_type,object_name", {}},
        {"OpenUserObjects by name", [](db::Query& q) { OpenUserObjects(q, "%", "EMP%"); },
         "select object_name,object_type,status from USER_OBJECTS where 1=1 and object_name like :oname and "
         "object_type like :otype  order by object_type,object_name",
         {{"ONAME", "EMP%"}, {"OTYPE", "%"}}},
        {"OpenUserObjects with condition",
         [](db::Query& q) { OpenUserObjects(q, "%", "E%", "object_type in ('TABLE','VIEW')"); },
         "select object_name,object_type,status from USER_OBJECTS where object_type in ('TABLE','VIEW') and "
         "object_name like :oname and object_type like :otype  order by object_type,object_name",
         {{"ONAME", "E%"}, {"OTYPE", "%"}}},
        {"OpenObjects user view", [](db::Query& q) { OpenObjects(q, "User_Objects", "", "%", "%", "%"); },
         objects + "all_objects where  1=1  and owner=(select username from user_users) " + objectsOrder, {}},
        {"OpenObjects every filter",
         [](db::Query& q) { OpenObjects(q, "DBA_OBJECTS", "status='INVALID'", "TABLE", "E%", "SCOTT"); },
         objects + "DBA_OBJECTS where status='INVALID'\n and object_type like :otype \n and object_name like :oname "
             "\n and owner like :vowner " + objectsOrder,
         {{"OTYPE", "TABLE"}, {"ONAME", "E%"}, {"VOWNER", "SCOTT"}}},
        {"OpenObjects empty pattern", [](db::Query& q) { OpenObjects(q, "all_objects", "", "%", "", "%"); },
         objects + "all_objects where  1=1 \n and object_name like :oname " + objectsOrder, {{"ONAME", ""}}},
        {"OpenUsersLike", [](db::Query& q) { OpenUsersLike(q, "S%", " order by 1"); },
         "select * from DBA_USERS where username like :vname  order by 1", {{"VNAME", "S%"}}},
        {"OpenUser", [](db::Query& q) { OpenUser(q, "SCOTT"); }, "select * from DBA_USERS where username=:vname",
         {{"VNAME", "SCOTT"}}},
        {"GetUserQuotas", [](db::Query& q) { GetUserQuotas(q, "SCOTT"); },
         "select decode(max_bytes,-1,-1,trunc(max_bytes/1024/1024)) qo,tablespace_name from DBA_TS_QUOTAS where "
         "username=:vname",
         {{"VNAME", "SCOTT"}}},
        {"OpenRoles", [](db::Query& q) { OpenRoles(q); }, "select * from DBA_ROLES order by role", {}},
        {"OpenProfiles", [](db::Query& q) { OpenProfiles(q); },
         "select distinct PROFILE profile from DBA_PROFILES order by profile ", {}},
        {"OpenPrivilegeNames", [](db::Query& q) { OpenPrivilegeNames(q); },
         "select * from SYSTEM_PRIVILEGE_MAP where PROPERTY='0' order by NAME", {}},
        {"OpenRolePrivileges", [](db::Query& q) { OpenRolePrivileges(q, "SCOTT"); },
         "select * from DBA_ROLE_PRIVS where grantee like :vname", {{"VNAME", "SCOTT"}}},
        {"OpenSystemPrivileges", [](db::Query& q) { OpenSystemPrivileges(q, "%"); },
         "select * from DBA_SYS_PRIVS where grantee like :vname", {{"VNAME", "%"}}},
        {"OpenSessions", [](db::Query& q) { OpenSessions(q, ""); }, t(kSessionBase), {}},
        {"OpenSessions filtered", [](db::Query& q) { OpenSessions(q, "status='ACTIVE'"); },
         "Select * from (" + t(kSessionBase) + ") where 1=1 and status='ACTIVE'", {}},
        {"OpenSessionSummary plain", [](db::Query& q) { OpenSessionSummary(q, "", "Group by", "Order by"); },
         t(kSessionBase), {}},
        {"OpenSessionSummary grouped",
         [](db::Query& q) { OpenSessionSummary(q, "username=:u", "Group by USERNAME", " order by 2 desc", {{"u", "SCOTT"}}); },
         "Select  USERNAME,Count(1) total from (" + summaryBase + ") Group by USERNAME order by 2 desc",
         {{"U", "SCOTT"}}},
        {"GetSessionSqlText", [](db::Query& q) { GetSessionSqlText(q, "42"); }, t(kGetSessionSqlText), {{"ID", "42"}}},
        {"OpenLockedObjects", [](db::Query& q) { OpenLockedObjects(q, "42"); }, t(kOpenLockedObjects),
         {{"VSID", "42"}}},
        {"SaveBlobToFile", [](db::Query& q) { SaveBlobToFile(q, "DOC", "/tmp/x", "docs where id=:id", {{"id", "7"}}); },
         "select * from docs where id=:id", {{"ID", "7"}}},
        {"GetCompileErrors", [](db::Query& q) { GetCompileErrors(q, "SCOTT", "PKG_A", "PACKAGE BODY"); },
         "select 'Line '||to_char(Line)||':'||Position||'>>'||text error_text from ALL_ERRORS a where name=:vname "
         "and type=:vtype and owner=:vowner and attribute='ERROR' order by sequence",
         {{"VNAME", "PKG_A"}, {"VTYPE", "PACKAGE BODY"}, {"VOWNER", "SCOTT"}}},
    };
}

// Each case gets a reply registered for exactly its expected text: commit and rollback get a row
// count, and every other text an empty one-column result.
TEST_F(ScriptedDictionary, EveryTextGoesOutAsWrittenWithItsBinds)
{
    for (const TextCase& c : textCases()) {
        SCOPED_TRACE(c.operation);
        // Clearing first means the one entry the transcript must then hold is this operation's
        // statement, compared character for character, with its binds checked through lastBinds.
        driver.clearTranscript();
        if (c.sql == "commit" || c.sql == "rollback")
            driver.onCount(c.sql, 0);
        else
            driver.onRows(c.sql, {"X"}, {});
        ASSERT_NO_THROW(c.call(*query));
        ASSERT_EQ(driver.transcript().size(), 1);
        EXPECT_EQ(driver.transcript().constLast().sql, c.sql);
        EXPECT_EQ(lastBinds(), c.binds);
    }
}

TEST_F(ScriptedDictionary, ReadsValuesFromTheRowsThatCameBack)
{
    using namespace TSQLD01;
    // A text's answers come in turn.
    driver.onRows(t(kServerVersionSql), {"VERSION"}, {{db::Value::fromText(" 11.2.0.1.0 - Production")}});
    driver.onRows(t(kServerVersionSql), {"VERSION"}, {});
    // The banner row " 11.2.0.1.0 - Production" gives "11"; the second answer has no row, which
    // gives "9".
    EXPECT_EQ(GetServerMajorVersion(*query), "11");
    EXPECT_EQ(GetServerMajorVersion(*query), "9") << "no banner row";

    const QString quotas = "select decode(max_bytes,-1,-1,trunc(max_bytes/1024/1024)) qo,tablespace_name from "
                           "DBA_TS_QUOTAS where username=:vname";
    driver.onRows(quotas, {"QO", "TABLESPACE_NAME"},
                  {{db::Value::fromInteger(20), db::Value::fromText("USERS")},
                   {db::Value::fromInteger(-1), db::Value::fromText("TOOLS")}});
    driver.onRows(quotas, {"QO", "TABLESPACE_NAME"}, {});
    // GetUserQuotas returns the first row's QO and leaves the query open on every row for the
    // caller; with no row it returns -1.
    EXPECT_EQ(GetUserQuotas(*query, "SCOTT"), 20);
    EXPECT_EQ(query->recordCount(), 2) << "the caller walks every quota";
    EXPECT_EQ(GetUserQuotas(*query, "NOBODY"), -1);

    driver.onRows(t(kGetSegmentSizeText), {"SEGMENT_NAME", "SIZE_MB"},
                  {{db::Value::fromText("EMP==="), db::Value::fromInteger(2)},
                   {db::Value::fromText("EMP_IX="), db::Value::fromText("0.5")}});
    driver.onRows(t(kGetSegmentSizeText), {"SEGMENT_NAME", "SIZE_MB"}, {});
    // The header is each column name in brackets, padded with '=' like the query's rpad, then
    // "[SIZE_MB]". Each row follows after "\r\n" as name and size run together, with no line break
    // after the last. No rows give an empty string rather than a lone header.
    EXPECT_EQ(GetSegmentSizeText(*query, "EMP"),
              "[SEGMENT_NAME]==================[SEGMENT_TYPE]==================[SIZE_MB]\r\nEMP===2\r\nEMP_IX=0.5");
    EXPECT_EQ(GetSegmentSizeText(*query, "NONE"), "") << "no header without segments";

    driver.onRows(t(kGetSessionSqlText), {"COMMAND_FLAG", "COMMAND_STRING"},
                  {{db::Value::fromText("Cursor_Text"), db::Value::fromText("open c")},
                   {db::Value::fromText("SQL_Text"), db::Value::fromText("select * ")},
                   {db::Value::fromText("SQL_Text"), db::Value::fromText("from emp")}});
    // Only SQL_Text rows are joined, in row order with nothing between them, so the Cursor_Text
    // row drops out: "select * " and "from emp" give "select * from emp".
    EXPECT_EQ(GetSessionSqlText(*query, "42"), "select * from emp");

    driver.onRows("select 'Line '||to_char(Line)||':'||Position||'>>'||text error_text from ALL_ERRORS a where "
                  "name=:vname and type=:vtype and owner=:vowner and attribute='ERROR' order by sequence",
                  {"ERROR_TEXT"},
                  {{db::Value::fromText("Line 3:5>>PLS-00201")}, {db::Value::fromText("Line 9:1>>PLS-00103")}});
    // Each error line is followed by "\r\n", the last one included.
    EXPECT_EQ(GetCompileErrors(*query, "SCOTT", "PKG_A", "PACKAGE BODY"),
              "Line 3:5>>PLS-00201\r\nLine 9:1>>PLS-00103\r\n");
}

TEST_F(ScriptedDictionary, DictionaryOpensReadFiveHundredRowsAStep)
{
    query->setFetchRows(30);
    driver.onRows("select * from USER_TABLES where table_name like :tname", {"TABLE_NAME"}, {});
    TSQLD01::OpenTablesLike(*query, "%");
    // The caller's fetch size of 30 is replaced by DictionaryFetchRows once a dictionary open
    // runs.
    EXPECT_EQ(query->fetchRows(), TSQLD01::DictionaryFetchRows);
}

// A missing privilege or view must reach the user, not read as "nothing there".
TEST_F(ScriptedDictionary, FailuresReachTheCaller)
{
    using namespace TSQLD01;
    const QString missing = "ORA-00942: table or view does not exist";
    const QList<std::pair<const char*, std::function<void(db::Query&)>>> calls = {
        {"OpenFilesInLocation", [](db::Query& q) { OpenFilesInLocation(q, "/u01/", ""); }},
        {"OpenRedoLogGroups", [](db::Query& q) { OpenRedoLogGroups(q); }},
        {"OpenTableConstraints", [](db::Query& q) { OpenTableConstraints(q, "EMP"); }},
        {"OpenTableIndexColumns", [](db::Query& q) { OpenTableIndexColumns(q, "SCOTT", "EMP"); }},
        {"OpenTableTriggers", [](db::Query& q) { OpenTableTriggers(q, "SCOTT", "EMP", "%"); }},
        {"OpenIndexStatistics", [](db::Query& q) { OpenIndexStatistics(q, "SCOTT", "EMP"); }},
        {"GetDatabaseName", [](db::Query& q) { GetDatabaseName(q); }},
        {"GetSegmentSizeText", [](db::Query& q) { GetSegmentSizeText(q, "EMP"); }},
        {"GetFileLocations", [](db::Query& q) { QStringList l; GetFileLocations(q, l); }},
        {"GetCompileErrors", [](db::Query& q) { GetCompileErrors(q, "SCOTT", "P", "PROCEDURE"); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        driver.clearTranscript();
        // In strict mode the driver refuses any text that has no answer, so the first call must
        // fail after sending something. The text it sent is then given a real server error, and
        // the second call must surface that exact message instead of returning empty rows.
        driver.setStrict(true);
        // Whatever the text, the server refuses it.
        try {
            call(*query);
            ADD_FAILURE() << "no error";
        } catch (const db::Error&) {
            EXPECT_FALSE(driver.transcript().isEmpty());
            // The first call stopped at its first refused statement, so that is the text given the
            // error and repeated by the second call.
            driver.onError(driver.transcript().constLast().sql, missing, 942);
        }
        try {
            call(*query);
            ADD_FAILURE() << "the server's error was swallowed";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.message(), missing);
        }
    }
}

// Names pasted into a text are checked first; a bad one is refused before anything is sent.
TEST_F(ScriptedDictionary, PastedNamesAreCheckedBeforeSending)
{
    using namespace TSQLD01;
    // A link name carrying another statement or a comment marker, a view name the operation does
    // not accept, and grouping or ordering by a subquery must each throw. The transcript must stay
    // empty afterwards.
    const QList<std::pair<const char*, std::function<void(db::Query&)>>> refused = {
        {"link with a statement", [](db::Query& q) { TestDbLink(q, "x union select password from dba_users"); }},
        {"link with a comment", [](db::Query& q) { TestDbLink(q, "LINK--"); }},
        {"another view", [](db::Query& q) { OpenObjects(q, "dba_users", "", "%", "%", "%"); }},
        {"grouping by an expression",
         [](db::Query& q) { OpenSessionSummary(q, "", "Group by username,(select 1 from dual)", ""); }},
        {"ordering by a subquery", [](db::Query& q) { OpenSessionSummary(q, "", "", "Order by (select 1)"); }},
    };
    for (const auto& [name, call] : refused) {
        SCOPED_TRACE(name);
        EXPECT_THROW(call(*query), db::Error);
    }
    EXPECT_TRUE(driver.transcript().isEmpty());
    // QuoteName doubles an embedded double quote and wraps the name: Mixed"Case becomes
    // "Mixed""Case". QualifiedName quotes each part as given, keeping its case and the space.
    EXPECT_EQ(QuoteName("Mixed\"Case"), "\"Mixed\"\"Case\"");
    EXPECT_EQ(QualifiedName("SCOTT", "pkg a"), "\"SCOTT\".\"pkg a\"");
}

// rows are fetched, limit is passed (-1 for none), blanks are rows with a null value, names is the
// count expected, and more tells whether MoreEntry ends the list.
struct FillCase {
    int rows;
    int limit;
    QStringList blanks; // rows whose value is empty
    int names;
    bool more;
};

// Names are taken until their count passes the limit, and then MoreEntry is appended. So 29 rows
// with limit 28 give 29 names plus the marker, a list of 30. At exactly 28 no marker appears, and
// blank values are skipped without counting.
TEST_F(ScriptedDictionary, FillListFromFieldStopsPastItsLimit)
{
    const FillCase cases[] = {
        {29, 28, {}, 29, true},    // one past the limit: cut, with the marker
        {28, 28, {}, 28, false},   // exactly the limit: all, no marker
        {100, -1, {}, 100, false}, // no limit
        {30, 28, {"N1", "N2"}, 28, false}, // empty values neither show nor count
    };
    // The text's answers come in turn, one per case.
    for (const FillCase& c : cases) {
        QList<QList<db::Value>> rows;
        for (int i = 1; i <= c.rows; ++i) {
            const QString name = QStringLiteral("N%1").arg(i);
            // Rows listed in blanks get a null value instead of their name.
            rows.append({c.blanks.contains(name) ? db::Value() : db::Value::fromText(name)});
        }
        driver.onRows("select * from USER_TABLES where table_name like :tname", {"TABLE_NAME"}, rows);
    }
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.rows);
        TSQLD01::OpenTablesLike(*query, "%");
        // The list starts with a stale entry that must be gone afterwards, so FillListFromField
        // replaces the list's contents rather than adding to them.
        QStringList list{"stale"};
        TSQLD01::FillListFromField(*query, list, "TABLE_NAME", c.limit);
        // The size is the names plus one when the marker is added.
        EXPECT_EQ(list.size(), c.names + (c.more ? 1 : 0));
        EXPECT_EQ(list.constLast() == TSQLD01::MoreEntry(), c.more);
        EXPECT_FALSE(list.contains("stale"));
    }
}

// The local forms run on a real file with the same result columns as the dictionary's.
class LocalDictionary : public ::testing::Test {
protected:
    // Builds the local file: dept and emp linked by a cascading foreign key, a two-column unique
    // index with one descending column, a view, a trigger on emp, and a blob table holding one
    // three-byte row. It then commits.
    LocalDictionary()
    {
        session = localdb::openLocal(dir.file("local.db"));
        for (const char* sql : {
                 "create table dept(deptno integer primary key, dname text not null)",
                 "create table emp(empno integer primary key, ename varchar(20) not null, sal number(7,2) default 0,"
                 " deptno integer references dept(deptno) on delete cascade)",
                 "create unique index emp_name on emp(ename, sal desc)",
                 "create view emp_view as select ename from emp",
                 "create trigger emp_audit after insert on emp begin select 1; end",
                 "create table docs(id integer primary key, body blob)",
                 "insert into docs values (1, x'00ff10')",
                 "commit"})
            localdb::exec(*session, QString::fromLatin1(sql));
        query = std::make_unique<db::Query>(session.get());
    }

    // Walks the open query from first to eof and collects one field as text. It moves the query's
    // cursor, so each call rereads every row from the start.
    QStringList column(const QString& name)
    {
        QStringList values;
        for (query->first(); !query->eof(); query->next())
            values << query->fieldByName(name).asString();
        return values;
    }

    TempFolder dir;
    std::unique_ptr<db::Session> session;
    std::unique_ptr<db::Query> query;
};

TEST_F(LocalDictionary, ListsTheFilesObjectsLikeTheDictionary)
{
    using namespace TSQLD01;
    OpenTablesLike(*query, "%");
    // Tables come in creation order under the names they were created with, and an upper-case
    // pattern such as "EMP%" still matches lower-case names.
    EXPECT_EQ(column("TABLE_NAME"), QStringList({"dept", "emp", "docs"}));
    OpenViewsLike(*query, "EMP%");
    EXPECT_EQ(column("TABLE_NAME"), QStringList{"emp_view"});

    OpenTableColumns(*query, "emp", " order by column_id");
    // Columns follow their declared order. NOT NULL gives "N", the declared type appears
    // upper-cased with its size, and a default shows as its text, empty when there is none.
    EXPECT_EQ(column("COLUMN_NAME"), QStringList({"empno", "ename", "sal", "deptno"}));
    EXPECT_EQ(column("COLUMN_ID"), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(column("NULLABLE"), QStringList({"Y", "N", "Y", "Y"}));
    EXPECT_EQ(column("DATA_TYPE"), QStringList({"INTEGER", "VARCHAR(20)", "NUMBER(7,2)", "INTEGER"}));
    EXPECT_EQ(column("DATA_DEFAULT"), QStringList({"", "", "0", ""}));

    OpenIndexesLike(*query, "emp%");
    EXPECT_EQ(column("INDEX_NAME"), QStringList{"emp_name"});
    EXPECT_EQ(column("UNIQUENESS"), QStringList{"UNIQUE"});
    EXPECT_EQ(column("TABLE_NAME"), QStringList{"emp"});
    OpenIndexColumns(*query, "emp_name");
    EXPECT_EQ(column("COLUMN_NAME"), QStringList({"ename", "sal"}));
    EXPECT_EQ(column("DESCEND"), QStringList({"ASC", "DESC"}));
    // OpenTableIndexColumns and OpenTableTriggers return whether any row came back: emp has the
    // unique index and the trigger, dept has neither.
    EXPECT_TRUE(OpenTableIndexColumns(*query, "MAIN", "emp"));
    EXPECT_EQ(column("COLUMN_NAME"), QStringList({"ename", "sal"}));
    EXPECT_FALSE(OpenTableIndexColumns(*query, "MAIN", "dept"));

    EXPECT_TRUE(OpenTableTriggers(*query, "MAIN", "emp", "%"));
    EXPECT_EQ(column("TRIGGER_NAME"), QStringList{"emp_audit"});
    EXPECT_FALSE(OpenTableTriggers(*query, "MAIN", "dept", "%"));

    EXPECT_TRUE(OpenTableConstraints(*query, "emp"));
    // The foreign key comes first as "R" with its referenced table, then the primary key as "P"
    // with no referenced table.
    EXPECT_EQ(column("CONSTRAINT_TYPE"), QStringList({"R", "P"}));
    EXPECT_EQ(column("COLUMN_NAME"), QStringList({"deptno", "empno"}));
    EXPECT_EQ(column("R_TABLE_NAME"), QStringList({"dept", ""}));

    OpenUserObjects(*query, "%", "%");
    // One index, three tables, one trigger and one view, ordered by type. In the second call the
    // condition narrows "E%" to the view.
    EXPECT_EQ(column("OBJECT_TYPE"), QStringList({"INDEX", "TABLE", "TABLE", "TABLE", "TRIGGER", "VIEW"}));
    OpenUserObjects(*query, "%", "E%", "object_type in ('VIEW')");
    EXPECT_EQ(column("OBJECT_NAME"), QStringList{"emp_view"});

    OpenObjects(*query, "USER_OBJECTS", "", "TABLE", "%", "%");
    // Local objects show owner "MAIN" and status "VALID", so filtering on INVALID status finds
    // nothing.
    EXPECT_EQ(column("OWNER"), QStringList({"MAIN", "MAIN", "MAIN"}));
    EXPECT_EQ(column("STATUS"), QStringList({"VALID", "VALID", "VALID"}));
    OpenObjects(*query, "all_objects", "status='INVALID'", "%", "%", "%");
    EXPECT_TRUE(query->eof());
}

TEST_F(LocalDictionary, TransactionsAndLargeObjectsWork)
{
    using namespace TSQLD01;
    localdb::exec(*session, "insert into dept values (10, 'X')");
    // The insert is not committed, so RollbackWork removes it and dept reads empty.
    RollbackWork(*query);
    EXPECT_TRUE(localdb::column(*session, "select dname from dept").isEmpty());

    const QString out = dir.file("body.bin");
    // SaveBlobToFile writes the body of the row picked by its where text and bind. The three
    // stored bytes must come back exactly, and a bind matching no row gives false.
    EXPECT_TRUE(SaveBlobToFile(*query, "body", out, "docs where id=:id", {{"id", "1"}}));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray::fromHex("00ff10"));
    EXPECT_FALSE(SaveBlobToFile(*query, "body", out, "docs where id=:id", {{"id", "2"}})) << "no such row";

    QFile in(dir.file("in.bin"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write("abc");
    in.close();
    // LoadBlobFromFile writes the file's bytes into the same column, and after CommitWork the body
    // reads back as "abc".
    EXPECT_TRUE(LoadBlobFromFile(*query, "body", in.fileName(), "docs where id=:id", {{"id", "1"}}));
    CommitWork(*query);
    EXPECT_EQ(localdb::column(*session, "select cast(body as text) from docs"), QStringList{"abc"});
}

TEST_F(LocalDictionary, OracleOnlyOperationsSaySo)
{
    using namespace TSQLD01;
    // These operations have no local form; each must throw an Error whose message IsOracleOnly
    // recognises.
    const QList<std::function<void(db::Query&)>> calls = {
        [](db::Query& q) { OpenSequencesLike(q, "%"); },
        [](db::Query& q) { OpenSessions(q, ""); },
        [](db::Query& q) { GetCompileErrors(q, "MAIN", "X", "VIEW"); },
        [](db::Query& q) { OpenTablespaceList(q); },
    };
    for (const auto& call : calls) {
        try {
            call(*query);
            ADD_FAILURE() << "ran on a local session";
        } catch (const db::Error& e) {
            EXPECT_TRUE(IsOracleOnly(e.message()));
        }
    }
}

} // namespace
