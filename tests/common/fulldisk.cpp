/*
 * Implements the two full-disk helpers. SmallDisk mounts a size-limited tmpfs over its own
 * temporary folder and unmounts it when destroyed; write, read and names work on files in that
 * folder, and fill() appends to a hidden filler file until writes stop. inChildWithFileLimit
 * forks, caps file size in the child and hands back the child's exit code.
 */
#include "fulldisk.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kFiller = QStringLiteral(".filler");

} // namespace

SmallDisk::SmallDisk(qint64 bytes)
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    // For the default 256 * 1024 bytes the options read "size=262144,mode=0700".
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    // A failed mount does not throw: m_mounted stays false and the folder remains an ordinary
    // temporary folder.
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

void SmallDisk::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
        throw std::runtime_error("cannot write test file");
}

QByteArray SmallDisk::read(const QString& name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QStringList SmallDisk::names() const
{
    QStringList names = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // The filler is left out so tests see only the files they wrote.
    names.removeAll(kFiller);
    return names;
}

void SmallDisk::fill() const
{
    const int fd = ::open(QFile::encodeName(file(kFiller)).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create the filler");
    const QByteArray chunk(4096, 'f');
    // Whole 4096-byte chunks go first, then single bytes, so the last partial chunk's room is
    // taken too; each loop ends when write returns 0 or -1.
    while (::write(fd, chunk.constData(), size_t(chunk.size())) > 0) {
    }
    while (::write(fd, "f", 1) > 0) {
    }
    ::close(fd);
}

int inChildWithFileLimit(qint64 bytes, const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails instead of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(body());
    }
    int status = 0;
    // A child ended by a signal, or a failed waitpid, gives -1, the same as a failed fork.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
