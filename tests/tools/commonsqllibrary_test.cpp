/*
 * Tests CommonSqlLibrary, which keeps SQL snippets as functions grouped under titles and stores
 * them in a text file that starts with an anchor title. The tests load a path, change entries with
 * put, removeFunction and removeTitle, save, and load the file into a fresh library to see what
 * reached the disk. Other tests cover names the format cannot hold, a file that fails to decode
 * (the library turns read-only and refuses to overwrite it), a Big5 file, importing from another
 * file, and a save cut short by a file-size limit in a child process.
 */
#include "common/fulldisk.h"
#include "common/tempfolder.h"
#include "tools/commonsqllibrary.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Flattens the library into one "title:function,function" string per title, in the order titles()
// and each title's functions give, so a whole library compares as one QStringList.
QStringList titleNames(const CommonSqlLibrary& library)
{
    QStringList names;
    for (const CommonSqlLibrary::Title& title : library.titles()) {
        QStringList functions;
        for (const CommonSqlLibrary::Function& f : title.functions)
            functions << f.name;
        names << title.name + QLatin1Char(':') + functions.join(QLatin1Char(','));
    }
    return names;
}

} // namespace

TEST(CommonSqlLibrary, EditsRoundTripThroughTheFile)
{
    // Each case starts from the same two-title library, edits it, saves, and reads the file back.
    const struct {
        const char* name;
        std::function<bool(CommonSqlLibrary&)> edit;
        QStringList titles;
    } cases[] = {
        {"nothing", [](CommonSqlLibrary&) { return true; }, {"Locks:Blockers,Waits", "Space:Free"}},
        {"new function goes into its title",
         [](CommonSqlLibrary& l) { return l.put("space", "Used", "select 2", nullptr); },
         {"Locks:Blockers,Waits", "Space:Free,Used"}},
        {"new title", [](CommonSqlLibrary& l) { return l.put("Audit", "Logins", "select 3", nullptr); },
         {"Audit:Logins", "Locks:Blockers,Waits", "Space:Free"}},
        {"delete a function", [](CommonSqlLibrary& l) { return l.removeFunction("Locks", "waits", nullptr); },
         {"Locks:Blockers", "Space:Free"}},
        {"delete the last function keeps the title",
         [](CommonSqlLibrary& l) { return l.removeFunction("Space", "Free", nullptr); },
         {"Locks:Blockers,Waits", "Space:"}},
        {"delete a title", [](CommonSqlLibrary& l) { return l.removeTitle("LOCKS", nullptr); }, {"Space:Free"}},
    };
    // A fresh TempFolder per case keeps each case's file apart from the others.
    for (const auto& c : cases) {
        TempFolder folder;
        const QString path = folder.file(QStringLiteral("commonsql.dat"));
        CommonSqlLibrary library;
        ASSERT_TRUE(library.load(path)) << library.lastError().toStdString();
        // Waits is put before Blockers, yet every expected list shows Blockers first, so functions
        // come back sorted, not in insertion order.
        ASSERT_TRUE(library.put("Locks", "Waits", "select * from v$lock", nullptr));
        ASSERT_TRUE(library.put("Locks", "Blockers", "select 1", nullptr));
        ASSERT_TRUE(library.put("Space", "Free", "select 4", nullptr));
        ASSERT_TRUE(library.save(nullptr));
        // The anchor comes first, so the titles are reachable from it.
        EXPECT_TRUE(folder.read(QStringLiteral("commonsql.dat")).startsWith("#commonsql\r\n[function]:don't delete it!\r\n"));

        // The edit is made in a second library loaded from the saved file, and a third library
        // reads the result back. Each expectation therefore checks what was written, not what
        // stayed in memory.
        CommonSqlLibrary edited;
        ASSERT_TRUE(edited.load(path));
        // Names match without regard to case: "space" adds to Space, and "waits" and "LOCKS" find
        // existing entries, as the expected lists show.
        ASSERT_TRUE(c.edit(edited)) << c.name;
        ASSERT_TRUE(edited.save(nullptr)) << c.name;
        CommonSqlLibrary reread;
        ASSERT_TRUE(reread.load(path));
        EXPECT_EQ(titleNames(reread), c.titles) << c.name;
    }
}

