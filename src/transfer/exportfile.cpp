/*
 * Builds each output line in one byte buffer and sends finished lines either to an atomic file, in
 * large batches, or to an in-memory text for the editor. For files, each finished line is
 * re-encoded when a legacy code page is chosen, then ended with CR LF. The buffer is flushed once
 * it reaches FlushSize, and commit() writes the rest and puts the file in place. A failed open or
 * write is remembered in m_failed, so later flushes write nothing and commit reports it.
 */
#include "transfer/exportfile.h"

#include "app/language.h"
#include "db/value.h"

#include <QFileInfo>
#include <exception>

namespace transfer {

namespace {

// 1 << 20 is 1,048,576 bytes; the buffer reserves 4096 more, so a line that crosses the threshold
// before the flush mostly fits without growing the buffer.
constexpr qsizetype FlushSize = 1 << 20;

platform::LegacyCodePage codePage(ExportEncoding encoding)
{
    // Called only when the encoding is not UTF-8, so every value other than Big5 is taken as GBK
    // here.
    return encoding == ExportEncoding::Big5 ? platform::LegacyCodePage::Big5 : platform::LegacyCodePage::Gbk;
}

} // namespace

// Only exceptions derived from std::exception are turned into the returned message, read as UTF-8;
// any others pass through to the caller.
QString guardedExport(const std::function<QString()>& writer)
{
    try {
        return writer();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

QString existingFileMessage(const QString& path)
{
    return MessageText("fmexport.exists", "File \"<1>\" already exists!")
        .replace(QLatin1String("<1>"), path);
}

ExportFile::ExportFile(const QString& path, bool overwrite, ExportEncoding encoding, QString& error)
    : m_encoding(encoding)
{
    // Checked before the AtomicFile is created, so a refused target is not opened at all and
    // m_file stays null.
    if (!overwrite && QFileInfo::exists(path)) {
        error = existingFileMessage(path);
        m_failed = true;
        return;
    }
    // m_file is kept even when open fails, so the destructor still cancels it.
    m_file = std::make_unique<platform::AtomicFile>(path, platform::FileMode::Document);
    if (!m_file->open(QIODevice::WriteOnly)) {
        error = QStringLiteral("%1: %2").arg(path, m_file->errorString());
        m_failed = true;
        return;
    }
    m_buffer.reserve(FlushSize + 4096);
}

// In editor mode m_file is null, so flush() writes nothing and commit() returns true at once;
// m_lineStart counts lines here rather than marking a byte offset.
ExportFile::ExportFile(QString* editorLines) : m_editor(editorLines) {}

ExportFile::~ExportFile()
{
    // Not committed: the temporary file goes, the target stays as it was.
    if (m_file)
        m_file->cancelWriting();
}

void ExportFile::endLine()
{
    if (m_editor) {
        // The newline goes between lines, not after them: lines a, b and c give "a\nb\nc".
        if (m_lineStart++ > 0)
            m_editor->append(u'\n');
        m_editor->append(QString::fromUtf8(m_buffer));
        m_buffer.clear();
        return;
    }
    // Only the bytes after m_lineStart, the line just finished, are re-encoded; earlier lines in
    // the buffer were encoded when they ended.
    if (m_encoding != ExportEncoding::Utf8) {
        const QByteArray encoded =
            platform::encodeLegacy(QString::fromUtf8(m_buffer.constData() + m_lineStart, m_buffer.size() - m_lineStart),
                                   codePage(m_encoding));
        m_buffer.truncate(m_lineStart);
        m_buffer.append(encoded);
    }
    m_buffer.append("\r\n", 2);
    m_lineStart = m_buffer.size();
    if (m_buffer.size() >= FlushSize)
        flush();
}

bool ExportFile::flush()
{
    // A short write sets m_failed, but the buffer is emptied anyway, so later lines are dropped
    // rather than piling up.
    if (m_file && !m_failed && !m_buffer.isEmpty() && m_file->write(m_buffer) != m_buffer.size())
        m_failed = true;
    // resize, not clear: the buffer keeps its memory for the lines to come.
    m_buffer.resize(0);
    m_lineStart = 0;
    return !m_failed;
}

bool ExportFile::commit(QString& error)
{
    if (m_editor)
        return true;
    // A target refused in the constructor has no file; the constructor has already set the
    // message.
    if (!m_file)
        return false;
    // The message is read from m_file before the reset below destroys it.
    if (!flush() || !m_file->commit()) {
        error = QStringLiteral("%1: %2").arg(m_file->fileName(), m_file->errorString());
        m_file.reset();
        return false;
    }
    // Reset after a successful commit, so the destructor does not cancel a file already in place.
    m_file.reset();
    return true;
}

// Null gives an empty view. Text and Number give the value's own bytes when they are valid UTF-8,
// and otherwise a round trip through QString that replaces bad sequences. A returned view into
// `scratch` lasts only until the next call with the same scratch.
QByteArrayView ExportFile::utf8(const db::Value& value, QByteArray& scratch)
{
    switch (value.type()) {
    case db::Value::Type::Null:
        return {};
    case db::Value::Type::Text:
    case db::Value::Type::Number: {
        const QByteArrayView bytes = value.data();
        if (bytes.isValidUtf8())
            return bytes;
        scratch = QString::fromUtf8(bytes).toUtf8();
        return scratch;
    }
    case db::Value::Type::Integer:
    case db::Value::Type::Float: {
        // Into the scratch's own memory, which the previous cell already sized.
        char buffer[db::Value::NumberTextMax];
        scratch.resize(0);
        scratch.append(value.numberText(buffer));
        return scratch;
    }
    // Every other type goes through its text form.
    default:
        scratch = value.toString().toUtf8();
        return scratch;
    }
}

} // namespace transfer
