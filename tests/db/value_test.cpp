/*
 * Tests db::Value, a typed cell holding null, text, bytes, exact number text, a 64-bit integer, a
 * double, or a date-time with optional nanoseconds and UTC offset. The cases check each kind's
 * type, text and UTF-8 bytes, number formatting into a caller's buffer, copies and moves, and heap
 * blocks shared between copies. They also check texts stored in a TextArena that outlive it and
 * are released on another thread, conversions and equality, and dates that keep their clock
 * reading whatever the local time zone. Short content sits inside the value and longer content on
 * the heap; inlineEdge and heapEdge lie on either side of that limit, at 14 and 15 bytes.
 */
#include "db/textarena.h"
#include "db/value.h"

#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <thread>
#include <vector>
#include <time.h>

using db::Value;

namespace {

// One value with its expected type and text. toString gives the text and toBytes its UTF-8 form,
// so both a null value and an empty text give empty results.
struct TextCase {
    const char* label;
    Value value;
    Value::Type type;
    QString text;
};

class ValueText : public testing::TestWithParam<TextCase> {};

TEST_P(ValueText, keepsTypeAndText)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(c.value.type(), c.type);
    EXPECT_EQ(c.value.toString(), c.text);
    EXPECT_EQ(c.value.toBytes(), c.text.toUtf8());
    // Writers format numbers in place: the same text, and nothing for other types.
    char buffer[Value::NumberTextMax];
    // Only Integer and Float are formatted here. A Number keeps its exact text as stored, so
    // numberText gives nothing for it, as it does for dates and text.
    const bool number = c.type == Value::Type::Integer || c.type == Value::Type::Float;
    EXPECT_EQ(c.value.numberText(buffer).toByteArray(), number ? c.text.toUtf8() : QByteArray());
    // Copies and moves keep the value, inline or on the heap.
    Value copy = c.value;
    EXPECT_EQ(copy, c.value);
    Value moved = std::move(copy);
    EXPECT_EQ(moved, c.value);
    // A moved-from value is left null.
    EXPECT_TRUE(copy.isNull());
}

// 200 ASCII characters plus one CJK character of three UTF-8 bytes, so the text lands on the heap
// and includes a multi-byte character.
const QString longText = QString(200, u'x') + QStringLiteral("终");

// 0.1 prints in its shortest form and 1e300 as "1e+300". 123456789 ns shows nine digits, 500000 ns
// shows "000500" as microseconds, and 10000000 ns shows ".010" as milliseconds. A zero offset
// still prints "+00:00", unlike a missing offset. An invalid date-time or a fraction of 1000000000
// ns gives Null.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueText,
    testing::Values(
        TextCase{"null", Value(), Value::Type::Null, QString()},
        TextCase{"emptyText", Value::fromText(QString()), Value::Type::Text, QString()},
        TextCase{"inlineEdge", Value::fromText(QStringLiteral("fourteen bytes")), Value::Type::Text,
                 QStringLiteral("fourteen bytes")},
        TextCase{"heapEdge", Value::fromText(QStringLiteral("fifteen bytes!!")), Value::Type::Text,
                 QStringLiteral("fifteen bytes!!")},
        TextCase{"wide", Value::fromText(longText), Value::Type::Text, longText},
        TextCase{"exactNumber", Value::fromNumberText("123456789012345678901234567890.000001"),
                 Value::Type::Number, QStringLiteral("123456789012345678901234567890.000001")},
        TextCase{"integer", Value::fromInteger(-9223372036854775807LL), Value::Type::Integer,
                 QStringLiteral("-9223372036854775807")},
        TextCase{"floatShortest", Value::fromFloat(0.1), Value::Type::Float, QStringLiteral("0.1")},
        TextCase{"floatLarge", Value::fromFloat(1e300), Value::Type::Float, QStringLiteral("1e+300")},
        TextCase{"integerSmallest", Value::fromInteger(std::numeric_limits<qint64>::min()), Value::Type::Integer,
                 QStringLiteral("-9223372036854775808")},
        TextCase{"floatLongestText", Value::fromFloat(-2.2250738585072014e-308), Value::Type::Float,
                 QStringLiteral("-2.2250738585072014e-308")},
        TextCase{"date", Value::fromDateTime(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58))),
                 Value::Type::DateTime, QStringLiteral("2024-02-29 23:59:58")},
        TextCase{"dateBeforeEpoch", Value::fromDateTime(QDateTime(QDate(1899, 12, 31), QTime(0, 0, 1))),
                 Value::Type::DateTime, QStringLiteral("1899-12-31 00:00:01")},
        TextCase{"invalidDateIsNull", Value::fromDateTime(QDateTime()), Value::Type::Null, QString()},
        TextCase{"nanoseconds",
                 Value::fromTimestamp(QDateTime(QDate(2024, 3, 1), QTime(8, 0, 1)), 123456789), Value::Type::DateTime,
                 QStringLiteral("2024-03-01 08:00:01.123456789")},
        TextCase{"microsecondsTrimmed", Value::fromTimestamp(QDateTime(QDate(2024, 3, 1), QTime(8, 0, 1)), 500000),
                 Value::Type::DateTime, QStringLiteral("2024-03-01 08:00:01.000500")},
        TextCase{"offsetWithoutFraction",
                 Value::fromTimestamp(QDateTime(QDate(2024, 3, 1), QTime(8, 0, 1)), 0, 5 * 60 + 30),
                 Value::Type::DateTime, QStringLiteral("2024-03-01 08:00:01 +05:30")},
        TextCase{"negativeOffsetAndFraction",
                 Value::fromTimestamp(QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59)), 10000000, -(3 * 60 + 30)),
                 Value::Type::DateTime, QStringLiteral("1969-12-31 23:59:59.010 -03:30")},
        TextCase{"zeroOffsetIsShown", Value::fromTimestamp(QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 0, 0),
                 Value::Type::DateTime, QStringLiteral("2024-03-01 00:00:00 +00:00")},
        TextCase{"fractionOutOfRangeIsNull", Value::fromTimestamp(QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 1000000000),
                 Value::Type::Null, QString()}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.label); });

