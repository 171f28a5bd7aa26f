// Reopening kept texts: grouping them into sheets and reading them the way the editor loads a file,
// off the window's thread.
#include "common/guitest.h"
#include "common/tempfolder.h"
#include "editor/skystringlist.h"
#include "worksheet/recoveredtextloader.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Loads prepared lines into a string list and returns its text, so a read can be compared with
// what the editor itself produces.
QString textOf(TSkyStringList::Prepared prepared)
{
    TSkyStringList lines;
    lines.LoadPrepared(std::move(prepared));
    return lines.GetTextStr();
}

} // namespace

TEST(RecoveredTextLoader, TextsPastTheLastSheetJoinIt)
{
    // With n free sheets, each path gets its own group until the last sheet, which takes all the
    // rest. For example, four paths with 2 sheets give {1} and {2,3,4}.
    const QStringList paths{"1", "2", "3", "4"};
    EXPECT_EQ(RecoveredTextLoader::group(paths, 8), (QList<QStringList>{{"1"}, {"2"}, {"3"}, {"4"}}));
    EXPECT_EQ(RecoveredTextLoader::group(paths, 2), (QList<QStringList>{{"1"}, {"2", "3", "4"}}));
    EXPECT_EQ(RecoveredTextLoader::group(paths, 0), (QList<QStringList>{{"1", "2", "3", "4"}}))
        << "with no free sheet everything still goes somewhere";
    // No paths give no groups, not one empty group.
    EXPECT_TRUE(RecoveredTextLoader::group({}, 8).isEmpty());
}

TEST(RecoveredTextLoader, ReadsAsTheEditorLoadsAndADamagedJoinedFileSpoilsOnlyItself)
{
    TempFolder dir;
    // A byte-order mark, one statement and a CRLF ending.
    const QByteArray utf8 = "\xEF\xBB\xBFselect '\xE4\xB8\xAD' from dual\r\n";
    const QByteArray damaged = "-- \xD6\xD0\nselect 2";
    dir.write("utf8.txt", utf8);
    dir.write("damaged.txt", damaged);

    // One file: exactly what the editor's own load makes of it, and the file may be adopted as it is.
    TSkyStringList loaded;
    QBuffer buffer;
    buffer.setData(utf8);
    buffer.open(QIODevice::ReadOnly);
    // The reference is the editor's own stream load, treating the text as the program's own.
    loaded.LoadFromStream(buffer, platform::TextOrigin::Own);
    RecoveredTextLoader::Text one = RecoveredTextLoader::read({dir.file("utf8.txt")});
    // A single file reads exactly as the editor would load it, with no error and no notes.
    EXPECT_TRUE(one.asRead);
    EXPECT_TRUE(one.error.isEmpty() && one.notes.isEmpty());
    EXPECT_EQ(textOf(std::move(one.lines)), loaded.GetTextStr());

    // Several: joined by two empty lines, each decoded alone as the program's own (UTF-8); the damaged
    // one's bytes are kept beside it.
    RecoveredTextLoader::Text joined = RecoveredTextLoader::read({dir.file("utf8.txt"), dir.file("damaged.txt")});
    // The joined text shows the mark dropped, CRLF separators between files, and the damaged
    // file's two bytes as two replacement characters. Its original bytes are saved as
    // "damaged.txt.bad", and the intact file gets no copy.
    EXPECT_FALSE(joined.asRead);
    EXPECT_EQ(textOf(std::move(joined.lines)),
              QString::fromUtf8("select '中' from dual\r\n\r\n\r\n-- \uFFFD\uFFFD\r\nselect 2"));
    ASSERT_EQ(joined.notes.size(), 1);
    EXPECT_TRUE(joined.notes[0].contains(dir.file("damaged.txt") + " holds 2 byte(s)")) << joined.notes[0].toStdString();
    EXPECT_EQ(dir.read("damaged.txt.bad"), damaged);
    EXPECT_FALSE(dir.exists("utf8.txt.bad"));

    // A missing file fails the whole read, and the error names that file.
    const RecoveredTextLoader::Text missing = RecoveredTextLoader::read({dir.file("utf8.txt"), dir.file("missing.txt")});
    EXPECT_TRUE(missing.error.contains("missing.txt")) << missing.error.toStdString();
}

TEST(RecoveredTextLoader, HandsEachTextToTheWindowsThreadInOrderThenGoes)
{
    testApplication();
    TempFolder dir;
    dir.write("a.txt", "first");
    dir.write("b.txt", "second");
    QStringList texts;
    QStringList errors;
    QList<bool> onWindowThread;
    // Three groups are given, and the middle one names a file that does not exist.
    QPointer<RecoveredTextLoader> loader = new RecoveredTextLoader({{dir.file("a.txt")}, {dir.file("gone.txt")}, {dir.file("b.txt")}});
    loader->start([&](int group, RecoveredTextLoader::Text text) {
        onWindowThread << (QThread::currentThread() == qApp->thread());
        texts << QString::number(group) + ':' + textOf(std::move(text.lines));
        errors << text.error;
    });
    QElapsedTimer waited;
    waited.start();
    // Events are pumped for up to ten seconds until all three texts have arrived on the window's
    // thread.
    while (texts.size() < 3 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    // Delivering the pending deferred deletions lets the QPointer observe that the loader has
    // deleted itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(loader.isNull()) << "the loader deletes itself when done";
    // The missing group is still delivered in its place, with empty text and an error naming the
    // file.
    EXPECT_EQ(texts, (QStringList{"0:first", "1:", "2:second"}));
    EXPECT_TRUE(errors[1].contains("gone.txt"));
    EXPECT_EQ(onWindowThread, (QList<bool>{true, true, true}));
}
