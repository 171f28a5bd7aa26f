// The object search panel and compiling: the search text's syntax, the tree model (checked by Qt's model
// tester), Search from the Result, the panel on a real SQLite file and on the scripted Oracle driver,
// the names for the input assistant, and compiling an object.
#include "app/tfmmain.h"
#include "app/toolregistry.h"
#include "common/localworksheet.h"
#include "common/guitest.h"
#include "common/localdb.h"
#include "common/recordingcontext.h"
#include "common/scripteddialogs.h"
#include "common/scripteddriver.h"
#include "common/tempfolder.h"
#include "db/query.h"
#include "db/session.h"
#include "editor/tmyeditor.h"
#include "worksheet/objectcompile.h"
#include "worksheet/objectsearch.h"
#include "worksheet/objectsearchpanel.h"
#include "worksheet/tfmsql.h"

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The search text is split as OWNER.[TYPE]NAME; each missing part becomes "%", and empty brackets
// also give any type.
TEST(ObjectSearchText, SplitsOwnerTypeAndName)
{
    struct Case {
        const char* text;
        const char* owner;
        const char* type;
        const char* name;
    };
    // "SCOTT." has no name, so the name is "%"; "[PACKAGE BODY]" keeps its inner blank as part of
    // the type.
    const Case cases[] = {
        {"EMP%", "%", "%", "EMP%"},
        {"SCOTT.EMP%", "SCOTT", "%", "EMP%"},
        {"SCOTT.[TABLE]E%", "SCOTT", "TABLE", "E%"},
        {"[VIEW]%", "%", "VIEW", "%"},
        {"[PACKAGE BODY]", "%", "PACKAGE BODY", "%"}, // nothing after the type: any name
        {"SCOTT.", "SCOTT", "%", "%"},
        {"[]X", "%", "%", "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ObjectSearchText parts = SplitObjectSearch(QString::fromLatin1(c.text));
        EXPECT_EQ(parts.owner, c.owner);
        EXPECT_EQ(parts.type, c.type);
        EXPECT_EQ(parts.name, c.name);
    }
}

// Rows come sorted by owner, type and name, with two INVALID objects for the image checks.
ObjectCatalogue sampleCatalogue()
{
    ObjectCatalogue catalogue;
    catalogue.append("HR", "TABLE", "EMPLOYEES", "VALID");
    catalogue.append("SCOTT", "PACKAGE", "PKG_EMP", "INVALID");
    catalogue.append("SCOTT", "TABLE", "DEPT", "VALID");
    catalogue.append("SCOTT", "TABLE", "EMP", "VALID");
    catalogue.append("SCOTT", "VIEW", "EMP_V", "INVALID");
    return catalogue;
}

// The model builds owner, type and object levels in the order the rows arrive, so owners are HR
// then SCOTT, and SCOTT's types are PACKAGE, TABLE and VIEW.
TEST(ObjectTree, GroupsOwnersTypesAndObjectsAsTheRowsCame)
{
    testApplication();
    ObjectTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setCatalogue(sampleCatalogue());
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex scott = model.index(1, 0);
    EXPECT_EQ(scott.data().toString(), "SCOTT");
    // SCOTT groups PACKAGE, TABLE and VIEW.
    EXPECT_EQ(model.rowCount(scott), 3);
    const QModelIndex tables = model.index(1, 0, scott);
    EXPECT_EQ(tables.data().toString(), "TABLE");
    EXPECT_EQ(model.rowCount(tables), 2);
    EXPECT_EQ(model.index(1, 0, tables).data().toString(), "EMP");
    EXPECT_EQ(model.index(0, 0, tables).parent(), tables);
    // Each level has its own image; an INVALID object shows InvalidImage instead of ObjectImage.
    EXPECT_EQ(scott.data(ObjectTreeModel::ImageRole).toInt(), ObjectTreeModel::OwnerImage);
    EXPECT_EQ(tables.data(ObjectTreeModel::ImageRole).toInt(), ObjectTreeModel::TypeImage);
    EXPECT_EQ(model.index(0, 0, tables).data(ObjectTreeModel::ImageRole).toInt(), ObjectTreeModel::ObjectImage);
    const QModelIndex package = model.index(0, 0, model.index(0, 0, scott));
    EXPECT_EQ(package.data(ObjectTreeModel::ImageRole).toInt(), ObjectTreeModel::InvalidImage);

    // The filter matches object names in any letter case: EMPLOYEES, PKG_EMP, EMP and EMP_V.
    model.setFilter("emp");
    EXPECT_EQ(model.shown().objects().size(), 4u);
    // "_V" is matched as plain text, leaving only SCOTT, VIEW and EMP_V: three nodes under one
    // owner.
    model.setFilter("_V");
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.shown().nodeCount(), 3);
    model.setFilter("");
    // An empty filter shows the whole catalogue again.
    EXPECT_EQ(model.shown().nodeCount(), sampleCatalogue().nodeCount());
}

