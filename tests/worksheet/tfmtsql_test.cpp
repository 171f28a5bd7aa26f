// The LookUp SQL window: its filters through the controls, searching the previous result, a file
// that cannot be read, and Add into the worksheet's editor.
#include "common/guitest.h"
#include "common/recordingcontext.h"
#include "common/scripteddialogs.h"
#include "common/tempfolder.h"
#include "editor/tmyeditor.h"
#include "worksheet/historylistmodel.h"
#include "worksheet/tfmtsql.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Four history records, each "timestamp|label>>statement##" plus CRLF. The second statement
// contains a CRLF of its own, and the dates span the 18th to the 25th.
const QByteArray kHistory =
    "2016-01-18 10:00:00|ORCL(2)>>select 1 from dual##\r\n"
    "2016-01-19 10:00:00|TEST(3)>>update emp\r\nset sal = 1##\r\n"
    "2016-01-20 10:00:00|ORCL(2)>>Commit##\r\n"
    "2016-01-25 10:00:00|ORCL(2)>>select 2 from dual##\r\n";

class LookupTest : public ::testing::Test {
protected:
    LookupTest()
    {
        testApplication();
        dir.write("sqltemp.dat", kHistory);
        // The window searches the history file named here.
        window = std::make_unique<Tfmtsql>(context, dir.file("sqltemp.dat"));
        window->show(); // sets the default dates
    }

    template <typename T>
    T* control(const char* name) { return window->findChild<T*>(name); }

    // Sets the controls, searches and returns the statements listed.
    QStringList search(const QString& begin, const QString& end, const QString& db = {}, const QString& sql = {},
                       bool fromResult = false)
    {
        // Each filter's tick box is set only when its string is non-null. An empty but non-null
        // QString therefore ticks the filter with empty text.
        control<QDateEdit>("bdate")->setDate(QDate::fromString(begin, "yyyy-MM-dd"));
        control<QDateEdit>("edate")->setDate(QDate::fromString(end, "yyyy-MM-dd"));
        control<QCheckBox>("ck1")->setChecked(!db.isNull());
        control<QLineEdit>("eddstr")->setText(db);
        control<QCheckBox>("ck3")->setChecked(!sql.isNull());
        control<QLineEdit>("edcstr")->setText(sql);
        control<QCheckBox>("ckc1")->setChecked(fromResult);
        window->search();
        // A search finishes asynchronously, so the model is read only after waiting for it.
        window->waitForSearch();
        QStringList statements;
        for (int row = 0; row < window->model()->rowCount(); ++row)
            statements.append(window->model()->statement(row));
        return statements;
    }

    TempFolder dir;
    ScriptedDialogs dialogs;
    RecordingContext context;
    std::unique_ptr<Tfmtsql> window;
};

} // namespace

TEST_F(LookupTest, OpensWithTheHistoryFileAndTheLastFiveDays)
{
    EXPECT_EQ(control<QLineEdit>("edfile")->text(), dir.file("sqltemp.dat"));
    // The default range runs from five days ago to tomorrow.
    EXPECT_EQ(control<QDateEdit>("edate")->date(), QDate::currentDate().addDays(1));
    EXPECT_EQ(control<QDateEdit>("bdate")->date(), QDate::currentDate().addDays(-5));
    control<QCheckBox>("ck1")->setChecked(true);
    EXPECT_FALSE(control<QLineEdit>("eddstr")->isReadOnly());
    control<QLineEdit>("eddstr")->setText("x");
    // Unticking makes the field read-only and clears what was typed in it.
    control<QCheckBox>("ck1")->setChecked(false);
    EXPECT_TRUE(control<QLineEdit>("eddstr")->isReadOnly());
    EXPECT_TRUE(control<QLineEdit>("eddstr")->text().isEmpty());
}

TEST_F(LookupTest, SearchesThroughTheControls)
{
    EXPECT_EQ(search("2016-01-01", "2016-01-31"),
              (QStringList{"select 1 from dual", "update emp\r\nset sal = 1", "Commit", "select 2 from dual"}));
    EXPECT_TRUE(QRegularExpression("^4 record\\(s\\),\\d+ msec\\(s\\)\\.$").match(window->statusText()).hasMatch())
        << window->statusText().toStdString();
    // Both ends of the date range are included, so the 19th and the 20th each yield their record.
    EXPECT_EQ(search("2016-01-19", "2016-01-20"), (QStringList{"update emp\r\nset sal = 1", "Commit"}));
    // The database filter ignores case, so "orcl" matches the ORCL(2) records.
    EXPECT_EQ(search("2016-01-01", "2016-01-31", "orcl"),
              (QStringList{"select 1 from dual", "Commit", "select 2 from dual"}));
    EXPECT_EQ(search("2016-01-01", "2016-01-31", {}, "SELECT"), (QStringList{"select 1 from dual", "select 2 from dual"}));
    // A ticked statement filter with empty text matches no record.
    EXPECT_EQ(search("2016-01-01", "2016-01-31", {}, ""), QStringList{});
    EXPECT_EQ(window->statusText().left(12), "0 record(s),");

    // The next search narrows the previous result, without reading the file again.
    search("2016-01-18", "2016-01-20");
    dir.write("sqltemp.dat", {});
    EXPECT_EQ(search("2016-01-01", "2016-01-31", {}, "dual", true), QStringList{"select 1 from dual"});
}

TEST_F(LookupTest, SearchFromResultBeforeAnySearchFindsNothingAndAnUnreadableFileIsReported)
{
    EXPECT_EQ(search("2016-01-01", "2016-01-31", {}, {}, true), QStringList{});

    QDir(dir.path()).mkdir("folder");
    // A folder cannot be read as a history file. The user gets an error, the list stays empty, and
    // refresh stays enabled.
    dialogs.fileName(dir.file("folder"));
    window->chooseFile();
    window->waitForSearch();
    ASSERT_EQ(dialogs.shownOf("error").size(), 1);
    EXPECT_EQ(window->model()->rowCount(), 0);
    EXPECT_TRUE(control<QPushButton>("sprefresh")->isEnabled());
}

TEST_F(LookupTest, AddAppendsTheTickedStatementsInRowOrder)
{
    context.editor.SetText("-- mine");
    search("2016-01-01", "2016-01-31");
    window->model()->toggle(2);
    window->model()->toggle(0);
    window->addTicked();
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(context.editor.Text(), "-- mine\r\n\r\n\r\nselect 1 from dual\r\n\r\n\r\nCommit");
    EXPECT_EQ(context.editor.CaretXY().line, 7);
    EXPECT_EQ(context.editor.CaretXY().col, 1);
}
