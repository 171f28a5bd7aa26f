#include "base/passwordmask.h"
#include "app/startup.h"
#include "base/tsqld01.h"

#include "common/tempfolder.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct Worksheet {
    QString log;
    QString currentFile;
    KeyDocument settings;
    ActivityLogTarget target;

    Worksheet(const TempFolder& dir, const QString& pattern, const QString& autosave)
    {
        target.log = &log;
        target.currentLogFile = &currentFile;
        target.logFilePattern = pattern;
        target.autosave = autosave;
        target.databaseLabel = QStringLiteral("ORCL(2)");
        target.programFolder = dir.folder();
        target.hostName = QStringLiteral("host1");
        target.osUserName = QStringLiteral("ann");
        target.settings = &settings;
    }
};

} // namespace

TEST(ErrorLog, EntriesHaveTheirFixedShape)
{
    ErrorLog::reset();
    EXPECT_TRUE(ErrorLog::isBlank());
    TSQLD01::AddErrorLog(QStringLiteral("fmmain"), QStringLiteral("usrinitsysinf:fetchrows"), QStringLiteral("bad"));
    static const QRegularExpression shape(
        QStringLiteral(R"(^ \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\[fmmain-usrinitsysinf:fetchrows\]:bad\*\*\r\n$)"));
    EXPECT_TRUE(shape.match(ErrorLog::text()).hasMatch()) << ErrorLog::text().toStdString();
}

TEST(ExitLog, NothingLoggedLeavesTheFileUntouchedAndEachExitAppendsABlock)
{
    TempFolder dir;
    ErrorLog::reset();
    EXPECT_TRUE(startup::WriteExitLog(dir.folder()).isEmpty());
    EXPECT_FALSE(dir.exists("Quillmate.log"));

    for (int run = 0; run < 2; ++run) {
        ErrorLog::reset();
        TSQLD01::AddErrorLog(QStringLiteral("fmmain"), QStringLiteral("t"), QStringLiteral("run %1").arg(run));
        EXPECT_TRUE(startup::WriteExitLog(dir.folder()).isEmpty());
    }
    const QString text = QString::fromUtf8(dir.read("Quillmate.log"));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 13) << text.toStdString(); // two blocks of six lines and the final break
    for (int block : {0, 6}) {
        EXPECT_EQ(lines[block], QStringLiteral("Sysinf:V>1.01.40-U>2016-1-20"));
        EXPECT_EQ(lines[block + 1], QString(18, QLatin1Char('-')));
        EXPECT_TRUE(lines[block + 2].startsWith(QLatin1Char(' ')));
        EXPECT_TRUE(lines[block + 2].endsWith(QStringLiteral("]:run %1**").arg(block / 6)));
        EXPECT_EQ(lines[block + 3], QString()) << "an empty line follows the last entry";
        EXPECT_EQ(lines[block + 4], QString(18, QLatin1Char('-')));
        EXPECT_TRUE(lines[block + 5].startsWith(QLatin1String("Write Time:")));
    }
}

TEST(ExitLog, AFailureIsReported)
{
    TempFolder dir;
    QDir(dir.path()).mkdir(QStringLiteral("Quillmate.log")); // a folder where the file should be
    ErrorLog::reset();
    TSQLD01::AddErrorLog(QStringLiteral("fmmain"), QStringLiteral("t"), QStringLiteral("x"));
    EXPECT_FALSE(startup::WriteExitLog(dir.folder()).isEmpty());
}