// nextMatch walks on from the given index in tree order, marks the hit with FoundImage and puts
// back the previous hit's own image when it moves on.
TEST(ObjectTree, SearchFromTheResultWalksOnAndGivesMarksBack)
{
    testApplication();
    ObjectTreeModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setCatalogue(sampleCatalogue());
    QStringList hits;
    // Each hit becomes the starting point of the next call; an invalid index ends the walk.
    for (QModelIndex at; (at = model.nextMatch(" emp", at)).isValid();) {
        EXPECT_EQ(at.data(ObjectTreeModel::ImageRole).toInt(), ObjectTreeModel::FoundImage);
        hits << at.data().toString();
    }
    // Trimmed and upper-cased: " emp" finds nothing with a blank, "EMP" finds every EMP.
    EXPECT_TRUE(hits.isEmpty());
    QModelIndex at;
    while ((at = model.nextMatch("EMP", at)).isValid())
        hits << at.data().toString();
    // Hits come in tree order: HR's table, then SCOTT's package, table and view.
    EXPECT_EQ(hits, QStringList({"EMPLOYEES", "PKG_EMP", "EMP", "EMP_V"}));
    EXPECT_FALSE(model.found().isValid()) << "past the last hit nothing stays marked";
    // Owner 1 is SCOTT, type 2 is VIEW and object 0 is EMP_V, the last hit.
    const QModelIndex view = model.index(0, 0, model.index(2, 0, model.index(1, 0)));
    EXPECT_EQ(view.data(ObjectTreeModel::ImageRole).toInt(), ObjectTreeModel::InvalidImage)
        << "an earlier hit keeps its INVALID mark";
    // Type nodes are found too.
    EXPECT_EQ(model.nextMatch("PACK", {}).data().toString(), "PACKAGE");
}

