/*
 * Stores lines as records. A record either points into one UTF-8 buffer holding the loaded text (a
 * ref of 0 or more) or, through a complemented slot number, into a vector of owned strings for
 * lines edited since. The length field carries AsciiBit; the value below it is the character
 * count, except for a non-ASCII buffer line, where it is the byte count. Prepare scans bytes into
 * records apart from the list, and setPrepared installs them. An edit moves a line into an owned
 * slot, while saving copies buffer lines as raw bytes. Each change is wrapped in BeginUpdate and
 * EndUpdate, and OnChanged fires only when the update count is zero.
 */
#include "editor/skystringlist.h"

#include "platform/codec.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace {

// Decides AsciiBit for owned text: every UTF-16 unit must be below 128.
bool allBelow128(QStringView text)
{
    for (QChar c : text)
        if (c.unicode() >= 128)
            return false;
    return true;
}

// A stored line is a piece of text, not the start of a file: a U+FEFF at its start is a character
// of the line, which QString::fromUtf8 would take for a byte-order mark and drop. The decoder that
// keeps it is only used where it matters, as QString::fromUtf8 decodes twice as fast.
QString decodeLine(const char* bytes, qsizetype size)
{
    if (!QByteArrayView(bytes, size).startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes, size);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes, size));
}

} // namespace

TSkyStringList::Record TSkyStringList::recordFor(const QString& text)
{
    // A freed slot is reused before m_owned grows. The ref is the slot's complement and always
    // negative: slot 0 gives -1, slot 5 gives -6. state starts as NoState, so callers that keep a
    // line's state restore it themselves.
    qint64 slot;
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
        m_owned[size_t(slot)] = text;
    } else {
        slot = qint64(m_owned.size());
        m_owned.push_back(text);
    }
    return Record{~slot, quint32(text.size()) | (allBelow128(text) ? AsciiBit : 0u), NoState};
}

void TSkyStringList::release(const Record& r)
{
    // Only owned lines hold a slot. The slot's string is emptied to free its memory and queued for
    // recordFor; a buffer line's bytes stay until Clear.
    if (r.ref < 0) {
        m_owned[size_t(~r.ref)] = QString();
        m_freeSlots.push_back(~r.ref);
    }
}

QString TSkyStringList::Strings(int index) const
{
    const Record& r = m_lines[index];
    if (r.ref < 0)
        return m_owned[size_t(~r.ref)];
    // Buffer lines are decoded on every call: ASCII bytes one per character through Latin-1,
    // anything else as UTF-8.
    const char* p = m_buffer.constData() + r.ref;
    const qsizetype n = r.length & ~AsciiBit;
    return (r.length & AsciiBit) ? QString::fromLatin1(p, n) : decodeLine(p, n);
}

int TSkyStringList::Length(int index) const
{
    const Record& r = m_lines[index];
    // For owned and ASCII lines the stored length is the character count. A non-ASCII buffer line
    // stores its byte count and must be decoded to count characters: "é" is stored as 2 and
    // reported as 1.
    if (r.ref < 0 || (r.length & AsciiBit))
        return int(r.length & ~AsciiBit);
    return int(Strings(index).size());
}

TSkyStringList::LineView TSkyStringList::View(int index, QString& scratch) const
{
    // ASCII buffer lines are viewed in place as Latin-1 with no QString built. A non-ASCII line is
    // decoded into the caller's `scratch` and handed out from there, so one scratch serves one
    // line at a time.
    const Record& r = m_lines[index];
    LineView view;
    if (r.ref < 0) {
        view.text = m_owned[size_t(~r.ref)];
    } else if (r.length & AsciiBit) {
        view.ascii = QLatin1StringView(m_buffer.constData() + r.ref, qsizetype(r.length & ~AsciiBit));
        view.isAscii = true;
    } else {
        scratch = decodeLine(m_buffer.constData() + r.ref, qsizetype(r.length));
        view.text = scratch;
    }
    return view;
}