TEST(LogName, MarkersAreReplacedInAnyLetterCase)
{
    const QDateTime when(QDate(2016, 1, 20), QTime(9, 5, 7));
    EXPECT_EQ(TSQLD01::ExpandLogName(QStringLiteral("^A^B^C^D^E^F.log"), {}, {}, {}, when),
              QStringLiteral("20160120090507.log"));
    EXPECT_EQ(TSQLD01::ExpandLogName(QStringLiteral("^g_^h_^i_^a^A"), QStringLiteral("ora:1521:x(2)"),
                                     QStringLiteral("box"), QStringLiteral("ann"), when),
              QStringLiteral("ora_1521_x(2)_box_ann_20162016"));
    // A label never reaches outside the log's folder.
    EXPECT_EQ(TSQLD01::ExpandLogName(QStringLiteral("log_^G.log"), QStringLiteral("/home/u/local.db(1)"), {}, {}, when),
              QStringLiteral("log__home_u_local.db(1).log"));
    EXPECT_EQ(Ttools01::SafeFileName(QStringLiteral("a\\b*c?d\"e<f>g|h\ti j.k(3)")), QStringLiteral("a_b_c_d_e_f_g_h_i j.k(3)"));
}

TEST(ActivityLog, EntriesAndTheFileTheyRewrite)
{
    TempFolder dir;
    ErrorLog::reset();
    Worksheet ws(dir, QStringLiteral("mylog_^G.log"), QStringLiteral("1"));
    TSQLD01::AddActivityLog(ws.target, QStringLiteral("SQL"), QStringLiteral("select 1\r\nfrom dual"), TSQLD01::Success,
                            QStringLiteral("1"), QStringLiteral("1 record(s),0 msec(s)"));
    TSQLD01::AddActivityLog(ws.target, QStringLiteral("SQL"), QStringLiteral("bad"), TSQLD01::Fail, QStringLiteral("1"),
                            QStringLiteral("ORA-00900: invalid SQL statement"));
    static const QRegularExpression first(QStringLiteral(
        R"re(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\|SQL\|Success\|"1 record\(s\),0 msec\(s\)"\|select 1\r\nfrom dual##\r\n)re"));
    EXPECT_TRUE(first.match(ws.log).hasMatch()) << ws.log.toStdString();
    EXPECT_TRUE(ws.log.endsWith(QStringLiteral("|SQL|Fail|\"ORA-00900: invalid SQL statement\"|bad##\r\n")));

    const QString file = dir.file("mylog_ORCL(2).log");
    EXPECT_EQ(ws.currentFile, file);
    EXPECT_EQ(QString::fromUtf8(dir.read("mylog_ORCL(2).log")), ws.log);
    EXPECT_EQ(Ttools01::ReadValue(ws.settings, QStringLiteral("files"), QStringLiteral("lastlog")), file);
    EXPECT_TRUE(ErrorLog::isBlank());
}

TEST(ActivityLog, WriteBackAndAutosaveDecideWhetherTheFileIsWritten)
{
    struct Case {
        const char* writeBack;
        const char* autosave;
        bool written;
    } cases[] = {{"1", "1", true}, {"0", "1", false}, {"1", "0", false}, {"1", "", true}, {"", "1", false}};
    for (const Case& c : cases) {
        TempFolder dir;
        Worksheet ws(dir, QStringLiteral("ws.log"), QLatin1String(c.autosave));
        TSQLD01::AddActivityLog(ws.target, QStringLiteral("MSG"), QStringLiteral("LoginID:scott>>ORCL(2)"), TSQLD01::Info,
                                QLatin1String(c.writeBack), QStringLiteral("Login"));
        EXPECT_EQ(dir.exists("ws.log"), c.written) << c.writeBack << "/" << c.autosave;
    }
}

TEST(ActivityLog, AMissingFolderFallsBackToTheDefaultNameAndLogsEachWrite)
{
    TempFolder dir;
    ErrorLog::reset();
    Worksheet ws(dir, QStringLiteral("/nonexistent/folder/x.log"), QStringLiteral("1"));
    for (int i = 0; i < 2; ++i)
        TSQLD01::AddActivityLog(ws.target, QStringLiteral("SQL"), QStringLiteral("commit"), TSQLD01::Success,
                                QStringLiteral("1"), QStringLiteral("0 record(s),0 msec(s)"));
    EXPECT_EQ(ErrorLog::text().count(QLatin1String("usrloginstr:lastlog]:Directory (/nonexistent/folder) is not exist,")), 2);
    EXPECT_TRUE(ws.currentFile.startsWith(dir.folder()));
    EXPECT_TRUE(QFile::exists(ws.currentFile));
}

