/*
 * Implements the 16-byte cell. Byte 0 holds the type and byte 1 an inline length, the heap marker
 * or date-time flags. Texts, number texts and bytes of up to 14 bytes are copied inline. Longer
 * ones go into a reference-counted Block, placed in a TextArena page when one is passed and on the
 * heap otherwise, and copies share that block. Integers, float bits and date-time seconds sit in
 * bytes 8..15, and a date-time keeps its nanoseconds and optional offset in bytes 2..7. The
 * conversions read each stored form back, parsing text when a number or date is asked of it.
 */
#include "db/value.h"

#include "base/datetimetext.h"
#include "db/textarena.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>

namespace db {

// A header placed right before the bytes it describes; bytes() points just past it.
struct Value::Block {
    std::atomic<int> ref;
    // TextArena never hands out offset 0, so 0 can mark a heap block.
    quint32 inArena; // the block's place in its arena page, or 0 for a block of its own on the heap
    qsizetype size;
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
};
static_assert(sizeof(std::atomic<int>) == 4);

Value::Value(const Value& other) noexcept
{
    std::memcpy(m_d, other.m_d, sizeof m_d);
    // Relaxed ordering is enough for the increment, because the value being copied already holds a
    // reference that keeps the block alive.
    if (Block* b = block())
        b->ref.fetch_add(1, std::memory_order_relaxed);
}

Value& Value::operator=(const Value& other) noexcept
{
    if (this != &other) {
        // The copy takes its reference before the move releases the old one. Assigning a value
        // that shares this value's block therefore never drops the count to zero in between.
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this != &other) {
        // The old block is let go before its pointer is overwritten.
        release();
        std::memcpy(m_d, other.m_d, sizeof m_d);
        // Resetting byte 1 as well makes the source's destructor skip release().
        other.m_d[0] = quint8(Type::Null);
        other.m_d[1] = 0;
    }
    return *this;
}

void Value::release() noexcept
{
    if (Block* b = block()) {
        // acq_rel makes the writes of every earlier owner visible to the thread that frees the
        // block.
        if (b->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // inArena is read before the header is destroyed; TextArena::release steps back offset
            // × 8 bytes from the block to find its page.
            const quint32 inArena = b->inArena;
            b->~Block();
            if (inArena)
                TextArena::release(b, inArena);
            else
                ::operator delete(b);
        }
    }
    m_d[0] = quint8(Type::Null);
    m_d[1] = 0;
}

// Only texts, number texts and bytes ever carry the heap marker.
Value::Block* Value::block() const
{
    // Byte 1 is at most 14 as an inline length and 0 or 1 as date-time flags, so the marker cannot
    // be mistaken for either.
    if (m_d[1] != HeapMarker)
        return nullptr;
    Block* b;
    std::memcpy(&b, m_d + 8, sizeof b);
    return b;
}

qint64 Value::payload() const
{
    qint64 bits;
    std::memcpy(&bits, m_d + 8, sizeof bits);
    return bits;
}

void Value::setPayload(qint64 bits)
{
    std::memcpy(m_d + 8, &bits, sizeof bits);
}

Value Value::fromRaw(Type type, QByteArrayView bytes, TextArena* arena)
{
    Value v;
    v.m_d[0] = quint8(type);
    // Up to 14 bytes fit in bytes 2..15: "0.1" is stored inline with length 3, while a 15-byte
    // text goes into a block.
    if (bytes.size() <= InlineCapacity) {
        v.m_d[1] = quint8(bytes.size());
        if (!bytes.isEmpty())
            std::memcpy(v.m_d + 2, bytes.data(), size_t(bytes.size()));
        return v;
    }
    const size_t size = sizeof(Block) + size_t(bytes.size());
    quint32 inArena = 0;
    // The arena returns nullptr for a size above its largest text or when page memory fails.
    // inArena then stays 0, and the block comes from the heap.
    void* raw = arena ? arena->allocate(size, inArena) : nullptr;
    if (!raw)
        raw = ::operator new(size);
    // The count starts at 1, the reference held by v.
    Block* b = new (raw) Block{{1}, inArena, bytes.size()};
    std::memcpy(b->bytes(), bytes.data(), size_t(bytes.size()));
    v.m_d[1] = HeapMarker;
    std::memcpy(v.m_d + 8, &b, sizeof b);
    return v;
}

Value Value::fromText(const QString& text)
{
    // Texts from a QString never use an arena.
    return fromRaw(Type::Text, text.toUtf8(), nullptr);
}

Value Value::fromUtf8(QByteArrayView utf8, TextArena* arena)
{
    return fromRaw(Type::Text, utf8, arena);
}

Value Value::fromNumberText(QByteArrayView digits, TextArena* arena)
{
    return fromRaw(Type::Number, digits, arena);
}

Value Value::fromBytes(QByteArrayView bytes, TextArena* arena)
{
    return fromRaw(Type::Bytes, bytes, arena);
}

Value Value::fromInteger(qint64 number)
{
    Value v;
    v.m_d[0] = quint8(Type::Integer);
    v.setPayload(number);
    return v;
}

Value Value::fromFloat(double number)
{
    Value v;
    v.m_d[0] = quint8(Type::Float);
    qint64 bits;
    std::memcpy(&bits, &number, sizeof bits);
    v.setPayload(bits);
    return v;
}

Value Value::fromDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return {};
    // The milliseconds become nanoseconds (250 ms gives 250000000), and no offset is stored.
    return fromTimestamp(dateTime, quint32(dateTime.time().msec()) * 1000000u);
}

