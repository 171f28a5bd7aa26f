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

    RecoveryStore& recovery() { return m_recovery; }
    // Scripts named on the command line: the next worksheet created opens them, each in a sheet.
    void openScriptsInNextWorksheet(const QStringList& paths) { m_scripts = paths; }

private:
    void openScripts(Tfmsql& worksheet);

    RecoveryStore m_recovery;
    QStringList m_scripts;
};

// Asks whether to reopen the texts a previous run left behind, naming them from their files' sizes
// and first lines. Open shows them in an editor-only worksheet, which loads them in the background;
// Discard deletes them after a second question; Later, Esc or closing the box keeps them for the
// next start. Returns the worksheet opened, or nullptr.
QWidget* OfferRecoveredTexts(Tfmmain& main, TfmsqlFactory& factory);
