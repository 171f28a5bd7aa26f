/*
 * Exercises StoredProc, Query and Session against ScriptedDriver, which replies to statement texts
 * registered with on, onRows, onCount or onError and records each sent text with its binds and
 * bind types. The tests check the anonymous block a StoredProc call becomes and how input, output
 * and cursor parameters travel both ways. They also check that bad names are refused before
 * anything is sent, that server errors and a lost connection reach the caller, how a query binds
 * its parameters, and how cached edits become statements keyed by ROWID. SetUp opens a new session
 * for each test, so answers are registered inside the test before the call that needs them.
 */
#include "common/scripteddriver.h"
#include "db/dberror.h"
#include "db/query.h"
#include "db/session.h"
#include "db/storedproc.h"

#include <gtest/gtest.h>

namespace {

using db::ParamDirection;
using Type = db::StoredProc::ParamType;

// driver is declared before session, so it is built first and destroyed last. lastConnect in
// aLostConnectionIsReported shows that the session's open goes through it.
class ScriptedSession : public testing::Test {
protected:
    void SetUp() override
    {
        session.setUser(QStringLiteral("scott"));
        session.setPassword(QStringLiteral("tiger"));
        session.setServer(QStringLiteral("ORCL"));
        session.open();
    }

    ScriptedDriver driver;
    db::Session session;
};

TEST_F(ScriptedSession, aFunctionCallSendsNamedBindsAndReadsItsResult)
{
    // The expected block splits the procedure name at dots and double-quotes each part
    // upper-cased, then passes arguments by name. Binds are numbered by creation position: ret is
    // the result, written :RESULT :=, so the four inputs become :P2 to :P5.
    const QString call = QStringLiteral(
        "BEGIN :RESULT := \"SCOTT\".\"PKG\".\"CALC\"(\"AMOUNT\" => :P2, \"NOTE\" => :P3, \"AT\" => :P4, "
        "\"TOTAL\" => :P5); END;");
    ScriptedDriver::Answer& a = driver.on(call);
    // outValues are what the driver hands back under each bind name: here the function result and
    // the new value of the input-output parameter.
    a.outValues[QStringLiteral("RESULT")] = db::Value::fromNumberText("42.50");
    a.outValues[QStringLiteral("P5")] = db::Value::fromNumberText("7");

    db::StoredProc proc(&session);
    proc.setProcName(QStringLiteral("scott.pkg.calc"));
    proc.createParam(Type::Number, QStringLiteral("ret"), ParamDirection::Result);
    // An empty string on a Number parameter; the binds check below expects it sent as empty text,
    // not as a number.
    proc.createParam(Type::Number, QStringLiteral("amount"), ParamDirection::Input).setString(QString());
    proc.createParam(Type::String, QStringLiteral("note"), ParamDirection::Input).setString(QStringLiteral("it's"));
    // The P4 check expects a date parameter to travel as "yyyy-MM-dd HH:mm:ss" text.
    proc.createParam(Type::Date, QStringLiteral("at"), ParamDirection::Input)
        .setDateTime(QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    // InputOutput sends 1.5 and takes back the 7 the answer supplies under P5.
    proc.createParam(Type::Number, QStringLiteral("total"), ParamDirection::InputOutput).setFloat(1.5);
    proc.execute();

    // Exactly one statement must be sent, and it must match the expected block character for
    // character.
    ASSERT_EQ(driver.sentTexts(), QStringList{call});
    const QMap<QString, db::Value>& binds = driver.transcript().first().binds;
    EXPECT_EQ(binds.value(QStringLiteral("P2")), db::Value::fromText(QString())) << "an empty NUMBER goes as text";
    EXPECT_EQ(binds.value(QStringLiteral("P3")).toString(), QStringLiteral("it's"));
    EXPECT_EQ(binds.value(QStringLiteral("P4")).toString(), QStringLiteral("2024-03-01 08:00:00"));
    EXPECT_EQ(binds.value(QStringLiteral("P5")).toString(), QStringLiteral("1.5"));
    // The result slot is output only, so nothing is bound under RESULT. The lookups below also
    // show that paramByName ignores case, since "RET" finds "ret".
    EXPECT_FALSE(binds.contains(QStringLiteral("RESULT")));
    EXPECT_EQ(proc.paramByName(QStringLiteral("RET")).asString(), QStringLiteral("42.50"));
    EXPECT_EQ(proc.paramByName(QStringLiteral("total")).asString(), QStringLiteral("7"));
    EXPECT_EQ(proc.paramByName(QStringLiteral("note")).asString(), QStringLiteral("it's")) << "inputs keep their value";
}

// Three answers registered for one text are consumed in order: two lines with status 0, then
// status 1 with no line.
TEST_F(ScriptedSession, anOutputLineIsReadAgainOnEveryCall)
{
    const QString call = QStringLiteral("BEGIN \"SYS\".\"DBMS_OUTPUT\".\"GET_LINE\"(\"LINE\" => :P1, "
                                        "\"STATUS\" => :P2); END;");
    for (const char* line : {"first", "second"}) {
        ScriptedDriver::Answer& a = driver.on(call);
        a.outValues[QStringLiteral("P1")] = db::Value::fromText(QString::fromUtf8(line));
        a.outValues[QStringLiteral("P2")] = db::Value::fromNumberText("0");
    }
    driver.on(call).outValues[QStringLiteral("P2")] = db::Value::fromNumberText("1");

    db::StoredProc proc(&session);
    proc.setProcName(QStringLiteral("SYS.DBMS_OUTPUT.GET_LINE"));
    proc.createParam(Type::String, QStringLiteral("LINE"), ParamDirection::Output);
    proc.createParam(Type::Number, QStringLiteral("STATUS"), ParamDirection::Output);
    QStringList lines;
    // Each execute takes the next answer, and the loop stops at the first status other than "0",
    // here the third call. LINE is then null rather than "second", because each call's outputs
    // come from that call's answer.
    for (proc.execute(); proc.paramByName(QStringLiteral("STATUS")).asString() == QLatin1String("0"); proc.execute())
        lines << proc.paramByName(QStringLiteral("LINE")).asString();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_TRUE(proc.paramByName(QStringLiteral("LINE")).value().isNull());
}

// With 45 rows behind the cursor and a fetch size of 30, open reads 30 and last() pulls the
// remaining 15. A cursor result is read-only.
TEST_F(ScriptedSession, aReturnedCursorOpensAsTheResultSet)
{
    const QString call = QStringLiteral("BEGIN \"LIST_EMP\"(\"DEPT\" => :P1, \"RC\" => :P2); END;");
    QList<QList<db::Value>> rows;
    for (int i = 1; i <= 45; ++i)
        rows.append({db::Value::fromNumberText(QByteArray::number(i)), db::Value::fromText(QStringLiteral("E%1").arg(i))});
    // The cursor answers under P2 because rc is the second parameter created.
    driver.on(call).cursors[QStringLiteral("P2")] = ScriptedDriver::table({"EMPNO", "ENAME"}, rows);

    db::StoredProc proc(&session);
    proc.setFetchRows(30);
    proc.setProcName(QStringLiteral("list_emp"));
    proc.createParam(Type::Number, QStringLiteral("dept"), ParamDirection::Input).setInteger(10);
    proc.createParam(Type::Cursor, QStringLiteral("rc"), ParamDirection::Output);
    proc.open();
    EXPECT_EQ(proc.recordCount(), 30);
    EXPECT_EQ(proc.fieldByName(QStringLiteral("ename")).asString(), QStringLiteral("E1"));
    EXPECT_EQ(proc.fieldByName(QStringLiteral("empno")).type(), db::FieldType::Number);
    proc.last();
    EXPECT_EQ(proc.recordCount(), 45);
    EXPECT_FALSE(proc.canModify());

    // Without a cursor back, open() says so; execute() is the call to use.
    driver.on(QStringLiteral("BEGIN \"NOTHING\"; END;"));
    // clearParams drops both parameters, so the block for "nothing" has no argument list at all.
    proc.clearParams();
    proc.setProcName(QStringLiteral("nothing"));
    // open needs a cursor parameter to return rows; with none it throws, while execute runs the
    // same block without error.
    EXPECT_THROW(proc.open(), db::Error);
    EXPECT_NO_THROW(proc.execute());
}

// Each bad name must throw before sending: a separator followed by a statement, a space, a
// parenthesis, an empty name, an unclosed quote, and an empty part between dots. A parameter name
// holding "=>" is refused too, and sentTexts staying empty shows none of them reached the driver.
TEST_F(ScriptedSession, namesThatAreNotIdentifiersNeverReachTheServer)
{
    db::StoredProc proc(&session);
    for (const char* name : {"p; drop table t", "a.b c", "x(1)", "", "\"unterminated", "a..b"}) {
        proc.clearParams();
        proc.setProcName(QString::fromUtf8(name));
        EXPECT_THROW(proc.execute(), db::Error) << name;
    }
    proc.clearParams();
    proc.setProcName(QStringLiteral("ok"));
    proc.createParam(Type::String, QStringLiteral("x => 1, y"), ParamDirection::Input).setString(QStringLiteral("v"));
    EXPECT_THROW(proc.execute(), db::Error);
    EXPECT_TRUE(driver.sentTexts().isEmpty());

    // A quoted name is taken as it stands.
    driver.on(QStringLiteral("BEGIN \"Mixed Case\".\"P\"; END;"));
    proc.clearParams();
    // A quoted part keeps its case and space, while an unquoted one is upper-cased and quoted, so
    // "\"Mixed Case\".p" becomes "\"Mixed Case\".\"P\"".
    proc.setProcName(QStringLiteral("\"Mixed Case\".p"));
    EXPECT_NO_THROW(proc.execute());
}

TEST_F(ScriptedSession, theServersMessageReachesTheCaller)
{
    const QString message = QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00201: identifier 'NOPE' must be declared");
    // onError makes the driver fail that text with this message and code. The caught Error must
    // carry both unchanged, line break included.
    driver.onError(QStringLiteral("BEGIN \"NOPE\"; END;"), message, 6550);
    db::StoredProc proc(&session);
    proc.setProcName(QStringLiteral("nope"));
    try {
        proc.execute();
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_EQ(e.message(), message);
        EXPECT_EQ(e.code(), 6550);
    }
}

TEST_F(ScriptedSession, queriesBindOnlyAssignedParametersByEverySpelling)
{
    // One name is spelled both :vname and :VNAME, and :unset is never assigned.
    const QString sql = QStringLiteral("select * from all_objects where owner = :vowner and (:vname is null or "
                                       "object_name like :VNAME) and x = :unset");
    driver.onRows(sql, {"OBJECT_NAME"}, {{db::Value::fromText(QStringLiteral("EMP"))}});
    db::Query q(&session);
    q.setSql(sql);
    // paramByName finds a parameter whatever its case, and the bind goes out under the spelling
    // used in the text.
    q.paramByName(QStringLiteral("VOWNER")).setString(QStringLiteral("SCOTT"));
    q.paramByName(QStringLiteral("vname")).setString(QStringLiteral("E%"));
    q.open();
    ASSERT_EQ(driver.transcript().size(), 1);
    const QMap<QString, db::Value>& binds = driver.transcript().first().binds;
    // Each assigned name is bound once per spelling it has in the text, and an unassigned one is
    // not bound at all. QMap orders keys by character code, so VNAME comes before vname and
    // vowner.
    EXPECT_EQ(binds.keys(), (QStringList{QStringLiteral("VNAME"), QStringLiteral("vname"), QStringLiteral("vowner")}));
    EXPECT_EQ(q.fieldByName(QStringLiteral("object_name")).asString(), QStringLiteral("EMP"));
}

// A date or number given to a query parameter travels as one, not as text the server would read by its
// own date and number formats.
TEST_F(ScriptedSession, queryParametersTravelWithTheTypeOfTheirValue)
{
    const QString sql = QStringLiteral("select 1 from emp where hiredate = :d and sal > :f and deptno = :i "
                                       "and comm = :n and ename = :s");
    driver.onRows(sql, {"1"}, {{db::Value::fromInteger(1)}});
    db::Query q(&session);
    q.setSql(sql);
    q.paramByName(QStringLiteral("d")).setDateTime(QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    q.paramByName(QStringLiteral("f")).setFloat(0.5);
    q.paramByName(QStringLiteral("i")).setInteger(10);
    q.paramByName(QStringLiteral("n")).setValue(db::Value::fromNumberText("12.25"));
    q.paramByName(QStringLiteral("s")).setString(QStringLiteral("2024-03-01"));
    q.open();
    ASSERT_EQ(driver.transcript().size(), 1);
    // The transcript records a bind type per name. A number given as exact text stays Number, and
    // a string that looks like a date stays String.
    const QMap<QString, db::FieldType> expected{{QStringLiteral("d"), db::FieldType::DateTime},
                                                {QStringLiteral("f"), db::FieldType::Float},
                                                {QStringLiteral("i"), db::FieldType::Integer},
                                                {QStringLiteral("n"), db::FieldType::Number},
                                                {QStringLiteral("s"), db::FieldType::String}};
    EXPECT_EQ(driver.transcript().first().types, expected);
}

TEST_F(ScriptedSession, editsBecomeStatementsByRowId)
{
    const QString smith = QStringLiteral("AAAR3sAAEAAAACXAAA");
    const QString allen = QStringLiteral("AAAR3sAAEAAAACXAAB");
    const QString added = QStringLiteral("AAAR3sAAEAAAACXAAC");
    // The driver expects the query rewritten with e.* , e.ROWID, so each fetched row carries its
    // row id in column 2.
    driver.onRows(QStringLiteral("select e.* , e.ROWID from emp e"), {"EMPNO", "ENAME", "ROWID"},
                  {{db::Value::fromNumberText("7369"), db::Value::fromText(QStringLiteral("SMITH")),
                    db::Value::fromText(smith)},
                   {db::Value::fromNumberText("7499"), db::Value::fromText(QStringLiteral("ALLEN")),
                    db::Value::fromText(allen)}});
    // The expected UPDATE sets only the changed column, the INSERT lists only the assigned column,
    // and both UPDATE and DELETE locate their row by :RID.
    const QString update = QStringLiteral("UPDATE emp SET \"ENAME\" = :P1 WHERE ROWID = :RID");
    const QString insert = QStringLiteral("INSERT INTO emp (\"EMPNO\") VALUES (:P1)");
    const QString remove = QStringLiteral("DELETE FROM emp WHERE ROWID = :RID");
    driver.onCount(update, 1);
    driver.onCount(remove, 1);
    ScriptedDriver::Answer& inserted = driver.on(insert);
    inserted.rowsAffected = 1;
    inserted.lastRowId = db::Value::fromText(added);

    db::Query q(&session);
    q.setReadOnly(false);
    q.setCachedUpdates(true);
    q.setSql(QStringLiteral("select * from emp e"));
    q.open();
    ASSERT_TRUE(q.canModify());
    q.edit();
    q.fieldByName(QStringLiteral("ename")).setString(QStringLiteral("SMYTHE"));
    q.post();
    q.append();
    q.fieldByName(QStringLiteral("empno")).setValue(db::Value::fromNumberText("8000"));
    q.post();
    // setRecNo(1) lands on the second fetched row, as the DELETE's RID check against allen shows.
    q.setRecNo(1);
    q.deleteRecord();
    // Clearing the transcript drops the select, so sentTexts holds only what applyUpdates sends:
    // the update, insert and delete, in the order the edits were made.
    driver.clearTranscript();
    q.applyUpdates();

    ASSERT_EQ(driver.sentTexts(), (QStringList{update, insert, remove}));
    const QList<ScriptedDriver::Sent>& sent = driver.transcript();
    EXPECT_EQ(sent[0].binds.value(QStringLiteral("P1")).toString(), QStringLiteral("SMYTHE"));
    EXPECT_EQ(sent[0].binds.value(QStringLiteral("RID")).toString(), smith);
    EXPECT_EQ(sent[1].binds.value(QStringLiteral("P1")).toString(), QStringLiteral("8000"));
    EXPECT_EQ(sent[2].binds.value(QStringLiteral("RID")).toString(), allen);
    ASSERT_EQ(q.recordCount(), 2);
    // The insert's answer carries lastRowId, which fills the new row's ROWID column at index 2.
    EXPECT_EQ(q.cell(1, 2).toString(), added) << "the new row knows its ROWID";
}

// ping succeeds while connected. After loseConnections the open throws and the session reports
// itself disconnected, while lastConnect still shows the user and server set in SetUp.
TEST_F(ScriptedSession, aLostConnectionIsReported)
{
    EXPECT_TRUE(session.ping());
    driver.loseConnections();
    db::Query q(&session);
    q.setSql(QStringLiteral("select 1 from dual"));
    EXPECT_THROW(q.open(), db::Error);
    EXPECT_FALSE(session.isConnected());
    EXPECT_FALSE(session.ping());
    EXPECT_EQ(driver.lastConnect().user, QStringLiteral("scott"));
    EXPECT_EQ(driver.lastConnect().server, QStringLiteral("ORCL"));
}

} // namespace
