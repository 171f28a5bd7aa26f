/*
 * Specifies the line format that Ttools01 reads and edits in a KeyDocument. "#name" starts a
 * section, "[key]:value" starts a key, following lines continue its value, and a line starting
 * with "*" hides the later keys from reading. Names are matched trimmed and without regard to
 * case. WriteKey, DeleteKey and DeleteSection edit the list in place and report through a status
 * string. IndexKeys must agree with ReadKey, MergeChanges replays one run's edits onto a newer
 * file, and reloaded shows what a save and load produce.
 */
#include "base/ttools01.h"
#include "platform/textfile.h"

#include <gtest/gtest.h>

namespace {

// Status set by WriteKey when it refuses a name and by DeleteKey when it finds nothing.
const QString kFailed = QStringLiteral("Option Failed!");

// What a document becomes after a save and reload.
KeyDocument reloaded(const KeyDocument& doc)
{
    // Joins the lines with CRLF into UTF-8 bytes and splits them again, as a saved and reloaded
    // file would be.
    return platform::splitLines(QString::fromUtf8(platform::joinCrLf(doc)));
}

QStringList keysOf(const KeyDocument& doc, const QString& section)
{
    // The first name comes from a read with an empty key, which returns it upper-cased; later
    // names follow nextKey as written, e.g. "[ExecutedSQL]", "[b ]", "[C]" give EXECUTEDSQL, b, C.
    return Ttools01::SectionKeys(doc, section);
}

} // namespace

// UpperText changes only the ASCII letters a to z; accented, full-width and CJK letters stay as
// they are.
TEST(Ttools01Text, TrimAndUpperFollowTheTextRules)
{
    EXPECT_EQ(Ttools01::TrimText(QStringLiteral("\t a b \r\n")), QStringLiteral("a b"));
    EXPECT_EQ(Ttools01::TrimText(QStringLiteral("\x01 x \x1f")), QStringLiteral("x"));
    // Only codes up to 32 are trimmed: a no-break space and an ideographic space stay.
    EXPECT_EQ(Ttools01::TrimText(QStringLiteral("\u00a0x\u3000")), QStringLiteral("\u00a0x\u3000"));
    EXPECT_EQ(Ttools01::TrimText(QStringLiteral(" \t ")), QString());

    EXPECT_EQ(Ttools01::UpperText(QStringLiteral("az AZ 09 [_]")), QStringLiteral("AZ AZ 09 [_]"));
    EXPECT_EQ(Ttools01::UpperText(QStringLiteral("é ß ｂ 中")), QStringLiteral("é ß ｂ 中"));
}

// Expected ReadKey result: the value, plus the key and section that follow the one asked for.
struct ReadCase {
    const char* section;
    const char* key;
    const char* value;
    const char* nextKey;
    const char* nextSection;
};

// The outputs start as "stale", so each case also proves that ReadKey overwrites every output, the
// ones it leaves empty included.
void expectReads(const KeyDocument& doc, std::initializer_list<ReadCase> cases)
{
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(QString::fromUtf8(c.section), QString::fromUtf8(c.key)).toStdString());
        QString value = QStringLiteral("stale"), nextKey = QStringLiteral("stale"), nextSection = QStringLiteral("stale");
        Ttools01::ReadKey(&doc, QString::fromUtf8(c.section), QString::fromUtf8(c.key), value, nextKey, nextSection);
        EXPECT_EQ(value, QString::fromUtf8(c.value));
        EXPECT_EQ(nextKey, QString::fromUtf8(c.nextKey));
        EXPECT_EQ(nextSection, QString::fromUtf8(c.nextSection));
    }
}

