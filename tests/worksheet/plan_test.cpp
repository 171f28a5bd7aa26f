// The worksheet's Explain Plan and DBMS Output pages on a scripted Oracle session and on a local file.
#include "app/tfmmain.h"
#include "base/tsqld01.h"
#include "common/localworksheet.h"
#include "common/scriptedworksheet.h"
#include "common/guitest.h"
#include "common/scripteddialogs.h"
#include "common/scripteddriver.h"
#include "common/tempfolder.h"
#include "db/gridmodel.h"
#include "dictionary/dictionary.h"
#include "editor/tinputhelper.h"
#include "editor/tmyeditor.h"
#include "worksheet/outputpage.h"
#include "worksheet/planpage.h"
#include "worksheet/serveroutput.h"
#include "worksheet/sqlexecutor.h"
#include "worksheet/tfmsql.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The exact call text the worksheet sends for DBMS_OUTPUT.ENABLE. It is compared against what was
// sent after the output box is ticked.
const QString kEnable = QStringLiteral(R"(BEGIN "SYS"."DBMS_OUTPUT"."ENABLE"("BUFFER_SIZE" => :P1); END;)");

// Each test gets a new worksheet opened on the scripted session. The driver and dialogs the tests
// script and inspect come from the base fixture.
class ResultPages : public ScriptedWorksheetTest {
protected:
    ResultPages() : sheet(openWorksheet()) {}

    // Triggers a named worksheet action, then waits for the worksheet's context so the checks see
    // everything that action sent.
    void run(const QString& command)
    {
        sheet->action(command)->trigger();
        sheet->context().wait();
    }

    // Runs the editor's text as a statement and waits until what follows it has ended too.
    void execute(const QString& text)
    {
        sheet->currentEditor()->SetText(text);
        run("acexecsql");
        sheet->context().wait();
    }

    // Looks up the result tabs by object name and dereferences the result unchecked, so the
    // worksheet must contain a tab widget named "pc1".
    QTabWidget& tabs() const { return *sheet->findChild<QTabWidget*>("pc1"); }

    // Owned by the fixture and created in its constructor, so it lives for the whole test.
    std::unique_ptr<Tfmsql> sheet;
};

} // namespace

