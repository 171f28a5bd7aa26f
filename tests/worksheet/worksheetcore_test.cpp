// Per-connection settings, the worksheet's names and files, and the recovery files.
#include "base/tsqld01.h"
#include "common/fulldisk.h"
#include "common/guitest.h"
#include "common/scripteddialogs.h"
#include "common/tempfolder.h"
#include "platform/atomicfile.h"
#include "worksheet/connectionsettings.h"
#include "worksheet/databaselabel.h"
#include "worksheet/recoveredtextloader.h"
#include "worksheet/recoverystore.h"
#include "worksheet/recoverywriter.h"
#include "worksheet/sharedfolder.h"
#include "worksheet/worksheetnames.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <thread>

// Each case writes at most one key under the ORCL connection's Var section and reads the settings
// back, passing "^A.log" and 50 as the defaults. A refused value must leave its own field at the
// default, and every other field must keep its default too. The table shows that autosave takes
// "1" but not "2" or "yes". It shows that fetchrows takes 30, 300 and -1 but not 29, 500, -2, a
// word, or a number too large for an int. It shows that ihelpallobjects takes 2 but not 3 or -1.
TEST(ConnectionSettings, EveryValueIsCheckedAgainstItsRange)
{
    // One row per input. key and value are written only when key is non-null; the other members
    // are the expected fields afterwards.
    struct Case {
        const char* key;
        const char* value;
        const char* autosave;
        const char* logFileName;
        int fetchRows;
        const char* search;
        int helpSource;
    };
    const Case cases[] = {
        {nullptr, nullptr, "0", "^A.log", 50, "AAAAAAA%", 0},
        {"autosave", "1", "1", "^A.log", 50, "AAAAAAA%", 0},
        {"autosave", "2", "0", "^A.log", 50, "AAAAAAA%", 0},
        {"autosave", "yes", "0", "^A.log", 50, "AAAAAAA%", 0},
        {"logfilename", "ws.log", "0", "ws.log", 50, "AAAAAAA%", 0},
        {"fetchrows", "30", "0", "^A.log", 30, "AAAAAAA%", 0},
        {"fetchrows", "300", "0", "^A.log", 300, "AAAAAAA%", 0},
        {"fetchrows", "-1", "0", "^A.log", -1, "AAAAAAA%", 0},
        {"fetchrows", "500", "0", "^A.log", 50, "AAAAAAA%", 0},
        {"fetchrows", "29", "0", "^A.log", 50, "AAAAAAA%", 0},
        {"fetchrows", "-2", "0", "^A.log", 50, "AAAAAAA%", 0},
        {"fetchrows", "many", "0", "^A.log", 50, "AAAAAAA%", 0},
        {"fetchrows", "99999999999999999999", "0", "^A.log", 50, "AAAAAAA%", 0},
        {"searchparameter", "EMP%", "0", "^A.log", 50, "EMP%", 0},
        {"ihelpallobjects", "2", "0", "^A.log", 50, "AAAAAAA%", 2},
        {"ihelpallobjects", "3", "0", "^A.log", 50, "AAAAAAA%", 0},
        {"ihelpallobjects", "-1", "0", "^A.log", 50, "AAAAAAA%", 0},
    };
    // A fresh KeyDocument per case keeps a key written by one row from reaching the next.
    for (const Case& c : cases) {
        KeyDocument doc;
        if (c.key)
            Ttools01::WriteValue(doc, "ORCL:Var", c.key, c.value);
        const ConnectionSettings s = ReadConnectionSettings(doc, ConnectionSection("ORCL"), "^A.log", 50);
        // Labels every failure with the key=value pair, or "missing" for the row that writes
        // nothing, so a failing row can be found in the table.
        const std::string name = c.key ? std::string(c.key) + "=" + c.value : "missing";
        EXPECT_EQ(s.autosave, c.autosave) << name;
        EXPECT_EQ(s.logFileName, c.logFileName) << name;
        EXPECT_EQ(s.fetchRows, c.fetchRows) << name;
        EXPECT_EQ(s.searchParameter, c.search) << name;
        EXPECT_EQ(s.inputHelpSource, c.helpSource) << name;
    }
    // The shown pairs for the clamp helpers: a popup count of 1 comes back as 2 while 10 is kept,
    // and a list length of 14 comes back as 100 while 200 is kept.
    EXPECT_EQ(CheckedPopupCount(1), 2);
    EXPECT_EQ(CheckedPopupCount(10), 10);
    EXPECT_EQ(CheckedListLength(14), 100);
    EXPECT_EQ(CheckedListLength(200), 200);
}

