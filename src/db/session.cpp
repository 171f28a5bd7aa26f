#include "db/session.h"

#include "db/dberror.h"

namespace db {

Session::Session(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection)), m_givenConnection(m_connection != nullptr)
{
}

Session::~Session()
{
    close();
}

void Session::open()
{
    close();
    if (!m_givenConnection)
        m_connection = createConnection(m_params);
    m_connection->open(m_params);
}

void Session::close()
{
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
