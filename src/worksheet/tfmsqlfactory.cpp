/*
 * Creates worksheets for the main window and routes script files and crash-kept texts into them.
 * The factory owns one RecoveryStore, built on the program folder, and hands it to each worksheet
 * it makes. createWorksheet picks between a worksheet with its own session and the editor-only
 * one. At start, OfferRecoveredTexts asks about orphaned recovery files. On Open it makes an
 * editor-only worksheet (number 0), shows it maximized in the MDI area and passes it the files'
 * paths.
 */
#include "worksheet/tfmsqlfactory.h"

#include "app/dialogs.h"
#include "app/language.h"
#include "app/mainmenus.h"
#include "app/tfmmain.h"
#include "editor/tmyeditor.h"
#include "worksheet/tfmsql.h"
#include "worksheet/editorcommands.h"
#include "worksheet/worksheetcommands.h"

#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>


TfmsqlFactory::TfmsqlFactory(const QString& programFolder)
    : m_recovery(programFolder)
{
}

void TfmsqlFactory::offerAtStart(Tfmmain& main)
{
    OfferRecoveredTexts(main, *this);
}

void TfmsqlFactory::openScripts(Tfmmain& main, const QStringList& files)
{
    // Acts only when the active MDI frame holds a Tfmsql; otherwise the files are left unopened.
    if (auto* worksheet = dynamic_cast<Tfmsql*>(MainMenus::worksheetOf(main.mdiArea()->currentSubWindow())))
        openScriptsIn(*worksheet, files);
}

QWidget* TfmsqlFactory::createWorksheet(Tfmmain& main, int number, const db::ConnectParams* record, QString& error)
{
    auto* worksheet = new Tfmsql(main, &m_recovery);
    // Number 0 or a missing record both give the editor-only worksheet, and `error` is left
    // untouched then.
    if (number == 0 || !record) {
        worksheet->setUpWithoutDatabase(number);
    } else if (!worksheet->setUp(number, *record, error)) {
        // When setUp fails, `error` holds the message and the half-built widget is deleted, so the
        // caller gets only nullptr.
        delete worksheet;
        return nullptr;
    }
    return worksheet;
}

void TfmsqlFactory::openScriptsIn(Tfmsql& worksheet, const QStringList& files)
{
    for (const QString& path : files) {
        // A sheet with text (or one still taking in a recovered text) keeps it: the script gets a new one.
        const TmyEditor* editor = worksheet.currentEditor();
        // When newSheet refuses because eight sheets are open, this file and every later one in
        // the list are skipped. For example, with eight sheets holding text and three files, none
        // of the three is opened.
        if ((editor->ReadOnly() || editor->Document().LineCountNonEmpty() > 0) && !worksheet.newSheet())
            return;
        worksheetcommands::EditorCommandsOf(worksheet).openScript(path);
    }
}

namespace {

// Sizes as people read them: "812 bytes", "1.2 kB", "100.0 MB".
QString sizeText(qint64 bytes)
{
    // The C locale keeps the decimal point and unit names the same whatever the user's locale is,
    // with one decimal digit.
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

qint64 totalBytes(const QList<RecoveryStore::Orphan>& orphans)
{
    qint64 total = 0;
    for (const RecoveryStore::Orphan& orphan : orphans)
        total += orphan.bytes;
    return total;
}

// The question names each text by its first line, its size and when it was kept; nothing more of
// the texts is read before the answer.
QString recoveryQuestion(const QList<RecoveryStore::Orphan>& orphans)
{
    constexpr int Listed = 10;
    QString list;
    // At most ten entries are listed; with 13 orphans, items 1 to 10 appear, followed by "... +3".
    for (int i = 0; i < orphans.size() && i < Listed; ++i) {
        const RecoveryStore::Orphan& orphan = orphans.at(i);
        list += QStringLiteral("%1. %2  (%3, %4)\r\n")
                    .arg(QString::number(i + 1), orphan.firstLine, sizeText(orphan.bytes),
                         orphan.saved.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }
    if (orphans.size() > Listed)
        list += QStringLiteral("... +") + QString::number(orphans.size() - Listed) + QStringLiteral("\r\n");
    return MessageText("fmsql.recover", "Quillmate did not close normally last time and kept the text of <1> "
                                        "sheet(s), <2> in all:")
               .replace(QStringLiteral("<1>"), QString::number(orphans.size()))
               .replace(QStringLiteral("<2>"), sizeText(totalBytes(orphans)))
        + QStringLiteral("\r\n\r\n") + list + QStringLiteral("\r\n")
        + MessageText("fmsql.recoverask", "Open them again now? Later keeps them for the next start.");
}

} // namespace

QWidget* OfferRecoveredTexts(Tfmmain& main, TfmsqlFactory& factory)
{
    const QList<RecoveryStore::Orphan> orphans = factory.recovery().orphans();
    if (orphans.isEmpty())
        return nullptr;
    // The values follow the order of `buttons`, so the index that choose returns maps straight
    // onto them; Later is passed as the default.
    enum { Open, Later, Discard };
    const QStringList buttons{MessageText("fmsql.recoveropen", "&Open"), MessageText("fmsql.recoverlater", "&Later"),
                              MessageText("fmsql.recoverdiscard", "&Discard...")};
    // Only an explicit Discard, confirmed, throws the texts away; Esc or closing the box keeps them.
    const int choice = DialogService::instance().choose(recoveryQuestion(orphans), buttons, Later);
    if (choice == Discard) {
        const QString confirm = MessageText("fmsql.recoverdiscardconfirm",
                                            "Delete the kept text of <1> sheet(s), <2> in all? It cannot be brought back.")
                                    .replace(QStringLiteral("<1>"), QString::number(orphans.size()))
                                    .replace(QStringLiteral("<2>"), sizeText(totalBytes(orphans)));
        if (AskYesNo(confirm) == DialogService::Answer::Yes)
            RecoveryStore::discard(orphans);
        return nullptr;
    }
    if (choice != Open)
        return nullptr;
    QString error;
    // With number 0, createWorksheet never calls setUp, so it cannot return nullptr here and
    // `error` stays empty; that is why the result is used unchecked.
    auto* worksheet = static_cast<Tfmsql*>(factory.createWorksheet(main, 0, nullptr, error));
    QStringList files;
    for (const RecoveryStore::Orphan& orphan : orphans)
        files.append(orphan.path);
    // The worksheet sits in its frame and is shown before openRecoveredTexts gives it the files.
    main.mdiArea()->addSubWindow(worksheet)->showMaximized();
    worksheet->openRecoveredTexts(files);
    return worksheet;
}