// Text before the first header or key is skipped. A value keeps its trailing blanks and runs up to
// the next key or header, joining continuation and blank lines with CRLF. nextKey is empty at the
// last key, and nextSection is the next header's name exactly as written after "#".
TEST(Ttools01ReadKey, FindsValuesAndNeighboursByNormalizedNames)
{
    const KeyDocument doc = {
        QStringLiteral("junk before any section"),
        QStringLiteral("  #files  "),
        QStringLiteral("text before the first key"),
        QStringLiteral("[ExecutedSQL]:select 1"),
        QStringLiteral("  [b ]:two  "),
        QStringLiteral("line2"),
        QString(),
        QStringLiteral("[C]:3"),
        QStringLiteral("#Other"),
        QStringLiteral("[X]:x"),
        QStringLiteral("# Spaced"),
        QStringLiteral("[S]:s"),
    };
    // An empty key reads no value but names the section's first key, upper-cased, and leaves
    // nextSection empty. A missing key still reports the next section.
    expectReads(doc, {
        {"files", "executedsql", "select 1", "b", "Other"},
        {" FILES ", "B", "two  \r\nline2\r\n", "C", "Other"},
        {"Files", "c", "3", "", "Other"},
        {"files", "", "", "EXECUTEDSQL", ""},
        {"files", "missing", "", "", "Other"},
        {"other", "x", "x", "", " Spaced"},
        {"missing", "x", "", "", ""},
        // A blank between "#" and the name keeps the header from matching.
        {"Spaced", "s", "", "", ""},
        {"", "x", "", "", ""},
    });
    EXPECT_EQ(keysOf(doc, QStringLiteral("files")),
              (QStringList{QStringLiteral("EXECUTEDSQL"), QStringLiteral("b"), QStringLiteral("C")}));
}

// Enumeration follows nextKey from key to key. It stops at a name seen before, compared without
// case, because reading "[A]" finds "[a]" again. It also stops after 1001 names, here k0 through
// k1000.
TEST(Ttools01ReadKey, EnumerationEndsAtARepeatedKeyAndAfter1001Names)
{
    const KeyDocument repeated = {"#S", "[a]:1", "[b]:2", "[A]:3", "[c]:4"};
    EXPECT_EQ(keysOf(repeated, QStringLiteral("s")), (QStringList{"A", "b"}))
        << "the walk would lead back from the repeated key to the first one's neighbour";

    KeyDocument many = {"#S"};
    for (int i = 0; i < 1100; ++i)
        many.append(QStringLiteral("[k%1]:v").arg(i));
    const QStringList keys = keysOf(many, QStringLiteral("S"));
    ASSERT_EQ(keys.size(), 1001);
    EXPECT_EQ(keys.last(), QStringLiteral("k1000"));
}

// The value of A takes in the bare "#" and the indented " a3". The line of B has a blank before
// its colon, so the key name still matches but the value keeps the rest of the line.
TEST(Ttools01ReadKey, StopLinesBareHashAndKeyLinesWithoutColon)
{
    const KeyDocument doc = {
        QStringLiteral("#S"),
        QStringLiteral("[A]:a1"),
        QStringLiteral("#"),
        QStringLiteral(" a3"),
        QStringLiteral("[B] :b1"),
        QStringLiteral("*stop"),
        QStringLiteral("after stop"),
        QStringLiteral("[Hidden]:h"),
        QStringLiteral("#T"),
        QStringLiteral("[Q]:q"),
    };
    expectReads(doc, {
        // A line that is exactly "#" is text for reading.
        {"s", "a", "a1\r\n#\r\n a3", "B", "T"},
        // Without "]:" the value starts after the line's first character.
        {"s", "b", "B] :b1", "Hidden", "T"},
        // Keys after a stop line are out of reach, but the stop line leads to the next key.
        {"s", "hidden", "", "Hidden", "T"},
        {"s", "", "", "A", ""},
        {"t", "q", "q", "", ""},
    });
}

// An empty list and a null document both clear all three outputs.
TEST(Ttools01ReadKey, EmptyOrMissingDocumentReadsNothing)
{
    const KeyDocument empty;
    expectReads(empty, {{"s", "k", "", "", ""}});
    QString value = QStringLiteral("x"), nextKey = QStringLiteral("x"), nextSection = QStringLiteral("x");
    Ttools01::ReadKey(nullptr, QStringLiteral("s"), QStringLiteral("k"), value, nextKey, nextSection);
    EXPECT_TRUE(value.isEmpty() && nextKey.isEmpty() && nextSection.isEmpty());
}

