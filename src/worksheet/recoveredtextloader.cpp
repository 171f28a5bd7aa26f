/*
 * Loads recovery texts on a worker thread. group splits the paths into per-sheet lists, and read
 * decodes one list into prepared lines. run walks the groups and queues each result to the
 * loader's thread, then queues the loader's own deletion. keepDamaged writes a damaged file's
 * bytes beside it and builds the note for the log.
 */
#include "worksheet/recoveredtextloader.h"

#include "platform/codec.h"
#include "platform/textfile.h"

#include <QFile>

#include <memory>

namespace {

// A damaged file's bytes are kept beside it before its text (with U+FFFD for them) replaces it.
QString keepDamaged(const QString& path, const QByteArray& bytes, const platform::DecodedText& decoding)
{
    // The copy is written privately and atomically. If the write fails, the note carries the error
    // instead of the copy's path.
    const QString kept = path + QStringLiteral(".bad");
    QString error;
    const bool ok = platform::writeFileAtomically(kept, bytes, platform::FileMode::Private, &error);
    return path + QStringLiteral(" holds ") + decoding.damageText() + QStringLiteral("; each shows as U+FFFD and ")
        + (ok ? QStringLiteral("the file is kept as ") + kept : QStringLiteral("keeping it failed: ") + error);
}

} // namespace

RecoveredTextLoader::RecoveredTextLoader(QList<QStringList> groups, QObject* parent)
    : QObject(parent)
    , m_groups(std::move(groups))
{
}

RecoveredTextLoader::~RecoveredTextLoader()
{
    // The flag is raised before joining, so the worker ends after its current group instead of
    // reading the rest.
    m_stopping = true;
    if (m_worker.joinable())
        m_worker.join();
}

void RecoveredTextLoader::start(Loaded loaded)
{
    // The callback is stored before the thread starts, so run never sees it empty.
    m_loaded = std::move(loaded);
    m_worker = std::thread([this] { run(); });
}

QList<QStringList> RecoveredTextLoader::group(const QStringList& paths, int sheets)
{
    QList<QStringList> groups;
    for (const QString& path : paths) {
        // For paths a, b, c, d and 2 sheets this gives [a] and [b, c, d]. With 0 sheets, isEmpty
        // still opens the first group, so every path lands in [a, b, c, d].
        if (groups.size() < sheets || groups.isEmpty())
            groups.append(QStringList{path});
        else
            groups.last().append(path);
    }
    return groups;
}

RecoveredTextLoader::Text RecoveredTextLoader::read(const QStringList& paths)
{
    Text text;
    QByteArray joined;
    for (const QString& path : paths) {
        QFile file(path);
        // The first file that cannot be opened ends the group: only the error is returned, and the
        // bytes joined so far are dropped.
        if (!file.open(QIODevice::ReadOnly)) {
            text.error = path + QStringLiteral(": ") + file.errorString();
            return text;
        }
        QByteArray bytes = file.readAll();
        if (paths.size() == 1) {
            text.lines = TSkyStringList::Prepare(bytes, true, platform::TextOrigin::Own);
            text.asRead = !text.lines.Decoding().damaged();
            if (!text.asRead)
                text.notes.append(keepDamaged(path, bytes, text.lines.Decoding()));
            return text;
        }
        // In a multi-file group each file is made UTF-8 on its own. Invalid bytes are decoded and
        // noted if damaged; valid bytes lose a leading UTF-8 byte-order mark so it does not end up
        // mid-text.
        if (!platform::isValidUtf8(bytes)) {
            const platform::DecodedText decoded = platform::decodeText(bytes, platform::TextOrigin::Own);
            if (decoded.damaged())
                text.notes.append(keepDamaged(path, bytes, decoded));
            bytes = decoded.text.toUtf8();
        } else if (bytes.startsWith("\xEF\xBB\xBF")) {
            bytes.remove(0, 3);
        }
        // The separator goes only between files, so a and b join as a, blank line, b.
        if (!joined.isEmpty())
            joined += "\r\n\r\n";
        joined += bytes;
    }
    text.lines = TSkyStringList::Prepare(std::move(joined), false, platform::TextOrigin::Own);
    return text;
}

void RecoveredTextLoader::run()
{
    // The stop flag is checked between groups, so a stop waits only for the read under way.
    for (int i = 0; i < m_groups.size() && !m_stopping; ++i) {
        auto text = std::make_shared<Text>(read(m_groups.at(i)));
        // Queued to the loader's thread; dropped with the loader if it goes first.
        QMetaObject::invokeMethod(this, [this, i, text] { m_loaded(i, std::move(*text)); }, Qt::QueuedConnection);
    }
    // This call is queued after every hand-over to the same object, so deletion comes only after
    // the earlier calls have run.
    QMetaObject::invokeMethod(this, [this] { deleteLater(); }, Qt::QueuedConnection);
}
