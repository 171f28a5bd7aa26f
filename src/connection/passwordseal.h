#pragma once
// Seals remembered passwords with libsodium's secretbox under a random key that only the user can
// read, so the settings file never holds a password, not even a scrambled one.
//
//     PasswordSeal seal;                      // the key in the user's configuration folder
//     const QString token = seal.seal(pwd);  // "qm1:..." or empty when no key is usable
//     QString back;
//     if (seal.open(token, back)) ...
#include <QString>

#include <array>

class PasswordSeal {
public:
    static constexpr int kKeyBytes = 32;

    // The key file in the user's configuration folder (QStandardPaths::AppConfigLocation).
    static QString defaultKeyPath();
    // The format prefix of every token ("qm1:"); a text without it is no token of this kind.
    static QString tokenPrefix();

    // Reads the key file, creating it (mode 0600) when it is missing. A key file that others may
    // read, or that does not hold exactly one key, is not used: the error log says why.
    explicit PasswordSeal(const QString& keyPath = defaultKeyPath());
    ~PasswordSeal();
    PasswordSeal(const PasswordSeal&) = delete;
    PasswordSeal& operator=(const PasswordSeal&) = delete;

    bool isUsable() const { return m_usable; }
    // The sealed password, or an empty text when no key is usable.
    QString seal(const QString& password) const;
    // False for a token sealed under another key, damaged or of another format.
    bool open(const QString& token, QString& password) const;

private:
    bool loadKey(const QString& path);
    bool createKey(const QString& path);

    std::array<unsigned char, kKeyBytes> m_key{};
    bool m_usable = false;
};
