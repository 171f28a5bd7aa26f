/*
 * Drives the main window, splash, error window and preferences window under a test application,
 * with ScriptedDialogs answering every dialog the code shows. Each StartUp test builds a Tfmmain
 * on a temporary folder with the splash off, then checks what starting and closing leave on disk:
 * the settings file, stale lock files and the exit log. The close tests queue an answer before
 * calling close(); that answer decides whether the window closes and whether anything is saved.
 */
#include "app/startup.h"
#include "app/tfmerror.h"
#include "app/tfmflash.h"
#include "app/tfmmain.h"
#include "app/tfmpreferences.h"
#include "base/tsqld01.h"

#include "common/guitest.h"
#include "common/scripteddialogs.h"
#include "common/tempfolder.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class StartUp : public ::testing::Test {
protected:
    // Each test gets the test application before it builds any widget.
    void SetUp() override { testApplication(); }

    // Builds the main window for the folder with the splash off. The window is not shown, so tests
    // that need it visible call show() themselves.
    std::unique_ptr<Tfmmain> start(const TempFolder& dir)
    {
        Tfmmain::Options options;
        options.showSplash = false;
        return std::make_unique<Tfmmain>(dir.folder(), options);
    }

    // Records each dialog shown and hands out the queued answers and inputs; there is a fresh
    // instance per test.
    ScriptedDialogs dialogs;
};

} // namespace