// The user's uncommitted insert stays uncommitted: the plan is read inside a savepoint that is rolled
// back to, and merely showing the plan page sends nothing.
TEST_F(ResultPages, ExplainPlanKeepsTheOpenTransaction)
{
    const QString insert = "insert into emp values (1)";
    const QString select = "select * from emp";
    // The insert reports one affected row and leaves a transaction open, which the plan must not
    // end.
    driver.onCount(insert, 1);
    // The savepoint, delete, explain and rollback get no scripted answer, so the driver is told
    // not to fail on unscripted statements.
    driver.setStrict(false);
    // The plan query answers two rows with OPTIONS and CONTENT columns, and the page must show
    // their texts verbatim.
    driver.onRows(TSQLD01::kPlanSql, {"OPTIONS", "CONTENT"},
                  {{db::Value::fromText("   SELECT STATEMENT"), db::Value::fromText(" ")},
                   {db::Value::fromText("      TABLE ACCESS FULL==>"), db::Value::fromText(" SCOTT.EMP")}});
    execute(insert);

    // There are two statements and nothing is selected. The expected explain below shows only the
    // first one, "select * from emp", with its semicolon dropped.
    sheet->currentEditor()->SetText(select + ";\n\nselect 2 from dual");
    run("acplan"); // nothing selected: the statement under the caret
    // The order is the earlier insert, a savepoint, clearing this id's old plan rows, the explain,
    // the plan read, and a rollback to the savepoint. No commit or full rollback appears, so the
    // insert stays pending.
    const QStringList expected{insert,
                               "savepoint QUILLMATE_PLAN",
                               "delete from plan_table where statement_id = :vid",
                               "explain plan set statement_id = 'QUILLMATE' for " + select,
                               QString::fromLatin1(TSQLD01::kPlanSql),
                               "rollback to savepoint QUILLMATE_PLAN"};
    EXPECT_EQ(driver.sentTexts(), expected);
    EXPECT_EQ(tabs().currentWidget(), &sheet->planPage());
    EXPECT_EQ(sheet->planPage().model().rowCount(), 2);
    EXPECT_EQ(sheet->planPage().model().index(1, 0).data().toString(), "      TABLE ACCESS FULL==>");
    // The page's note starts with the success text followed by the explained SQL.
    EXPECT_TRUE(sheet->planPage().note().startsWith("Action Success!SQL:select * from emp"));

    // Clearing the transcript means the next check sees only what switching tabs sends.
    driver.clearTranscript();
    // Switching away and then back makes the plan page's selection actually change.
    tabs().setCurrentIndex(0);
    tabs().setCurrentWidget(&sheet->planPage());
    sheet->context().wait();
    EXPECT_TRUE(driver.sentTexts().isEmpty()) << "selecting the page runs nothing";

    // Text that is only whitespace counts as no SQL: an inform dialog is shown and nothing reaches
    // the session.
    sheet->currentEditor()->SetText("  \n");
    run("acplan");
    ASSERT_EQ(dialogs.shownOf("inform").size(), 1);
    EXPECT_EQ(dialogs.shownOf("inform").constFirst().message, "Please choose SQL first!");
    EXPECT_TRUE(driver.sentTexts().isEmpty());

    // The explain fails for the misspelled statement. The error dialog joins the server message
    // with the SQL, and the rollback to the savepoint is still the last thing sent, so the open
    // transaction survives the failure.
    driver.onError("explain plan set statement_id = 'QUILLMATE' for selec 1", "ORA-00900: invalid SQL statement");
    sheet->currentEditor()->SetText("selec 1");
    run("acplan");
    ASSERT_EQ(dialogs.shownOf("error").size(), 1);
    EXPECT_EQ(dialogs.shownOf("error").constFirst().message.toStdString(), "ORA-00900: invalid SQL statement,SQL:selec 1");
    EXPECT_EQ(driver.sentTexts().constLast(), "rollback to savepoint QUILLMATE_PLAN");
}

// From version 11 the buffer has no limit; what a statement printed is read after it, in batches,
// and appended to the page.
TEST_F(ResultPages, ServerOutputIsReadAfterEachSuccessfulStatement)
{
    // The buffer-size box and the output checkbox are found by object name. On this session the
    // box starts at "unlimited" and output starts off.
    auto* box = sheet->findChild<QLineEdit*>("edoutsize");
    auto* on = sheet->findChild<QCheckBox*>("ckout");
    EXPECT_EQ(box->text(), "unlimited");
    EXPECT_FALSE(on->isChecked());

    const QString block = "begin print_three; end;";
    driver.onCount(block, 0);
    driver.onCount(kEnable, 0);
    // Each read answers "got" as 3 and a "lines" cursor of three rows whose middle row is NULL.
    ScriptedDriver::Answer& a = driver.on(QString::fromLatin1(serveroutput::kReadBlock));
    a.outValues.insert("got", db::Value::fromInteger(3));
    a.cursors.insert("lines", ScriptedDriver::table({"LINE_TEXT"}, {{db::Value::fromText("one")}, {db::Value()},
                                                                    {db::Value::fromText("three")}}));

    execute(block);
    EXPECT_EQ(driver.sentTexts(), QStringList{block}) << "output off: nothing is read";

    // Ticking the box sends ENABLE once. With the box at "unlimited", its P1 bind is NULL.
    on->click();
    sheet->context().wait();
    EXPECT_TRUE(on->isChecked());
    EXPECT_EQ(driver.sentTexts().constLast(), kEnable);
    EXPECT_TRUE(driver.transcript().constLast().binds.value("P1").isNull()) << "ENABLE(NULL)";

    driver.clearTranscript();
    // Only one read block follows the statement, because that single batch of three ends the read.
    // The NULL row shows as an empty line between "one" and "three".
    execute(block);
    EXPECT_EQ(driver.sentTexts(), QStringList({block, QString::fromLatin1(serveroutput::kReadBlock)}));
    EXPECT_EQ(sheet->outputPage().text(), "one\n\nthree");

    driver.onError("begin fail; end;", "ORA-06550: line 1");
    driver.clearTranscript();
    execute("begin fail; end;");
    // The failure raises an error dialog, and this drops it from the record.
    dialogs.clear();
    EXPECT_EQ(driver.sentTexts(), QStringList{"begin fail; end;"}) << "a failed statement reads nothing";

    // The clear action empties the output page without sending anything to check.
    run("acoutclear");
    EXPECT_TRUE(sheet->outputPage().text().isEmpty());
}