// For a direct server record, the label is the server text with its colons turned into
// underscores, plus the number in parentheses.
TEST(DatabaseLabel, LocalFilesAreNamedByTheirFileName)
{
    db::ConnectParams record;
    record.server = QStringLiteral("10.0.0.5:1521:ORCL");
    record.direct = true;
    EXPECT_EQ(DatabaseLabel(record, 2), QStringLiteral("10.0.0.5_1521_ORCL(2)"));
    // Switching kind to Local makes DatabaseLabel use only the last path component, so the folders
    // leading to the file never reach the label.
    record.kind = db::ConnectParams::Kind::Local;
    record.server = QStringLiteral("/home/ann/work/local.db");
    EXPECT_EQ(DatabaseLabel(record, 3), QStringLiteral("local.db(3)"));
}

TEST(WorksheetNames, CaptionsAndSequentialFiles)
{
    // The count is embedded after ">>" inside the fixed frame.
    EXPECT_EQ(worksheetnames::NoDatabaseCaption(0), "===NO DB(>>0)===");
    // The new-sheet caption is derived from the given date and time and, as expected here, ends in
    // two spaces.
    EXPECT_EQ(worksheetnames::NewSheetCaption(QDateTime(QDate(2016, 1, 20), QTime(10, 35, 12, 345))),
              "SQL20103512345  ");

    // RenamedCaption trims surrounding whitespace, keeps at most 20 characters and appends one
    // space. A 30- or 500-character name gives 20 characters plus the space, while whitespace-only
    // input gives an empty string with no space at all.
    EXPECT_EQ(worksheetnames::RenamedCaption("  my sheet  "), "my sheet ");
    EXPECT_EQ(worksheetnames::RenamedCaption(QString(30, 'x')), QString(20, 'x') + ' ');
    EXPECT_EQ(worksheetnames::RenamedCaption(QString(500, 'y')), QString(20, 'y') + ' ');
    EXPECT_EQ(worksheetnames::RenamedCaption(" \t "), QString());

    // A maximum of 3 after the counter's start at 1 gives 2, 0, 1, 2.
    int counter = 1;
    QStringList names;
    for (int i = 0; i < 4; ++i) {
        // The counter stays below the maximum: after 2 it wraps to 0, so the fourth name repeats
        // the first.
        counter = worksheetnames::NextSequence(counter, 3);
        // The file name is the folder, a fixed prefix, the label and the counter, with a .save
        // extension.
        names << worksheetnames::SequentialFileName("/p/", "ORCL(2)", counter);
    }
    EXPECT_EQ(names, (QStringList{"/p/quillmate_editor_ORCL(2)2.save", "/p/quillmate_editor_ORCL(2)0.save",
                                  "/p/quillmate_editor_ORCL(2)1.save", "/p/quillmate_editor_ORCL(2)2.save"}));
    // The slash and colon in the label become underscores, while the parentheses stay.
    EXPECT_EQ(worksheetnames::SequentialFileName("/p/", "a/b:c(1)", 0), "/p/quillmate_editor_a_b_c(1)0.save");
    const QString frame(24, '=');
    // Each title sits between two 24-character frames, and each text is split on CRLF into lines.
    // An empty text adds no lines, so "B" contributes only its framed title.
    EXPECT_EQ(worksheetnames::SequentialText({"A", "B"}, {"x\r\ny", ""}),
              (QStringList{frame + "A" + frame, "x", "y", frame + "B" + frame}));
}

namespace {

// Loads the text into a temporary TSkyStringList and returns its snapshot, the form saveLater
// takes; the list itself ends with this call.
TSkyStringList::Snapshot snapshotOf(const QString& text)
{
    TSkyStringList lines;
    lines.SetTextStr(text);
    return lines.TakeSnapshot();
}

} // namespace