Value Value::fromTimestamp(const QDateTime& dateTime, quint32 nanoseconds, std::optional<int> utcOffsetMinutes)
{
    if (!dateTime.isValid() || nanoseconds > 999999999u)
        return {};
    Value v;
    v.m_d[0] = quint8(Type::DateTime);
    // An offset of 0 minutes with the flag set is kept apart from no offset at all.
    v.m_d[1] = utcOffsetMinutes ? HasOffset : 0;
    std::memcpy(v.m_d + 2, &nanoseconds, sizeof nanoseconds);
    const qint16 offset = qint16(utcOffsetMinutes.value_or(0));
    std::memcpy(v.m_d + 6, &offset, sizeof offset);
    // The seconds count from 1970-01-01 00:00 of the date and clock as they read, whatever the
    // QDateTime's zone; the milliseconds are cut off because the fraction lives in the
    // nanoseconds. For example, 1970-01-02 00:00:30 gives 86400 + 30 = 86430.
    const qint64 days = dateTime.date().toJulianDay() - EpochJulianDay;
    v.setPayload(days * 86400 + dateTime.time().msecsSinceStartOfDay() / 1000);
    return v;
}

quint32 Value::nanoseconds() const
{
    // For other types bytes 2..5 hold inline data, so reading them is guarded by type.
    if (type() != Type::DateTime)
        return 0;
    quint32 n;
    std::memcpy(&n, m_d + 2, sizeof n);
    return n;
}

std::optional<int> Value::utcOffsetMinutes() const
{
    if (type() != Type::DateTime || !(m_d[1] & HasOffset))
        return std::nullopt;
    qint16 offset;
    std::memcpy(&offset, m_d + 6, sizeof offset);
    return offset;
}

QByteArrayView Value::data() const
{
    const Type t = type();
    // Integer, Float, DateTime and Null give an empty view.
    if (t != Type::Text && t != Type::Number && t != Type::Bytes)
        return {};
    if (Block* b = block())
        return QByteArrayView(b->bytes(), b->size);
    return QByteArrayView(reinterpret_cast<const char*>(m_d + 2), m_d[1]);
}

QByteArrayView Value::numberText(char (&buffer)[NumberTextMax]) const
{
    // res.ptr starts at buffer, so other types give an empty view. Without a format, to_chars
    // writes the shortest text that reads back as the same double, so 0.1 gives "0.1".
    std::to_chars_result res{buffer, {}};
    if (type() == Type::Integer)
        res = std::to_chars(buffer, buffer + NumberTextMax, payload());
    else if (type() == Type::Float)
        res = std::to_chars(buffer, buffer + NumberTextMax, toFloat());
    return QByteArrayView(buffer, res.ptr - buffer);
}

QString Value::toString() const
{
    switch (type()) {
    case Type::Null:
        return {};
    case Type::Text:
    case Type::Number:
    case Type::Bytes:
        // Bytes are decoded as UTF-8 too.
        return QString::fromUtf8(data());
    case Type::Integer:
    case Type::Float: {
        char buffer[NumberTextMax];
        return QString::fromLatin1(numberText(buffer));
    }
    case Type::DateTime:
        return dateTimeText();
    }
    return {};
}

QString Value::dateTimeText() const
{
    QString text = datetimetext::format(toDateTime());
    if (quint32 fraction = nanoseconds()) {
        // Whole groups of three digits: milliseconds, microseconds or nanoseconds, as far as they go.
        int digits = 9;
        // The fraction is never 0 here, so the loop ends. 120000000 becomes 120 with 3 digits and
        // gives ".120"; 123456000 gives ".123456".
        while (fraction % 1000 == 0) {
            fraction /= 1000;
            digits -= 3;
        }
        text += u'.' + QStringLiteral("%1").arg(fraction, digits, 10, QLatin1Char('0'));
    }
    if (const std::optional<int> offset = utcOffsetMinutes()) {
        // An offset of -330 gives " -05:30".
        const int minutes = std::abs(*offset);
        text += QStringLiteral(" %1%2:%3")
                    .arg(QChar(*offset < 0 ? u'-' : u'+'))
                    .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                    .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }
    return text;
}

