/*
 * Checks how SettingsLoader reads the settings file of a temporary folder into AppSettings and a
 * KeyDocument, and how that document is written back. Each test builds a TempFolder, writes an ini
 * made of "#files" and "#Var" sections, and loads it through a loader whose environment lookup
 * finds nothing. It then compares the parsed fields and the ErrorLog text. The later tests cover
 * the save side: SaveSettingsDocument for plain writes, and startup::SaveSettingsAtExit for bytes
 * that are not UTF-8, a file another writer changed meanwhile, and a full disk.
 */
#include "app/appsettings.h"
#include "app/startup.h"
#include "base/tsqld01.h"
#include "platform/atomicfile.h"

#include "common/fulldisk.h"
#include "common/tempfolder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Environment lookup that answers every name with a null string, so the defaults never depend on
// the variables of the machine running the tests.
QString noEnv(const char*)
{
    return {};
}

// Both outputs of one load, kept together so a test can check the parsed fields and the raw
// document from a single call.
struct Loaded {
    AppSettings settings;
    KeyDocument document;
};

// Loads from dir.folder(), a path the tests extend by plain concatenation such as folder() +
// "sqltemp.dat", so it is expected to end with a separator.
Loaded load(const TempFolder& dir)
{
    Loaded out;
    SettingsLoader(&noEnv).load(dir.folder(), out.settings, out.document);
    return out;
}

// Writes a settings file made of "#files" and "#Var" sections.
void writeIni(const TempFolder& dir, const QByteArray& files, const QByteArray& var)
{
    // Sections are joined with CRLF, so callers pass each part either empty or already ending in
    // "\r\n"; an empty var leaves a bare "#Var" header with no keys.
    dir.write("Quillmate.ini", "#files\r\n" + files + "#Var\r\n" + var);
}

} // namespace

// With no ini present, loading creates an empty file, leaves the document empty and fills every
// default, with the history and common-SQL files placed in the program folder.
TEST(Settings, FirstStartCreatesAnEmptyFileAndTakesTheNewInstallationDefaults)
{
    TempFolder dir;
    const Loaded l = load(dir);
    ASSERT_TRUE(dir.exists("Quillmate.ini"));
    EXPECT_TRUE(dir.read("Quillmate.ini").isEmpty());
    EXPECT_TRUE(l.document.isEmpty());
    EXPECT_EQ(l.settings.historyPath, dir.folder() + "sqltemp.dat");
    EXPECT_EQ(l.settings.commonSqlPath, dir.folder() + "commonsql.dat");
    EXPECT_EQ(l.settings.tnsnamesPath, QStringLiteral("/etc/tnsnames.ora"));
    EXPECT_EQ(l.settings.compareDepth, 6);
    EXPECT_EQ(l.settings.fetchRows, 30);
    EXPECT_EQ(l.settings.splashSeconds, 3);
    EXPECT_EQ(l.settings.pictureNumber, 6);
    EXPECT_EQ(l.settings.languageNumber, 0);
    // Taking the defaults on a first start must not count as an error.
    EXPECT_TRUE(ErrorLog::isBlank());
}

// Each row writes only a "#Var" section. A missing SQLMAX gives 5 here, while a first start with
// no file gives 6. Letters fall back to the default with no log line. fetchrows accepts -1 and 300
// but turns 20 into 30, and only a non-numeric fetchrows writes the invalid-value line.
TEST(Settings, OneDigitKeysAndFetchRows)
{
    struct Case {
        const char* var;
        int compareDepth, splash, language, fetchRows;
        bool logsFetchRows;
    } cases[] = {
        {"", 5, 3, 0, 30, false},                                     // keys missing: SQLMAX 5, not 6
        {"[SQLMAX]:12\r\n[Delaytime]:0\r\n", 5, 0, 0, 30, false},     // two digits take the default
        {"[SQLMAX]:9\r\n[languageindex]:2\r\n", 9, 3, 2, 30, false},
        {"[languageindex]:3\r\n[Delaytime]:a\r\n", 5, 3, 0, 30, false},
        {"[fetchrows]:20\r\n", 5, 3, 0, 30, false},                   // out of range: silently 30
        {"[fetchrows]:-1\r\n", 5, 3, 0, -1, false},
        {"[fetchrows]:300\r\n", 5, 3, 0, 300, false},
        {"[fetchrows]:abc\r\n", 5, 3, 0, 30, true},
    };
    // The non-numeric fetchrows row comes last, so its log line cannot reach the contains check of
    // any earlier row, whatever ErrorLog keeps between loads.
    for (const Case& c : cases) {
        TempFolder dir;
        writeIni(dir, "", c.var);
        const Loaded l = load(dir);
        // A failure names the #Var text of its row; an empty text marks the row with the missing
        // keys.
        SCOPED_TRACE(c.var);
        EXPECT_EQ(l.settings.compareDepth, c.compareDepth);
        EXPECT_EQ(l.settings.splashSeconds, c.splash);
        EXPECT_EQ(l.settings.languageNumber, c.language);
        EXPECT_EQ(l.settings.fetchRows, c.fetchRows);
        EXPECT_EQ(ErrorLog::text().contains(QLatin1String("[fmmain-usrinitsysinf:fetchrows]:value of \"fetchrows\"(abc)is invalid,")),
                  c.logsFetchRows);
    }
}

