/*
 * Tests the error log, the exit log, log file naming, the activity log and password masking.
 * ErrorLog is shared text that AddErrorLog appends to and WriteExitLog flushes to a file in a
 * given folder, so each test resets it before relying on its contents. AddActivityLog adds an
 * entry to a worksheet's in-memory log through the pointers in an ActivityLogTarget and writes the
 * file off the caller's thread. WaitForActivityLogFiles waits for those writes, so every check of
 * a file comes after it. Pipes, file-size limits and inode numbers show how the file is written.
 */
#include "base/passwordmask.h"
#include "app/startup.h"
#include "base/tsqld01.h"

#include "common/tempfolder.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace {

// Holds the state a worksheet owns and points the target's log, current-file, written-count and
// settings fields at it, so the test can read what AddActivityLog changed. It must outlive every
// call made with its target.
struct Worksheet {
    QString log;
    QString currentFile;
    qsizetype written = 0;
    KeyDocument settings;
    ActivityLogTarget target;

    Worksheet(const TempFolder& dir, const QString& pattern, const QString& autosave)
    {
        target.log = &log;
        target.currentLogFile = &currentFile;
        target.logWritten = &written;
        target.logFilePattern = pattern;
        target.autosave = autosave;
        // Replaces ^G in the file pattern, so mylog_^G.log becomes mylog_ORCL(2).log.
        target.databaseLabel = QStringLiteral("ORCL(2)");
        // The program folder is the temporary folder, so relative names and the fallback file land
        // there.
        target.programFolder = dir.folder();
        target.hostName = QStringLiteral("host1");
        target.osUserName = QStringLiteral("ann");
        target.settings = &settings;
    }
};

} // namespace

TEST(ErrorLog, EntriesHaveTheirFixedShape)
{
    // The error log is shared between tests, so it is cleared before the exact text of one entry
    // is checked.
    ErrorLog::reset();
    EXPECT_TRUE(ErrorLog::isBlank());
    TSQLD01::AddErrorLog(QStringLiteral("fmmain"), QStringLiteral("usrinitsysinf:fetchrows"), QStringLiteral("bad"));
    // An entry is a leading blank, a timestamp, [form-place], a colon, the message, '**' and CRLF.
    // The anchors at both ends allow exactly one entry.
    static const QRegularExpression shape(
        QStringLiteral(R"(^ \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\[fmmain-usrinitsysinf:fetchrows\]:bad\*\*\r\n$)"));
    EXPECT_TRUE(shape.match(ErrorLog::text()).hasMatch()) << ErrorLog::text().toStdString();
}

TEST(ExitLog, NothingLoggedLeavesTheFileUntouchedAndEachExitAppendsABlock)
{
    TempFolder dir;
    ErrorLog::reset();
    // An empty returned string means success; with nothing logged, no file is created at all.
    EXPECT_TRUE(startup::WriteExitLog(dir.folder()).isEmpty());
    EXPECT_FALSE(dir.exists("Quillmate.log"));

    // Each of two runs logs one entry and writes, so the second write must add a block after the
    // first rather than replace it.
    for (int run = 0; run < 2; ++run) {
        ErrorLog::reset();
        TSQLD01::AddErrorLog(QStringLiteral("fmmain"), QStringLiteral("t"), QStringLiteral("run %1").arg(run));
        EXPECT_TRUE(startup::WriteExitLog(dir.folder()).isEmpty());
    }
    const QString text = QString::fromUtf8(dir.read("Quillmate.log"));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 13) << text.toStdString(); // two blocks of six lines and the final break
    // Each block is a header line, a rule of 18 dashes, the entries, an empty line, another rule
    // and a write-time line. block / 6 gives 0 and 1, the run numbers logged.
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
    // Opening a folder as the log file fails, so the returned text is the non-empty failure
    // message.
    EXPECT_FALSE(startup::WriteExitLog(dir.folder()).isEmpty());
}

