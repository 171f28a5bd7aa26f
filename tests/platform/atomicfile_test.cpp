#include "platform/atomicfile.h"
#include "platform/textfile.h"

#include "common/fulldisk.h"
#include "common/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

// The ways a content reaches the writer: all at once, in the small pieces a line writer makes (which
// a buffering writer keeps in memory until the end), and in one piece larger than any buffer.
struct WriteStyle {
    const char* name;
    std::function<bool(QIODevice&)> write;
};

const WriteStyle writeStyles[] = {
    {"ten short lines at once", [](QIODevice& f) { return f.write(QByteArray(10 * 12, 'a')) == 120; }},
    {"ten short lines one by one",
     [](QIODevice& f) {
         for (int i = 0; i < 10; ++i)
             if (f.write("a,b,c,d\r\n") != 9)
                 return false;
         return true;
     }},
    {"one megabyte", [](QIODevice& f) { return f.write(QByteArray(1 << 20, 'b')) == (1 << 20); }},
};

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

} // namespace

// A full disk used to turn a rewrite into an empty file that was reported as written: the writer
// buffered the content, and the rename went ahead although the last flush had failed.
TEST(AtomicFile, AFullDiskNeverReplacesAGoodFileAndSaysWhy)
{
    SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "no small tmpfs can be mounted here";
    disk.write("Quillmate.ini", "#Var\r\n[SQLMAX]:4\r\n");
    disk.fill();
    for (const WriteStyle& style : writeStyles) {
        SCOPED_TRACE(style.name);
        QString error;
        EXPECT_FALSE(platform::writeFileAtomically(disk.file("Quillmate.ini"), style.write, platform::FileMode::Private,
                                                   &error));
        EXPECT_EQ(error, disk.file("Quillmate.ini") + ": " + platform::systemErrorText(ENOSPC));
        EXPECT_EQ(disk.read("Quillmate.ini"), "#Var\r\n[SQLMAX]:4\r\n");
        EXPECT_EQ(disk.names(), QStringList{"Quillmate.ini"}) << "the new file is gone";
    }
}

// The same where no file system can be mounted: files may not grow past 4 KB in a child process.
TEST(AtomicFile, AFileSizeLimitNeverReplacesAGoodFileAndSaysWhy)
{
    TempFolder dir;
    dir.write("export.csv", "old");
    const auto atLimit = [](QIODevice& f) {
        for (int i = 0; i < 600; ++i)
            if (f.write("a,b,c,d\r\n") != 9)
                return false;
        return true;
    };
    const int outcome = inChildWithFileLimit(4096, [&] {
        QString error;
        if (platform::writeFileAtomically(dir.file("export.csv"), atLimit, platform::FileMode::Document, &error))
            return 1;
        return error == dir.file("export.csv") + ": " + platform::systemErrorText(EFBIG) ? 0 : 2;
    });
    EXPECT_EQ(outcome, 0) << "1: reported as written, 2: the reason was not the system's";
    EXPECT_EQ(dir.read("export.csv"), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"export.csv"});
}

TEST(AtomicFile, NewFilesFollowTheirKindAndReplacedFilesKeepTheirMode)
{
    TempFolder dir;
    const mode_t previous = ::umask(022);
    EXPECT_TRUE(platform::writeFileAtomically(dir.file("book.csv"), "x", platform::FileMode::Document));
    EXPECT_TRUE(platform::writeFileAtomically(dir.file("Quillmate.ini"), "x", platform::FileMode::Private));
    ::umask(077);
    EXPECT_TRUE(platform::writeFileAtomically(dir.file("strict.csv"), "x", platform::FileMode::Document));
    ::umask(previous);
    EXPECT_EQ(modeOf(dir.file("book.csv")), 0644u);
    EXPECT_EQ(modeOf(dir.file("Quillmate.ini")), 0600u);
    EXPECT_EQ(modeOf(dir.file("strict.csv")), 0600u);

    ASSERT_EQ(::chmod(QFile::encodeName(dir.file("book.csv")).constData(), 0640), 0);
    EXPECT_TRUE(platform::writeFileAtomically(dir.file("book.csv"), "y", platform::FileMode::Private));
    EXPECT_EQ(modeOf(dir.file("book.csv")), 0640u);
}

TEST(AtomicFile, OnlyCommitReplacesTheTargetAndALinkStays)
{
    TempFolder dir;
    dir.write("real.sql", "old");
    ASSERT_TRUE(QFile::link(dir.file("real.sql"), dir.file("link.sql")));
    {
        platform::AtomicFile file(dir.file("link.sql"), platform::FileMode::Document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(QFileInfo(file.temporaryPath()).isFile());
        file.write("dropped");
        // Gone without commit.
    }
    EXPECT_EQ(dir.read("real.sql"), "old");

    platform::AtomicFile file(dir.file("link.sql"), platform::FileMode::Document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("new");
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(dir.read("real.sql"), "new");
    EXPECT_TRUE(QFileInfo(dir.file("link.sql")).isSymLink());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"link.sql", "real.sql"}));

    // A content that gives up leaves the file alone, with a reason that is not "Unknown error".
    QString error;
    EXPECT_FALSE(platform::writeFileAtomically(
        dir.file("real.sql"), [](QIODevice&) { return false; }, platform::FileMode::Document, &error));
    EXPECT_EQ(error, dir.file("real.sql") + ": the content could not be written");
    EXPECT_EQ(dir.read("real.sql"), "new");
}