void TSkyStringList::changed()
{
    // m_modified is set on every change, but OnChanged waits while an update is open.
    m_modified = true;
    if (m_updateCount == 0 && OnChanged)
        OnChanged();
}

void TSkyStringList::EndUpdate()
{
    // An EndUpdate with no open update is ignored. The one that brings the count to zero reports
    // the whole batch as a single change.
    if (m_updateCount > 0 && --m_updateCount == 0)
        changed();
}

void TSkyStringList::Put(int index, const QString& text)
{
    // An index out of range changes nothing and reports nothing.
    if (index < 0 || index >= Count())
        return;
    BeginUpdate();
    Record& r = m_lines[index];
    const qint32 state = r.state;
    // An owned line is rewritten in its own slot. A buffer line moves to a new owned record, and
    // its state is saved first because recordFor resets it. The line's old bytes stay unused in
    // the buffer.
    if (r.ref < 0) {
        m_owned[size_t(~r.ref)] = text;
        r.length = quint32(text.size()) | (allBelow128(text) ? AsciiBit : 0u);
    } else {
        r = recordFor(text);
        r.state = state;
    }
    if (AfterPut)
        AfterPut(index);
    EndUpdate();
}

void TSkyStringList::SpliceTrimmed(int index, int at, int removed, QStringView text)
{
    if (index < 0 || index >= Count())
        return;
    BeginUpdate();
    Record& r = m_lines[index];
    // A buffer line is first copied into an owned slot, keeping its state, so it can be edited in
    // place.
    if (r.ref >= 0) {
        const qint32 state = r.state;
        r = recordFor(Strings(index));
        r.state = state;
    }
    QString& line = m_owned[size_t(~r.ref)];
    // A negative `at` becomes 0, and an `at` past the end pads the line with blanks. `removed` is
    // held within what follows `at`. Trailing characters up to code 32 are then cut: line "ab"
    // with at 4 and text "x " gives "ab  x".
    at = std::max(at, 0);
    if (at > line.size())
        line.resize(at, QLatin1Char(' '));
    removed = int(std::clamp<qsizetype>(removed, 0, line.size() - at));
    line.replace(at, removed, text.constData(), text.size());
    qsizetype n = line.size();
    const QChar* data = line.constData();
    while (n > 0 && data[n - 1].unicode() <= 32)
        --n;
    line.truncate(n);
    // Removing characters never makes the flag wrong; only an added one can clear it.
    const bool ascii = (r.length & AsciiBit) && allBelow128(text);
    r.length = quint32(line.size()) | (ascii ? AsciiBit : 0u);
    if (AfterPut)
        AfterPut(index);
    EndUpdate();
}

int TSkyStringList::Add(const QString& text)
{
    BeginUpdate();
    m_lines.push_back(recordFor(text));
    // The new line is last, so its index is Count() - 1.
    const int index = Count() - 1;
    if (AfterAdd)
        AfterAdd(*this);
    EndUpdate();
    return index;
}

void TSkyStringList::Insert(int index, const QString& text)
{
    // index may equal Count(), which appends.
    if (index < 0 || index > Count())
        return;
    BeginUpdate();
    m_lines.insert(index, recordFor(text));
    if (AfterInsert)
        AfterInsert(index);
    EndUpdate();
}

void TSkyStringList::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    BeginUpdate();
    // The record is released before it is erased, while its ref is still at hand.
    release(m_lines[index]);
    m_lines.erase(index);
    if (AfterDelete)
        AfterDelete(index);
    EndUpdate();
}

void TSkyStringList::Clear()
{
    // The buffer goes too, so no record can point into it. changed runs only if there were lines,
    // AfterClear always runs, and OnCleared runs only outside an update.
    const bool hadLines = Count() > 0;
    m_lines.clear();
    m_owned.clear();
    m_owned.shrink_to_fit();
    m_freeSlots.clear();
    m_buffer = QByteArray();
    if (AfterClear)
        AfterClear();
    if (hadLines)
        changed();
    if (m_updateCount == 0 && OnCleared)
        OnCleared();
}

