#include "platform/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {
namespace {

// Small writes gather up to this much before they go to the file; larger ones go straight through.
constexpr qsizetype kBufferSize = 64 * 1024;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString randomSuffix()
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix(6, Qt::Uninitialized);
    for (QChar& c : suffix)
        c = QLatin1Char(digits[QRandomGenerator::global()->bounded(int(sizeof digits - 1))]);
    return suffix;
}

// The file a path stands for: a symbolic link (even one whose file is missing) gives its file.
QString resolvedTarget(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

} // namespace

QString systemErrorText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

AtomicFile::AtomicFile(const QString& path, FileMode mode)
    : m_path(path)
    , m_target(resolvedTarget(path))
    , m_mode(mode)
{
}

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::open(OpenMode mode)
{
    if (isOpen() || (mode & ~(WriteOnly | Truncate | Unbuffered)) || !(mode & WriteOnly)) {
        setErrorString(QStringLiteral("An atomic file is opened once, for writing only"));
        return false;
    }
    m_failed = false;
    m_buffer.clear();
    struct stat existing {};
    const bool exists = ::stat(encoded(m_target).constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return fail(EISDIR);

    const QFileInfo target(m_target);
    // The kernel takes the umask off a document's 0666; a private file is the user's alone from the
    // first byte.
    const mode_t permissions = m_mode == FileMode::Private ? 0600 : 0666;
    for (int tries = 0; m_fd < 0; ++tries) {
        m_tempPath = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.')
            + randomSuffix();
        m_fd = ::open(encoded(m_tempPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
        if (m_fd < 0 && (errno != EEXIST || tries >= 100)) {
            const int error = errno;
            m_tempPath.clear();
            return fail(error);
        }
    }
    // A file that is replaced keeps who may read it; failing to copy that is not worth refusing the save.
    if (exists)
        (void)::fchmod(m_fd, existing.st_mode & 07777);
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 AtomicFile::writeData(const char* data, qint64 size)
{
    if (m_failed || m_fd < 0)
        return -1;
    if (m_buffer.size() + size > kBufferSize) {
        if (!writeOut(m_buffer.constData(), m_buffer.size()))
            return -1;
        m_buffer.resize(0);
    }
    if (size >= kBufferSize)
        return writeOut(data, size) ? size : -1;
    if (m_buffer.capacity() < kBufferSize)
        m_buffer.reserve(kBufferSize);
    m_buffer.append(data, size);
    return size;
}

bool AtomicFile::writeOut(const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail(written == 0 ? ENOSPC : errno);
        data += written;
        size -= written;
    }
    return true;
}

bool AtomicFile::fail(int error)
{
    if (!m_failed)
        setErrorString(systemErrorText(error));
    m_failed = true;
    return false;
}

bool AtomicFile::commit()
{
    if (!isOpen() || m_fd < 0) {
        if (!m_failed)
            setErrorString(QStringLiteral("The file was not open"));
        discard();
        return false;
    }
    bool ok = !m_failed && writeOut(m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    // A file system that cannot sync (EINVAL) still holds what was written; any other failure here
    // is a disk that did not take the bytes.
    if (ok && ::fsync(m_fd) != 0 && errno != EINVAL)
        ok = fail(errno);
    if (ok) {
        const int rc = ::close(m_fd);
        m_fd = -1;
        // After EINTR the descriptor is closed on Linux and the data already synced.
        if (rc != 0 && errno != EINTR)
            ok = fail(errno);
    }
    if (ok && ::rename(encoded(m_tempPath).constData(), encoded(m_target).constData()) != 0)
        ok = fail(errno);
    if (!ok) {
        discard();
        return false;
    }
    m_tempPath.clear();
    // The new name reaches the disk too, so a power cut keeps either the old file or the new one.
    const QByteArray folderName = encoded(QFileInfo(m_target).absolutePath());
    const int folder = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    QIODevice::close();
    return true;
}

void AtomicFile::cancelWriting()
{
    discard();
}

void AtomicFile::close()
{
    discard();
}

void AtomicFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(encoded(m_tempPath).constData());
        m_tempPath.clear();
    }
    m_buffer.clear();
    if (isOpen())
        QIODevice::close();
}

} // namespace platform
