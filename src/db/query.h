#pragma once
// A SQL text held as lines, its named parameters, and its result: open() for a result set, execute()
// for anything else. Opened editable (setReadOnly(false)) over one table, it reads the row identifier too.
// Every failure raises db::Error with the server's message.
//
//   db::Query q(&session);
//   q.setSql("select ename from emp where deptno = :dept");
//   q.paramByName("dept").setString("10");
//   q.open();                                  // the first fetchRows() rows
//   for (q.first(); !q.eof(); q.next())        // fetches the rest as it goes
//       names << q.fieldByName("ENAME").asString();
//
//   q.setSql("delete from emp where deptno = 40");
//   q.execute();                               // q.rowsAffected()
#include "db/dataset.h"
#include "db/param.h"
#include "db/sqlscan.h"

#include <QStringList>

namespace db {

class Query : public Dataset {
    Q_OBJECT
public:
    explicit Query(Session* session = nullptr, QObject* parent = nullptr);

    // Changing the text closes an open result and finds its parameters anew.
    const QStringList& sql() const { return m_sql; }
    void setSql(const QStringList& lines);
    void setSql(const QString& text) { setSql(QStringList{text}); }
    void addSql(const QString& line);
    void clearSql() { setSql(QStringList{}); }
    // The text sent: the lines joined by line feeds.
    QString text() const { return m_sql.join(u'\n'); }

    int paramCount() const { return int(m_params.size()); }
    Param& param(int index) { return m_params[index]; }
    // Names compare without regard to case; raises db::Error for a name the text does not use.
    Param& paramByName(const QString& name);
    Param* findParam(const QString& name);

    // Runs the text and fetches the first fetchRows rows (or all of them with fetch-all).
    void open();
    // Runs the text without a result set; rowsAffected() tells what it changed.
    void execute();
    qint64 rowsAffected() const { return m_rowsAffected; }

private:
    std::vector<Bind> binds() const;

    QStringList m_sql;
    QList<Param> m_params;
    QList<ParamRef> m_refs;
    qint64 m_rowsAffected = 0;
};

} // namespace db
