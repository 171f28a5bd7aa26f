/*
 * Tests the line-based text helpers. splitLines breaks text on CR LF, CR or LF. writeLines writes
 * each line with a CR LF ending in UTF-8, and readLines decodes those bytes back into the same
 * list. appendToFile and createEmptyFile create files as well. Each test works in its own
 * TempFolder, and the private-mode test checks the permissions that each of the three writers
 * leaves.
 */
#include "platform/textfile.h"

#include "common/tempfolder.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(TextFile, SplitLinesAcceptsEveryLineEnd)
{
    // Each case pairs a text with the lines splitLines must return for it.
    struct Case {
        QString text;
        QStringList lines;
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a\r\nb\rc\nd"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}},
        {QStringLiteral("a\r\n"), {QStringLiteral("a")}},
        {QStringLiteral("\r\n\r\n"), {QString(), QString()}},
        {QStringLiteral("a\n\rb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
    };
    // A final line end adds no empty line, so "a\r\n" gives one line. "\r\n" counts as one end and
    // "\n\r" as two, so "a\n\rb" has an empty middle line. An empty text gives no lines.
    for (const Case& c : cases)
        EXPECT_EQ(platform::splitLines(c.text), c.lines) << c.text.toStdString();
}

TEST(TextFile, WritesCrLfUtf8AndReadsItBack)
{
    TempFolder dir;
    const QStringList lines = {QStringLiteral("#files"), QStringLiteral("[ExecutedSQL]:/tmp/h.dat"), QStringLiteral("表")};
    // Every line ends with CR LF, the last one included, as the expected bytes on the next line
    // show.
    ASSERT_TRUE(platform::writeLines(dir.file("a.ini"), lines, platform::FileMode::Private));
    EXPECT_EQ(dir.read("a.ini"), QByteArray("#files\r\n[ExecutedSQL]:/tmp/h.dat\r\n") + QStringLiteral("表").toUtf8() + "\r\n");
    QStringList back;
    // Reading back as TextOrigin::Own must give the same three lines, so the trailing CR LF must
    // not add an empty last line.
    ASSERT_TRUE(platform::readLines(dir.file("a.ini"), platform::TextOrigin::Own, back));
    EXPECT_EQ(back, lines);
}

TEST(TextFile, PrivateFilesAreReadableByTheUserOnly)
{
    TempFolder dir;
    ASSERT_TRUE(platform::writeLines(dir.file("new.ini"), {QStringLiteral("x")}, platform::FileMode::Private));
    ASSERT_TRUE(platform::appendToFile(dir.file("new.log"), "x", platform::FileMode::Private));
    ASSERT_TRUE(platform::createEmptyFile(dir.file("empty.ini"), platform::FileMode::Private));
    // Each file comes from a different call, all in Private mode. Each must be readable by its
    // owner and neither readable nor writable by group or others.
    for (const char* name : {"new.ini", "new.log", "empty.ini"}) {
        const auto perms = QFile(dir.file(QLatin1String(name))).permissions();
        EXPECT_TRUE(perms.testFlag(QFileDevice::ReadOwner)) << name;
        EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                              | QFileDevice::WriteOther))
            << name;
    }
}

TEST(TextFile, FailedWriteLeavesTheOldFileIntact)
{
    TempFolder dir;
    dir.write("keep.ini", "old\r\n");
    // A path under a file that is not a folder cannot be written.
    QString error;
    EXPECT_FALSE(
        platform::writeLines(dir.file("keep.ini/sub"), {QStringLiteral("new")}, platform::FileMode::Private, &error));
    // The failure carries a non-empty reason, and the file whose name starts the path keeps its
    // bytes.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(dir.read("keep.ini"), QByteArray("old\r\n"));
}

TEST(TextFile, AppendKeepsWhatIsThere)
{
    TempFolder dir;
    // The first append creates x.log; the second adds after it rather than replacing it.
    ASSERT_TRUE(platform::appendToFile(dir.file("x.log"), "one\r\n", platform::FileMode::Private));
    ASSERT_TRUE(platform::appendToFile(dir.file("x.log"), "two\r\n", platform::FileMode::Private));
    EXPECT_EQ(dir.read("x.log"), QByteArray("one\r\ntwo\r\n"));
}
