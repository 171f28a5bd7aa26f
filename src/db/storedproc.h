#pragma once
// A stored procedure or function called by name with typed parameters. execute() runs it and fills the
// output parameters; open() runs it and opens the REF CURSOR it returns as the result set.
#include "db/dataset.h"
#include "db/param.h"

namespace db {

class StoredProc : public Dataset {
    Q_OBJECT
public:
    // The parameter types the procedure runner offers.
    enum class ParamType { Number, String, Date, Cursor };

    explicit StoredProc(Session* session = nullptr, QObject* parent = nullptr);

    // e.g. SCOTT.PKG.PROC; each part a simple name or a double-quoted one.
    const QString& procName() const { return m_procName; }
    void setProcName(const QString& name);

    void clearParams();
    // A function's return value is the one parameter of direction Result.
    Param& createParam(ParamType type, const QString& name, ParamDirection direction);
    int paramCount() const { return int(m_params.size()); }
    Param& param(int index) { return m_params[index]; }
    Param& paramByName(const QString& name);
    Param* findParam(const QString& name);

    // The anonymous block sent: BEGIN [:RESULT :=] NAME("A" => :P1, ...); END;
    // Raises db::Error for a procedure or parameter name that is not a valid identifier.
    QString text() const;

    void execute();
    // Executes and opens the first cursor that an Output or Result parameter returns.
    void open();

private:
    std::vector<Bind> run();

    QString m_procName;
    QList<Param> m_params;
};

} // namespace db
