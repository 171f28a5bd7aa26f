#pragma once
// Reading and writing the system's line files: lines end at CR LF, CR or LF when read and are
// written with CR LF, as UTF-8. Files that hold settings, history or logs are created readable
// by the user only.
#include "platform/codec.h"

#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace platform {

// Splits text into lines at CR LF, a lone CR or a lone LF. A final line break does not start
// another line.
QStringList splitLines(const QString& text);

// Reads a whole file as lines. Returns false (with `error`) when it cannot be read.
bool readLines(const QString& path, QStringList& lines, QString* error = nullptr,
               LegacyCodePage fallback = LegacyCodePage::Gbk);

// Reads a whole file as text (decoded as readLines does).
bool readText(const QString& path, QString& text, QString* error = nullptr,
              LegacyCodePage fallback = LegacyCodePage::Gbk);

// Replaces the file atomically: the old content stays intact when anything fails.
// `privateFile` makes a newly created file readable and writable by the user only.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, bool privateFile, QString* error = nullptr);
// As above, with the content written by `write` (false when it could not write all of it), so that
// a large content need not be gathered in memory first.
bool writeFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write, bool privateFile,
                         QString* error = nullptr);

// Writes lines joined and ended by CR LF, atomically.
bool writeLines(const QString& path, const QStringList& lines, bool privateFile, QString* error = nullptr);

// Appends bytes to the file, creating it (user-only when `privateFile`) when missing.
bool appendToFile(const QString& path, const QByteArray& bytes, bool privateFile, QString* error = nullptr);

// Creates an empty file when it is missing (user-only when `privateFile`).
bool createEmptyFile(const QString& path, bool privateFile, QString* error = nullptr);

// Joins lines with CR LF after each one.
QByteArray joinCrLf(const QStringList& lines);

} // namespace platform
