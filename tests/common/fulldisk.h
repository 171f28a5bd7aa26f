#pragma once
// Two stand-ins for a full disk. SmallDisk is a small tmpfs that fill() fills up, so writes fail with
// "No space left on device"; mounting needs a privilege that CI may not grant, so a test checks
// mounted() and skips without it. inChildWithFileLimit() runs code in a forked child whose files may
// not grow past a size (RLIMIT_FSIZE, SIGXFSZ ignored), so writes past it fail with "File too large"
// wherever the test runs.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>

class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes = 256 * 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    // The folder with a trailing "/", as the program folder is kept.
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;
    // Every name in the folder but the filler's, hidden ones included.
    QStringList names() const;
    // Takes every byte still free.
    void fill() const;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// Runs `body` in a forked child whose files may not grow past `bytes`, and returns its exit code
// (-1 when it did not exit normally). The child ends with _exit, so nothing of the parent's runs twice.
int inChildWithFileLimit(qint64 bytes, const std::function<int()>& body);