// The inner block lets run1's store end while its kept text stays on disk, which stands for a run
// that died. orphans() must offer that text to a later run, but not while the owning run's lock is
// still live.
TEST(RecoveryStore, TextsOfARunThatDiedAreOfferedAndLiveRunsAreLeftAlone)
{
    TempFolder dir;
    QList<RecoveryStore::Orphan> found;
    {
        RecoveryStore crashed(dir.folder(), "run1");
        // Each open text gets its own slot, and pathOf maps a slot to its file.
        const int kept = crashed.newSlot();
        const int closed = crashed.newSlot();
        crashed.saveLater(kept, snapshotOf(QString::fromUtf8("select '中' from dual")));
        crashed.saveLater(closed, snapshotOf("closed normally"));
        // saveLater only queues the write; waitForWrites blocks until it is on disk, which the
        // existence check below needs.
        crashed.waitForWrites();
        ASSERT_TRUE(QFile::exists(crashed.pathOf(closed)));
        // Removing the closed slot's file leaves the kept text as the only candidate for recovery.
        crashed.remove(closed);
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther;
        // No group or other permission bits may be set on a recovery file.
        EXPECT_FALSE(QFileInfo(crashed.pathOf(kept)).permissions() & others);

        // While run1 is alive, its lock hides its texts from any other store in the same folder.
        RecoveryStore alive(dir.folder(), "run2");
        EXPECT_TRUE(alive.orphans().isEmpty()) << "run1 still holds its lock";
    }
    // run1 ended without removing its text: the next start finds it. A run killed before it kept
    // any text left only its lock file, naming a process that is gone.
    dir.write("quillmate_recover_dead.lock", "999999999\nquillmate\n\n");
    // The dead lock file has no text beside it, so it adds no orphan; the only one found is run1's
    // text.
    RecoveryStore next(dir.folder(), "run3");
    found = next.orphans();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].firstLine, QString::fromUtf8("select '中' from dual"));
    // bytes is the file's size in bytes, not its length in characters, so the multibyte character
    // counts by its UTF-8 bytes.
    EXPECT_EQ(found[0].bytes, QByteArray("select '中' from dual").size());
    // discard deletes the offered files. The lock check afterwards shows that the stale lock files
    // of both ended runs are gone as well.
    RecoveryStore::discard(found);
    EXPECT_TRUE(next.orphans().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList({"*.lock"}), QStringList{"quillmate_recover_run3.lock"})
        << "only the live run keeps a lock file";
}

// A recovery file cut inside its last character used to be read wholly as GBK: the sheet came back as
// mojibake and the file was deleted.
TEST(RecoveryStore, AFileCutInsideItsLastCharacterComesBackWithOneReplacementAndIsKept)
{
    TempFolder dir;
    // The two trailing bytes begin a character that never ends, so the file is valid UTF-8 only up
    // to them.
    const QByteArray cut = QStringLiteral("select '中文' from dual").toUtf8() + "\xe4\xb8";
    // The name follows the pattern orphans() scans for, so the file is found even though no lock
    // file exists.
    const QString path = dir.file("quillmate_recover_dead_1.txt");
    dir.write("quillmate_recover_dead_1.txt", cut);
    RecoveryStore next(dir.folder(), "run");
    const QList<RecoveryStore::Orphan> found = next.orphans();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].firstLine, QStringLiteral("select '中文' from dual")) << "the cut character is left out";

    // Unlike the first-line preview, the loader keeps a U+FFFD in place of the cut character. It
    // records one note counting the bad bytes, clears asRead, and copies the original bytes to a
    // .bad file beside the original.
    RecoveredTextLoader::Text text = RecoveredTextLoader::read({path});
    TSkyStringList lines;
    lines.LoadPrepared(std::move(text.lines));
    EXPECT_EQ(lines.GetTextStr(), QStringLiteral("select '中文' from dual\uFFFD"));
    EXPECT_FALSE(text.asRead) << "the sheet's file gets the text, not the damaged bytes";
    ASSERT_EQ(text.notes.size(), 1);
    EXPECT_TRUE(text.notes[0].startsWith(path + " holds 2 byte(s) that are not UTF-8")) << text.notes[0].toStdString();
    EXPECT_EQ(dir.read("quillmate_recover_dead_1.txt.bad"), cut) << "the bytes are never lost";
}

// On a full disk a recovery write used to replace the last good text with an empty file.
TEST(RecoveryStore, AFullDiskKeepsTheLastWrittenTextAndLogsWhy)
{
    testApplication();
    SmallDisk disk;
    // The test needs a small filesystem that can be filled, and is skipped where none can be
    // mounted.
    if (!disk.mounted())
        GTEST_SKIP() << "no small tmpfs can be mounted here";
    ErrorLog::reset();
    RecoveryStore store(disk.folder(), "run");
    const int slot = store.newSlot();
    store.saveLater(slot, snapshotOf("select 1 from dual"));
    store.waitForWrites();
    // With the disk full, the second write cannot complete.
    disk.fill();
    store.saveLater(slot, snapshotOf("select 2 from dual"));
    store.waitForWrites();
    // Delivers pending events so that a failure reported from the writer's thread has reached
    // ErrorLog before the log is read.
    QCoreApplication::processEvents();
    // The file still holds the first text, so the failed write neither emptied nor truncated it.
    EXPECT_EQ(disk.read(QFileInfo(store.pathOf(slot)).fileName()), "select 1 from dual");
    // The log entry pairs the file's path with the system's message for ENOSPC.
    EXPECT_TRUE(ErrorLog::text().contains(store.pathOf(slot) + ": " + platform::systemErrorText(ENOSPC)))
        << ErrorLog::text().toStdString();
}