QString TSkyStringList::GetTextStr() const
{
    QString text;
    qsizetype total = 0;
    // Reserves the stored lengths plus 2 per CR LF. A non-ASCII buffer line stores its byte count,
    // which is never less than its UTF-16 length, so the reserve is enough.
    for (int i = 0; i < Count(); ++i)
        total += (m_lines[i].length & ~AsciiBit) + 2;
    text.reserve(total);
    QString scratch;
    for (int i = 0; i < Count(); ++i) {
        // Lines are always joined by CR LF here, whatever line break the loaded text had.
        if (i > 0)
            text += QLatin1StringView("\r\n");
        const LineView v = View(i, scratch);
        if (v.isAscii)
            text += v.ascii;
        else
            text += v.text;
    }
    return text;
}

TSkyStringList::Prepared TSkyStringList::Prepare(QByteArray bytes, bool skipBom, platform::TextOrigin origin,
                                                 platform::LegacyCodePage page)
{
    Prepared text;
    qsizetype start = 0;
    // Text that is not valid UTF-8 is decoded for its origin and code page, then encoded again, so
    // the buffer always holds UTF-8. The decoded copy is cleared at once, and a BOM is skipped
    // only on text that was valid UTF-8 to begin with.
    if (!QByteArrayView(bytes).isValidUtf8()) {
        text.m_decoding = platform::decodeText(bytes, origin, page);
        bytes = text.m_decoding.text.toUtf8();
        text.m_decoding.text.clear();
    } else if (skipBom && bytes.startsWith("\xEF\xBB\xBF")) {
        start = 3;
        text.m_bom = true;
    }
    const qsizetype size = bytes.size();
    const char* data = bytes.constData();
    std::vector<Record>& records = text.m_records;
    // Reserves one record per '\n' plus one for the last line; text that breaks only with "\r"
    // just grows the vector.
    records.reserve(size_t(std::count(data + start, data + size, '\n')) + 1);
    qsizetype p = start;
    // A line ends at "\r\n", "\r" or "\n". ORing its bytes shows whether any has the high bit set,
    // which clears AsciiBit. "ab\r\ncd\n" gives records at 0, 4 and 7, the last one empty; empty
    // input gives no record.
    while (p < size) {
        const qsizetype lineStart = p;
        unsigned char high = 0;
        while (p < size) {
            const unsigned char c = static_cast<unsigned char>(data[p]);
            if (c == '\n' || c == '\r')
                break;
            high |= c;
            ++p;
        }
        records.push_back(Record{lineStart, quint32(p - lineStart) | ((high & 0x80) ? 0u : AsciiBit), NoState});
        if (p < size) {
            if (data[p] == '\r' && p + 1 < size && data[p + 1] == '\n')
                ++p;
            ++p;
            if (p == size)
                records.push_back(Record{p, AsciiBit, NoState}); // the text ended with a line break
        }
    }
    if (records.size() > 1) {
        // The first line break: where the first line's record ends.
        const qsizetype at = records.front().ref + qsizetype(records.front().length & ~AsciiBit);
        // Only a break ends a record that another follows, so the byte at `at` is '\r' or '\n'. A
        // '\r' followed by '\n' gives "\r\n".
        text.m_lineEnd = data[at] == '\r' && at + 1 < size && data[at + 1] == '\n' ? QByteArray("\r\n")
                                                                                : QByteArray(1, data[at]);
    }
    text.m_buffer = std::move(bytes);
    return text;
}

void TSkyStringList::setPrepared(Prepared text)
{
    BeginUpdate();
    // Clear runs first because it empties m_buffer. The update wraps both steps, so OnChanged
    // fires once for them.
    Clear();
    m_buffer = std::move(text.m_buffer);
    m_lines.assign(std::move(text.m_records));
    if (AfterSetText)
        AfterSetText();
    EndUpdate();
}

