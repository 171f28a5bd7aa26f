/*
 * Tests reading DBMS_OUTPUT lines in batches, the ENABLE and DISABLE calls, and parsing the
 * buffer-size box, all against a scripted driver with a session opened on it. Each answerBatch
 * call queues one answer for the read block, and the last one queued keeps being given. ReadLines
 * appends to the list it is handed, asks for a batch size through the "want" bind, and reads "got"
 * and the "lines" cursor back.
 */
#include "common/scripteddriver.h"
#include "db/dberror.h"
#include "db/session.h"
#include "db/storedproc.h"
#include "worksheet/serveroutput.h"

#include <gtest/gtest.h>

namespace {

// Empty strings become NULL rows, as the server returns printed empty lines. The field layout is
// borrowed from a one-row table built only for its fields.
ScriptedDriver::Result linesCursor(const QStringList& lines)
{
    QList<QList<db::Value>> rows;
    for (const QString& line : lines)
        rows.append({line.isEmpty() ? db::Value() : db::Value::fromText(line)});
    ScriptedDriver::Result result;
    result.fields = ScriptedDriver::table({"LINE_TEXT"}, {{db::Value::fromText("x")}}).fields;
    result.rows = rows;
    return result;
}

class ServerOutput : public ::testing::Test {
protected:
    ServerOutput() { session.open(); }

    // One batch as GET_LINES hands it back: the count and the lines.
    void answerBatch(const QStringList& lines)
    {
        ScriptedDriver::Answer& a = driver.on(QString::fromLatin1(serveroutput::kReadBlock));
        a.outValues.insert("got", db::Value::fromInteger(lines.size()));
        a.cursors.insert("lines", linesCursor(lines));
    }

    ScriptedDriver driver;
    db::Session session;
};

} // namespace

// Lines come a batch a round trip; a printed empty line (NULL from the server) is a line, and reading
// ends on the short batch that tells nothing more is buffered, not on an empty line.
TEST_F(ServerOutput, ReadsInBatchesUntilTheServerHasNoMore)
{
    // A full batch of four lines, the second of them empty.
    QStringList first;
    for (int i = 0; i < 4; ++i)
        first << (i == 1 ? QString() : QStringLiteral("line %1").arg(i));
    answerBatch(first);
    answerBatch({"", "", "last"});
    answerBatch({}); // given from here on

    QStringList lines{"kept"};
    int roundTrips = 0;
    // Asking for 4: the first batch returns 4, so another is read. The second returns 3, which is
    // fewer than asked, so reading stops after 2 round trips. "kept" stays at the front because
    // lines are appended.
    serveroutput::ReadLines(session, lines, 4, &roundTrips);
    EXPECT_EQ(lines, QStringList({"kept", "line 0", "", "line 2", "line 3", "", "", "last"}));
    EXPECT_EQ(roundTrips, 2);
    ASSERT_EQ(driver.transcript().size(), 2);
    EXPECT_EQ(driver.transcript().at(0).binds.value("want").toInteger(), 4);

    // Nothing buffered: one round trip, no lines.
    driver.clearTranscript();
    lines.clear();
    // With no size given, the request uses BatchLines, and the repeated empty answer ends the read
    // at once.
    serveroutput::ReadLines(session, lines);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(driver.transcript().size(), 1);
    EXPECT_EQ(driver.transcript().at(0).binds.value("want").toInteger(), serveroutput::BatchLines);
}

TEST_F(ServerOutput, AFailureKeepsTheLinesReadBeforeIt)
{
    answerBatch({"a", "b"});
    // The second read fails. Two of two lines came first, so a second read was needed and hit the
    // error.
    driver.on(QString::fromLatin1(serveroutput::kReadBlock)).error = "ORA-04068: existing state of packages has been discarded";
    QStringList lines;
    EXPECT_THROW(serveroutput::ReadLines(session, lines, 2), db::Error);
    EXPECT_EQ(lines, QStringList({"a", "b"}));
}

TEST_F(ServerOutput, EnableSendsTheBoxSizeOrNoLimit)
{
    db::StoredProc proc(&session);
    driver.setStrict(false);
    // A size is bound as P1, no size binds NULL, and DISABLE takes no bind.
    serveroutput::Enable(proc, 20000);
    serveroutput::Enable(proc, std::nullopt);
    serveroutput::Disable(proc);
    const QStringList expected{R"(BEGIN "SYS"."DBMS_OUTPUT"."ENABLE"("BUFFER_SIZE" => :P1); END;)",
                               R"(BEGIN "SYS"."DBMS_OUTPUT"."ENABLE"("BUFFER_SIZE" => :P1); END;)",
                               R"(BEGIN "SYS"."DBMS_OUTPUT"."DISABLE"; END;)"};
    EXPECT_EQ(driver.sentTexts(), expected);
    EXPECT_EQ(driver.transcript().at(0).binds.value("P1").toInteger(), 20000);
    EXPECT_TRUE(driver.transcript().at(1).binds.value("P1").isNull());
}

TEST(ServerOutputBox, SizesAndDefaults)
{
    struct Case {
        const char* text;
        bool ok;
        std::optional<qint64> size;
    };
    // Spaces are trimmed, "unlimited" is matched in either case, empty means unlimited, and unit
    // suffixes and exponents are rejected.
    const Case cases[] = {{"20000", true, 20000}, {" 1000000 ", true, 1000000}, {"unlimited", true, std::nullopt},
                          {"UNLIMITED", true, std::nullopt}, {"", true, std::nullopt}, {"20k", false, std::nullopt},
                          {"1e6", false, std::nullopt}};
    for (const Case& c : cases) {
        // Presetting 7 would catch a successful parse that left the size untouched. After a
        // failure the size is not checked.
        std::optional<qint64> size = 7;
        EXPECT_EQ(serveroutput::ParseBufferSize(c.text, size), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(size, c.size) << c.text;
        }
    }
    // Versions compare as numbers, not text: "9" gives 20000 although it sorts after "11" as a
    // string, and 11 and above give "unlimited".
    EXPECT_EQ(serveroutput::DefaultBufferText("9"), "20000");
    EXPECT_EQ(serveroutput::DefaultBufferText("10"), "20000");
    EXPECT_EQ(serveroutput::DefaultBufferText("11"), "unlimited");
    EXPECT_EQ(serveroutput::DefaultBufferText("19"), "unlimited");
}
