#pragma once
// Keeps the texts of one worksheet's sheets in recovery files: a few seconds after an editor
// changes, a snapshot of its text is handed to the store to write off the window's thread; closing
// a sheet normally removes its file.
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

class RecoveryStore;
class TmyEditor;

class SheetRecovery : public QObject {
    Q_OBJECT
public:
    // Quiet time after the last change before the texts are written.
    static constexpr int DelayMs = 3000;

    SheetRecovery(RecoveryStore& store, QObject* parent = nullptr);

    void watch(TmyEditor* editor);
    // The sheet closed normally: its text needs no keeping.
    void forget(TmyEditor* editor);
    void forgetAll();
    // Hands every changed text to the store to be written now.
    void flush();
    // As flush, and returns once the texts are in their files.
    void flushAndWait();
    // Marks a text as changed (as an edit does) so the next flush writes it.
    void markChanged(TmyEditor* editor);
    // The editor was just loaded with the text that `files` (kept by a run that died) hold: one file
    // read as it was (`asRead`) becomes the editor's own as it is; otherwise the text is written and
    // then they go.
    void adopt(TmyEditor* editor, const QStringList& files, bool asRead);

private:
    RecoveryStore& m_store;
    QHash<TmyEditor*, int> m_slots;
    QSet<TmyEditor*> m_changed;
    QTimer m_timer;
};