QByteArray Value::toBytes() const
{
    switch (type()) {
    case Type::Text:
    case Type::Number:
    case Type::Bytes:
        return data().toByteArray();
    case Type::Integer:
    case Type::Float: {
        char buffer[NumberTextMax];
        return numberText(buffer).toByteArray();
    }
    default:
        // A date-time goes through toString(); Null gives empty bytes.
        return toString().toUtf8();
    }
}

qint64 Value::toInteger(bool* ok) const
{
    bool good = true;
    qint64 result = 0;
    switch (type()) {
    case Type::Integer:
        result = payload();
        break;
    case Type::Float: {
        const double d = toFloat();
        // ±9.2e18 lies inside the qint64 range, so the cast cannot overflow; NaN fails both
        // comparisons and comes out as 0 with ok false.
        good = d >= -9.2e18 && d <= 9.2e18;
        result = good ? qint64(d) : 0;
        break;
    }
    case Type::Text:
    case Type::Number: {
        const QByteArray text = data().toByteArray().trimmed();
        // Whole numbers are parsed exactly first. Only on failure is the text read as a double and
        // cut toward zero, so "12.7" gives 12 and "1e3" gives 1000.
        result = text.toLongLong(&good);
        if (!good) {
            const double d = text.toDouble(&good);
            good = good && d >= -9.2e18 && d <= 9.2e18;
            result = good ? qint64(d) : 0;
        }
        break;
    }
    default:
        // Null, DateTime and Bytes give 0 with ok false.
        good = false;
    }
    if (ok)
        *ok = good;
    return result;
}

double Value::toFloat(bool* ok) const
{
    bool good = true;
    double result = 0;
    switch (type()) {
    case Type::Float: {
        const qint64 bits = payload();
        std::memcpy(&result, &bits, sizeof result);
        break;
    }
    case Type::Integer:
        result = double(payload());
        break;
    case Type::Text:
    case Type::Number:
        // Bytes are not parsed; they give 0 with ok false.
        result = data().toByteArray().trimmed().toDouble(&good);
        break;
    default:
        good = false;
    }
    if (ok)
        *ok = good;
    return result;
}

QDateTime Value::toDateTime(bool* ok) const
{
    QDateTime result;
    if (type() == Type::DateTime) {
        const qint64 seconds = payload();
        // This is floor division, so a time before 1970 falls on the earlier day with a positive
        // remainder: -1 s gives day -1 and 86399 s.
        const qint64 days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
        const int rest = int(seconds - days * 86400) * 1000 + int(nanoseconds() / 1000000);
        const QDate date = QDate::fromJulianDay(days + EpochJulianDay);
        const QTime time = QTime::fromMSecsSinceStartOfDay(rest);
        const std::optional<int> offset = utcOffsetMinutes();
        // A stored offset is given back as a fixed offset in seconds; without one the clock
        // reading is put in UTC.
        result = offset ? QDateTime(date, time, Qt::OffsetFromUTC, *offset * 60) : QDateTime(date, time, Qt::UTC);
    } else if (type() == Type::Text) {
        // Date and time are read apart, so an hour that local time skips still parses.
        const QString text = toString().trimmed();
        // The split falls at the first blank or, failing that, at a T.
        qsizetype split = text.indexOf(u' ');
        if (split < 0)
            split = text.indexOf(u'T');
        const QDate date = QDate::fromString(split < 0 ? text : text.left(split), QStringLiteral("yyyy-MM-dd"));
        QTime time(0, 0);
        if (split >= 0) {
            const QString clock = text.mid(split + 1);
            // The formats are tried in order: "12:30" fails the first two and matches hh:mm.
            for (const char* format : {"hh:mm:ss", "hh:mm:ss.zzz", "hh:mm"}) {
                time = QTime::fromString(clock, QLatin1String(format));
                if (time.isValid())
                    break;
            }
        }
        // If the date or the time does not parse, the result stays invalid and ok is false.
        if (date.isValid() && time.isValid())
            result = QDateTime(date, time, Qt::UTC);
    }
    if (ok)
        *ok = result.isValid();
    return result;
}

qsizetype Value::heapSize() const
{
    // A shared block is counted in full for each value that holds it, header included.
    if (Block* b = block())
        return qsizetype(sizeof(Block)) + b->size;
    return 0;
}

bool operator==(const Value& a, const Value& b)
{
    // Values of different types are never equal: Integer 1, Float 1.0 and Number "1" all differ.
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Value::Type::Null:
        return true;
    case Value::Type::Text:
    case Value::Type::Number:
    case Value::Type::Bytes:
        return a.data() == b.data();
    case Value::Type::Float:
        // Floats compare as doubles, so NaN is unequal to itself and 0.0 equals -0.0.
        return a.toFloat() == b.toFloat();
    case Value::Type::DateTime:
        // The stored seconds are the clock reading, so the same instant written with two different
        // offsets compares unequal.
        return a.payload() == b.payload() && a.nanoseconds() == b.nanoseconds()
            && a.utcOffsetMinutes() == b.utcOffsetMinutes();
    default:
        return a.payload() == b.payload();
    }
}

} // namespace db
