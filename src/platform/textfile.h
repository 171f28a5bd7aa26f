#pragma once
// Reading and writing the system's line files: lines end at CR LF, CR or LF when read and are
// written with CR LF, as UTF-8. Every whole-file write goes through AtomicFile.
#include "platform/atomicfile.h"
#include "platform/codec.h"

#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace platform {

// Splits text into lines at CR LF, a lone CR or a lone LF. A final line break does not start
// another line.
QStringList splitLines(const QString& text);

// Reads a whole file's bytes. Returns false (with `error`) when it cannot be read.
bool readFile(const QString& path, QByteArray& bytes, QString* error = nullptr);

// Reads a whole file as text decoded for its origin (see TextOrigin): the caller says whether the
// program wrote the file or it came from elsewhere, and learns from `text` what had to be replaced.
bool readText(const QString& path, TextOrigin origin, DecodedText& text, QString* error = nullptr,
              LegacyCodePage page = LegacyCodePage::Gbk);

// Reads a whole file as lines, decoded as readText does; `damage` (when given) receives the
// decoding's report without its text.
bool readLines(const QString& path, TextOrigin origin, QStringList& lines, QString* error = nullptr,
               LegacyCodePage page = LegacyCodePage::Gbk, DecodedText* damage = nullptr);

// Replaces the file atomically (AtomicFile): the old content stays intact when anything fails, and
// `error` reads "<path>: <the system's message>".
bool writeFileAtomically(const QString& path, const QByteArray& bytes, FileMode mode, QString* error = nullptr);
// As above, with the content written by `write` (false when it could not write all of it), so that
// a large content need not be gathered in memory first.
bool writeFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write, FileMode mode,
                         QString* error = nullptr);

// Writes lines joined and ended by CR LF, atomically.
bool writeLines(const QString& path, const QStringList& lines, FileMode mode, QString* error = nullptr);

// Appends bytes to the file, creating it (with `mode`) when missing. A write cut short (a full disk)
// leaves no part of them behind.
bool appendToFile(const QString& path, const QByteArray& bytes, FileMode mode, QString* error = nullptr);

// The system calls under every append of whole records (history, activity and error logs), usable on any
// thread and late at exit: opens `encodedPath` for appending (creating it with `mode` when `create`), writes
// all of `bytes` and closes it. Returns 0 or the system's error number (ENOENT for a missing file that is
// not to be created). A write cut short truncates the file back to its size before them, so a half record
// never glues itself to the next one, unless another program appended after them meanwhile.
int appendWhole(const QByteArray& encodedPath, const QByteArray& bytes, bool create, FileMode mode);

// Creates an empty file when it is missing.
bool createEmptyFile(const QString& path, FileMode mode, QString* error = nullptr);

// Joins lines with CR LF after each one.
QByteArray joinCrLf(const QStringList& lines);

} // namespace platform