// IndexedValue must return exactly what ReadValue returns for every pair in the grid, misses
// included, with repeated keys and sections, stop lines and headers that never match. The three
// spellings of files each reach executedsql, B, " b " and c, and last reaches k, so 3*4+1 = 13
// pairs find a value.
TEST(Ttools01IndexKeys, GivesWhatReadKeyGivesForEveryName)
{
    const KeyDocument doc = {
        QStringLiteral("[Before]:no section yet"),
        QStringLiteral("  #files  "),
        QStringLiteral("text before the first key"),
        QStringLiteral("[ExecutedSQL]:select 1"),
        QStringLiteral("  [b ]:two  "),
        QStringLiteral("line2"),
        QStringLiteral("\\#escaped"),
        QStringLiteral("#"),
        QString(),
        QStringLiteral("[B]:a repeated key is out of reach"),
        QStringLiteral("[C] :no colon"),
        QStringLiteral("[]:no name"),
        QStringLiteral("*stop"),
        QStringLiteral("[Hidden]:h"),
        QStringLiteral("# Spaced"),
        QStringLiteral("[S]:s"),
        QStringLiteral("#FILES"),
        QStringLiteral("[Again]:a repeated section is out of reach"),
        QStringLiteral("#last"),
        QStringLiteral("[K]:k"),
    };
    const Ttools01::KeyIndex index = Ttools01::IndexKeys(doc);
    // (A blank section name is left out: ReadKey would take the bare "#" line for its header.)
    const QStringList sections = {"files", " FILES ", "Files", "Spaced", " Spaced", "last", "missing", ""};
    const QStringList keys = {"executedsql", "B", " b ", "c", "", "hidden", "before", "again", "s", "k", "missing"};
    int found = 0;
    for (const QString& section : sections) {
        for (const QString& key : keys) {
            const QString expected = Ttools01::ReadValue(doc, section, key);
            EXPECT_EQ(Ttools01::IndexedValue(index, section, key), expected)
                << section.toStdString() << "/" << key.toStdString();
            found += expected.isEmpty() ? 0 : 1;
        }
    }
    EXPECT_EQ(found, 3 * 4 + 1) << "the table reaches values, not only misses";
    // The leading backslash of "\#escaped" is dropped on read, the bare "#" stays as text, and the
    // empty line adds the final CRLF.
    EXPECT_EQ(Ttools01::IndexedValue(index, QStringLiteral("files"), QStringLiteral("b")),
              QStringLiteral("two  \r\nline2\r\n#escaped\r\n#\r\n"));
}

// One editing case. value and replace are ignored by the delete tests, and status is empty on
// success.
struct EditCase {
    const char* name;
    QStringList before;
    QString section;
    QString key;
    QString value;
    bool replace;
    QString status;
    QStringList after;
};

