// The object search panel's listing of 50,000 objects: reading them into the tree's catalogue from a
// local database of 50,000 views and from a stand-in Oracle driver that counts fetch round trips (one per
// fetch call, as the Oracle driver fetches at most its array size per call), then how long a tree view
// takes to show them once the last row is in (the root, and everything expanded), and the catalogue's
// memory.
#include "db/driver.h"
#include "db/query.h"
#include "db/session.h"
#include "db/sqlite/sqlitedriver.h"
#include "dictionary/dictionary.h"
#include "worksheet/objectsearch.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeView>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace {

constexpr int Objects = 50000;
constexpr int ListingFetchRows = 1000;

const QString& viewsDatabase()
{
    static QTemporaryDir dir;
    static QString file;
    if (!file.isEmpty())
        return file;
    file = dir.filePath(QStringLiteral("views.db"));
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    // Each CREATE VIEW costs time in proportion to the views before it, so 50,000 of them would take
    // minutes; the schema rows go in directly instead (a view has no pages), and the file checks out
    // as a whole database.
    const std::string sql = "PRAGMA writable_schema=ON;"
                            "insert into sqlite_schema(type,name,tbl_name,rootpage,sql) "
                            "with recursive n(i) as (select 0 union all select i+1 from n where i<"
        + std::to_string(Objects - 1)
        + ") select 'view','v'||i,'v'||i,0,'CREATE VIEW v'||i||' AS SELECT '||i||' n' from n;"
          "PRAGMA writable_schema=OFF;";
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "cannot make the views: %s\n", err);
        std::abort();
    }
    sqlite3_close(db);
    return file;
}

// Answers any text with Objects rows of owner, object_name, object_type, status, in owner/type/name order
// over 20 owners and 5 types; counts fetch calls.
class CountingStatement : public db::Statement {
public:
    explicit CountingStatement(int& fetches) : m_fetches(fetches) {}
    void execute(const QString&, std::vector<db::Bind>&, bool) override { m_next = 0; }
    QList<db::FieldInfo> fields() const override
    {
        QList<db::FieldInfo> f;
        for (const char* name : {"OWNER", "OBJECT_NAME", "OBJECT_TYPE", "STATUS"})
            f.append({QString::fromLatin1(name), db::FieldType::String, 128, 0, 0, true});
        return f;
    }
    int fetch(int maxRows, db::CellVector& cells, db::TextArena*) override
    {
        ++m_fetches;
        static const char* types[] = {"FUNCTION", "INDEX", "PACKAGE", "TABLE", "VIEW"};
        int rows = 0;
        for (; rows < maxRows && m_next < Objects; ++rows, ++m_next) {
            const int owner = m_next / (Objects / 20);
            const int type = (m_next % (Objects / 20)) / (Objects / 100);
            cells.push_back(db::Value::fromText(QStringLiteral("OWNER_%1").arg(owner, 2, 10, QLatin1Char('0'))));
            cells.push_back(db::Value::fromText(QStringLiteral("OBJECT_%1").arg(m_next, 6, 10, QLatin1Char('0'))));
            cells.push_back(db::Value::fromText(QString::fromLatin1(types[type])));
            cells.push_back(db::Value::fromText(m_next % 97 == 0 ? QStringLiteral("INVALID") : QStringLiteral("VALID")));
        }
        return rows;
    }
    qint64 rowsAffected() const override { return 0; }
    db::Value lastRowId() const override { return {}; }

private:
    int& m_fetches;
    int m_next = 0;
};

class CountingConnection : public db::Connection {
public:
    explicit CountingConnection(int& fetches) : m_fetches(fetches) {}
    void open(const db::ConnectParams&) override { m_open = true; }
    void close() override { m_open = false; }
    bool isConnected() const override { return m_open; }
    bool ping() override { return m_open; }
    void cancel() override {}
    std::unique_ptr<db::Statement> createStatement() override { return std::make_unique<CountingStatement>(m_fetches); }
    QString rowIdName() const override { return QStringLiteral("ROWID"); }

private:
    int& m_fetches;
    bool m_open = false;
};

ObjectCatalogue listObjects(db::Session& session)
{
    db::Query query(&session);
    query.setFetchRows(ListingFetchRows);
    TSQLD01::OpenObjects(query, QStringLiteral("USER_OBJECTS"), QString(), QStringLiteral("%"), QStringLiteral("%"),
                         QStringLiteral("%"));
    return ReadObjectCatalogue(query);
}

void BM_LocalListing(benchmark::State& state)
{
    auto session = std::make_unique<db::Session>(std::make_unique<db::SqliteConnection>());
    session->setKind(db::ConnectParams::Kind::Local);
    session->setServer(viewsDatabase());
    session->open();
    qsizetype memory = 0;
    for (auto _ : state) {
        ObjectCatalogue catalogue = listObjects(*session);
        memory = catalogue.memoryUsed();
        benchmark::DoNotOptimize(catalogue);
    }
    state.counters["objects"] = Objects;
    state.counters["catalogue_MB"] = double(memory) / (1024 * 1024);
    state.counters["rows/s"] = benchmark::Counter(double(Objects), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LocalListing)->Unit(benchmark::kMillisecond);

void BM_OracleListing(benchmark::State& state)
{
    int fetches = 0;
    db::Session session(std::make_unique<CountingConnection>(fetches));
    session.open();
    int perListing = 0;
    for (auto _ : state) {
        fetches = 0;
        ObjectCatalogue catalogue = listObjects(session);
        perListing = fetches;
        benchmark::DoNotOptimize(catalogue);
    }
    state.counters["fetch_round_trips"] = perListing;
}
BENCHMARK(BM_OracleListing)->Unit(benchmark::kMillisecond);

// From the catalogue being handed to the model to the view painted with it: its root, or (arg 1)
// every node expanded, as Expand All does.
void BM_TreeShown(benchmark::State& state)
{
    int fetches = 0;
    db::Session session(std::make_unique<CountingConnection>(fetches));
    session.open();
    const ObjectCatalogue catalogue = listObjects(session);
    ObjectTreeModel model;
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.resize(300, 800);
    view.show();
    for (auto _ : state) {
        model.setCatalogue(catalogue);
        if (state.range(0) == 1)
            view.expandAll();
        view.repaint();
        QApplication::processEvents();
    }
    state.counters["nodes"] = double(catalogue.nodeCount());
}
BENCHMARK(BM_TreeShown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
