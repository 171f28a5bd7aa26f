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

QString textOf(TSkyStringList::Prepared prepared)
{
    TSkyStringList lines;
    lines.LoadPrepared(std::move(prepared));
    return lines.GetTextStr();
}

} // namespace

TEST(RecoveredTextLoader, TextsPastTheLastSheetJoinIt)
{
    const QStringList paths{"1", "2", "3", "4"};
    EXPECT_EQ(RecoveredTextLoader::group(paths, 8), (QList<QStringList>{{"1"}, {"2"}, {"3"}, {"4"}}));
    EXPECT_EQ(RecoveredTextLoader::group(paths, 2), (QList<QStringList>{{"1"}, {"2", "3", "4"}}));
    EXPECT_EQ(RecoveredTextLoader::group(paths, 0), (QList<QStringList>{{"1", "2", "3", "4"}}))
        << "with no free sheet everything still goes somewhere";
    EXPECT_TRUE(RecoveredTextLoader::group({}, 8).isEmpty());
}

TEST(RecoveredTextLoader, ReadsAsTheEditorLoadsAndDecodesEachJoinedFileAlone)
{
    TempFolder dir;
    const QByteArray utf8 = "\xEF\xBB\xBFselect '\xE4\xB8\xAD' from dual\r\n";
    const QByteArray gbk = "-- \xD6\xD0\xCE\xC4\nselect 2";
    dir.write("utf8.txt", utf8);
    dir.write("gbk.txt", gbk);
    QString error;

    // One file: exactly what the editor's own load makes of it.
    TSkyStringList loaded;
    QBuffer buffer;
    buffer.setData(utf8);
    buffer.open(QIODevice::ReadOnly);
    loaded.LoadFromStream(buffer);
    EXPECT_EQ(textOf(RecoveredTextLoader::read({dir.file("utf8.txt")}, &error)), loaded.GetTextStr());
    EXPECT_TRUE(error.isEmpty());

    // Several: joined by two empty lines, the GBK one decoded on its own.
    EXPECT_EQ(textOf(RecoveredTextLoader::read({dir.file("utf8.txt"), dir.file("gbk.txt")}, &error)),
              QString::fromUtf8("select '中' from dual\r\n\r\n\r\n-- 中文\r\nselect 2"));

    RecoveredTextLoader::read({dir.file("utf8.txt"), dir.file("missing.txt")}, &error);
    EXPECT_TRUE(error.contains("missing.txt")) << error.toStdString();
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
    QPointer<RecoveredTextLoader> loader = new RecoveredTextLoader({{dir.file("a.txt")}, {dir.file("gone.txt")}, {dir.file("b.txt")}});
    loader->start([&](int group, TSkyStringList::Prepared text, const QString& error) {
        onWindowThread << (QThread::currentThread() == qApp->thread());
        texts << QString::number(group) + ':' + textOf(std::move(text));
        errors << error;
    });
    QElapsedTimer waited;
    waited.start();
    while (texts.size() < 3 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(loader.isNull()) << "the loader deletes itself when done";
    EXPECT_EQ(texts, (QStringList{"0:first", "1:", "2:second"}));
    EXPECT_TRUE(errors[1].contains("gone.txt"));
    EXPECT_EQ(onWindowThread, (QList<bool>{true, true, true}));
}
