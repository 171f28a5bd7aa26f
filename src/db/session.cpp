/*
 * Holds one driver Connection, handed in at construction or made anew by createConnection from the
 * parameters on every open(), and closes the registered datasets before it on each close().
 * cancel() sets the atomic flag, then takes the lock that open() holds while it swaps connections.
 */
#include "db/session.h"

#include "db/dataset.h"
#include "db/dberror.h"

#include <algorithm>

namespace db {

Session::Session(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection)), m_givenConnection(m_connection != nullptr)
{
}

Session::~Session()
{
    close();
    // Iterates a copy, so the list may change while the loop runs without breaking it.
    for (Dataset* dataset : std::vector<Dataset*>(m_datasets))
        dataset->setSession(nullptr);
}

void Session::attach(Dataset* dataset)
{
    m_datasets.push_back(dataset);
}

void Session::detach(Dataset* dataset)
{
    m_datasets.erase(std::remove(m_datasets.begin(), m_datasets.end(), dataset), m_datasets.end());
}

void Session::open()
{
    close();
    if (!m_givenConnection) {
        std::unique_ptr<Connection> fresh = createConnection(m_params);
        // The old connection ends up in fresh and is destroyed after the guard releases the lock,
        // since the guard was declared later.
        std::lock_guard lock(m_connectionLock);
        std::swap(m_connection, fresh);
    }
    m_connection->open(m_params);
}

void Session::close()
{
    for (Dataset* dataset : std::vector<Dataset*>(m_datasets))
        dataset->close();
    if (m_connection)
        m_connection->close();
}

bool Session::isConnected() const
{
    return m_connection && m_connection->isConnected();
}

bool Session::ping()
{
    return m_connection && m_connection->isConnected() && m_connection->ping();
}

void Session::cancel()
{
    m_cancelRequested = true;
    std::lock_guard lock(m_connectionLock);
    if (m_connection)
        m_connection->cancel();
}

Connection& Session::connection()
{
    if (!isConnected())
        throw Error(QStringLiteral("Not connected to a database."));
    return *m_connection;
}

} // namespace db
