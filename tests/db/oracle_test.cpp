/*
 * Checks the Oracle driver on a machine with no database server. The first test runs only where no
 * client library loads. It requires that opening a session fails, each time it is tried, with an
 * error that names the missing library. It also requires that the session is then neither
 * connected nor answering a ping. The remaining tests check connectString: direct mode builds a
 * TCP descriptor from "host:port:sid" or throws, and otherwise the server string is passed on
 * trimmed.
 */
#include "db/dberror.h"
#include "db/oracle/oracledriver.h"
#include "db/session.h"

#include <QLibrary>
#include <gtest/gtest.h>

namespace {

// QLibrary adds the platform's prefix and suffix to the base name, so a successful load means a
// client can be found and the missing-library test has nothing to check.
bool oracleClientPresent()
{
    QLibrary client(QStringLiteral("clntsh"));
    return client.load();
}

TEST(OracleDriver, connectingWithoutAClientNamesTheMissingLibrary)
{
    if (oracleClientPresent())
        GTEST_SKIP() << "an Oracle Client is installed here";
    db::Session session;
    session.setUser(QStringLiteral("scott"));
    session.setPassword(QStringLiteral("tiger"));
    session.setServer(QStringLiteral("ORCL"));
    for (int attempt = 0; attempt < 2; ++attempt) { // the second attempt tries to load the client again
        try {
            session.open();
            FAIL() << "connected without an Oracle Client";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("DPI-1047"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("libclntsh"))) << e.message().toStdString();
        }
        // ping must return false here rather than throw, since a throw would fail this
        // expectation.
        EXPECT_FALSE(session.isConnected());
        EXPECT_FALSE(session.ping());
    }
}

// One row of the table: a server string and the descriptor expected for it, where an empty
// descriptor means connectString must throw.
struct DirectCase {
    const char* server;
    const char* descriptor; // empty: refused
};

class DirectConnect : public testing::TestWithParam<DirectCase> {};

TEST_P(DirectConnect, buildsADescriptorOrRefuses)
{
    db::ConnectParams params;
    params.direct = true;
    params.server = QString::fromUtf8(GetParam().server);
    const QString expected = QString::fromUtf8(GetParam().descriptor);
    if (expected.isEmpty()) {
        EXPECT_THROW(db::OracleConnection::connectString(params), db::Error);
    } else {
        EXPECT_EQ(db::OracleConnection::connectString(params), expected);
    }
}

// Ports 0 and 65536 are refused while 65535 is accepted, so only 1 to 65535 passes. A missing SID
// or a non-numeric port is refused, spaces around each part are trimmed, and a parenthesis in the
// host or SID is refused because parentheses make up the descriptor's structure.
INSTANTIATE_TEST_SUITE_P(
    Servers, DirectConnect,
    testing::Values(
        DirectCase{"dbhost:1521:ORCL",
                   "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=dbhost)(PORT=1521))(CONNECT_DATA=(SID=ORCL)))"},
        DirectCase{" 10.0.0.5 : 1522 : xe ",
                   "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=10.0.0.5)(PORT=1522))(CONNECT_DATA=(SID=xe)))"},
        DirectCase{"dbhost:1521", ""}, DirectCase{"dbhost:port:ORCL", ""}, DirectCase{"dbhost:0:ORCL", ""},
        DirectCase{"dbhost:65536:ORCL", ""},
        DirectCase{"dbhost:65535:ORCL",
                   "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=dbhost)(PORT=65535))(CONNECT_DATA=(SID=ORCL)))"},
        DirectCase{"h)(HOST=evil:1521:ORCL", ""}, DirectCase{"dbhost:1521:OR(CL", ""}));

// Without direct, the server string is taken as a net service name, with only the spaces around it
// removed.
TEST(OracleDriver, aNetServiceNameIsUsedAsGiven)
{
    db::ConnectParams params;
    params.server = QStringLiteral(" PROD_DB ");
    EXPECT_EQ(db::OracleConnection::connectString(params), QStringLiteral("PROD_DB"));
}

} // namespace
