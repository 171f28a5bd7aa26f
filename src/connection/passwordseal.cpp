/*
 * Loads or creates a 32-byte key file with POSIX calls and seals passwords with libsodium's
 * secretbox. A token is the prefix "qm1:" followed by the base64url text of a random nonce and the
 * boxed password, and open reverses each step. A problem with the key is written to the error log
 * and leaves m_usable false, after which seal gives an empty text and open gives false. The key is
 * wiped when the object goes away.
 */
#include "connection/passwordseal.h"

#include "base/tsqld01.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const QString kPrefix = QStringLiteral("qm1:");
const QString kWindow = QStringLiteral("fmlogin");
// Base64url uses "-" and "_" and no padding, so a token never holds "/" or "=";
// ConnectionCatalogue relies on that to split "user/token".
constexpr auto kBase64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// The key array and libsodium's key size must agree, or sealing would read past the key.
static_assert(PasswordSeal::kKeyBytes == crypto_secretbox_KEYBYTES);

void logKeyProblem(const QString& path, const QString& problem)
{
    TSQLD01::AddErrorLog(kWindow, QStringLiteral("passwordkey"),
                         QStringLiteral("Password key file(") + path + QStringLiteral(") ") + problem
                             + QStringLiteral(", passwords are not remembered."));
}

QString systemError()
{
    // Describes errno as it is at the moment of the call.
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString PasswordSeal::defaultKeyPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/password.key");
}

QString PasswordSeal::tokenPrefix()
{
    return kPrefix;
}

PasswordSeal::PasswordSeal(const QString& keyPath)
{
    // libsodium must start before randombytes_buf or secretbox are used; on failure m_usable stays
    // false.
    if (sodium_init() < 0) {
        logKeyProblem(keyPath, QStringLiteral("can not be used: libsodium did not start"));
        return;
    }
    m_usable = loadKey(keyPath);
}

PasswordSeal::~PasswordSeal()
{
    sodium_memzero(m_key.data(), m_key.size());
}

bool PasswordSeal::loadKey(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW refuses a symbolic link as the key file; a missing file (ENOENT) is created
    // instead.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return createKey(path);
        logKeyProblem(path, QStringLiteral("can not be read: ") + systemError());
        return false;
    }
    struct stat info {};
    bool ok = false;
    if (::fstat(fd, &info) != 0)
        logKeyProblem(path, QStringLiteral("can not be read: ") + systemError());
    else if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        logKeyProblem(path, QStringLiteral("must be a file of the user's own with mode 0600"));
    else if (info.st_size != kKeyBytes || ::read(fd, m_key.data(), m_key.size()) != kKeyBytes)
        logKeyProblem(path, QStringLiteral("does not hold a key of %1 bytes").arg(kKeyBytes));
    else
        ok = true;
    ::close(fd);
    return ok;
}

bool PasswordSeal::createKey(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        logKeyProblem(path, QStringLiteral("can not be created: no folder ") + folder);
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL creates the file only if it does not exist yet, with mode 0600, which the umask can
    // narrow but not widen.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Another Quillmate made it in the meantime: use that one.
        if (errno == EEXIST)
            return loadKey(path);
        logKeyProblem(path, QStringLiteral("can not be created: ") + systemError());
        return false;
    }
    randombytes_buf(m_key.data(), m_key.size());
    // The key counts only once all 32 bytes are written and flushed to disk.
    const bool written = ::write(fd, m_key.data(), m_key.size()) == kKeyBytes && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        logKeyProblem(path, QStringLiteral("can not be written: ") + systemError());
        ::unlink(name.constData());
    }
    return written;
}

QString PasswordSeal::seal(const QString& password) const
{
    if (!m_usable)
        return {};
    const QByteArray plain = password.toUtf8();
    // The layout is nonce, then MAC and ciphertext: with 24 and 16 bytes of overhead, a 5-byte
    // password makes a 45-byte box.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    // The output starts right after the nonce, and the MAC comes first.
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.constData()),
                          quint64(plain.size()), nonce, m_key.data());
    // A 45-byte box gives 60 base64 characters, so the token is 64 characters long.
    return kPrefix + QString::fromLatin1(box.toBase64(kBase64));
}

bool PasswordSeal::open(const QString& token, QString& password) const
{
    // Cleared first, so on every false return the password is empty.
    password.clear();
    if (!m_usable || !token.startsWith(kPrefix))
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(token.mid(kPrefix.size()).toLatin1(),
                                                        kBase64 | QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray& box = decoded.decoded;
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // A box shorter than nonce plus MAC can not hold a sealed password, not even an empty one.
    if (!decoded || box.size() < overhead)
        return false;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    QByteArray plain(box.size() - overhead, Qt::Uninitialized);
    // The MAC check fails for a token sealed under another key or changed in any byte.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   quint64(box.size() - crypto_secretbox_NONCEBYTES), nonce, m_key.data())
        != 0)
        return false;
    password = QString::fromUtf8(plain);
    // The UTF-8 bytes are wiped; the QString returned in `password` still holds the text.
    sodium_memzero(plain.data(), size_t(plain.size()));
    return true;
}
