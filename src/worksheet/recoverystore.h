#pragma once
// Keeps every sheet's text in a file of the program folder while the program runs, so that a
// crash or a kill loses no typed work. Each run holds a lock file; the texts of a run whose lock
// nobody holds any more are offered at the next start.
//
//   RecoveryStore store(folder);               // one per running program
//   int slot = store.newSlot();                // one per sheet
//   store.save(slot, editor->Text());          // a few seconds after each change
//   store.remove(slot);                        // the sheet was closed normally
#include <QList>
#include <QLockFile>
#include <QString>

#include <memory>

class RecoveryStore {
public:
    struct Orphan {
        QString path;
        QString text;
    };

    // `runId` names this run's files; by default the process id and the start time.
    explicit RecoveryStore(const QString& programFolder, const QString& runId = QString());
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    int newSlot() { return ++m_lastSlot; }
    // Replaces the slot's file atomically (readable by the user only). False with `error`.
    bool save(int slot, const QString& text, QString* error = nullptr);
    void remove(int slot);
    QString pathOf(int slot) const;

    // The texts of runs that ended without closing their sheets, oldest file first. Runs still
    // alive are left alone.
    QList<Orphan> orphans() const;
    // Deletes the files of orphans once they are reopened or refused.
    static void discard(const QList<Orphan>& orphans);

private:
    QString lockPath(const QString& runId) const;

    QString m_folder;
    QString m_runId;
    std::unique_ptr<QLockFile> m_lock;
    int m_lastSlot = 0;
};
