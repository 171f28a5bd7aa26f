#pragma once
// Keeps every sheet's text in a file of the program folder while the program runs, so that a
// crash or a kill loses no typed work. Each run holds a lock file; the texts of a run whose lock
// nobody holds any more are offered at the next start.
//
//   RecoveryStore store(folder);               // one per running program
//   int slot = store.newSlot();                // one per sheet
//   store.saveLater(slot, lines.TakeSnapshot()); // a few seconds after each change
//   store.remove(slot);                          // the sheet was closed normally
//
// Texts are written on a worker thread; a failure goes to the error log.
#include "editor/skystringlist.h"

#include <QList>
#include <QLockFile>
#include <QString>

#include <memory>

class RecoveryWriter;

class RecoveryStore {
public:
    struct Orphan {
        QString path;
        QString text;
        // The file was cut or damaged: its bad bytes became U+FFFD in `text`, so the file itself is
        // kept (as path + ".bad") when the orphan is discarded.
        bool damaged = false;
    };

    // `runId` names this run's files; by default the process id and the start time.
    explicit RecoveryStore(const QString& programFolder, const QString& runId = QString());
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    int newSlot() { return ++m_lastSlot; }
    // Replaces the slot's file with the text, atomically and readable by the user only, on the worker
    // thread; a newer text replaces one not yet written.
    void saveLater(int slot, TSkyStringList::Snapshot text);
    // Removes the slot's file, also when its write is under way.
    void remove(int slot);
    // Blocks until every text handed over is in its file.
    void waitForWrites();
    QString pathOf(int slot) const;
    QString folder() const { return m_folder; }

    // The texts of runs that ended without closing their sheets, oldest file first, decoded as UTF-8
    // with bad bytes replaced (and logged). Runs still alive are left alone.
    QList<Orphan> orphans() const;
    // Deletes the files of orphans once they are reopened or refused; a damaged one is renamed to
    // path + ".bad" instead, so its bytes are never lost.
    static void discard(const QList<Orphan>& orphans);
    // Whether another running program holds a lock in this folder, so shares its settings file.
    bool otherRunAlive() const;

private:
    QString lockPath(const QString& runId) const;

    QString m_folder;
    QString m_runId;
    std::unique_ptr<QLockFile> m_lock;
    // After the lock, so it is gone first: its last writes end before the run looks dead to others.
    std::unique_ptr<RecoveryWriter> m_writer;
    int m_lastSlot = 0;
};