TEST(Value, bytesSurviveExactlyIncludingInvalidUtf8)
{
    // The length 15 is passed explicitly so the embedded zero byte does not end the array.
    // Repeating it 100 times gives 1500 bytes, far past inline storage.
    const QByteArray bytes("\xff\xfe\x00\x01 not text \xc3", 15);
    for (const QByteArray& b : {bytes, bytes.repeated(100)}) {
        const Value v = Value::fromBytes(b);
        EXPECT_EQ(v.type(), Value::Type::Bytes);
        EXPECT_EQ(v.toBytes(), b);
        // fromUtf8 builds a text value yet gives back the exact bytes, invalid sequences included.
        const Value t = Value::fromUtf8(b);
        EXPECT_EQ(t.toBytes(), b) << "text keeps bytes that are not valid UTF-8";
    }
}

// After b = a both share a's heap block. Giving a an integer drops its share while b keeps the
// block alive, and an integer uses no heap, so a.heapSize() ends at 0.
TEST(Value, assignmentReleasesAndSharesHeapBlocks)
{
    Value a = Value::fromText(QString(100, u'a'));
    Value b = Value::fromText(QString(100, u'b'));
    EXPECT_GT(a.heapSize(), 100);
    b = a;
    EXPECT_EQ(b.toString(), QString(100, u'a'));
    a = Value::fromInteger(5);
    EXPECT_EQ(b.toString(), QString(100, u'a')) << "the shared block outlives the first owner";
    b = b; // self-assignment keeps the value
    EXPECT_EQ(b.toString(), QString(100, u'a'));
    EXPECT_EQ(a.heapSize(), 0);
}

// Texts of a fetch live in their arena's pages. A value copied out of a result keeps its text after the
// arena is gone, and copies may be dropped on another thread than the one that filled the arena.
TEST(Value, textsInAnArenaOutliveItAndLeaveOnAnyThread)
{
    // Just too long to keep inside a value; filling many pages; too long for a page (the heap takes it).
    const qsizetype lengths[] = {15, 100, 4000, 200000};
    auto arena = std::make_unique<db::TextArena>();
    std::vector<Value> made;
    std::vector<QByteArray> texts;
    for (int i = 0; i < 6000; ++i) {
        // Lengths cycle through the four sizes plus 0 to 6, and the index suffix makes each text
        // distinct: i = 5 gives 105 copies of 'f' followed by "5". Every fifth value is bytes and
        // the rest are text, all placed in the arena.
        const qsizetype length = lengths[i % 4] + i % 7;
        texts.push_back(QByteArray(length, char('a' + i % 26)) + QByteArray::number(i));
        made.push_back(i % 5 == 0 ? Value::fromBytes(texts.back(), arena.get())
                                  : Value::fromUtf8(texts.back(), arena.get()));
    }
    // The copies are taken while the arena lives. The arena is then destroyed and the originals
    // are cleared on another thread, yet each copy must still read its bytes and report at least
    // their size as heap use.
    std::vector<Value> copies(made.begin(), made.end());
    arena.reset();
    std::thread([&made] { made.clear(); }).join();
    ASSERT_EQ(copies.size(), texts.size());
    for (size_t i = 0; i < copies.size(); ++i) {
        ASSERT_EQ(copies[i].toBytes(), texts[i]) << i;
        EXPECT_GE(copies[i].heapSize(), texts[i].size()) << i;
    }
    // Shrinking keeps the first 3000 copies. last copies index 2999 and must keep its text after
    // every other copy is gone.
    copies.resize(copies.size() / 2);
    Value last = copies.back();
    copies.clear();
    EXPECT_EQ(last.toBytes(), texts[texts.size() / 2 - 1]);

    // A first text longer than an arena's first page, and more after it.
    for (const qsizetype first : {qsizetype(70000), qsizetype(120000)}) {
        db::TextArena fresh;
        const QByteArray big(first, 'b');
        const Value a = Value::fromUtf8(big, &fresh);
        const Value b = Value::fromUtf8(QByteArray(3000, 'c'), &fresh);
        EXPECT_EQ(a.toBytes(), big);
        EXPECT_EQ(b.toBytes(), QByteArray(3000, 'c'));
    }
}