// A second program on the same folder shares the settings file; the user is told at start.
TEST(RecoveryStore, AnotherRunningProgramInTheFolderIsNoticed)
{
    testApplication();
    TempFolder dir;
    ScriptedDialogs dialogs;
    // Held through a pointer so it can be destroyed part-way through, before the dead-lock case is
    // set up.
    auto first = std::make_unique<RecoveryStore>(dir.folder(), "first");
    // Alone in the folder, the first store triggers no notice.
    EXPECT_FALSE(NoticeOtherInstance(*first));
    {
        RecoveryStore second(dir.folder(), "second");
        // Each store sees the other while both hold live locks.
        EXPECT_TRUE(first->otherRunAlive());
        // NoticeOtherInstance returns true and shows an inform dialog naming the working folder.
        EXPECT_TRUE(NoticeOtherInstance(second));
    }
    EXPECT_FALSE(first->otherRunAlive()) << "the second program has ended";
    first.reset();
    dir.write("quillmate_recover_dead.lock", "999999999\nquillmate\n\n");
    RecoveryStore later(dir.folder(), "later");
    // A lock naming a process that is gone does not count as another run.
    EXPECT_FALSE(later.otherRunAlive()) << "a lock file left by a dead run does not count";
    // Across the whole test only the second store's notice produced a dialog.
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].kind, "inform");
    EXPECT_TRUE(dialogs.shown()[0].message.contains("Another Quillmate is running in this working folder ("
                                                    + dir.folder() + ")"));
}

namespace {

// A content whose write can be held half-way, to act while a write is under way.
struct HeldWrite {
    // Set once the first byte is written, so the test knows the write is under way.
    std::promise<void> started;
    // Set by the test to let the held write finish. Each promise can be set only once, so a
    // HeldWrite serves one held write.
    std::promise<void> release;
    // Shared, so the writing thread can wait on it while the promise stays with the test.
    std::shared_future<void> released = release.get_future().share();

    // The returned content captures this, so the HeldWrite must outlive the write. It succeeds
    // only if every byte after the first is written.
    RecoveryWriter::Content content(const QByteArray& bytes)
    {
        return [this, bytes](QIODevice& file) {
            file.write(bytes.left(1));
            started.set_value();
            released.wait();
            return file.write(bytes.mid(1)) == bytes.size() - 1;
        };
    }
};

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as "<missing>", so a comparison fails with a readable
    // value instead of an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// While the first write is held, two more contents are queued for the same path. Only the newest
// waiting one may run, and it must run on the writer's thread.
TEST(RecoveryWriter, WritesOffTheCallersThreadAndTheNewestWaitingContentWins)
{
    TempFolder dir;
    const QString path = dir.file("sheet.txt");
    RecoveryWriter writer;
    HeldWrite first;
    std::thread::id writerThread;
    QStringList written;
    writer.write(path, first.content("first"));
    first.started.get_future().wait();
    for (const char* text : {"second", "third"}) {
        // text is captured by value because the loop variable changes before the lambda runs.
        writer.write(path, [&, text](QIODevice& file) {
            writerThread = std::this_thread::get_id();
            written << text;
            return file.write(text) > 0;
        });
    }
    first.release.set_value();
    writer.waitForIdle();
    EXPECT_EQ(written, QStringList{"third"}) << "a content replaced while waiting is never written";
    EXPECT_NE(writerThread, std::this_thread::get_id());
    EXPECT_EQ(contentOf(path), "third");
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther;
    // A file created by the writer must have no group or other permission bits set.
    EXPECT_FALSE(QFileInfo(path).permissions() & others);
}

TEST(RecoveryWriter, ARemovedFileStaysGoneWhenItsWriteWasUnderWay)
{
    // Removed while a write is under way and a newer one waits; the writer then either finishes
    // normally or is destroyed (the program ends) before the held write ends.
    for (const bool destroy : {false, true}) {
        TempFolder dir;
        const QString path = dir.file("sheet.txt");
        HeldWrite held;
        // In the destroy case, the release comes from this thread 50 ms later, so the writer's
        // destructor begins while the first write is still held.
        std::thread releaser;
        {
            RecoveryWriter writer;
            writer.write(path, held.content("old text"));
            held.started.get_future().wait();
            writer.write(path, [](QIODevice& file) { return file.write("newer") > 0; });
            // Removed while the old write is held and a newer one waits. Neither may bring the
            // file back.
            writer.remove(path);
            if (destroy) {
                releaser = std::thread([&held] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    held.release.set_value();
                });
            } else {
                held.release.set_value();
                writer.waitForIdle();
            }
        }
        // Joined before held goes out of scope at the end of the loop body, since the thread
        // refers to it.
        if (releaser.joinable())
            releaser.join();
        EXPECT_FALSE(QFile::exists(path)) << "destroyed: " << destroy;
        // No other file, such as a partly written one, may be left in the folder.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList()) << "destroyed: " << destroy;
    }
}

