#pragma once
// Where an export's bytes go: a file written under a temporary name beside the target and renamed over
// it only by commit() (platform::AtomicFile, created as the user's umask allows), or, for the worksheet
// editor, a text in memory. Lines end in CR LF in files.
#include "platform/atomicfile.h"
#include "transfer/texport01.h"

#include <QByteArray>
#include <memory>

namespace transfer {

class ExportFile {
public:
    // A file target; `error` tells why it cannot be opened (an existing file without overwrite, a
    // folder that is missing or not writable).
    ExportFile(const QString& path, bool overwrite, ExportEncoding encoding, QString& error);
    // The editor target: lines are collected as text.
    explicit ExportFile(QString* editorLines);
    ~ExportFile();

    // The current line is appended here, as UTF-8.
    QByteArray& line() { return m_buffer; }
    void endLine();
    // Writes what is left and renames the file into place; false with the message.
    bool commit(QString& error);

    // A text's UTF-8 bytes as a writer can copy them: the value's own bytes when they are valid UTF-8,
    // else a well-formed conversion kept in `scratch`.
    static QByteArrayView utf8(const db::Value& value, QByteArray& scratch);

private:
    bool flush();

    std::unique_ptr<platform::AtomicFile> m_file;
    QString* m_editor = nullptr;
    ExportEncoding m_encoding = ExportEncoding::Utf8;
    QByteArray m_buffer;
    qsizetype m_lineStart = 0;
    bool m_failed = false;
};

// Runs a writer; a failure raised inside it (a fetch error) becomes its message.
QString guardedExport(const std::function<QString()>& writer);

// An existing target is refused unless the caller asked to replace it.
QString existingFileMessage(const QString& path);

} // namespace transfer