TEST(LogName, MarkersAreReplacedInAnyLetterCase)
{
    // ^A to ^F give year, month, day, hour, minute and second with leading zeros, so a time of
    // 9:05:07 becomes 090507.
    const QDateTime when(QDate(2016, 1, 20), QTime(9, 5, 7));
    EXPECT_EQ(TSQLD01::ExpandLogName(QStringLiteral("^A^B^C^D^E^F.log"), {}, {}, {}, when),
              QStringLiteral("20160120090507.log"));
    // Lower-case markers work too. ^g, ^h and ^i take the database label, host and OS user, with
    // the label's colons turned into underscores, so ora:1521:x(2) gives ora_1521_x(2). ^a and ^A
    // both give the four-digit year.
    EXPECT_EQ(TSQLD01::ExpandLogName(QStringLiteral("^g_^h_^i_^a^A"), QStringLiteral("ora:1521:x(2)"),
                                     QStringLiteral("box"), QStringLiteral("ann"), when),
              QStringLiteral("ora_1521_x(2)_box_ann_20162016"));
    // A label never reaches outside the log's folder.
    EXPECT_EQ(TSQLD01::ExpandLogName(QStringLiteral("log_^G.log"), QStringLiteral("/home/u/local.db(1)"), {}, {}, when),
              QStringLiteral("log__home_u_local.db(1).log"));
    // Backslash, *, ?, double quote, <, >, | and tab become underscores, while blanks, dots and
    // parentheses stay.
    EXPECT_EQ(Ttools01::SafeFileName(QStringLiteral("a\\b*c?d\"e<f>g|h\ti j.k(3)")), QStringLiteral("a_b_c_d_e_f_g_h_i j.k(3)"));
}

TEST(ActivityLog, EntriesAndTheFileTheyGoTo)
{
    TempFolder dir;
    ErrorLog::reset();
    Worksheet ws(dir, QStringLiteral("mylog_^G.log"), QStringLiteral("1"));
    // The write-back flag is "1". An entry holds a timestamp, the kind, the status word, the
    // quoted detail and the statement with its CRLF kept, and ends in '##' and CRLF.
    TSQLD01::AddActivityLog(ws.target, QStringLiteral("SQL"), QStringLiteral("select 1\r\nfrom dual"), TSQLD01::Success,
                            QStringLiteral("1"), QStringLiteral("1 record(s),0 msec(s)"));
    TSQLD01::AddActivityLog(ws.target, QStringLiteral("SQL"), QStringLiteral("bad"), TSQLD01::Fail, QStringLiteral("1"),
                            QStringLiteral("ORA-00900: invalid SQL statement"));
    static const QRegularExpression first(QStringLiteral(
        R"re(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\|SQL\|Success\|"1 record\(s\),0 msec\(s\)"\|select 1\r\nfrom dual##\r\n)re"));
    EXPECT_TRUE(first.match(ws.log).hasMatch()) << ws.log.toStdString();
    EXPECT_TRUE(ws.log.endsWith(QStringLiteral("|SQL|Fail|\"ORA-00900: invalid SQL statement\"|bad##\r\n")));

    // The file is written off the caller's thread, so the file checks wait here first.
    TSQLD01::WaitForActivityLogFiles();
    const QString file = dir.file("mylog_ORCL(2).log");
    // The target's current file and the files/lastlog setting both record the full path the
    // pattern expanded to.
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
        // Each case gets a fresh folder, so a file left by one case cannot satisfy the next.
        TempFolder dir;
        Worksheet ws(dir, QStringLiteral("ws.log"), QLatin1String(c.autosave));
        TSQLD01::AddActivityLog(ws.target, QStringLiteral("MSG"), QStringLiteral("LoginID:scott>>ORCL(2)"), TSQLD01::Info,
                                QLatin1String(c.writeBack), QStringLiteral("Login"));
        TSQLD01::WaitForActivityLogFiles();
        EXPECT_EQ(dir.exists("ws.log"), c.written) << c.writeBack << "/" << c.autosave;
    }
}