TEST(ActivityLog, PasswordsNeverReachTheLog)
{
    TempFolder dir;
    Worksheet ws(dir, QStringLiteral("ws.log"), QStringLiteral("1"));
    TSQLD01::AddActivityLog(ws.target, QStringLiteral("SQL"), QStringLiteral("alter user scott identified by tiger"),
                            TSQLD01::Success, QStringLiteral("1"), QStringLiteral("0 records affected,1 msec(s)"));
    EXPECT_FALSE(ws.log.contains(QLatin1String("tiger")));
    EXPECT_FALSE(dir.read("ws.log").contains("tiger"));
}

TEST(PasswordMask, HidesEveryPasswordForm)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"select * from dual", "select * from dual"},
        {"create user a identified by secret", "create user a identified by ***"},
        {"ALTER USER a IDENTIFIED BY \"p w\" REPLACE old;", "ALTER USER a IDENTIFIED BY *** REPLACE ***;"},
        {"alter user a identified\n by values 'ABC''D' account unlock", "alter user a identified\n by values *** account unlock"},
        {"create database link l connect to u identified by pw using 'orcl'",
         "create database link l connect to u identified by *** using 'orcl'"},
        {"create user a identified externally", "create user a identified externally"},
        {"grant r to a identified by x, b identified by y", "grant r to a identified by ***, b identified by ***"},
        // A quoted password needs no blank before it.
        {"alter user a identified by\"p w\" replace\"old\"", "alter user a identified by*** replace***"},
        {"alter user a identified by values's:AB'", "alter user a identified by values***"},
        {"alter user a identified bypass", "alter user a identified bypass"},
        // Comments stand where blanks may, and a bare password ends where a comment starts.
        {"alter user scott identified by /* new */ tiger", "alter user scott identified by /* new */ ***"},
        {"alter user scott identified by -- c\npw", "alter user scott identified by -- c\n***"},
        {"alter user scott identified/**/by pw", "alter user scott identified/**/by ***"},
        {"alter user scott identified -- c\nby pw", "alter user scott identified -- c\nby ***"},
        {"alter user a identified by pw/* c */ replace/**/old--x", "alter user a identified by ***/* c */ replace/**/***--x"},
        {"alter user a identified by /*x*/ values /*y*/'S:AB'", "alter user a identified by /*x*/ values /*y*/***"},
        {"create database link l connect to u identified /* c */ by \"p w\" using 'x'",
         "create database link l connect to u identified /* c */ by *** using 'x'"},
        {"alter user a identified /* unterminated by pw", "alter user a identified /* unterminated by pw"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskPasswords(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;

    // Text with a broken surrogate half anywhere still has its password hidden.
    const QString broken = QStringLiteral("create user a identified by tiger ") + QChar(0xD800);
    EXPECT_EQ(MaskPasswords(broken), QStringLiteral("create user a identified by *** ") + QChar::ReplacementCharacter);
}

// A statement quoted inside a literal or a quoted name: the quote after a bare password closes it and
// stays, so the copy kept in the history still runs.
TEST(PasswordMask, KeepsTheQuoteThatClosesTheTextAroundAPassword)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"select 'a' from dual where 'identified by pw7' <> ''", "select 'a' from dual where 'identified by ***' <> ''"},
        {"begin execute immediate 'alter user a identified by pw replace old'; end;",
         "begin execute immediate 'alter user a identified by *** replace ***'; end;"},
        {"select 1 \"identified by x\" from dual", "select 1 \"identified by ***\" from dual"},
        {"exec p('create user u identified by \"P w\"')", "exec p('create user u identified by ***')"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskPasswords(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}
