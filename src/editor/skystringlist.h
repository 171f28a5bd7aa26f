#pragma once
// The editor's line store: the text as lines (never holding CR or LF), one lexical-state slot per
// line, the modified flag, and hooks that tell the owner about every change. Loaded text stays
// in one UTF-8 buffer with a compact record per line; a line that is edited gets its own QString.
#include "editor/skygapvector.h"
#include "platform/codec.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <functional>
#include <vector>

class QIODevice;

class TSkyStringList {
    struct Record {
        qint64 ref;       // >= 0: offset into the buffer; < 0: ~slot in the owned lines
        // bit 31: only characters below 128 (an owned line edited in place may lack it although
        // true); bits 0..30: bytes (buffer) or units (owned)
        quint32 length;
        qint32 state;
    };
    static constexpr quint32 AsciiBit = 0x80000000u;

public:
    // The text as it stood when taken, safe to read on another thread while the store changes. It
    // costs a copy of the line records: the loaded buffer and the edited lines are shared, not copied.
    class Snapshot {
    public:
        // True when the text holds nothing but white space.
        bool IsBlank() const;
        // Writes the lines as UTF-8 joined with CR LF, as SaveToStream does.
        bool WriteTo(QIODevice& stream) const;

    private:
        friend class TSkyStringList;
        std::vector<Record> m_records;
        QByteArray m_buffer;
        std::vector<QString> m_owned;
    };

    // A text split into lines apart from any store, so that the costly part of a load (checking the
    // encoding, finding the line ends) can run on another thread; LoadPrepared takes it in at once.
    class Prepared {
    public:
        int Count() const { return int(m_records.size()); }
        // How bytes that were not UTF-8 were decoded (its text left empty); nothing when they were.
        const platform::DecodedText& Decoding() const { return m_decoding; }
        // The first line break of the bytes ("\r\n", "\n" or "\r"); empty for a text of one line.
        QByteArray LineEnd() const { return m_lineEnd; }
        // The bytes opened with a UTF-8 byte-order mark (skipped, not part of the text).
        bool HadBom() const { return m_bom; }

    private:
        friend class TSkyStringList;
        std::vector<Record> m_records;
        QByteArray m_buffer;
        platform::DecodedText m_decoding;
        QByteArray m_lineEnd;
        bool m_bom = false;
    };

    TSkyStringList() = default;
    TSkyStringList(const TSkyStringList&) = delete;
    TSkyStringList& operator=(const TSkyStringList&) = delete;

    int Count() const { return m_lines.size(); }
    QString Strings(int index) const;
    // Length of a line in QString units.
    int Length(int index) const;

    // A line as ASCII bytes (when it holds only characters below 128) or else as text. Valid
    // until the store changes; `scratch` holds a decoded line.
    struct LineView {
        QLatin1StringView ascii;
        QStringView text;
        bool isAscii = false;
    };
    LineView View(int index, QString& scratch) const;

    // The line's object slot: its lexical end state, NoState until first computed. Storing it is
    // not an edit.
    static constexpr qint32 NoState = -1;
    qint32 LineState(int index) const { return m_lines[index].state; }
    void SetLineState(int index, qint32 value) { m_lines[index].state = value; }

    void Put(int index, const QString& text);
    // As Put of the line with `removed` units at `at` replaced by `text` (blanks first filling the
    // line up to `at`) and its trailing codes up to 32 trimmed, edited in place: typing on a very
    // long line costs what the change costs, not a copy of the line. `text` must not view the line.
    void SpliceTrimmed(int index, int at, int removed, QStringView text);
    // True when the line is known to hold only characters below 128 (then each unit is a column).
    bool IsAscii(int index) const { return m_lines[index].length & AsciiBit; }
    int Add(const QString& text);
    void Insert(int index, const QString& text);
    void Delete(int index);
    void Clear();

    // The lines joined with CR LF, without a line break after the last line.
    QString GetTextStr() const;
    // Replaces every line by the lines of the text; CR LF, a lone CR and a lone LF each end a line.
    void SetTextStr(const QString& text);
    // As SetTextStr for UTF-8 bytes; other bytes are decoded as a foreign file's (platform/codec.h).
    void SetTextBytes(const QByteArray& bytes);
    // A script from elsewhere may be in the legacy code page; a text of the program's own (a recovery
    // file) is always UTF-8.
    bool LoadFromStream(QIODevice& stream, platform::TextOrigin origin = platform::TextOrigin::Foreign);
    // Splits bytes as LoadFromStream does (UTF-8, a leading byte-order mark skipped when asked; other
    // bytes decoded as `origin` says, a foreign text's in `page`). Touches no store: any thread may call it.
    static Prepared Prepare(QByteArray bytes, bool skipBom = true,
                            platform::TextOrigin origin = platform::TextOrigin::Foreign,
                            platform::LegacyCodePage page = platform::LegacyCodePage::Gbk);
    // LoadFromStream with the text already prepared.
    bool LoadPrepared(Prepared text);
    // Writes the lines as UTF-8 joined by `lineEnd`.
    bool SaveToStream(QIODevice& stream, QByteArrayView lineEnd = "\r\n");
    Snapshot TakeSnapshot() const;

    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }

    bool Modified() const { return m_modified; }
    void SetModified(bool on) { m_modified = on; }

    // Hooks, each called inside the operation's update bracket.
    std::function<void(TSkyStringList&)> AfterAdd;
    std::function<void(int)> AfterDelete;
    std::function<void(int)> AfterInsert;
    std::function<void(int)> AfterPut;
    std::function<void()> AfterSetText;
    // Called by every Clear, inside an update or not: what follows replaces the text wholesale.
    std::function<void()> AfterClear;
    // Runs when the outermost update ends (or on a change outside an update), after modified is set.
    std::function<void()> OnChanged;
    // The owner's part of Clear outside an update (its undo list is cleared, its change event raised).
    std::function<void()> OnCleared;
    // Load and save steps of the owner: before loading (suspend painting, reset the view) and
    // after loading or saving (resume painting, clear the undo list, raise the change event).
    std::function<void()> BeforeLoad;
    std::function<void()> AfterLoadOrSave;

private:
    Record recordFor(const QString& text);
    template <typename RecordAt>
    static bool writeUtf8(QIODevice& stream, int count, RecordAt recordAt, const QByteArray& buffer,
                          const std::vector<QString>& owned, QByteArrayView lineEnd);
    void release(const Record& r);
    void changed();
    void setPrepared(Prepared text);

    SkyGapVector<Record> m_lines;
    QByteArray m_buffer;
    std::vector<QString> m_owned;
    std::vector<qint64> m_freeSlots;
    int m_updateCount = 0;
    bool m_modified = false;
};