TEST(ActivityLog, AMissingFolderFallsBackToTheDefaultNameAndLogsEachWrite)
{
    TempFolder dir;
    ErrorLog::reset();
    // The pattern points into a folder that does not exist, so the file falls back to a default
    // name in the program folder.
    Worksheet ws(dir, QStringLiteral("/nonexistent/folder/x.log"), QStringLiteral("1"));
    for (int i = 0; i < 2; ++i)
        TSQLD01::AddActivityLog(ws.target, QStringLiteral("SQL"), QStringLiteral("commit"), TSQLD01::Success,
                                QStringLiteral("1"), QStringLiteral("0 record(s),0 msec(s)"));
    TSQLD01::WaitForActivityLogFiles();
    // Each of the two entries tries the missing folder again and logs its own error, hence a count
    // of 2.
    EXPECT_EQ(ErrorLog::text().count(QLatin1String("usrloginstr:lastlog]:Directory (/nonexistent/folder) is not exist,")), 2);
    EXPECT_TRUE(ws.currentFile.startsWith(dir.folder()));
    EXPECT_TRUE(QFile::exists(ws.currentFile));
}

TEST(ActivityLog, TheFileIsAppendedWithEachEntryOnceAndANewNameStartsAfresh)
{
    // Each entry once rewrote the whole file, and with the default pattern (a name per second) each
    // statement wrote a new file holding the whole log so far.
    TempFolder dir;
    ErrorLog::reset();
    // The file already holds a line, which every later append must leave in front.
    dir.write("a.log", "kept from before\r\n");
    const QString a = dir.file("a.log");
    // The inode number shows whether the path still names the same file; 0 marks a failed stat.
    const auto inode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t before = inode(a);
    Worksheet ws(dir, QStringLiteral("a.log"), QStringLiteral("1"));
    const auto add = [&ws](const char* statement, const char* writeBack) {
        TSQLD01::AddActivityLog(ws.target, QStringLiteral("SQL"), QLatin1String(statement), TSQLD01::Success,
                                QLatin1String(writeBack), QStringLiteral("1 record(s) affected,0 msec(s)"));
    };
    for (const char* statement : {"insert 1", "insert 2", "insert 3"})
        add(statement, "1");
    TSQLD01::WaitForActivityLogFiles();
    EXPECT_EQ(QString::fromUtf8(dir.read("a.log")), QStringLiteral("kept from before\r\n") + ws.log);
    EXPECT_EQ(inode(a), before) << "appended in place, never replaced";

    // A new name: the new file holds what follows, the old one keeps what it had.
    const qsizetype oldLength = ws.log.size();
    // Changing the pattern between entries moves the next write to b.log.
    ws.target.logFilePattern = QStringLiteral("b.log");
    add("insert 4", "1");
    // Entries not to be written wait for the next write that is allowed (the logout entry's).
    add("insert 5", "0");
    add("logout", "1");
    TSQLD01::WaitForActivityLogFiles();
    // b.log holds exactly the three entries after the switch, including the one with flag "0",
    // carried by the logout write. a.log is not touched again.
    EXPECT_EQ(QString::fromUtf8(dir.read("b.log")), ws.log.mid(oldLength));
    EXPECT_EQ(QString::fromUtf8(dir.read("a.log")), QStringLiteral("kept from before\r\n") + ws.log.left(oldLength));
    EXPECT_EQ(ws.currentFile, dir.file("b.log"));
    EXPECT_EQ(Ttools01::ReadValue(ws.settings, QStringLiteral("files"), QStringLiteral("lastlog")), dir.file("b.log"));
    EXPECT_TRUE(ErrorLog::isBlank()) << ErrorLog::text().toStdString();
}