// A configured path is kept only when its file exists. A drive-letter path counts as missing and
// gives way to the default in the program folder.
TEST(Settings, PathsMustExistAndWindowsPathsCountAsMissing)
{
    TempFolder dir;
    dir.write("mytns.ora", "");
    dir.write("my.dat", "");
    // mytns.ora and my.dat exist, missing.dat does not, and the history entry is a drive-letter
    // path.
    writeIni(dir,
             "[ExecutedSQL]:C:\\quill\\sqltemp.dat\r\n[oratnsnames]:" + dir.file("mytns.ora").toUtf8()
                 + "\r\n[commonsql]:" + dir.file("missing.dat").toUtf8() + "\r\n[language]:" + dir.file("my.dat").toUtf8()
                 + "\r\n",
             "");
    const Loaded l = load(dir);
    EXPECT_EQ(l.settings.historyPath, dir.folder() + "sqltemp.dat");
    EXPECT_EQ(l.settings.tnsnamesPath, dir.file("mytns.ora"));
    EXPECT_EQ(l.settings.commonSqlPath, dir.folder() + "commonsql.dat");
    EXPECT_EQ(l.settings.languagePath, dir.file("my.dat"));
    // A drive letter counts even with forward slashes; an absolute Unix path does not.
    EXPECT_TRUE(SettingsLoader::isWindowsPath(QStringLiteral("D:/oracle/tnsnames.ora")));
    EXPECT_FALSE(SettingsLoader::isWindowsPath(QStringLiteral("/home/u/history.dat")));
}

// With TNS_ADMIN naming a folder that holds tnsnames.ora, that file is the default. With only
// ORACLE_HOME set, the default is built under its network/admin folder even though the file does
// not exist.
TEST(Settings, TnsnamesDefaultFollowsTheOracleEnvironment)
{
    TempFolder dir;
    dir.write("tnsnames.ora", "");
    // The static lets the captureless lambda below read the folder.
    static QString tnsAdmin;
    tnsAdmin = dir.path();
    const SettingsLoader withAdmin([](const char* name) { return QByteArray(name) == "TNS_ADMIN" ? tnsAdmin : QString(); });
    EXPECT_EQ(withAdmin.defaultTnsnamesPath(), dir.file("tnsnames.ora"));
    const SettingsLoader withHome([](const char* name) {
        return QByteArray(name) == "ORACLE_HOME" ? QStringLiteral("/nonexistent/oracle") : QString();
    });
    // None exists: the first that can be named.
    EXPECT_EQ(withHome.defaultTnsnamesPath(), QStringLiteral("/nonexistent/oracle/network/admin/tnsnames.ora"));
}

// A userpic that does not exist keeps pictureNumber at its default 6 although imageindex asks for
// 0, and the missing file is logged. Once the picture exists, index 0 is taken and its path is
// kept.
TEST(Settings, UserPictureThatDoesNotExistFallsBackAndIsLogged)
{
    TempFolder dir;
    writeIni(dir, "[userpic]:/nonexistent/me.png\r\n", "[imageindex]:0\r\n");
    const Loaded l = load(dir);
    EXPECT_EQ(l.settings.pictureNumber, 6);
    EXPECT_TRUE(ErrorLog::text().contains(
        QLatin1String("[fmmain-usrinitsysinf:userpic]:Picture file(/nonexistent/me.png) is not exist!**")));

    TempFolder withPicture;
    withPicture.write("me.png", "x");
    writeIni(withPicture, "[userpic]:" + withPicture.file("me.png").toUtf8() + "\r\n", "[imageindex]:0\r\n");
    const Loaded found = load(withPicture);
    EXPECT_EQ(found.settings.pictureNumber, 0);
    EXPECT_EQ(found.settings.userPicPath, withPicture.file("me.png"));
}

