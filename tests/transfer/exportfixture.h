#pragma once
// A result set made of given values (through the scripted driver) and a folder to export it into.
#include "common/scripteddriver.h"
#include "common/tempfolder.h"
#include "db/query.h"
#include "db/session.h"
#include "transfer/texport01.h"

#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

inline db::Value T(const QString& text) { return db::Value::fromText(text); }
inline db::Value I(qint64 number) { return db::Value::fromInteger(number); }
inline db::Value Null() { return db::Value(); }

class ExportFixture : public testing::Test {
protected:
    void SetUp() override { session.open(); }

    // Opens `query` on the given rows, fetching `fetchRows` at a time.
    db::Query& result(const QStringList& columns, const QList<QList<db::Value>>& rows, int fetchRows = 30)
    {
        // Each result its own text: the script gives the answers of one text in turn.
        const QString sql = QStringLiteral("select * from t%1").arg(++m_results);
        driver.onRows(sql, columns, rows);
        query.setFetchRows(fetchRows);
        query.setSql(sql);
        query.open();
        return query;
    }

    ScriptedDriver driver;
    db::Session session;
    db::Query query{&session};
    TempFolder folder;

private:
    int m_results = 0;
};