TEST(CommonSqlLibrary, CodeWithLinesThatLookLikeTheFileFormatComesBackAsWritten)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("lib.dat"));
    // The code has lines starting with "#", "[x]:" or a backslash, and a lone "#". These are the
    // shapes that title and entry lines take in the file, yet they must come back unchanged as
    // code.
    const QString code = QStringLiteral("/*\r\n * note\r\n */\r\n# x\r\n[x]: y\r\n\\escaped\r\n#\r\nselect 1 from dual");
    CommonSqlLibrary library;
    library.load(path);
    ASSERT_TRUE(library.put("Odd", "Lines", code, nullptr));
    // An entry with empty code is stored too, and it sorts before Lines.
    ASSERT_TRUE(library.put("Odd", "Empty", QString(), nullptr));
    ASSERT_TRUE(library.save(nullptr));
    CommonSqlLibrary reread;
    ASSERT_TRUE(reread.load(path));
    EXPECT_EQ(reread.code("Odd", "Lines"), code);
    EXPECT_TRUE(reread.contains("odd", "EMPTY")) << "an entry with empty code is there too";
    EXPECT_EQ(titleNames(reread), QStringList{"Odd:Empty,Lines"});
}

TEST(CommonSqlLibrary, RefusesNamesTheFileCannotHoldAndTheAnchorAsATitle)
{
    TempFolder folder;
    CommonSqlLibrary library;
    library.load(folder.file(QStringLiteral("lib.dat")));
    // The refused names are: the anchor title in any case or with spaces around it, empty or blank
    // names, a title starting with "#", function names containing "[" or "]", and a line break.
    // Each put must fail with a reason.
    for (const auto& [title, function] : {std::pair{"commonsql", "x"}, {" CommonSQL ", "x"}, {"", "x"}, {"T", " "},
                                           {"#T", "x"}, {"T", "[f"}, {"T", "a]b"}, {"T", "line\nbreak"}}) {
        QString error;
        EXPECT_FALSE(library.put(title, function, "select 1", &error)) << title << "/" << function;
        EXPECT_FALSE(error.isEmpty());
    }
    // None of the refused puts may mark the library as modified.
    EXPECT_FALSE(library.isModified());
}

TEST(CommonSqlLibrary, AFailedLoadNeverLeadsToTheFileBeingOverwritten)
{
    TempFolder folder;
    // A stray byte that is text in no code page the library may be in.
    const QByteArray original = QByteArray("#commonsql\r\n[function]:don't delete it!\r\n#T\r\n[f]:select '") + '\xff'
        + QByteArray("'\r\n");
    folder.write(QStringLiteral("lib.dat"), original);
    CommonSqlLibrary library;
    EXPECT_FALSE(library.load(folder.file(QStringLiteral("lib.dat"))));
    // After the failed load the library is read-only and empty, yet put still succeeds. Only save
    // to the same path is refused, and the file keeps its bytes.
    EXPECT_TRUE(library.isReadOnly());
    EXPECT_TRUE(library.titles().isEmpty());
    ASSERT_TRUE(library.put("New", "Entry", "select 1", nullptr));
    QString error;
    EXPECT_FALSE(library.save(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("not written over"))) << error.toStdString();
    EXPECT_EQ(folder.read(QStringLiteral("lib.dat")), original);

    // Save As another name keeps the edits and leaves the damaged file alone.
    ASSERT_TRUE(library.saveAs(folder.file(QStringLiteral("other.dat")), &error));
    // saveAs to a new path clears the read-only state and leaves the damaged file untouched.
    EXPECT_FALSE(library.isReadOnly());
    EXPECT_EQ(folder.read(QStringLiteral("lib.dat")), original);
    CommonSqlLibrary other;
    ASSERT_TRUE(other.load(folder.file(QStringLiteral("other.dat"))));
    EXPECT_EQ(other.code("New", "Entry"), QStringLiteral("select 1"));
}

TEST(CommonSqlLibrary, AMissingFileIsCreatedEmptyAndAnOldCodePageFileIsRead)
{
    TempFolder folder;
    CommonSqlLibrary library;
    // Loading a missing path succeeds and creates the file on disk.
    ASSERT_TRUE(library.load(folder.file(QStringLiteral("new.dat"))));
    EXPECT_TRUE(folder.exists(QStringLiteral("new.dat")));
    EXPECT_TRUE(library.titles().isEmpty());

    // "#commonsql ... #表空間 [查詢]:select 1" written in Big5 by an older tool.
    folder.write(QStringLiteral("big5.dat"), QByteArray("#commonsql\r\n[function]:x\r\n#\xaa\xed\xaa\xc5\xb6\xa1\r\n[\xac\x64\xb8\xdf]:select 1\r\n"));
    // The code page passed to load decodes this file, whose title and function bytes are not valid
    // UTF-8.
    ASSERT_TRUE(library.load(folder.file(QStringLiteral("big5.dat")), platform::LegacyCodePage::Big5))
        << library.lastError().toStdString();
    EXPECT_EQ(titleNames(library), QStringList{QStringLiteral("表空間:查詢")});
}