// Number text converts to an integer and padded text to a float. Non-numeric text and null report
// failure through ok. "yyyy-MM-dd HH:mm:ss" text parses to a UTC date-time, and equal content of
// different types compares unequal.
TEST(Value, conversions)
{
    bool ok = false;
    EXPECT_EQ(Value::fromNumberText("42").toInteger(&ok), 42);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(Value::fromText(QStringLiteral(" 2.5 ")).toFloat(&ok), 2.5);
    EXPECT_TRUE(ok);
    Value::fromText(QStringLiteral("abc")).toFloat(&ok);
    EXPECT_FALSE(ok);
    Value().toInteger(&ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Value::fromText(QStringLiteral("2024-01-02 03:04:05")).toDateTime(&ok),
              QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_TRUE(ok);
    EXPECT_NE(Value::fromInteger(1), Value::fromNumberText("1")) << "equality is by type and content";

    const QDateTime withFraction(QDate(2024, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
    // The 678 ms are kept: shown as ".678" and read back equal.
    const Value stamp = Value::fromDateTime(withFraction);
    EXPECT_EQ(stamp.toString(), QStringLiteral("2024-01-02 03:04:05.678")) << "a fraction is shown when there is one";
    EXPECT_EQ(stamp.toDateTime(), withFraction);

    // An offset makes the value a point in time; the same clock reading at another offset is another value.
    const Value zoned = Value::fromTimestamp(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), 678000000, 60);
    EXPECT_EQ(zoned.toDateTime(), withFraction.addSecs(-3600));
    EXPECT_EQ(zoned.toDateTime().offsetFromUtc(), 3600);
    EXPECT_EQ(zoned.utcOffsetMinutes(), 60);
    EXPECT_EQ(zoned.nanoseconds(), 678000000u);
    EXPECT_NE(zoned, stamp);
    EXPECT_NE(zoned, Value::fromTimestamp(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), 678000000, 0));
    EXPECT_NE(stamp, Value::fromTimestamp(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), 678000001));
    // A value made without an offset reports none.
    EXPECT_FALSE(stamp.utcOffsetMinutes().has_value());
}

// Runs the body with the process's local time zone set to `zone`, then restores it.
class LocalZone {
public:
    // Saves TZ and whether it was set at all, so the destructor can tell an unset variable from an
    // empty one. tzset makes the C library's local time follow each change.
    explicit LocalZone(const char* zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

// A database date has no time zone: an hour that local time skips (or repeats) at a daylight-saving change
// is still an ordinary value, kept, shown and parsed as it is.
TEST(Value, datesInALocalTimeGapKeepTheirHour)
{
    LocalZone zone("America/New_York"); // 2024-03-10 02:00-03:00 does not exist there
    const QDate day(2024, 3, 10);
    // Built in UTC, so the hour that local time skips is an ordinary value. Its text, its time,
    // parsing it back and formatting again must all keep 02:30.
    const Value stored = Value::fromDateTime(QDateTime(day, QTime(2, 30), Qt::UTC));
    EXPECT_EQ(stored.toString(), QStringLiteral("2024-03-10 02:30:00"));
    EXPECT_EQ(stored.toDateTime().time(), QTime(2, 30));
    bool ok = false;
    const QDateTime parsed = Value::fromText(QStringLiteral("2024-03-10 02:30:00")).toDateTime(&ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(parsed.date(), day);
    EXPECT_EQ(parsed.time(), QTime(2, 30));
    EXPECT_EQ(Value::fromDateTime(parsed).toString(), QStringLiteral("2024-03-10 02:30:00"));
}

} // namespace
