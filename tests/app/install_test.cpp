// The command line, the help window and the About box.
#include "app/buildinfo.h"
#include "app/commandline.h"
#include "app/language.h"
#include "app/tfmabout.h"
#include "app/tfmhelp.h"

#include "common/guitest.h"
#include "common/tempfolder.h"

#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <dpi.h>
#include <sqlite3.h>
#include <xlsxwriter.h>

namespace {

// ---- The command line ----

struct LineCase {
    // One command-line case: `why` labels a failure, `home` is checked only when it is not empty,
    // and `files` only for Run.
    const char* why;
    QStringList arguments; // after the program's name
    CommandLine::Action action;
    QString home;          // expected working folder ("" = not looked at)
    QStringList files;
    const char* output;    // a text the output must hold
};

TEST(CommandLineTest, OptionsFilesAndMistakes)
{
    // Relative folders and files are resolved against this start folder.
    const QString start = QStringLiteral("/work/scripts");
    const LineCase cases[] = {
        {"--version prints the project's version", {"--version"}, CommandLine::Action::PrintVersion, "", {},
         "quillmate 1."},
        {"--help lists the options", {"--help"}, CommandLine::Action::PrintHelp, "", {}, "--home <DIR>"},
        {"--help names the program", {"--help"}, CommandLine::Action::PrintHelp, "", {}, "Usage: quillmate [options]"},
        {"-h is --help", {"-h"}, CommandLine::Action::PrintHelp, "", {}, "--version"},
        {"an unknown option fails and points at --help", {"--colour"}, CommandLine::Action::Fail, "", {},
         "quillmate --help"},
        {"--home without a folder fails", {"--home"}, CommandLine::Action::Fail, "", {}, "home"},
        {"a relative --home is taken from the start folder", {"--home", "qm"}, CommandLine::Action::Run,
         "/work/scripts/qm/", {}, ""},
        {"an absolute --home keeps one trailing slash", {"--home=/data/qm/"}, CommandLine::Action::Run, "/data/qm/",
         {}, ""},
        {"files become absolute from the start folder, in order",
         {"a.sql", "../b.sql", "/tmp/c d.sql"}, CommandLine::Action::Run, "",
         {"/work/scripts/a.sql", "/work/b.sql", "/tmp/c d.sql"}, ""},
        {"a file after -- may start with a dash", {"--", "-odd.sql"}, CommandLine::Action::Run, "",
         {"/work/scripts/-odd.sql"}, ""},
    };
    for (const LineCase& c : cases) {
        // Each failure is labelled with the case's `why`.
        SCOPED_TRACE(c.why);
        const CommandLine line =
            CommandLine::parse(QStringList{QStringLiteral("quillmate")} + c.arguments, start, QStringLiteral("/usr/bin"));
        EXPECT_EQ(line.action, c.action);
        // A failed parse exits with 2; every other action exits with 0.
        EXPECT_EQ(line.exitCode(), c.action == CommandLine::Action::Fail ? 2 : 0);
        if (!c.home.isEmpty()) {
            EXPECT_EQ(line.home, c.home);
        }
        if (c.action == CommandLine::Action::Run) {
            EXPECT_EQ(line.files, c.files);
        }
        // An empty `output` is contained in any text, so cases that give "" do not check the
        // output.
        EXPECT_TRUE(line.output.contains(QLatin1String(c.output))) << line.output.toStdString();
    }
}

TEST(CommandLineTest, DefaultWorkingFolderIsTheCurrentOneInABuildFolderAndXdgDataHomeOnceInstalled)
{
    TempFolder build;
    // CMakeCache.txt makes this folder look like a build folder, and a path inside it counts as
    // part of that build.
    build.write(QStringLiteral("CMakeCache.txt"), "# a build folder\n");
    TempFolder installed;
    TempFolder data;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // XDG_DATA_HOME points at a temporary folder, so the installed default lands there.
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());

    EXPECT_TRUE(CommandLine::isBuildFolder(build.file(QStringLiteral("src"))));
    // In a build folder, the home given is returned with a trailing slash.
    EXPECT_EQ(CommandLine::defaultHome(QStringLiteral("/home/u/Quillmate"), build.file(QStringLiteral("src"))),
              QStringLiteral("/home/u/Quillmate/"));
    EXPECT_FALSE(CommandLine::isBuildFolder(installed.file(QStringLiteral("bin"))));
    // An installed program with no --home gets the data folder plus "Quillmate/".
    EXPECT_EQ(CommandLine::parse({QStringLiteral("quillmate")}, QStringLiteral("/home/u"), installed.file(QStringLiteral("bin")))
                  .home,
              data.folder() + QStringLiteral("Quillmate/"));

    // Unset and empty are told apart, so the variable is restored exactly as it was.
    if (oldData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
}

// ---- The help window ----

class HelpWindow : public ::testing::Test {
protected:
    void SetUp() override { testApplication(); }
    // The language is reset, so a test that switches it does not change the captions later tests
    // see.
    void TearDown() override { SetCurrentLanguageNumber(LanguageEnglish); }

