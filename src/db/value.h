#pragma once
// One cell of a result set or one parameter value: NULL, text, exact number, integer, float, date-time or
// bytes, in 16 bytes. A date-time keeps nanoseconds and, when it has one, its offset from UTC. Short texts live inside the value; longer ones in a shared, immutable heap block.
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <cstring>
#include <optional>

namespace db {

class TextArena;

class Value {
public:
    enum class Type : quint8 { Null, Text, Number, Integer, Float, DateTime, Bytes };

    Value() noexcept { m_d[0] = quint8(Type::Null); m_d[1] = 0; }
    Value(const Value& other) noexcept;
    Value(Value&& other) noexcept
    {
        std::memcpy(m_d, other.m_d, sizeof m_d);
        other.m_d[0] = quint8(Type::Null);
        other.m_d[1] = 0;
    }
    Value& operator=(const Value& other) noexcept;
    Value& operator=(Value&& other) noexcept;
    ~Value()
    {
        if (m_d[1] == HeapMarker)
            release();
    }

    static Value fromText(const QString& text);
    // UTF-8 text as the drivers deliver it; bytes that are not valid UTF-8 are kept as they are. A text
    // too long to keep inside the value goes into `arena` when one is given (a fetch's), else the heap.
    static Value fromUtf8(QByteArrayView utf8, TextArena* arena = nullptr);
    // An exact decimal number kept as its text, e.g. Oracle NUMBER "0.1" or "123456789012345678901234567890".
    static Value fromNumberText(QByteArrayView digits, TextArena* arena = nullptr);
    static Value fromInteger(qint64 number);
    static Value fromFloat(double number);
    // A calendar date and time without time zone; an invalid one gives NULL. toDateTime() gives it back in
    // UTC, where every hour exists, so no local daylight-saving change can shift or void it.
    static Value fromDateTime(const QDateTime& dateTime);
    // A TIMESTAMP: the date and whole seconds of `dateTime` as it reads, `nanoseconds` beyond them, and for a
    // TIMESTAMP WITH (LOCAL) TIME ZONE the offset of that clock from UTC in minutes. Invalid gives NULL.
    static Value fromTimestamp(const QDateTime& dateTime, quint32 nanoseconds,
                               std::optional<int> utcOffsetMinutes = std::nullopt);
    static Value fromBytes(QByteArrayView bytes, TextArena* arena = nullptr);

    Type type() const { return Type(m_d[0]); }
    bool isNull() const { return type() == Type::Null; }

    // The text of the value: NULL is empty, numbers exact, dates "yyyy-MM-dd hh:mm:ss" followed by the
    // fraction of a second when it is not zero (".123", ".123456", ".123456789") and the offset when there
    // is one (" +05:30").
    QString toString() const;
    // The raw bytes of text, number text and bytes; the UTF-8 of toString() otherwise.
    QByteArray toBytes() const;
    // Text, number text and bytes without a copy; empty for other types.
    QByteArrayView data() const;
    // The text of an integer or float, as toString() gives it, written into `buffer` with no heap memory:
    // writers turn millions of numbers into text. Empty for other types.
    static constexpr int NumberTextMax = 32;
    QByteArrayView numberText(char (&buffer)[NumberTextMax]) const;
    qint64 toInteger(bool* ok = nullptr) const;
    double toFloat(bool* ok = nullptr) const;
    // A date-time with an offset comes back at that offset, one without in UTC (see fromDateTime).
    QDateTime toDateTime(bool* ok = nullptr) const;
    // A date-time's fraction of a second and its offset from UTC; 0 and none for other values.
    quint32 nanoseconds() const;
    std::optional<int> utcOffsetMinutes() const;

    // Bytes of heap memory this value holds beyond its own 16 (shared blocks counted in full).
    qsizetype heapSize() const;

    friend bool operator==(const Value& a, const Value& b);
    friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

    // Date-time values count seconds from this Julian day's midnight.
    static constexpr qint64 EpochJulianDay = 2440588; // 1970-01-01

private:
    static constexpr int InlineCapacity = 14;
    static constexpr quint8 HeapMarker = 0xFF;
    static constexpr quint8 HasOffset = 1; // a date-time's flag in [1]
    struct Block;

    static Value fromRaw(Type type, QByteArrayView bytes, TextArena* arena);
    qint64 payload() const;
    QString dateTimeText() const;
    void setPayload(qint64 bits);
    Block* block() const;
    void release() noexcept;

    // [0] type, [1] inline length or HeapMarker, [2..15] inline bytes; or [8..15] integer, float bits,
    // or the heap block pointer; or for a date-time [1] flags, [2..5] nanoseconds, [6..7] offset minutes and
    // [8..15] seconds.
    alignas(8) unsigned char m_d[16];
};

static_assert(sizeof(Value) == 16);

} // namespace db
