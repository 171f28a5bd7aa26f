#include "worksheet/recoverystore.h"

#include "base/tsqld01.h"
#include "base/ttools01.h"
#include "platform/textfile.h"
#include "worksheet/recoverywriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace {

const QString kPrefix = QStringLiteral("quillmate_recover_");
const QString kTextSuffix = QStringLiteral(".txt");
// How much of a kept text is read to show its first line.
constexpr qint64 kHeadBytes = 4096;
constexpr qsizetype kFirstLineChars = 60;

enum class Head { Text, Blank, Unreadable };

// Fills the orphan's first line from the start of its file. Blank when the file holds nothing worth
// keeping: it is empty, or all of it fits the head and is blank.
Head readHead(RecoveryStore::Orphan& orphan, QString* error)
{
    if (orphan.bytes == 0)
        return Head::Blank;
    QFile file(orphan.path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return Head::Unreadable;
    }
    const QByteArray head = file.read(kHeadBytes);
    // A character cut at the end of the head stays in the decoder instead of showing as garbage.
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(head);
    for (const QString& line : platform::splitLines(text)) {
        const QString trimmed = Ttools01::TrimText(line);
        if (!trimmed.isEmpty()) {
            orphan.firstLine = trimmed.left(kFirstLineChars);
            return Head::Text;
        }
    }
    return orphan.bytes > head.size() ? Head::Text : Head::Blank;
}

// Taking a run's lock succeeds only when its program is gone; letting it go removes the file.
bool runAlive(const QString& lockPath)
{
    QLockFile lock(lockPath);
    lock.setStaleLockTime(0);
    return !lock.tryLock(0);
}

} // namespace

RecoveryStore::RecoveryStore(const QString& programFolder, const QString& runId)
    : m_folder(programFolder)
    , m_runId(runId)
{
    // A process id alone could come back after a crash and adopt the dead run's files.
    if (m_runId.isEmpty())
        m_runId = QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-')
            + QString::number(QDateTime::currentMSecsSinceEpoch());
    m_lock = std::make_unique<QLockFile>(lockPath(m_runId));
    m_lock->setStaleLockTime(0);
    m_lock->tryLock(0);
    m_writer = std::make_unique<RecoveryWriter>();
    QObject::connect(m_writer.get(), &RecoveryWriter::failed, m_writer.get(),
                     [](const QString&, const QString& error) {
                         TSQLD01::AddErrorLog(QStringLiteral("fmsql"), QStringLiteral("recovery"), error);
                     },
                     Qt::QueuedConnection);
}

RecoveryStore::~RecoveryStore() = default;

QString RecoveryStore::lockPath(const QString& runId) const
{
    return m_folder + kPrefix + runId + QStringLiteral(".lock");
}

QString RecoveryStore::pathOf(int slot) const
{
    return m_folder + kPrefix + m_runId + QLatin1Char('_') + QString::number(slot) + kTextSuffix;
}

void RecoveryStore::saveLater(int slot, TSkyStringList::Snapshot text, const QStringList& replaced)
{
    m_writer->write(pathOf(slot), [text = std::move(text)](QIODevice& file) { return text.WriteTo(file); },
                    replaced);
}

void RecoveryStore::adopt(int slot, const QString& from)
{
    m_writer->adopt(pathOf(slot), from);
}

void RecoveryStore::remove(int slot)
{
    m_writer->remove(pathOf(slot));
}

void RecoveryStore::waitForWrites()
{
    m_writer->waitForIdle();
}

QList<RecoveryStore::Orphan> RecoveryStore::orphans() const
{
    const QFileInfoList files = QDir(m_folder).entryInfoList({kPrefix + QLatin1Char('*') + kTextSuffix},
                                                            QDir::Files, QDir::Time | QDir::Reversed);
    QList<Orphan> found;
    QStringList deadRuns;
    QStringList liveRuns{m_runId};
    for (const QFileInfo& file : files) {
        const QString name = file.completeBaseName();
        const qsizetype cut = name.lastIndexOf(QLatin1Char('_'));
        if (cut <= kPrefix.size())
            continue;
        const QString runId = name.mid(kPrefix.size(), cut - kPrefix.size());
        if (liveRuns.contains(runId))
            continue;
        if (!deadRuns.contains(runId)) {
            if (runAlive(lockPath(runId))) {
                liveRuns.append(runId);
                continue;
            }
            deadRuns.append(runId);
        }
        Orphan orphan{file.filePath(), file.size(), file.lastModified(), QString()};
        QString error;
        const Head head = readHead(orphan, &error);
        if (head == Head::Unreadable) {
            // Unreadable now is not empty: the file stays for a later start.
            TSQLD01::AddErrorLog(QStringLiteral("fmsql"), QStringLiteral("recovery"),
                                 file.filePath() + QStringLiteral(": ") + error);
            continue;
        }
        if (head == Head::Text)
            found.append(orphan);
        else
            QFile::remove(file.filePath());
    }
    // Lock files of runs that ended with nothing to keep: taking the lock and letting it go
    // removes them.
    for (const QString& runId : lockedRuns()) {
        if (!liveRuns.contains(runId))
            runAlive(lockPath(runId));
    }
    return found;
}

QStringList RecoveryStore::lockedRuns() const
{
    QStringList runs;
    const QString suffix = QStringLiteral(".lock");
    for (const QString& name : QDir(m_folder).entryList({kPrefix + QLatin1Char('*') + suffix}, QDir::Files))
        runs.append(name.mid(kPrefix.size(), name.size() - kPrefix.size() - suffix.size()));
    return runs;
}

void RecoveryStore::discard(const QList<Orphan>& orphans)
{
    for (const Orphan& orphan : orphans)
        QFile::remove(orphan.path);
}

bool RecoveryStore::otherRunAlive() const
{
    const QStringList runs = lockedRuns();
    return std::any_of(runs.begin(), runs.end(),
                       [this](const QString& runId) { return runId != m_runId && runAlive(lockPath(runId)); });
}
