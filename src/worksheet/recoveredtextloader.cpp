#include "worksheet/recoveredtextloader.h"

#include "platform/codec.h"

#include <QByteArrayView>
#include <QFile>

#include <memory>

RecoveredTextLoader::RecoveredTextLoader(QList<QStringList> groups, QObject* parent)
    : QObject(parent)
    , m_groups(std::move(groups))
{
}

RecoveredTextLoader::~RecoveredTextLoader()
{
    m_stopping = true;
    if (m_worker.joinable())
        m_worker.join();
}

void RecoveredTextLoader::start(Loaded loaded)
{
    m_loaded = std::move(loaded);
    m_worker = std::thread([this] { run(); });
}

QList<QStringList> RecoveredTextLoader::group(const QStringList& paths, int sheets)
{
    QList<QStringList> groups;
    for (const QString& path : paths) {
        if (groups.size() < sheets || groups.isEmpty())
            groups.append(QStringList{path});
        else
            groups.last().append(path);
    }
    return groups;
}

TSkyStringList::Prepared RecoveredTextLoader::read(const QStringList& paths, QString* error)
{
    QByteArray joined;
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = path + QStringLiteral(": ") + file.errorString();
            return {};
        }
        QByteArray bytes = file.readAll();
        if (paths.size() == 1)
            return TSkyStringList::Prepare(std::move(bytes));
        if (!QByteArrayView(bytes).isValidUtf8())
            bytes = platform::decodeText(bytes).toUtf8();
        else if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        if (!joined.isEmpty())
            joined += "\r\n\r\n";
        joined += bytes;
    }
    return TSkyStringList::Prepare(std::move(joined));
}

void RecoveredTextLoader::run()
{
    for (int i = 0; i < m_groups.size() && !m_stopping; ++i) {
        auto error = std::make_shared<QString>();
        auto text = std::make_shared<TSkyStringList::Prepared>(read(m_groups.at(i), error.get()));
        // Queued to the loader's thread; dropped with the loader if it goes first.
        QMetaObject::invokeMethod(this, [this, i, text, error] { m_loaded(i, std::move(*text), *error); },
                                  Qt::QueuedConnection);
    }
    QMetaObject::invokeMethod(this, [this] { deleteLater(); }, Qt::QueuedConnection);
}