// Malformed files must still load. Only the CR-only file holds fetchrows 60, so the expected value
// is chosen by searching the bytes. compareDepth is only required to be at least 5 because the
// files differ in SQLMAX.
TEST(Settings, BadFilesLoadWithoutHarm)
{
    const QByteArray big(10 * 1024 * 1024, 'x');
    const QByteArray files[] = {
        QByteArray("junk\r\n[[[\r\n]]]:\r\n#\r\n*\r\n"),                    // junk lines
        QByteArray("#Var\r[SQLMAX]:7\r[fetchrows]:60\r"),                   // CR-only line ends
        QByteArray("#Var\n[SQLMAX]:\xff\xfe\x80\n[Delaytime]:4\n"),         // invalid UTF-8
        "#Var\r\n[formatstring]:" + big + "\r\n[SQLMAX]:8\r\n",             // a 10 MB value
    };
    for (const QByteArray& bytes : files) {
        TempFolder dir;
        dir.write("Quillmate.ini", bytes);
        const Loaded l = load(dir);
        EXPECT_EQ(l.settings.fetchRows, bytes.contains("fetchrows]:60") ? 60 : 30);
        EXPECT_GE(l.settings.compareDepth, 5);
    }
    // Loading the CR-only file again proves its lines are really split: were the whole file one
    // line, SQLMAX 7 would be missed and 5 taken.
    TempFolder crOnly;
    crOnly.write("Quillmate.ini", "#Var\r[SQLMAX]:7\r[fetchrows]:60\r");
    EXPECT_EQ(load(crOnly).settings.compareDepth, 7);
}

// An empty document saves successfully without creating a file. A non-empty one gets CRLF after
// every line, the last included.
TEST(Settings, SavingWritesEveryLineAndSkipsAnEmptyDocument)
{
    TempFolder dir;
    QString error;
    ASSERT_TRUE(SaveSettingsDocument({}, {}, dir.file("Quillmate.ini"), &error));
    EXPECT_FALSE(dir.exists("Quillmate.ini"));
    ASSERT_TRUE(SaveSettingsDocument({QStringLiteral("#Var"), QStringLiteral("[SQLMAX]:4")}, {}, dir.file("Quillmate.ini"),
                                     &error));
    EXPECT_EQ(dir.read("Quillmate.ini"), QByteArray("#Var\r\n[SQLMAX]:4\r\n"));
    // The written SQLMAX 4 loads back as compareDepth 4, so the save format and the loader agree.
    EXPECT_EQ(load(dir).settings.compareDepth, 4);
}

// One byte that is not UTF-8 used to make the whole file read as GBK: every Chinese value came back
// as mojibake, a GBK trail byte swallowed a key's "]", and the exit wrote it all back that way.
TEST(Settings, AStrayByteSpoilsOnlyItselfAndTheFileIsKeptBeforeItIsWrittenBack)
{
    // The bad byte follows "scott". The logged offset counts UTF-8 bytes: 9 for "#oracle\r\n", 12
    // for "[數據庫]:" (three bytes per character) and 5 for "scott" make 26.
    TempFolder dir;
    const QByteArray bytes = QStringLiteral("#oracle\r\n[數據庫]:scott").toUtf8() + "\xff\r\n"
        + QStringLiteral("#Var\r\n[formatstring]:格式\r\n").toUtf8();
    dir.write("Quillmate.ini", bytes);
    const Loaded l = load(dir);
    // Only the stray byte turns into U+FFFD; the key's "]" and the following #Var section still
    // parse.
    EXPECT_EQ(Ttools01::ReadValue(l.document, "oracle", QStringLiteral("數據庫")), QStringLiteral("scott\uFFFD"));
    EXPECT_EQ(l.settings.formatString, QStringLiteral("格式"));
    EXPECT_FALSE(l.settings.settingsUnreadable);
    EXPECT_TRUE(ErrorLog::text().contains(dir.file("Quillmate.ini")
                                          + " holds 1 byte(s) that are not UTF-8, the first at offset 26"))
        << ErrorLog::text().toStdString();
    // The file's original bytes are copied to Quillmate.ini.bad at load, before anything is
    // written back.
    EXPECT_EQ(dir.read("Quillmate.ini.bad"), bytes);

    // The exit writes the text with the byte replaced by the UTF-8 form of U+FFFD and leaves the
    // .bad copy as it was.
    startup::SaveSettingsAtExit(l.document, l.settings);
    EXPECT_EQ(ErrorLog::text().count("that are not UTF-8"), 1) << "told once";
    QByteArray repaired = bytes;
    repaired.replace("\xff", "\xef\xbf\xbd");
    EXPECT_EQ(dir.read("Quillmate.ini"), repaired);
    EXPECT_EQ(dir.read("Quillmate.ini.bad"), bytes);
}