void TSkyStringList::SetTextBytes(const QByteArray& bytes)
{
    // No BOM is skipped here, so a leading U+FEFF stays part of the first line.
    setPrepared(Prepare(bytes, false, platform::TextOrigin::Foreign));
}

void TSkyStringList::SetTextStr(const QString& text) { SetTextBytes(text.toUtf8()); }

bool TSkyStringList::LoadFromStream(QIODevice& stream, platform::TextOrigin origin)
{
    // The whole stream is read at once, and a UTF-8 BOM is skipped.
    return LoadPrepared(Prepare(stream.readAll(), true, origin));
}

bool TSkyStringList::LoadPrepared(Prepared text)
{
    if (BeforeLoad)
        BeforeLoad();
    setPrepared(std::move(text));
    // setPrepared marks the list modified through changed, so the flag is cleared afterwards.
    m_modified = false;
    if (AfterLoadOrSave)
        AfterLoadOrSave();
    return true;
}

template <typename RecordAt>
bool TSkyStringList::writeUtf8(QIODevice& stream, int count, RecordAt recordAt, const QByteArray& buffer,
                               const std::vector<QString>& owned, QByteArrayView lineEnd)
{
    // Shared by the list and Snapshot through `recordAt`. Buffer lines are copied as raw bytes,
    // already UTF-8. Output gathers in 1 MiB chunks, and writing stops at the first short write.
    // lineEnd goes only between lines, so "ab\n", loaded as "ab" and "", is written back as "ab\n"
    // with lineEnd "\n".
    QByteArray chunk;
    chunk.reserve(1 << 20);
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        if (i > 0)
            chunk += lineEnd;
        const Record& r = recordAt(i);
        if (r.ref >= 0)
            chunk.append(buffer.constData() + r.ref, qsizetype(r.length & ~AsciiBit));
        else
            chunk += owned[size_t(~r.ref)].toUtf8();
        if (chunk.size() >= (1 << 20)) {
            ok = stream.write(chunk) == chunk.size();
            chunk.clear();
        }
    }
    if (ok && !chunk.isEmpty())
        ok = stream.write(chunk) == chunk.size();
    return ok;
}

bool TSkyStringList::SaveToStream(QIODevice& stream, QByteArrayView lineEnd)
{
    const bool ok = writeUtf8(stream, Count(), [this](int i) -> const Record& { return m_lines[i]; }, m_buffer,
                              m_owned, lineEnd);
    // The flag is cleared and AfterLoadOrSave is called whatever `ok` is; only the return value
    // reports a failed write.
    m_modified = false;
    if (AfterLoadOrSave)
        AfterLoadOrSave();
    return ok;
}

TSkyStringList::Snapshot TSkyStringList::TakeSnapshot() const
{
    Snapshot snapshot;
    // The buffer and the owned strings are Qt's implicitly shared types, so copying them is cheap
    // until either side changes. Later edits to the list leave the snapshot as it was taken.
    snapshot.m_records = m_lines.toVector();
    snapshot.m_buffer = m_buffer;
    snapshot.m_owned = m_owned;
    return snapshot;
}

bool TSkyStringList::Snapshot::WriteTo(QIODevice& stream) const
{
    // Always CR LF, unlike SaveToStream, which takes its line end as an argument.
    return writeUtf8(stream, int(m_records.size()), [this](int i) -> const Record& { return m_records[size_t(i)]; },
                     m_buffer, m_owned, "\r\n");
}

bool TSkyStringList::Snapshot::IsBlank() const
{
    // QChar::isSpace accepts Unicode white space. Every buffer line is decoded for the check, and
    // a snapshot with no lines counts as blank.
    const auto blank = [](QStringView text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
    };
    for (const Record& r : m_records) {
        if (r.ref < 0) {
            if (!blank(m_owned[size_t(~r.ref)]))
                return false;
        } else if (!blank(decodeLine(m_buffer.constData() + r.ref, qsizetype(r.length & ~AsciiBit)))) {
            return false;
        }
    }
    return true;
}
