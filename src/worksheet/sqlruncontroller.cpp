#include "worksheet/sqlruncontroller.h"

#include "app/dialogs.h"
#include "app/language.h"
#include "base/tsqld01.h"
#include "db/dberror.h"
#include "db/query.h"
#include "db/session.h"
#include "worksheet/tfmsql.h"

void ShowNotAvailable(const QString& command)
{
    DialogService::instance().inform(
        TranslateText(QStringLiteral("message"), QStringLiteral("fmsql.notavailable"),
                      QStringLiteral("This function is not available yet!"))
        + QStringLiteral(" (") + command + QLatin1Char(')'));
}

SqlRunController::SqlRunController(Tfmsql& worksheet)
    : QObject(&worksheet)
    , m_worksheet(worksheet)
{
}

void SqlRunController::executeSelected()
{
    ShowNotAvailable(QStringLiteral("acexecsql"));
}

void SqlRunController::executeStatement()
{
    ShowNotAvailable(QStringLiteral("acexestatement"));
}

void SqlRunController::executeLine()
{
    ShowNotAvailable(QStringLiteral("acexeline"));
}

void SqlRunController::executeBatch()
{
    ShowNotAvailable(QStringLiteral("acexecbatch"));
}

bool SqlRunController::commit(QString* failure)
{
    return endTransaction(QStringLiteral("commit"), QStringLiteral("Commit"), failure);
}

bool SqlRunController::rollback(QString* failure)
{
    return endTransaction(QStringLiteral("rollback"), QStringLiteral("Rollback"), failure);
}

bool SqlRunController::endTransaction(const QString& sql, const QString& historyWord, QString* failure)
{
    db::Session* session = m_worksheet.session();
    if (!session)
        return true;
    try {
        db::Query query(session);
        query.setSql(sql);
        query.execute();
    } catch (const db::Error& e) {
        m_worksheet.AddActivityLog(QStringLiteral("SQL"), sql, TSQLD01::Fail, e.message());
        if (failure)
            *failure = e.message();
        else
            ShowError(e.message());
        return false;
    }
    m_worksheet.AddActivityLog(QStringLiteral("SQL"), sql, TSQLD01::Success, QString());
    m_worksheet.AddExecutedSQL(historyWord);
    return true;
}

void SqlRunController::setUpdateMode(bool on)
{
    m_updateMode = on;
}

void SqlRunController::cancel()
{
    if (db::Session* session = m_worksheet.session())
        session->cancel();
}

QString SqlRunController::runSqlForWindow(db::Query&, const QString&, bool, bool)
{
    ShowNotAvailable(QStringLiteral("RunSqlForWindow"));
    return QStringLiteral("not available");
}
