#pragma once
// One database session: the connect parameters, open and close, and whether it is still alive. Queries
// and stored procedures run on it; the driver is chosen from the kind (Oracle or a local file).
// One thread at a time works with a session and its queries (a worksheet's worker, say); only cancel()
// may come from another thread meanwhile.
#include "db/driver.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace db {

class Dataset;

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
    // Closes every query and stored procedure on the session, then disconnects.
    void close();
    bool isConnected() const;
    // Asks the server whether the session still answers.
    bool ping();
    // Stops the running statement; may be called from another thread while the session is busy.
    void cancel();
    // Whether cancel() was called since the last resetCancel(); a statement runner clears it first.
    bool cancelRequested() const { return m_cancelRequested; }
    void resetCancel() { m_cancelRequested = false; }

    // The open connection; raises db::Error when there is none.
    Connection& connection();

private:
    friend class Dataset;
    void attach(Dataset* dataset);
    void detach(Dataset* dataset);

    ConnectParams m_params;
    std::vector<Dataset*> m_datasets; // closed with the session, so no result outlives its connection
    std::atomic<bool> m_cancelRequested = false;
    std::unique_ptr<Connection> m_connection;
    std::mutex m_connectionLock; // open() replacing the connection against cancel() from another thread
    bool m_givenConnection = false;
};

} // namespace db
