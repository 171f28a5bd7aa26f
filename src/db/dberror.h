#pragma once
// The one error the data layer raises: the server's or the layer's whole message, ORA-nnnnn text included.
#include <QString>
#include <exception>

namespace db {

class Error : public std::exception {
public:
    explicit Error(QString message, int code = 0);
    // The full message as the server gave it.
    const QString& message() const { return m_message; }
    // The server's error number (ORA-nnnnn, SQLite result code), 0 for the layer's own errors.
    int code() const { return m_code; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
    int m_code;
};

} // namespace db
