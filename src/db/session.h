#pragma once
// One database session: the connect parameters, open and close, and whether it is still alive. Queries
// and stored procedures run on it; the driver is chosen from the kind (Oracle or a local file).
#include "db/driver.h"

#include <QString>
#include <memory>

namespace db {

class Session {
public:
    Session() = default;
    // A session on a given driver connection (tests hand in a scripted one).
    explicit Session(std::unique_ptr<Connection> connection);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const ConnectParams& params() const { return m_params; }
    void setParams(const ConnectParams& params) { m_params = params; }
    void setKind(ConnectParams::Kind kind) { m_params.kind = kind; }
    void setUser(const QString& user) { m_params.user = user; }
    void setPassword(const QString& password) { m_params.password = password; }
    void setServer(const QString& server) { m_params.server = server; }
    void setDirect(bool direct) { m_params.direct = direct; }
    void setConnectMode(ConnectMode mode) { m_params.mode = mode; }
    void setUnicode(bool unicode) { m_params.unicode = unicode; }
    // Worksheets switch it off: nothing is kept without the user's "commit".
    void setAutoCommit(bool autoCommit) { m_params.autoCommit = autoCommit; }

    QString user() const { return m_params.user; }
    QString password() const { return m_params.password; }
    QString server() const { return m_params.server; }
    bool isLocal() const { return m_params.kind == ConnectParams::Kind::Local; }

    // Connects; a failure raises db::Error with the server's or client library's message.
    void open();
    void close();
    bool isConnected() const;
    // Asks the server whether the session still answers.
    bool ping();
    // Stops the running statement; may be called from another thread while the session is busy.
    void cancel();

    // The open connection; raises db::Error when there is none.
    Connection& connection();

private:
    ConnectParams m_params;
    std::unique_ptr<Connection> m_connection;
    bool m_givenConnection = false;
};

} // namespace db
