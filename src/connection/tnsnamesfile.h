#pragma once
// The net service names of a tnsnames.ora file: every line that, trimmed, begins with a letter, a
// digit or "_" names one, by its text before the first "=".
#include <QString>
#include <QStringList>

class TnsnamesFile {
public:
    enum class Status { Read, Missing, Unreadable, Binary, TooLarge };

    // Larger files are no net configuration; reading one would only fill the list with noise.
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;

    struct Result {
        Status status = Status::Missing;
        QStringList names; // in file order, duplicates kept
        QString error;     // the system's reason when unreadable
    };

    static Result readNames(const QString& path);
    // The names in a file's lines.
    static QStringList namesIn(const QStringList& lines);
};
