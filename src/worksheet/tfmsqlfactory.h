#pragma once
// Creates the main window's worksheets, and at start-up offers the sheet texts that a run which
// crashed or was killed left in its recovery files.
#include "app/childwindows.h"
#include "worksheet/recoverystore.h"

#include <QStringList>

class Tfmsql;

class TfmsqlFactory : public WorksheetFactory {
public:
    explicit TfmsqlFactory(const QString& programFolder);

    QWidget* createWorksheet(Tfmmain& main, int number, const db::ConnectParams* record, QString& error) override;
    // Offers the recovered texts (OfferRecoveredTexts).
    void offerAtStart(Tfmmain& main) override;
    // Script files from the command line, each into a sheet of the current worksheet.
    void openScripts(Tfmmain& main, const QStringList& files) override;

    RecoveryStore& recovery() { return m_recovery; }
    // Each file into a sheet of `worksheet`: its current sheet when that is empty, else a new one.
    static void openScriptsIn(Tfmsql& worksheet, const QStringList& files);

private:
    RecoveryStore m_recovery;
};

// Asks whether to reopen the texts a previous run left behind, naming them from their files' sizes
// and first lines. Open shows them in an editor-only worksheet, which loads them in the background;
// Discard deletes them after a second question; Later, Esc or closing the box keeps them for the
// next start. Returns the worksheet opened, or nullptr.
QWidget* OfferRecoveredTexts(Tfmmain& main, TfmsqlFactory& factory);