TEST(RecoveryWriter, AFailedWriteIsReportedAndLeavesTheOldFile)
{
    TempFolder dir;
    const QString path = dir.file("sheet.txt");
    RecoveryWriter writer;
    // Records each failed signal with the path as its first argument.
    QSignalSpy failed(&writer, &RecoveryWriter::failed);
    writer.write(path, [](QIODevice& file) { return file.write("kept") > 0; });
    // The folder does not exist, so this write fails when it tries to open the file.
    writer.write(dir.file("missing/sheet.txt"), [](QIODevice& file) { return file.write("x") > 0; });
    writer.waitForIdle();
    // A content returning false counts as a failed write even though the file could be opened.
    writer.write(path, [](QIODevice&) { return false; });
    writer.waitForIdle();
    // The spy listens directly on the worker; waiting for the writer orders its records before ours.
    ASSERT_EQ(failed.size(), 2);
    EXPECT_EQ(failed[0][0].toString(), dir.file("missing/sheet.txt"));
    EXPECT_EQ(failed[1][0].toString(), path);
    // Neither failure touched the earlier "kept" text.
    EXPECT_EQ(contentOf(path), "kept");
}

TEST(RecoveryWriter, AnAdoptedFileBecomesTheSheetsAndNeverOutlivesIt)
{
    // Each way a reopened text's old file can meet later work on the sheet: it must end up either as
    // the sheet's file or gone, never left over to be offered again at the next start.
    struct Case {
        const char* what;
        bool newerWrite;  // a newer text replaces the adoption before it runs
        bool removed;     // the sheet is closed normally
        const char* sheet; // the sheet's file afterwards (nullptr: none)
    } cases[] = {
        {"adopted", false, false, "old text"},
        {"a newer text waits", true, false, "newer"},
        {"closed before it ran", false, true, nullptr},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        const QString path = dir.file("sheet.txt");
        const QString old = dir.file("dead_run.txt");
        dir.write("dead_run.txt", "old text");
        RecoveryWriter writer;
        HeldWrite held;
        // Keep the worker busy so the adoption is still waiting when the rest happens.
        writer.write(dir.file("other.txt"), held.content("busy"));
        held.started.get_future().wait();
        // adopt queues taking the dead run's file over as the sheet's file at path. It runs only
        // once the busy write is released.
        writer.adopt(path, old);
        if (c.newerWrite)
            writer.write(path, [](QIODevice& file) { return file.write("newer") > 0; });
        if (c.removed)
            writer.remove(path);
        held.release.set_value();
        writer.waitForIdle();
        // In every case the old file is gone, whether it was adopted, replaced by a newer write,
        // or dropped by the close.
        EXPECT_FALSE(QFile::exists(old)) << c.what;
        if (c.sheet)
            EXPECT_EQ(contentOf(path), c.sheet) << c.what;
        else
            EXPECT_FALSE(QFile::exists(path)) << c.what;
    }
}

TEST(RecoveryWriter, FilesATextTakesOverGoOnlyOnceItIsWritten)
{
    TempFolder dir;
    dir.write("a.txt", "a");
    dir.write("b.txt", "b");
    RecoveryWriter writer;
    // The third argument lists files the text replaces. They are removed only after the write
    // succeeds, so this failing content must leave both in place.
    writer.write(dir.file("sheet.txt"), [](QIODevice&) { return false; }, {dir.file("a.txt"), dir.file("b.txt")});
    writer.waitForIdle();
    EXPECT_TRUE(QFile::exists(dir.file("a.txt")) && QFile::exists(dir.file("b.txt"))) << "the write failed";
    writer.write(dir.file("sheet.txt"), [](QIODevice& file) { return file.write("a\r\n\r\nb") > 0; },
                 {dir.file("a.txt"), dir.file("b.txt")});
    writer.waitForIdle();
    // After a successful write, the replaced files are gone and only the sheet's file remains.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"sheet.txt"});
}