// A new key goes in front of the section's first key, and a missing section is appended with the
// name as given. An existing key is refused unless replace is set. A replace swaps the key line
// and all its continuation lines, stop and blank lines included, using the key as spelled in the
// call: "[B]:old" becomes "[b]:new".
TEST(Ttools01WriteKey, InsertsReplacesOrRefuses)
{
    const QString v = QStringLiteral("v");
    const EditCase cases[] = {
        {"new key goes directly under the header",
         {"#S", "[A]:1", "#T"}, "s", "B", v, false, "", {"#S", "[B]:v", "[A]:1", "#T"}},
        {"missing section is appended with the name as given",
         {"#S", "[A]:1"}, "New sect ", "Key", v, false, "", {"#S", "[A]:1", "#New sect ", "[Key]:v"}},
        {"existing key without replace",
         {"#S", "[A]:1", "more"}, "S", " a ", v, false, "Key has Exist!", {"#S", "[A]:1", "more"}},
        {"a stop line does not hide a key from writing",
         {"#S", "*stop", "[A]:1"}, "S", "a", v, false, "Key has Exist!", {"#S", "*stop", "[A]:1"}},
        {"replace swaps the key and all its lines in place",
         {"#S", "[A]:1", "[B]:old", "more", "*stop", "", "[C]:3", "#T"}, "S", "b", "new", true, "",
         {"#S", "[A]:1", "[b]:new", "[C]:3", "#T"}},
        {"a bare # ends the replaced key",
         {"#S", "[A]:1", "x", "#", "y"}, "S", "A", v, true, "", {"#S", "[A]:v", "#", "y"}},
        {"a multi-line value becomes one line per part",
         {"#S"}, "S", "K", "one\r\ntwo\r\n", false, "", {"#S", "[K]:one", "two", ""}},
        {"stray text under the header does not join the new value",
         {"#S", "note", "", "[A]:1"}, "S", "B", v, false, "", {"#S", "note", "", "[B]:v", "[A]:1"}},
        {"a key in another section is a different key",
         {"#S", "[A]:1", "#T", "[B]:2"}, "S", "B", v, false, "", {"#S", "[B]:v", "[A]:1", "#T", "[B]:2"}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDocument doc = c.before;
        QString status = QStringLiteral("stale");
        Ttools01::WriteKey(&doc, c.section, c.key, c.value, c.replace, status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(doc, c.after);
    }
}

// Inserting B after the note, in front of A, keeps the note out of B's value: B reads back as just
// "v" and leads on to A.
TEST(Ttools01WriteKey, StrayTextUnderHeaderStaysOutOfTheValue)
{
    KeyDocument doc = {QStringLiteral("#S"), QStringLiteral("note"), QStringLiteral("[A]:1")};
    EXPECT_EQ(Ttools01::WriteValue(doc, QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("v")), QString());
    EXPECT_EQ(Ttools01::ReadValue(doc, QStringLiteral("S"), QStringLiteral("B")), QStringLiteral("v"));
    EXPECT_EQ(keysOf(doc, QStringLiteral("S")), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
}

// Refused are names a later read could not find: empty or blank ones, ones holding "]" or a line
// break, and ones starting with "#", "[" or "*", even after blanks. A refusal sets "Option
// Failed!" and leaves the document as it was; a null document is refused too.
TEST(Ttools01WriteKey, RefusesNamesThatCannotBeFoundAgain)
{
    const KeyDocument before = {QStringLiteral("#S"), QStringLiteral("[A]:1")};
    const std::pair<const char*, const char*> refused[] = {
        {"", "k"}, {"s", ""}, {"  ", "k"}, {"s", " \t"},
        {"a]b", "k"}, {"s", "a]b"}, {"s\r\nx", "k"}, {"s\rx", "k"}, {"s", "k\n"},
        {"#s", "k"}, {" [s", "k"}, {"*s", "k"}, {"s", "#k"}, {"s", " [k"}, {"s", "*k"},
        // A header "# s" would never match the trimmed name "s".
        {" s", "k"},
    };
    for (const auto& [section, key] : refused) {
        SCOPED_TRACE(std::string(section) + "/" + key);
        KeyDocument doc = before;
        QString status;
        Ttools01::WriteKey(&doc, QString::fromUtf8(section), QString::fromUtf8(key), QStringLiteral("v"), true, status);
        EXPECT_EQ(status, kFailed);
        EXPECT_EQ(doc, before);
    }

    QString status;
    Ttools01::WriteKey(nullptr, QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"), true, status);
    EXPECT_EQ(status, kFailed);

    // Blanks around a key and after a section name are harmless.
    KeyDocument doc = before;
    // T is a new section, so it is appended; after a reload it is read back under other spellings
    // of both names.
    EXPECT_EQ(Ttools01::WriteValue(doc, QStringLiteral("T "), QStringLiteral(" k "), QStringLiteral("v")), QString());
    EXPECT_EQ(Ttools01::ReadValue(reloaded(doc), QStringLiteral("t"), QStringLiteral("K")), QStringLiteral("v"));
}

// A delete removes the key line and every line up to the next key or header, including blank and
// stop lines. A bare "#" ends the section, so a key after it is not found.
TEST(Ttools01DeleteKey, RemovesTheKeyAndItsLines)
{
    const EditCase cases[] = {
        {"continuation and blank lines up to the next key",
         {"#S", "[A]:1", "more", "", "  ", "[B]:2"}, "s", "a", {}, false, "", {"#S", "[B]:2"}},
        {"a stop line is an ordinary line here",
         {"#S", "[A]:1", "*stop", "x", "[B]:2"}, "S", "A", {}, false, "", {"#S", "[B]:2"}},
        {"the last key ends at the next header",
         {"#S", "[X]:0", "[A]:1", "x", "#T", "[A]:t"}, "S", "A", {}, false, "", {"#S", "[X]:0", "#T", "[A]:t"}},
        {"a bare # ends the section",
         {"#S", "[A]:1", "#", "[B]:2"}, "S", "B", {}, false, kFailed, {"#S", "[A]:1", "#", "[B]:2"}},
        {"missing key",
         {"#S", "[A]:1", "#T", "[B]:2"}, "S", "B", {}, false, kFailed, {"#S", "[A]:1", "#T", "[B]:2"}},
        {"missing section", {"#S", "[A]:1"}, "T", "A", {}, false, kFailed, {"#S", "[A]:1"}},
        {"empty document", {}, "S", "A", {}, false, kFailed, {}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDocument doc = c.before;
        QString status = QStringLiteral("stale");
        Ttools01::DeleteKey(&doc, c.section, c.key, status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(doc, c.after);
    }
}

// A delete removes the header and every line up to the next header, and a bare "#" counts as one.
// Names are trimmed and matched without case, but a header with a blank after "#" never matches.
TEST(Ttools01DeleteSection, RemovesUpToTheNextHeader)
{
    const QString missing = QStringLiteral("Mainstr not found!");
    const EditCase cases[] = {
        {"stop and blank lines go too",
         {"#S", "[A]:1", "*stop", "", "#T", "[B]:2"}, " s ", {}, {}, false, "", {"#T", "[B]:2"}},
        {"last section", {"[X]:0", "#S", "#T", "[B]:2", "x"}, "t", {}, {}, false, "", {"[X]:0", "#S"}},
        {"a bare # ends it", {"#S", "[A]:1", "#", "x"}, "S", {}, {}, false, "", {"#", "x"}},
        {"missing", {"#S", "[A]:1"}, "T", {}, {}, false, missing, {"#S", "[A]:1"}},
        {"header with a blank after #", {"# S", "[A]:1"}, "S", {}, {}, false, missing, {"# S", "[A]:1"}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDocument doc = c.before;
        QString status = QStringLiteral("stale");
        Ttools01::DeleteSection(&doc, c.section, status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(doc, c.after);
    }
}

// Two programs on one settings file: the later exit used to write back the whole document it read at
// start, so the other's changes were lost. Only what this run changed goes over the newer file.
TEST(Ttools01MergeChanges, OnlyThisRunsEditsGoOverTheNewerFile)
{
    // before is the document as this run read it. MergeChanges applies only the differences
    // between before and after to target and returns their count, one per key set or removed and
    // one per section added or removed: PROD plus #cat2 makes 2.
    const KeyDocument before = {"#Var", "[SQLMAX]:5", "[fetchrows]:30", "#oracle", "[ORCL]:scott", "#cat1", "[db1]:x"};
    struct Case {
        const char* name;
        KeyDocument after;  // this run's document at exit
        KeyDocument target; // the file as the other program left it
        KeyDocument merged;
        int changes;
    } cases[] = {
        {"nothing changed here: the other's edits stay",
         before,
         {"#Var", "[SQLMAX]:7", "[fetchrows]:30", "#oracle", "[ORCL]:scott", "[TEST]:tiger", "#cat1", "[db1]:x"},
         {"#Var", "[SQLMAX]:7", "[fetchrows]:30", "#oracle", "[ORCL]:scott", "[TEST]:tiger", "#cat1", "[db1]:x"},
         0},
        {"a key changed here goes over; one changed there stays",
         {"#Var", "[SQLMAX]:5", "[fetchrows]:60", "#oracle", "[ORCL]:scott", "#cat1", "[db1]:x"},
         {"#Var", "[SQLMAX]:7", "[fetchrows]:30", "#oracle", "[ORCL]:scott", "#cat1", "[db1]:x"},
         {"#Var", "[SQLMAX]:7", "[fetchrows]:60", "#oracle", "[ORCL]:scott", "#cat1", "[db1]:x"},
         1},
        {"a key changed in both: this run's value wins, with all its lines",
         {"#Var", "[SQLMAX]:5", "[fetchrows]:30", "#oracle", "[ORCL]:scott", "\\#two", "#cat1", "[db1]:x"},
         {"#Var", "[SQLMAX]:5", "[fetchrows]:30", "#oracle", "[ORCL]:sys", "#cat1", "[db1]:x"},
         {"#Var", "[SQLMAX]:5", "[fetchrows]:30", "#oracle", "[ORCL]:scott", "\\#two", "#cat1", "[db1]:x"},
         1},
        {"new keys and sections from both",
         {"#Var", "[SQLMAX]:5", "[fetchrows]:30", "#oracle", "[PROD]:app", "[ORCL]:scott", "#cat1", "[db1]:x",
          "#cat2", "[db2]:y"},
         {"#Var", "[SQLMAX]:5", "[fetchrows]:30", "#oracle", "[ORCL]:scott", "#cat1", "[db1]:x", "#cat3", "[db3]:z"},
         {"#Var", "[SQLMAX]:5", "[fetchrows]:30", "#oracle", "[PROD]:app", "[ORCL]:scott", "#cat1", "[db1]:x",
          "#cat3", "[db3]:z", "#cat2", "[db2]:y"},
         2},
        {"a key and a section removed here are removed there",
         {"#Var", "[SQLMAX]:5", "#oracle", "[ORCL]:scott"},
         {"#Var", "[SQLMAX]:5", "[fetchrows]:30", "[languageindex]:1", "#oracle", "[ORCL]:scott", "#cat1",
          "[db1]:x"},
         {"#Var", "[SQLMAX]:5", "[languageindex]:1", "#oracle", "[ORCL]:scott"},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDocument target = c.target;
        EXPECT_EQ(Ttools01::MergeChanges(before, c.after, target), c.changes);
        EXPECT_EQ(target, c.merged);
    }
}

// Every value reads back unchanged, in memory and after a save and reload, without disturbing
// its neighbours, and a later replace removes all of its lines.
TEST(Ttools01RoundTrip, AwkwardValuesSurviveSaveAndReload)
{
    // Each value is written over K and read back from the document and from its reload. It must
    // not disturb Next, Z or the key list, and writing "old" again must restore the original lines
    // exactly, so no stored line of the value is left behind.
    const KeyDocument original = {
        QStringLiteral("#S"), QStringLiteral("[K]:old"), QStringLiteral("[Next]:n"),
        QStringLiteral("#T"), QStringLiteral("[Z]:z"),
    };
    // Each value holds a line that would read as a header, a key, a stop line or an escape if
    // stored plainly, or blanks and empty lines that a careless store would lose.
    const QString values[] = {
        QString(),
        QStringLiteral("trailing blanks   "),
        QStringLiteral("#first part stays on the key line"),
        QStringLiteral("a\r\n#Section"),
        QStringLiteral("a\r\n#"),
        QStringLiteral("a\r\n  [Next]:forged"),
        QStringLiteral("a\r\n*stop\r\nafter"),
        QStringLiteral("a\r\n \t#indented"),
        QStringLiteral("a\r\n\\#already escaped"),
        QStringLiteral("a\r\n\\"),
        QStringLiteral("a\r\n\\plain backslash\r\n  \\indented backslash"),
        QStringLiteral("\r\n\r\nblank lines\r\n\r\n"),
        QStringLiteral("a   \r\n b   \r\n   "),
        QStringLiteral("中文\r\n#中\r\n[中]:x"),
    };
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        KeyDocument doc = original;
        ASSERT_EQ(Ttools01::WriteValue(doc, QStringLiteral("S"), QStringLiteral("K"), value), QString());
        for (const KeyDocument& copy : {doc, reloaded(doc)}) {
            EXPECT_EQ(Ttools01::ReadValue(copy, QStringLiteral("S"), QStringLiteral("K")), value);
            EXPECT_EQ(Ttools01::ReadValue(copy, QStringLiteral("S"), QStringLiteral("Next")), QStringLiteral("n"));
            EXPECT_EQ(Ttools01::ReadValue(copy, QStringLiteral("T"), QStringLiteral("Z")), QStringLiteral("z"));
            EXPECT_EQ(keysOf(copy, QStringLiteral("S")), (QStringList{QStringLiteral("K"), QStringLiteral("Next")}));
        }
        KeyDocument again = reloaded(doc);
        ASSERT_EQ(Ttools01::WriteValue(again, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("old")),
                  QString());
        EXPECT_EQ(again, original);
    }
}

TEST(Ttools01RoundTrip, LoneLineBreaksReadBackAsCrLf)
{
    KeyDocument doc;
    // A lone LF or CR in a value ends a line as CRLF does, so after a reload "a\nb\rc" reads back
    // as three lines joined by CRLF.
    ASSERT_EQ(Ttools01::WriteValue(doc, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("a\nb\rc")),
              QString());
    EXPECT_EQ(Ttools01::ReadValue(reloaded(doc), QStringLiteral("S"), QStringLiteral("K")),
              QStringLiteral("a\r\nb\r\nc"));
}

// Hand-written lines that merely start with a backslash keep it.
TEST(Ttools01RoundTrip, UnescapedBackslashLinesReadAsStored)
{
    // Neither line starts with a backslash right before "#", the form the index test shows being
    // unescaped, so both read back as stored.
    const KeyDocument doc = {QStringLiteral("#S"), QStringLiteral("[K]:a"), QStringLiteral("\\n"),
                             QStringLiteral("\\\\#x")};
    EXPECT_EQ(Ttools01::ReadValue(doc, QStringLiteral("S"), QStringLiteral("K")),
              QStringLiteral("a\r\n\\n\r\n\\#x"));
}

// Expected fields go after the unused slot 0; trailing slots left out are expected to be empty.
struct SplitCase {
    const char* text;
    const char* separator;
    bool trim;
    int n;
    int count;
    QStringList fields;
};

// A split fills result with n+2 slots, slot 0 empty and the fields from slot 1, and returns the
// number of fields. The expected list is padded the same way.
void expectSplits(int (*split)(const QString&, const QString&, bool, int, QStringList&),
                  std::initializer_list<SplitCase> cases)
{
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " n=" + std::to_string(c.n));
        QStringList result;
        EXPECT_EQ(split(QString::fromUtf8(c.text), QString::fromUtf8(c.separator), c.trim, c.n, result), c.count);
        ASSERT_EQ(result.size(), c.n + 2);
        QStringList expected = QStringList{QString()} + c.fields;
        while (expected.size() < c.n + 2)
            expected.append(QString());
        EXPECT_EQ(result, expected);
    }
}

// At most n+1 fields are made and the last keeps the rest of the text: n=1 on "a,b,c" gives "a"
// and "b,c", and n=0 gives the whole text. A trailing separator adds no field, a leading or
// doubled one gives an empty field, and blanks trimmed away leave zero fields.
TEST(Ttools01Split, PlainFields)
{
    expectSplits(&Ttools01::SplitFields, {
        {",English,Chinese", ",", false, 10, 3, {"", "English", "Chinese"}},
        {"a,b", ",", false, 1, 2, {"a", "b"}},
        {"a,b,", ",", false, 5, 2, {"a", "b"}},
        {"a,,b", ",", false, 5, 3, {"a", "", "b"}},
        {"a,b,c", ",", false, 1, 2, {"a", "b,c"}},
        {"a,b", ",", false, 0, 1, {"a,b"}},
        {" a , b ", ",", true, 5, 2, {"a", "b"}},
        {" a , b ", ",", false, 5, 2, {" a ", " b "}},
        {"a::b::c", "::", false, 2, 3, {"a", "b", "c"}},
        {"abc", "", false, 3, 1, {"abc"}},
        {"  ", ",", true, 2, 0, {}},
    });
}

// Quotes keep separators inside one field, and a doubled quote stands for one quote. An unclosed
// quote stays as text, and with n=1 the remaining text keeps its quotes unprocessed.
TEST(Ttools01Split, QuotedFields)
{
    expectSplits(&Ttools01::SplitQuotedFields, {
        {",\"A, B\",\"C\"", ",", false, 10, 3, {"", "A, B", "C"}},
        {"\"a\"\"b\",c", ",", false, 5, 2, {"a\"b", "c"}},
        {"\"a,b\"", ",", false, 5, 1, {"a,b"}},
        {"x,\"y", ",", false, 5, 2, {"x", "\"y"}},
        {"a,\"b,c\",d", ",", false, 1, 2, {"a", "\"b,c\",d"}},
        {"\" a \", b ", ",", true, 5, 2, {"a", "b"}},
        // Without quotes, or with a quote as separator, it splits plainly.
        {",English,Chinese", ",", false, 10, 3, {"", "English", "Chinese"}},
        {"a\"b", "\"", false, 5, 2, {"a", "b"}},
    });
}

// Empty text returns 0 and leaves result untouched. n = 1000000 still gives 60002 slots, so the
// field count is capped. A negative n returns -1 and leaves a non-empty first entry in result.
TEST(Ttools01Split, EmptyTextCapAndBadCount)
{
    for (auto split : {&Ttools01::SplitFields, &Ttools01::SplitQuotedFields}) {
        QStringList result = {QStringLiteral("untouched")};
        EXPECT_EQ(split(QString(), QStringLiteral(","), false, 5, result), 0);
        EXPECT_EQ(result, QStringList{QStringLiteral("untouched")});

        EXPECT_EQ(split(QStringLiteral("\"a\",b"), QStringLiteral(","), false, 1000000, result), 2);
        EXPECT_EQ(result.size(), 60002);

        EXPECT_EQ(split(QStringLiteral("a,b"), QStringLiteral(","), false, -1, result), -1);
        ASSERT_FALSE(result.isEmpty());
        EXPECT_FALSE(result.at(0).isEmpty());
    }
}