// DescribePage maps an object type to a page number and gives -1 for a type with none;
// CompilePreset reads the type and name from a selected create statement.
TEST(ObjectSearchHelpers, DescribePagesAndCompilePresets)
{
    EXPECT_EQ(DescribePage("VIEW"), 0);
    EXPECT_EQ(DescribePage("DATABASE LINK"), 3);
    EXPECT_EQ(DescribePage("TYPE BODY"), 4);
    // -1 means the type has no describe page.
    EXPECT_EQ(DescribePage("LOB"), -1);
    EXPECT_EQ(ParseObjectSelection("[TABLE] EMP").name, "EMP");
    EXPECT_EQ(ParseObjectSelection("[PACKAGE BODY] PKG").type, "PACKAGE BODY");

    struct Case {
        const char* selected;
        const char* type;
        const char* name;
    };
    // The preset skips a leading comment line and "or replace", and upper-cases the name; text
    // that is not a create statement, or is empty, gives "%" for both.
    const Case cases[] = {
        {"create or replace package body pkg_a as", "PACKAGE BODY", "PKG_A"},
        {"-- note\nCREATE VIEW v AS SELECT 1 FROM dual", "VIEW", "V"},
        {"select * from emp", "%", "%"},
        {"", "%", "%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        const ObjectSelection preset = CompilePreset(QString::fromLatin1(c.selected));
        EXPECT_EQ(preset.type, c.type);
        EXPECT_EQ(preset.name, c.name);
    }
}

// Owner and name are each wrapped in double quotes with inner quotes doubled, so mixed case and
// odd characters reach the database exactly as given.
TEST(ObjectSearchHelpers, CompileStatementsQuoteNamesExactly)
{
    struct Case {
        const char* owner;
        const char* type;
        const char* name;
        const char* statement;
    };
    // A BODY type compiles as its base type with "COMPILE BODY"; the type is upper-cased; a type
    // that is not plain words gives an empty statement.
    const Case cases[] = {
        {"SCOTT", "PACKAGE BODY", "PKG_A", "ALTER PACKAGE \"SCOTT\".\"PKG_A\" COMPILE BODY"},
        {"SCOTT", "TYPE BODY", "T_POINT", "ALTER TYPE \"SCOTT\".\"T_POINT\" COMPILE BODY"},
        {"Scott", "procedure", "my\"proc", "ALTER PROCEDURE \"Scott\".\"my\"\"proc\" COMPILE"},
        {"SCOTT", "VIEW; DROP TABLE EMP", "V", ""}, // the type is pasted: only words
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompileStatement(c.owner, c.type, c.name), c.statement) << c.type;
    // A package or type also checks its body's errors; a body type checks only itself.
    EXPECT_EQ(CompileErrorTypes("PACKAGE"), QStringList({"PACKAGE", "PACKAGE BODY"}));
    EXPECT_EQ(CompileErrorTypes("TYPE"), QStringList({"TYPE", "TYPE BODY"}));
    EXPECT_EQ(CompileErrorTypes("PACKAGE BODY"), QStringList{"PACKAGE BODY"});
}

// The panel on a local database file, as a newcomer without Oracle uses it.
class LocalPanel : public ::testing::Test {
protected:
    // A SQLite file with a table, a second table, an index, a view and a trigger gives every
    // object type the panel lists locally.
    LocalPanel()
    {
        testApplication();
        // The session opens the temporary file, so each test gets a new database.
        session = localdb::openLocal(dir.file("local.db"));
        for (const char* sql : {"create table emp(id integer primary key, name text)",
                                "create table dept(id integer primary key)", "create index emp_name on emp(name)",
                                "create view emp_view as select name from emp",
                                "create trigger emp_t after insert on emp begin select 1; end", "commit"})
            localdb::exec(*session, QString::fromLatin1(sql));
        query = std::make_unique<db::Query>(session.get());
        // The context marks the connection as local and lends the panel this session and query.
        context.local = true;
        context.lent.session = session.get();
        context.lent.quget = query.get();
        panel = std::make_unique<ObjectSearchPanel>(context);
        // The callbacks record the statements the panel runs and the selections it asks to
        // describe, instead of opening any window.
        panel->onStatement = [this](const QString& sql) { statements << sql; };
        panel->onDescribe = [this](const QString& selection) { described << selection; };
    }

    // Types into the object box, starts the search and waits for the context to finish it, so the
    // model is filled when this returns.
    void searchFor(const QString& text)
    {
        panel->findChild<QLineEdit*>("edobj")->setText(text);
        panel->search();
        context.wait();
    }

    // Lists the first-column texts under `parent`, the root when it is invalid.
    QStringList namesOf(const QModelIndex& parent)
    {
        QStringList names;
        for (int i = 0; i < panel->model().rowCount(parent); ++i)
            names << panel->model().index(i, 0, parent).data().toString();
        return names;
    }

    // Members are destroyed in reverse order, so the panel goes before the context, query and
    // session it uses, and the query before the session.
    TempFolder dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<db::Session> session;
    std::unique_ptr<db::Query> query;
    RecordingContext context;
    std::unique_ptr<ObjectSearchPanel> panel;
    QStringList statements;
    QStringList described;
};

// "%" lists every object under the schema MAIN, grouped by type in sorted order, with names in
// their own case.
TEST_F(LocalPanel, ListsTheFilesObjectsAndFiltersAsYouType)
{
    QAbstractItemModelTester tester(&panel->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    searchFor("%");
    EXPECT_TRUE(dialogs.shown().isEmpty());
    // A successful search shows no dialog.
    ASSERT_EQ(namesOf({}), QStringList{"MAIN"});
    const QModelIndex main = panel->model().index(0, 0);
    EXPECT_EQ(namesOf(main), QStringList({"INDEX", "TABLE", "TRIGGER", "VIEW"}));
    EXPECT_EQ(namesOf(panel->model().index(1, 0, main)), QStringList({"dept", "emp"}));
    // The tree is small enough to be shown already expanded.
    EXPECT_TRUE(panel->tree()->isExpanded(main)) << "a small tree is shown expanded";
    // One search sends exactly one listing statement to onStatement.
    ASSERT_EQ(statements.size(), 1);
    EXPECT_TRUE(statements[0].startsWith("select owner,object_name,object_type,status from "));

    // The filter matches names holding "emp_", so the table "emp" and its TABLE group drop out.
    panel->findChild<QLineEdit*>("edfilter")->setText("emp_");
    EXPECT_EQ(namesOf(panel->model().index(0, 0)), QStringList({"INDEX", "TRIGGER", "VIEW"}));
    panel->findChild<QLineEdit*>("edfilter")->clear();

    // A type in brackets narrows the search itself, leaving only the VIEW group.
    searchFor("[VIEW]%");
    EXPECT_EQ(namesOf(panel->model().index(0, 0)), QStringList{"VIEW"});
}

// Each press moves to the next object whose name holds the text in any case; past the last one a
// single "To the End!" notice is shown and the first row is current again.
TEST_F(LocalPanel, SearchFromTheResultWrapsWithANotice)
{
    searchFor("%");
    panel->findChild<QLineEdit*>("edsndata")->setText("EMP");
    QStringList chosen;
    for (int i = 0; i < 5; ++i) {
        panel->searchInResult();
        chosen << panel->tree()->currentIndex().data().toString();
    }
    // The hits follow tree order: INDEX, TABLE, TRIGGER, VIEW; the fifth press lands on the owner
    // row.
    EXPECT_EQ(chosen, QStringList({"emp_name", "emp", "emp_t", "emp_view", "MAIN"}));
    ASSERT_EQ(dialogs.shownOf("inform").size(), 1);
    EXPECT_EQ(dialogs.shownOf("inform")[0].message, "To the End!");
}

// Description is offered only for an object node found among the user's own objects.
TEST_F(LocalPanel, DescriptionOnlyForDescribableUserObjects)
{
    searchFor("%");
    auto* edsel = panel->findChild<QLineEdit*>("edsel");
    auto* tbdesc = panel->findChild<QToolButton*>("tbdesc");
    // Type 1 under MAIN is TABLE, whose row 1 is "emp".
    const QModelIndex tables = panel->model().index(1, 0, panel->model().index(0, 0));
    panel->tree()->setCurrentIndex(panel->model().index(1, 0, tables));
    // Choosing an object fills the selection box with "[TYPE] name", the form handed to
    // onDescribe.
    EXPECT_EQ(edsel->text(), "[TABLE] emp");
    EXPECT_TRUE(tbdesc->isEnabled());
    tbdesc->click();
    EXPECT_EQ(described, QStringList{"[TABLE] emp"});

    // Choosing the TABLE node itself fills "[MAIN] TABLE" and turns Description off.
    panel->tree()->setCurrentIndex(tables);
    EXPECT_EQ(edsel->text(), "[MAIN] TABLE");
    EXPECT_FALSE(tbdesc->isEnabled()) << "a type node is not an object";

    // The rgs1 button makes the search list All_Objects, where Description stays off even for a
    // table.
    panel->findChild<QRadioButton*>("rgs1")->setChecked(true);
    searchFor("%");
    const QModelIndex table = panel->model().index(0, 0, panel->model().index(1, 0, panel->model().index(0, 0)));
    panel->tree()->setCurrentIndex(table);
    EXPECT_FALSE(tbdesc->isEnabled()) << "found in All_Objects";
}

// Names come as "name : TYPE".
TEST_F(LocalPanel, NamesForTheInputAssistant)
{
    // An all-false flag list finds nothing; with only the second flag on, "E" finds only the view.
    EXPECT_EQ(ObjectNamesForAssistant(*query, 2, {false, true, false, false}, "E", 30), QStringList{"emp_view : VIEW"});
    EXPECT_EQ(ObjectNamesForAssistant(*query, 1, {}, "EMP", 30),
              QStringList({"emp_name : INDEX", "emp : TABLE", "emp_t : TRIGGER", "emp_view : VIEW"}));
    // A limit of 3 returns 2 names.
    EXPECT_EQ(ObjectNamesForAssistant(*query, 1, {}, "EMP", 3).size(), 2) << "list length - 1 names";
    EXPECT_TRUE(ObjectNamesForAssistant(*query, 2, {false, false, false, false}, "E", 30).isEmpty());
}

// On a local connection compiling returns false and only shows the notice; nothing is compiled.
TEST_F(LocalPanel, CompilingIsForOracleOnly)
{
    EXPECT_FALSE(CompileObjectFor(context, "MAIN", "VIEW", "emp_view"));
    ASSERT_EQ(dialogs.shownOf("inform").size(), 1);
    EXPECT_EQ(dialogs.shownOf("inform")[0].message, "You can not use this function,it's for oracle only!");
}

// The panel and compiling on the scripted Oracle driver: the texts sent, and failures shown.
class OraclePanel : public ::testing::Test {
protected:
    // The session opens through the scripted driver, so each statement's answer comes from the
    // driver's script and every statement is kept in its transcript.
    OraclePanel()
    {
        testApplication();
        session.open();
        query = std::make_unique<db::Query>(&session);
        context.lent.session = &session;
        context.lent.quget = query.get();
    }

    ScriptedDialogs dialogs;
    // The driver is declared before the session that uses it, so it is built first and destroyed
    // last.
    ScriptedDriver driver;
    db::Session session;
    std::unique_ptr<db::Query> query;
    RecordingContext context;
};

// The driver matches on this exact text, so its blanks and line breaks must equal what the panel
// sends.
const QString kAllObjects = "select owner,object_name,object_type,status from ALL_OBJECTS where  1=1 \n and "
                            "object_type like :otype \n and object_name like :oname \n and owner like :vowner \n"
                            " order by owner,object_type,object_name";

// The same statement is scripted twice: the first search gets the rows, the second gets the error.
TEST_F(OraclePanel, SearchBindsThePatternsAndShowsAFailure)
{
    driver.onRows(kAllObjects, {"OWNER", "OBJECT_NAME", "OBJECT_TYPE", "STATUS"},
                  {{db::Value::fromText("SCOTT"), db::Value::fromText("EMP"), db::Value::fromText("TABLE"),
                    db::Value::fromText("VALID")},
                   {db::Value::fromText("SCOTT"), db::Value::fromText("EMP2"), db::Value::fromText("TABLE"),
                    db::Value::fromText("INVALID")}});
    driver.onError(kAllObjects, "ORA-00942: table or view does not exist", 942);
    ObjectSearchPanel panel(context);
    // rgs1 switches the search to ALL_OBJECTS, the statement scripted above.
    panel.findChild<QRadioButton*>("rgs1")->setChecked(true);
    panel.findChild<QLineEdit*>("edobj")->setText("SCOTT.[TABLE]E%");
    panel.search();
    context.wait();
    ASSERT_EQ(panel.model().rowCount(), 1);
    const QModelIndex scott = panel.model().index(0, 0);
    EXPECT_EQ(scott.data().toString(), "SCOTT");
    ASSERT_EQ(panel.model().rowCount(scott), 1);
    EXPECT_EQ(panel.model().rowCount(panel.model().index(0, 0, scott)), 2);
    // The last statement sent carries the split search text as binds: type, name pattern and
    // owner.
    const QMap<QString, db::Value>& binds = driver.transcript().constLast().binds;
    EXPECT_EQ(binds.value("otype").toString(), "TABLE");
    EXPECT_EQ(binds.value("oname").toString(), "E%");
    EXPECT_EQ(binds.value("vowner").toString(), "SCOTT");
    // The lent query is still usable after the panel's search.
    EXPECT_GE(query->fetchRows(), 1) << "the lent query keeps a step of its own";

    // The second run hits the scripted ORA-00942 error and shows it as an error, not as an empty
    // tree.
    panel.search();
    context.wait();
    ASSERT_EQ(dialogs.shownOf("error").size(), 1) << "a failed search is not \"nothing found\"";
    EXPECT_EQ(dialogs.shownOf("error")[0].message, "ORA-00942: table or view does not exist");
}

// Error lines come back as "Line n:pos>>text", read per object name, type and owner, in error
// order.
const QString kErrors = "select 'Line '||to_char(Line)||':'||Position||'>>'||text error_text from ALL_ERRORS a "
                        "where name=:vname and type=:vtype and owner=:vowner and attribute='ERROR' order by sequence";

TEST_F(OraclePanel, APackageWithABrokenBodyNeverCompilesOk)
{
    // The ALTER is answered with a count of 0, as a statement without rows.
    driver.onCount("ALTER PACKAGE \"SCOTT\".\"PKG_A\" COMPILE", 0);
    // The package header compiles clean; its body has two errors.
    driver.onRows(kErrors, {"ERROR_TEXT"}, {});
    // The first error query (the package) returns no rows; the second (its body) returns two error
    // lines.
    driver.onRows(kErrors, {"ERROR_TEXT"},
                  {{db::Value::fromText("Line 4:7>>PLS-00201: identifier 'X' must be declared")},
                   {db::Value::fromText("Line 4:7>>PL/SQL: Statement ignored")}});
    QStringList sent;
    EXPECT_FALSE(CompileObjectFor(context, "SCOTT", "PACKAGE", "PKG_A", [&](const QString& s) { sent << s; }));
    EXPECT_EQ(sent, QStringList{"ALTER PACKAGE \"SCOTT\".\"PKG_A\" COMPILE"});
    // The compile goes through RunSqlForWindow first, before any error query.
    EXPECT_EQ(context.calls.first(), "RunSqlForWindow ALTER PACKAGE \"SCOTT\".\"PKG_A\" COMPILE");
    EXPECT_TRUE(dialogs.shownOf("inform").isEmpty());
    ASSERT_EQ(dialogs.shownOf("error").size(), 1);
    // The failure message starts with "OWNER.TYPE NAME Compile Failed!", then each error line with
    // its own CRLF.
    EXPECT_EQ(dialogs.shownOf("error")[0].message,
              "SCOTT.PACKAGE PKG_A Compile Failed!\r\nLine 4:7>>PLS-00201: identifier 'X' must be declared\r\n"
              "Line 4:7>>PL/SQL: Statement ignored\r\n");
    // The error queries' type binds show both PACKAGE and PACKAGE BODY were checked, in that
    // order.
    QStringList types;
    for (const ScriptedDriver::Sent& s : driver.transcript()) {
        if (s.sql == kErrors)
            types << s.binds.value("vtype").toString();
    }
    EXPECT_EQ(types, QStringList({"PACKAGE", "PACKAGE BODY"}));
}

// A TYPE BODY sends "ALTER TYPE ... COMPILE BODY", with the owner and name in their own case.
TEST_F(OraclePanel, ATypeBodyCompilesAsItsType)
{
    // No error rows means the compile counts as OK, and "owner.TYPE NAME Compile OK!" is shown.
    driver.onCount("ALTER TYPE \"scott\".\"Point\" COMPILE BODY", 0);
    driver.onRows(kErrors, {"ERROR_TEXT"}, {});
    EXPECT_TRUE(CompileObjectFor(context, "scott", "TYPE BODY", "Point"));
    ASSERT_EQ(dialogs.shownOf("inform").size(), 1);
    EXPECT_EQ(dialogs.shownOf("inform")[0].message, "scott.TYPE BODY Point Compile OK!");

    dialogs.clear();
    // When the ALTER itself fails, compiling returns false and shows no notice of its own.
    driver.onError("ALTER VIEW \"SCOTT\".\"V\" COMPILE", "ORA-04063: view has errors", 4063);
    EXPECT_FALSE(CompileObjectFor(context, "SCOTT", "VIEW", "V"));
    EXPECT_TRUE(dialogs.shownOf("inform").isEmpty()) << "the statement's failure is the runner's to show";
}

// The worksheet hosts the panel: its commands reach it, the listing becomes the last statement, and
// Description and Compile Invalid Object open their windows by name once those exist.
TEST(ObjectPanelInWorksheet, CommandsReachThePanelAndItsWindows)
{
    // The local worksheet opens with its own dialogs and main window.
    LocalWorksheet w;
    ASSERT_TRUE(w.open()) << w.error.toStdString();
    Tfmsql& sheet = *w.sheet;
    ScriptedDialogs& dialogs = w.dialogs;
    Tfmmain& main = w.main;
    localdb::exec(*sheet.context().session(), "create table emp(id integer)");

    // acrefdata runs the object search and waits, and its listing statement becomes the sheet's
    // last statement.
    sheet.runCommand("acrefdata");
    sheet.context().wait();
    ObjectSearchPanel& panel = sheet.objectPanel();
    ASSERT_EQ(panel.model().rowCount(), 1);
    EXPECT_TRUE(sheet.lastStatement().startsWith("select owner,object_name,object_type,status from "));
    // Owner, then type, then the one table "emp".
    const QModelIndex table = panel.model().index(0, 0, panel.model().index(0, 0, panel.model().index(0, 0)));
    panel.tree()->setCurrentIndex(table);
    // With no fmobjects tool registered, Description shows the "not available yet" notice naming
    // it.
    sheet.runCommand("acdesc");
    ASSERT_EQ(dialogs.shownOf("inform").size(), 1);
    EXPECT_EQ(dialogs.shownOf("inform")[0].message, "This function is not available yet! (fmobjects)");

    QStringList opened;
    for (const char* name : {"fmobjects", "fmcompileobj"}) {
        // Each registered tool records its name and argument, then returns a dialog that accepts
        // itself once the event loop runs, so the command does not stay blocked.
        main.tools().add(name, [&opened, name](WorksheetContext&, const QString& argument, QWidget* parent) {
            opened << QString::fromLatin1(name) + '|' + argument;
            auto* dialog = new QDialog(parent);
            QTimer::singleShot(0, dialog, &QDialog::accept);
            return dialog;
        });
    }
    // Now Description opens fmobjects with the current selection as its argument.
    sheet.runCommand("acdesc");
    sheet.currentEditor()->SetText("create or replace procedure p_x is begin null; end;");
    sheet.currentEditor()->SelectAll();
    // Compile Invalid Object passes the type and the upper-cased name from the selected create
    // statement, joined by a line break.
    sheet.runCommand("accompileobj");
    EXPECT_EQ(opened, QStringList({"fmobjects|[TABLE] emp", "fmcompileobj|PROCEDURE\nP_X"}));
}

} // namespace