    QTreeWidgetItem* heading(QTreeWidget* contents, const QString& text)
    {
        // Exact, recursive match, so nested headings are found too.
        const QList<QTreeWidgetItem*> found = contents->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
};

TEST_F(HelpWindow, TheManualIsReadmesUserPart)
{
    QFile readme(QStringLiteral(QM_TEST_DATA "/../../README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // The manual is the part of README.md between these two markers.
    const qsizetype begin = text.indexOf(QLatin1String("<!-- manual -->"));
    const qsizetype end = text.indexOf(QLatin1String("<!-- /manual -->"));
    ASSERT_GE(begin, 0);
    ASSERT_GT(end, begin);
    const QString manual = Tfmhelp::manualText();
    EXPECT_TRUE(manual.startsWith(QLatin1String("# Quillmate manual\n")));
    // 15 is the length of "<!-- manual -->", so the compared text begins right after the opening
    // marker.
    EXPECT_TRUE(manual.endsWith(text.mid(begin + 15, end - begin - 15)))
        << "the built-in manual differs from README.md: configure again";
}

TEST_F(HelpWindow, ContentsListTheSectionsAndTakeTheReaderThere)
{
    Tfmhelp help;
    // The window is sized and shown so the manual has a layout and can scroll.
    help.resize(900, 500);
    help.show();
    auto* contents = help.findChild<QTreeWidget*>(QStringLiteral("tvcontents"));
    auto* manual = help.findChild<QTextBrowser*>(QStringLiteral("tbmanual"));
    for (const char* section : {"Starting Quillmate", "How to connect", "Connecting to Oracle (Instant Client)",
                                "A local database", "Worksheets, sheets, history and recovery", "Running SQL",
                                "Files in the working folder", "Keyboard shortcuts"})
        EXPECT_NE(heading(contents, QString::fromLatin1(section)), nullptr) << section;

    // The last section lies below the first screen: choosing it scrolls its heading to the top.
    QTreeWidgetItem* last = heading(contents, QStringLiteral("Keyboard shortcuts"));
    ASSERT_NE(last, nullptr);
    help.showSection(last);
    EXPECT_GT(manual->verticalScrollBar()->value(), 0);
    EXPECT_EQ(manual->textCursor().block().text(), QStringLiteral("Keyboard shortcuts"));
    // The point (5,5) is near the top-left of the view, so this checks that the heading is the
    // first visible line.
    EXPECT_EQ(manual->cursorForPosition(QPoint(5, 5)).block().text(), QStringLiteral("Keyboard shortcuts"));
}

TEST_F(HelpWindow, SearchGoesFromPlaceToPlaceAndStartsAgainAtTheTop)
{
    Tfmhelp help;
    auto* manual = help.findChild<QTextBrowser*>(QStringLiteral("tbmanual"));
    const QString plain = manual->toPlainText();
    const QString word = QStringLiteral("tnsnames");
    const int count = int(plain.count(word, Qt::CaseInsensitive));
    ASSERT_GE(count, 2);
    QList<int> positions;
    // There is one more search than there are matches, so the last search must wrap back to the
    // first place.
    for (int i = 0; i < count + 1; ++i) {
        ASSERT_TRUE(help.findNext(word));
        positions.append(manual->textCursor().selectionStart());
    }
    // Every place once, in order, then the first again.
    for (int i = 1; i < count; ++i)
        EXPECT_LT(positions[i - 1], positions[i]);
    EXPECT_EQ(positions[count], positions[0]);
    // A word that is absent, or an empty one, makes findNext return false.
    EXPECT_FALSE(help.findNext(QStringLiteral("no such word anywhere")));
    EXPECT_FALSE(help.findNext(QString()));
}

TEST_F(HelpWindow, CaptionsFollowTheLanguage)
{
    // Captions come from the built-in table for the chosen language, for both the help window and
    // the About box.
    SetCurrentLanguageTable(LoadBuiltInLanguageTable());
    SetCurrentLanguageNumber(LanguageChineseBig5);
    Tfmhelp help;
    EXPECT_EQ(help.windowTitle(), QStringLiteral("Quillmate 說明"));
    Tfmabout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("關於Quillmate"));
    EXPECT_EQ(about.components()->horizontalHeaderItem(1)->text(), QStringLiteral("版本"));
}

// ---- The About box ----

TEST(AboutBoxTest, ShowsTheVersionsOfWhatTheProgramRunsOn)
{
    testApplication();
    Tfmabout about;
    QTableWidget* table = about.components();
    QMap<QString, QString> versions;
    for (int row = 0; row < table->rowCount(); ++row)
        versions.insert(table->item(row, 0)->text(), table->item(row, 1)->text());
    // Each expected version is read from the library itself at run time.
    EXPECT_EQ(versions.value(QStringLiteral("Qt")), QString::fromLatin1(qVersion()));
    EXPECT_EQ(versions.value(QStringLiteral("SQLite")), QString::fromLatin1(sqlite3_libversion()));
    EXPECT_EQ(versions.value(QStringLiteral("ODPI-C")), QStringLiteral(DPI_VERSION_STRING));
    EXPECT_EQ(versions.value(QStringLiteral("libxlsxwriter")), QString::fromLatin1(lxw_version()));
    // No connection has loaded the Oracle Client in this process.
    EXPECT_EQ(versions.value(QStringLiteral("Oracle Client")), QStringLiteral("not loaded"));
    // Every other part is linked or built in, so it has a version; every part names its licence.
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString name = table->item(row, 0)->text();
        if (name != QLatin1String("Oracle Client")) {
            EXPECT_NE(table->item(row, 1)->text(), QStringLiteral("not loaded")) << name.toStdString();
            EXPECT_FALSE(table->item(row, 1)->text().isEmpty()) << name.toStdString();
        }
        EXPECT_FALSE(table->item(row, 2)->text().isEmpty()) << name.toStdString();
    }

    // The title must hold the build version and a date in yyyy-mm-dd form.
    const QString title = about.findChild<QLabel*>(QStringLiteral("lbtitle"))->text();
    EXPECT_TRUE(title.contains(buildinfo::Version()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\d{4}-\\d{2}-\\d{2}")).match(title).hasMatch()) << title.toStdString();
    EXPECT_TRUE(about.findChild<QLabel*>(QStringLiteral("lblicence"))->text().contains(QLatin1String("MIT")));
}

} // namespace