TEST(ActivityLog, TheCallerNeverWaitsForTheFile)
{
    // A pipe nobody reads yet stands for a disk that does not answer: opening it for writing waits.
    TempFolder dir;
    const QString path = dir.file("slow.log");
    // mkfifo makes a named pipe; opening it for writing blocks until a reader opens it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    Worksheet ws(dir, QStringLiteral("slow.log"), QStringLiteral("1"));
    std::promise<void> returned;
    QByteArray rescued;
    // The watchdog waits up to five seconds for AddActivityLog to return. If the call has not
    // returned by then, opening the pipe for reading lets a blocked writer go on, and whatever it
    // reads marks that the caller was held up.
    std::thread watchdog([&path, &rescued, done = returned.get_future()] {
        if (done.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
            QFile pipe(path);
            if (pipe.open(QIODevice::ReadOnly))
                rescued = pipe.readAll();
        }
    });
    TSQLD01::AddActivityLog(ws.target, QStringLiteral("SQL"), QStringLiteral("commit"), TSQLD01::Success,
                            QStringLiteral("1"), QStringLiteral("0 record(s) affected,0 msec(s)"));
    // Tells the watchdog the call came back, so it ends without reading.
    returned.set_value();
    watchdog.join();
    ASSERT_TRUE(rescued.isEmpty()) << "the entry was written on the caller's thread";

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the file was replaced instead of appended to";
    QFile pipe(path);
    // Opening for reading here releases the pending write, whose bytes must equal the whole
    // in-memory log.
    ASSERT_TRUE(pipe.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(pipe.readAll()), ws.log);
    // Lets the write finish before the temporary folder is removed.
    TSQLD01::WaitForActivityLogFiles();
}

TEST(ActivityLog, AnAppendCutShortLeavesNoPartOfTheEntryAndIsLogged)
{
    // A file-size limit stands for a full disk: the write stops part-way.
    TempFolder dir;
    ErrorLog::reset();
    dir.write("ws.log", "an entry from before##\r\n");
    Worksheet ws(dir, QStringLiteral("ws.log"), QStringLiteral("1"));
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; ignored, it makes
    // the write fail with an error instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limit = saved;
    // The existing line is 24 bytes, so a limit of 40 lets about 16 bytes of the entry through
    // before the write is cut.
    limit.rlim_cur = 40;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    TSQLD01::AddActivityLog(ws.target, QStringLiteral("SQL"), QStringLiteral("insert into t values(1)"),
                            TSQLD01::Success, QStringLiteral("1"), QStringLiteral("1 record(s) affected,0 msec(s)"));
    TSQLD01::WaitForActivityLogFiles();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    // The file holds only its earlier 24 bytes: the part of the entry that fit is gone as well.
    EXPECT_EQ(dir.read("ws.log"), "an entry from before##\r\n");
    // The failure is logged under fmsql with the file name in the place and the system's message
    // text.
    EXPECT_TRUE(ErrorLog::text().contains(QStringLiteral("[fmsql-usrloginstr:lastlog,filename=") + dir.file("ws.log")
                                          + QStringLiteral("]:File too large**")))
        << ErrorLog::text().toStdString();
}

TEST(ActivityLog, PasswordsNeverReachTheLog)
{
    TempFolder dir;
    Worksheet ws(dir, QStringLiteral("ws.log"), QStringLiteral("1"));
    TSQLD01::AddActivityLog(ws.target, QStringLiteral("SQL"), QStringLiteral("alter user scott identified by tiger"),
                            TSQLD01::Success, QStringLiteral("1"), QStringLiteral("0 records affected,1 msec(s)"));
    // The password is masked before the entry enters the in-memory log, so the file written from
    // it lacks it too.
    EXPECT_FALSE(ws.log.contains(QLatin1String("tiger")));
    TSQLD01::WaitForActivityLogFiles();
    EXPECT_FALSE(dir.read("ws.log").contains("tiger"));
}

TEST(PasswordMask, HidesEveryPasswordForm)
{
    // The password after IDENTIFIED BY, the old one after REPLACE and a VALUES hash become ***,
    // whether bare, double-quoted or single-quoted with doubled quotes inside. IDENTIFIED
    // EXTERNALLY, a word such as bypass and anything after an unclosed comment stay as they are.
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
    // A bare password ends at the quote that closes the surrounding literal or quoted name, and
    // that quote stays. A double-quoted password inside a single-quoted literal is masked together
    // with its own quotes.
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
