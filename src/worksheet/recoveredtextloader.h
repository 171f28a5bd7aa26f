#pragma once
// Reads the texts a run that died kept in its recovery files and splits them into lines as the
// editor's own load does, on a worker thread, so that reopening a large text never holds up the
// window. Each group of files becomes one text; the window takes each in as it is handed over.
//
//   auto* loader = new RecoveredTextLoader(RecoveredTextLoader::group(paths, 8), worksheet);
//   loader->start([](int group, RecoveredTextLoader::Text text) {
//       editors[group]->LoadPrepared(std::move(text.lines));   // on the window's thread, in group order
//   });
//
// The files are the program's own, so UTF-8: a damaged byte becomes U+FFFD, and the file's bytes are
// kept beside it as path + ".bad" before anything replaces it.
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
    struct Text {
        TSkyStringList::Prepared lines;
        // Why the group could not be read (then `lines` is empty).
        QString error;
        // Damage found and where the bytes were kept, for the error log.
        QStringList notes;
        // The lines are one file's bytes as they were: that file can become the sheet's as it is.
        bool asRead = false;
    };
    // Receives a group's text on the loader's thread.
    using Loaded = std::function<void(int group, Text text)>;

    explicit RecoveredTextLoader(QList<QStringList> groups, QObject* parent = nullptr);
    // Stops after the file being read and waits for the worker; texts not handed over yet are dropped.
    ~RecoveredTextLoader() override;

    // Starts the worker; `loaded` runs once per group, in order, then the loader deletes itself.
    void start(Loaded loaded);

    // Groups `paths` into at most `sheets` texts: one file each, past the last sheet the rest join it.
    static QList<QStringList> group(const QStringList& paths, int sheets);
    // The text of one group on the calling thread: files joined by two empty lines, each decoded
    // alone, so one damaged file spoils nothing of the others.
    static Text read(const QStringList& paths);

private:
    void run();

    QList<QStringList> m_groups;
    Loaded m_loaded;
    std::atomic<bool> m_stopping{false};
    std::thread m_worker;
};