// The later of two programs on one folder used to write back the whole document it read at start,
// so the settings the other had saved meanwhile were lost without a word.
TEST(Settings, AnotherProgramsSavedSettingsSurviveThisExit)
{
    // On the first exit the file still matches what was read, so the document is written as it is.
    TempFolder dir;
    dir.write("Quillmate.ini", "#Var\r\n[SQLMAX]:5\r\n#oracle\r\n[ORCL]:scott\r\n");
    Loaded l = load(dir);
    // A new key goes right under its section header, which is why fetchrows comes before SQLMAX
    // below.
    Ttools01::WriteValue(l.document, "Var", "fetchrows", "60");

    // Nobody else wrote: the document goes as it is, and nothing is said.
    startup::SaveSettingsAtExit(l.document, l.settings);
    EXPECT_EQ(dir.read("Quillmate.ini"), "#Var\r\n[fetchrows]:60\r\n[SQLMAX]:5\r\n#oracle\r\n[ORCL]:scott\r\n");
    EXPECT_FALSE(ErrorLog::text().contains("changed by another program"));

    l = load(dir);
    Ttools01::WriteValue(l.document, "Var", "SQLMAX", "7");
    // The file is rewritten after the load, keeping SQLMAX 5 but adding languageindex and PROD;
    // only this run's SQLMAX change should go over it.
    dir.write("Quillmate.ini", "#Var\r\n[fetchrows]:60\r\n[SQLMAX]:5\r\n[languageindex]:1\r\n#oracle\r\n"
                               "[ORCL]:scott\r\n[PROD]:app\r\n");
    startup::SaveSettingsAtExit(l.document, l.settings);
    EXPECT_EQ(dir.read("Quillmate.ini"), "#Var\r\n[fetchrows]:60\r\n[SQLMAX]:7\r\n[languageindex]:1\r\n#oracle\r\n"
                                         "[ORCL]:scott\r\n[PROD]:app\r\n");
    EXPECT_TRUE(ErrorLog::text().contains(dir.file("Quillmate.ini")
                                          + " was changed by another program since it was read: the 1 setting(s) "
                                            "this run changed were merged"))
        << ErrorLog::text().toStdString();
}

// On a full disk the exit used to leave Quillmate.ini empty and say nothing.
TEST(Settings, AFullDiskAtExitKeepsTheSettingsFileAndLogsWhy)
{
    // SmallDisk reports whether a small tmpfs could be mounted, and the test skips without one.
    SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "no small tmpfs can be mounted here";
    const QByteArray bytes = "#Var\r\n[SQLMAX]:5\r\n#oracle\r\n[ORCL]:scott\r\n";
    disk.write("Quillmate.ini", bytes);
    AppSettings settings;
    KeyDocument document;
    SettingsLoader(&noEnv).load(disk.folder(), settings, document);
    Ttools01::WriteValue(document, "Var", "SQLMAX", "7");
    // The disk is filled only after the load, so reading succeeds and only the exit write runs out
    // of space.
    disk.fill();
    startup::SaveSettingsAtExit(document, settings);
    // The file keeps its original bytes, so the failed write does not truncate it, and the log
    // names the path with the system text for ENOSPC.
    EXPECT_EQ(disk.read("Quillmate.ini"), bytes);
    EXPECT_TRUE(ErrorLog::text().contains(disk.file("Quillmate.ini") + ": " + platform::systemErrorText(ENOSPC)))
        << ErrorLog::text().toStdString();
}
