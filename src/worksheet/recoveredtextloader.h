#pragma once
// Reads the texts a run that died kept in its recovery files and splits them into lines as the
// editor's own load does, on a worker thread, so that reopening a large text never holds up the
// window. Each group of files becomes one text; the window takes each in as it is handed over.
//
//   auto* loader = new RecoveredTextLoader(RecoveredTextLoader::group(paths, 8), worksheet);
//   loader->start([](int group, TSkyStringList::Prepared text, const QString& error) {
//       editors[group]->LoadPrepared(std::move(text));   // on the window's thread, in group order
//   });
#include "editor/skystringlist.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <thread>

class RecoveredTextLoader : public QObject {
    Q_OBJECT
public:
    // Receives a group's text, or the reason it could not be read (then the text is empty).
    using Loaded = std::function<void(int group, TSkyStringList::Prepared text, const QString& error)>;

    explicit RecoveredTextLoader(QList<QStringList> groups, QObject* parent = nullptr);
    // Stops after the file being read and waits for the worker; texts not handed over yet are dropped.
    ~RecoveredTextLoader() override;

    // Starts the worker; `loaded` runs on the loader's thread once per group, then the loader
    // deletes itself.
    void start(Loaded loaded);

    // Groups `paths` into at most `sheets` texts: one file each, past the last sheet the rest join it.
    static QList<QStringList> group(const QStringList& paths, int sheets);
    // The text of one group on the calling thread: files joined by two empty lines, each decoded
    // alone (one from another code page does not turn the others into garbage).
    static TSkyStringList::Prepared read(const QStringList& paths, QString* error);

private:
    void run();

    QList<QStringList> m_groups;
    Loaded m_loaded;
    std::atomic<bool> m_stopping{false};
    std::thread m_worker;
};
