#pragma once
// The one way a whole file is replaced. Everything is written to a new file beside the target, and
// only commit() puts it in the target's place, after every byte reached the disk:
//
//   platform::AtomicFile file(path, platform::FileMode::Private);
//   if (!file.open(QIODevice::WriteOnly) || !writeEverything(file) || !file.commit())
//       log(path + ": " + file.errorString()); // the old file is as it was
//
// Any failure on the way (a short write, a full disk, a failed sync or close) makes commit() fail and
// removes the new file, so a good file is never replaced by an empty or partial one; the error is the
// system's own message ("No space left on device"). An AtomicFile that goes without commit() leaves the
// target alone. Writes are buffered here and checked when they reach the file.
#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace platform {

// Who may read a file the program creates. A file that exists keeps its own permissions.
enum class FileMode {
    Private,  // settings, history, logs, recovery texts: the user only (0600)
    Document, // exports and saved texts: as the user's umask allows (0666 & ~umask), as editors do
};

class AtomicFile : public QIODevice {
public:
    // A symbolic link is followed: the file it names is replaced and the link stays.
    AtomicFile(const QString& path, FileMode mode);
    ~AtomicFile() override;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the new file beside the target; only WriteOnly is accepted.
    bool open(OpenMode mode) override;
    // Writes what is buffered, syncs, closes and renames over the target. False, with the reason in
    // errorString(), when anything failed; the target is then untouched.
    bool commit();
    // Drops the new file; the target stays as it was.
    void cancelWriting();
    // Same as cancelWriting(): nothing reaches the target without commit().
    void close() override;
    bool isSequential() const override { return true; }
    // True once a write, sync, close or rename failed; errorString() says why.
    bool failed() const { return m_failed; }

    // The file being written, for a library that writes by path (it must write that very file, not
    // replace it); commit() then puts it in place.
    QString temporaryPath() const { return m_tempPath; }
    // The path as given.
    QString fileName() const { return m_path; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool writeOut(const char* data, qint64 size);
    bool fail(int error);
    void discard();

    QString m_path;
    QString m_target;
    QString m_tempPath;
    FileMode m_mode;
    int m_fd = -1;
    bool m_failed = false;
    QByteArray m_buffer;
};

// The system's text for an errno value ("No space left on device").
QString systemErrorText(int error);

} // namespace platform
