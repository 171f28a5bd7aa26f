#include "worksheet/tfmsqlfactory.h"

#include "app/dialogs.h"
#include "app/language.h"
#include "app/tfmmain.h"
#include "worksheet/tfmsql.h"

#include <QMdiArea>
#include <QMdiSubWindow>

TfmsqlFactory::TfmsqlFactory(const QString& programFolder)
    : m_recovery(programFolder)
{
}

QWidget* TfmsqlFactory::createWorksheet(Tfmmain& main, int number, const db::ConnectParams* record, QString& error)
{
    auto* worksheet = new Tfmsql(main, &m_recovery);
    if (number == 0 || !record) {
        worksheet->setUpWithoutDatabase(number);
        return worksheet;
    }
    if (!worksheet->setUp(number, *record, error)) {
        delete worksheet;
        return nullptr;
    }
    return worksheet;
}

QWidget* OfferRecoveredTexts(Tfmmain& main, TfmsqlFactory& factory)
{
    const QList<RecoveryStore::Orphan> orphans = factory.recovery().orphans();
    if (orphans.isEmpty())
        return nullptr;
    const QString question = MessageText("fmsql.recover", "Quillmate did not close normally last time and kept "
                                                          "the text of <1> sheet(s). Open them again?")
                                 .replace(QStringLiteral("<1>"), QString::number(orphans.size()));
    if (AskYesNo(question) != DialogService::Answer::Yes) {
        RecoveryStore::discard(orphans);
        return nullptr;
    }
    QString error;
    auto* worksheet = static_cast<Tfmsql*>(factory.createWorksheet(main, 0, nullptr, error));
    QStringList texts;
    for (const RecoveryStore::Orphan& orphan : orphans)
        texts.append(orphan.text);
    worksheet->loadTexts(texts);
    // The texts are safe under this run before the old files go.
    worksheet->flushRecovery();
    RecoveryStore::discard(orphans);
    main.mdiArea()->addSubWindow(worksheet)->showMaximized();
    return worksheet;
}