TEST(CommonSqlLibrary, TenThousandEntriesWithRepeatedTitlesAreListedOnceEachInOnePass)
{
    // A hand-edited file may repeat a title: only its first occurrence can be read, and listing it must
    // neither loop nor stop early.
    KeyDocument lines{QStringLiteral("#commonsql"), QStringLiteral("[function]:don't delete it!")};
    // 1000 titles of 10 functions each give the 10000 functions counted below. The repeated
    // "#Title 5" at the end must add neither a title nor a function.
    for (int t = 0; t < 1000; ++t) {
        lines << QStringLiteral("#Title %1").arg(t);
        for (int f = 0; f < 10; ++f)
            lines << QStringLiteral("[fn %1]:select %1 from t%2").arg(f).arg(t);
    }
    lines << QStringLiteral("#Title 5") << QStringLiteral("[again]:select 'unreachable'");
    TempFolder folder;
    // The lines are joined with CR LF and no final line end, so the last entry ends at end of
    // file.
    QByteArray bytes = lines.join(QStringLiteral("\r\n")).toUtf8();
    folder.write(QStringLiteral("big.dat"), bytes);
    CommonSqlLibrary library;
    ASSERT_TRUE(library.load(folder.file(QStringLiteral("big.dat"))));
    const QList<CommonSqlLibrary::Title> titles = library.titles();
    ASSERT_EQ(titles.size(), 1000);
    qsizetype functions = 0;
    for (const CommonSqlLibrary::Title& t : titles)
        functions += t.functions.size();
    EXPECT_EQ(functions, 10000);
    EXPECT_EQ(titles.at(0).name, QStringLiteral("Title 0"));
    EXPECT_EQ(titles.at(1).name, QStringLiteral("Title 1"));
    // Titles are sorted as text, so "Title 10" comes right after "Title 1", before "Title 2".
    EXPECT_EQ(titles.at(2).name, QStringLiteral("Title 10")) << "sorted as text";
}

TEST(CommonSqlLibrary, ImportAddsOnlyWhatIsMissing)
{
    TempFolder folder;
    CommonSqlLibrary other;
    other.load(folder.file(QStringLiteral("other.dat")));
    other.put("Locks", "Waits", "select 'theirs'", nullptr);
    other.put("Locks", "Latches", "select 'new'", nullptr);
    ASSERT_TRUE(other.save(nullptr));

    CommonSqlLibrary mine;
    mine.load(folder.file(QStringLiteral("mine.dat")));
    mine.put("Locks", "Waits", "select 'mine'", nullptr);
    int skipped = 0;
    // import returns the number of entries it added (1, Latches) and counts in skipped those
    // already present (Waits), whose code stays as it was. A file that cannot be read gives -1.
    EXPECT_EQ(mine.import(folder.file(QStringLiteral("other.dat")), platform::LegacyCodePage::Gbk, &skipped), 1);
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(mine.code("Locks", "Waits"), QStringLiteral("select 'mine'"));
    EXPECT_EQ(mine.code("Locks", "Latches"), QStringLiteral("select 'new'"));
    EXPECT_EQ(mine.import(folder.file(QStringLiteral("missing.dat")), platform::LegacyCodePage::Gbk), -1);
}

TEST(CommonSqlLibrary, AWriteCutShortLeavesTheOldLibraryAndKeepsTheChanges)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("lib.dat"));
    CommonSqlLibrary library;
    library.load(path);
    library.put("Old", "Entry", "select 1", nullptr);
    ASSERT_TRUE(library.save(nullptr));
    const QByteArray before = folder.read(QStringLiteral("lib.dat"));
    // A file may not grow past 100 bytes in the child: the new library does not fit.
    const int code = inChildWithFileLimit(100, [&] {
        library.put("New", "Entry", QString(500, QLatin1Char('x')), nullptr);
        QString error;
        if (library.save(&error) || error.isEmpty() || !library.isModified())
            return 1;
        return 0;
    });
    EXPECT_EQ(code, 0);
    // The parent's file still holds the bytes saved before the child's attempt.
    EXPECT_EQ(folder.read(QStringLiteral("lib.dat")), before);
}