TEST(LocalResultPages, PlanIsSqlitesAndOutputIsOff)
{
    // LocalWorksheet opens a worksheet on a local file, and open() returns false with its reason
    // left in error.
    LocalWorksheet w;
    ASSERT_TRUE(w.open()) << w.error.toStdString();
    Tfmsql& sheet = *w.sheet;
    ScriptedDialogs& dialogs = w.dialogs;

    // The table is created first so the planned select has something to scan.
    sheet.currentEditor()->SetText("create table t(a integer)");
    sheet.action("acexecsql")->trigger();
    sheet.context().wait();
    sheet.currentEditor()->SetText("select a from t where a > 1");
    sheet.action("acplan")->trigger();
    sheet.context().wait();
    // The SQLite plan takes the same shape as the Oracle rows: an indented detail ending in "==>",
    // and the table name with a leading space.
    ASSERT_EQ(sheet.planPage().model().rowCount(), 1);
    EXPECT_EQ(sheet.planPage().model().index(0, 0).data().toString(), "   SCAN t==>");
    EXPECT_EQ(sheet.planPage().model().index(0, 1).data().toString(), " t");

    // On a local file the output checkbox is disabled, the page reports no lines, and planning
    // raised no error dialog.
    EXPECT_FALSE(sheet.findChild<QCheckBox*>("ckout")->isEnabled());
    EXPECT_FALSE(sheet.outputPage().getLines());
    EXPECT_TRUE(dialogs.shownOf("error").isEmpty());
}

// The worksheet completes keywords, and with "All" the names of the file's tables, read once.
TEST(LocalResultPages, AssistantOffersKeywordsAndTheFilesTables)
{
    LocalWorksheet w;
    ASSERT_TRUE(w.open()) << w.error.toStdString();
    Tfmsql& sheet = *w.sheet;
    // The sheet is sized, shown and focused so the assistant's list can actually appear under
    // typed keys.
    sheet.resize(800, 600);
    sheet.show();
    sheet.currentEditor()->SetText("create table employees(a integer)");
    sheet.action("acexecsql")->trigger();
    sheet.context().wait();
    sheet.currentEditor()->SetText(QString());
    sheet.currentEditor()->setFocus();

    TinputHelper& assistant = sheet.inputAssistant();
    EXPECT_TRUE(assistant.active());
    QTest::keyClicks(sheet.currentEditor(), "sel");
    ASSERT_TRUE(assistant.isListShown());
    EXPECT_EQ(assistant.list().item(0)->text(), "select : SQLKeyWord");
    // Escape closes the list without inserting anything, so the editor still reads "sel", as the
    // final check shows.
    QTest::keyClick(sheet.currentEditor(), Qt::Key_Escape);

    // Source 1 is the "All" choice. Refreshing the names and then waiting loads the file's tables
    // before typing.
    sheet.context().setInputHelpSource(1);
    sheet.refreshAssistantNames();
    sheet.context().wait();
    QTest::keyClicks(sheet.currentEditor(), " from empl");
    ASSERT_TRUE(assistant.isListShown());
    EXPECT_EQ(assistant.list().item(0)->text(), "employees : TABLE");
    // Return swaps the typed prefix "empl" for the chosen name and leaves the earlier text as
    // typed.
    QTest::keyClick(sheet.currentEditor(), Qt::Key_Return);
    EXPECT_EQ(sheet.currentEditor()->Text(), "sel from employees");
}