// At start a stale PARADOX.LCK is removed and the ini is created. The settings take the folder
// paths and a host name, the colour stamp holds 15 entries, and no dialog appears.
TEST_F(StartUp, FirstStartInAnEmptyFolder)
{
    TempFolder dir;
    dir.write("PARADOX.LCK", "");
    auto main = start(dir);
    EXPECT_TRUE(dir.exists("Quillmate.ini"));
    EXPECT_FALSE(dir.exists("PARADOX.LCK")) << "stale lock files are removed";
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Quillmate for Oracle"));
    EXPECT_EQ(main->settings().programFolder, dir.folder());
    EXPECT_EQ(main->settings().historyPath, dir.folder() + "sqltemp.dat");
    EXPECT_FALSE(main->settings().hostName.isEmpty());
    EXPECT_EQ(main->settings().colourStamp.size(), 15);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// Answering No makes close() return false and keeps the window up. Nothing is written, although
// the document was changed in memory. The question names the program version.
TEST_F(StartUp, AnsweringNoKeepsTheProgramRunningAndSavesNothing)
{
    TempFolder dir;
    auto main = start(dir);
    main->show();
    Ttools01::WriteValue(main->settingsDocument(), QStringLiteral("Var"), QStringLiteral("SQLMAX"), QStringLiteral("4"));
    dialogs.answer(DialogService::Answer::No);
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    ASSERT_EQ(dialogs.shownOf("ask").size(), 1);
    EXPECT_EQ(dialogs.shownOf("ask")[0].message, QStringLiteral("Are You Sure to Exit Quillmate 1.01.40?"));
    EXPECT_TRUE(dir.read("Quillmate.ini").isEmpty());
}

// With Yes, the changed document is saved and the error logged during the run is appended to
// Quillmate.log with its "**" ending.
TEST_F(StartUp, ConfirmedExitSavesTheSettingsAndAppendsTheExitLog)
{
    TempFolder dir;
    auto main = start(dir);
    main->show();
    Ttools01::WriteValue(main->settingsDocument(), QStringLiteral("Var"), QStringLiteral("SQLMAX"), QStringLiteral("4"));
    TSQLD01::AddErrorLog(QStringLiteral("fmsql"), QStringLiteral("test"), QStringLiteral("something failed"));
    dialogs.answer(DialogService::Answer::Yes);
    EXPECT_TRUE(main->close());
    EXPECT_EQ(dir.read("Quillmate.ini"), QByteArray("#Var\r\n[SQLMAX]:4\r\n"));
    EXPECT_TRUE(dir.read("Quillmate.log").contains("[fmsql-test]:something failed**"));
}

// An exit with nothing logged creates no log file at all.
TEST_F(StartUp, ConfirmedExitWithNothingLoggedWritesNoExitLog)
{
    TempFolder dir;
    auto main = start(dir);
    dialogs.answer(DialogService::Answer::Yes);
    EXPECT_TRUE(main->close());
    EXPECT_FALSE(dir.exists("Quillmate.log"));
}

// A settings file that fails to read is flagged as unreadable and logged. The flag then blocks the
// exit save, because saving the run's few changes would replace every setting in the file.
TEST_F(StartUp, ASettingsFileThatCannotBeReadIsNeverReplaced)
{
    TempFolder dir;
    // Reading /proc/self/mem fails with an I/O error whoever runs the test.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), dir.file("Quillmate.ini")));
    auto main = start(dir);
    EXPECT_TRUE(main->settings().settingsUnreadable);
    EXPECT_TRUE(ErrorLog::text().contains(QLatin1String("[fmmain-usrinitsysinf:readfile]:")));

    // What the run changed would replace every setting the file holds.
    TempFolder other;
    other.write("Quillmate.ini", "#Var\r\n[SQLMAX]:4\r\n#oracle\r\n[ORCL]:scott\r\n");
    // The copied settings keep settingsUnreadable true; only the path is moved to a readable file
    // in another folder.
    AppSettings settings = main->settings();
    settings.settingsPath = other.file("Quillmate.ini");
    startup::SaveSettingsAtExit({QStringLiteral("#Var"), QStringLiteral("[languageindex]:2")}, settings);
    EXPECT_EQ(other.read("Quillmate.ini"), QByteArray("#Var\r\n[SQLMAX]:4\r\n#oracle\r\n[ORCL]:scott\r\n"));
    EXPECT_TRUE(ErrorLog::text().contains(QLatin1String("[fmmain-FormClose:inilist,lanlist]:Settings file(")
                                          + other.file("Quillmate.ini") + QLatin1String(") could not be read")));
}

// A splash closes on the tick that reaches its seconds, and 0 still takes one tick, so the
// expected counts are max(1, s): 1, 1 and 3.
TEST_F(StartUp, SplashClosesAtTheTickThatReachesItsSeconds)
{
    for (int seconds : {0, 1, 3}) {
        Tfmflash splash(QPixmap(), seconds);
        splash.show();
        int ticks = 0;
        // Capping the loop at 10 ticks keeps a splash that never closes from hanging the test.
        while (splash.isVisible() && ticks < 10) {
            splash.tick();
            ++ticks;
        }
        EXPECT_EQ(ticks, std::max(1, seconds));
    }
}

// The error window keeps title and message apart, uses the program title for the window and has a
// close button named btclose with an & mnemonic.
TEST_F(StartUp, ErrorWindowShowsTitleAndMessage)
{
    Tfmerror window(QStringLiteral("ORA-00942: table or view does not exist"), QStringLiteral("Error"));
    EXPECT_EQ(window.title(), QStringLiteral("Error"));
    EXPECT_EQ(window.message(), QStringLiteral("ORA-00942: table or view does not exist"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillmate for Oracle"));
    auto* close = window.findChild<QPushButton*>(QStringLiteral("btclose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("&Close"));
}

// Each askNewValue index edits one field, and nothing reaches settings or the document before
// apply(). Index 0 takes a file name, 2 ignores 12 as out of range, and 3 rejects "abc" with an
// error window but takes -1. A blank input for 1 changes nothing. Only changed values are written
// to the document.
TEST_F(StartUp, PreferencesChangesOnlyAcceptedValuesAndWritesThemOnApply)
{
    AppSettings settings;
    settings.programFolder = QStringLiteral("/p/");
    settings.historyPath = QStringLiteral("/p/sqltemp.dat");
    settings.commonSqlPath = QStringLiteral("/p/commonsql.dat");
    KeyDocument doc;
    Tfmpreferences window(settings, doc);

    dialogs.input(QStringLiteral("/q/history.dat")); // history path
    window.askNewValue(0);
    dialogs.input(QStringLiteral("12"));             // out of range: ignored
    window.askNewValue(2);
    dialogs.input(QStringLiteral("abc"));            // not a number: error window
    window.askNewValue(3);
    dialogs.input(QStringLiteral("-1"));
    window.askNewValue(3);
    dialogs.input(QStringLiteral("   "));            // blank: ignored
    window.askNewValue(1);

    // The prompts end in five blanks, and the file-name and number prompts differ.
    EXPECT_EQ(dialogs.shownOf("input")[0].message, QStringLiteral("Please Input the New File Name:     "));
    EXPECT_EQ(dialogs.shownOf("input")[1].message, QStringLiteral("Please Input a Number:     "));
    ASSERT_EQ(dialogs.shownOf("error").size(), 1);
    EXPECT_EQ(dialogs.shownOf("error")[0].title, QStringLiteral("Error"));

    window.apply();
    EXPECT_EQ(settings.historyPath, QStringLiteral("/q/history.dat"));
    EXPECT_EQ(settings.fetchRows, -1);
    EXPECT_EQ(settings.compareDepth, 6);
    EXPECT_EQ(Ttools01::ReadValue(doc, QStringLiteral("files"), QStringLiteral("ExecutedSQL")), QStringLiteral("/q/history.dat"));
    EXPECT_EQ(Ttools01::ReadValue(doc, QStringLiteral("Var"), QStringLiteral("fetchrows")), QStringLiteral("-1"));
    EXPECT_TRUE(Ttools01::ReadValue(doc, QStringLiteral("Var"), QStringLiteral("SQLMAX")).isEmpty()) << "unchanged";
    EXPECT_TRUE(Ttools01::ReadValue(doc, QStringLiteral("files"), QStringLiteral("commonsql")).isEmpty());
}
