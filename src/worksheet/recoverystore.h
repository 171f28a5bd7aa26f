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
// Texts are written on a worker thread; a failure goes to the error log. At start-up the texts of
// runs that died are listed from their files' sizes and first bytes, so asking about them costs the
// same whatever their size; a text reopened in a sheet is adopted: its file becomes the sheet's.
#include "editor/skystringlist.h"

#include <QDateTime>
#include <QList>
#include <QLockFile>
#include <QString>

#include <memory>

class RecoveryWriter;

class RecoveryStore {
public:
    struct Orphan {
        QString path;
        qint64 bytes = 0;
        QDateTime saved;
        // The start of the text's first line that is not blank, to tell the texts apart.
        QString firstLine;
    };

    // `runId` names this run's files; by default the process id and the start time.
    explicit RecoveryStore(const QString& programFolder, const QString& runId = QString());
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    int newSlot() { return ++m_lastSlot; }
    // Replaces the slot's file with the text, atomically and readable by the user only, on the worker
    // thread; a newer text replaces one not yet written.
    // Files listed in `replaced` (texts this one now holds) are removed once it is written.
    void saveLater(int slot, TSkyStringList::Snapshot text, const QStringList& replaced = {});
    // The file `from`, kept by a run that died, becomes the slot's file as it is.
    void adopt(int slot, const QString& from);
    // Removes the slot's file, also when its write is under way.
    void remove(int slot);
    // Blocks until every text handed over is in its file.
    void waitForWrites();
    QString pathOf(int slot) const;
    QString folder() const { return m_folder; }

    // The texts of runs that ended without closing their sheets, oldest file first, read no further
    // than their first bytes. Runs still alive are left alone; an empty or blank file is removed. A
    // file that cannot be read now stays for a later start (logged).
    QList<Orphan> orphans() const;
    // Deletes the files of orphans the user refused.
    static void discard(const QList<Orphan>& orphans);
    // Whether another running program holds a lock in this folder, so shares its settings file.
    bool otherRunAlive() const;

private:
    QString lockPath(const QString& runId) const;
    // The runs, live or dead, whose lock files are in the folder.
    QStringList lockedRuns() const;

    QString m_folder;
    QString m_runId;
    std::unique_ptr<QLockFile> m_lock;
    // After the lock, so it is gone first: its last writes end before the run looks dead to others.
    std::unique_ptr<RecoveryWriter> m_writer;
    int m_lastSlot = 0;
};
