/*
 * Loads the settings file into an AppSettings value and a KeyDocument, and saves the document
 * back, merging with changes other programs made meanwhile. load keeps the host name, OS user name
 * and colour stamp, resets everything else to defaults, then either reads the file through
 * readSettingsFile and passes the document to readKeys, or creates an empty file on first start.
 * readKeys checks each key and falls back to a default for a blank, Windows-only or out-of-range
 * value. The document captured at load (settingsAsRead) is what SaveSettingsDocument compares the
 * file against to choose between a plain write and a merge.
 */
#include "app/appsettings.h"

#include "base/tsqld01.h"
#include "platform/textfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace {

// Section names read by readKeys; kWindow and kSaveTag are the window and place tags that problems
// go to the error log under.
const QString kFiles = QStringLiteral("files");
const QString kVar = QStringLiteral("Var");
const QString kWindow = QStringLiteral("fmmain");
const QString kSaveTag = QStringLiteral("FormClose:inilist,lanlist");

// Default lookup, used when no EnvLookup is injected.
QString systemEnv(const char* name)
{
    return qEnvironmentVariable(name);
}

// A stored file name that names an existing file (Windows paths never do here).
bool existingFile(const QString& path)
{
    // A blank value is rejected before QFileInfo is asked, and a backslash or drive-letter path is
    // rejected without asking the file system at all.
    return !Ttools01::TrimText(path).isEmpty() && !SettingsLoader::isWindowsPath(path) && QFileInfo(path).isFile();
}

// "Exactly one digit" from "0" to `highest`.
int oneDigit(const QString& value, int fallback, QChar highest = QLatin1Char('9'))
{
    // Only a single character from '0' to `highest` is accepted: "7" gives 7, while "", "12" and
    // "a" give `fallback`; with highest '2', "3" also gives `fallback`.
    if (value.size() != 1 || value.at(0) < QLatin1Char('0') || value.at(0) > highest)
        return fallback;
    return value.at(0).digitValue();
}

// Keeps the bytes of a settings file that did not decode cleanly beside it, before anything writes
// the settings back; the same bytes kept already are not written again.
bool keepDamagedCopy(const QString& path, const QByteArray& bytes, QString* error)
{
    const QString copy = path + QStringLiteral(".bad");
    QByteArray kept;
    // Comparing with the copy already kept means repeated starts over the same damaged file write
    // nothing; a copy holding other bytes is written over with these.
    if (QFileInfo(copy).isFile() && platform::readFile(copy, kept) && kept == bytes)
        return true;
    return platform::writeFileAtomically(copy, bytes, platform::FileMode::Private, error);
}

// Reads the settings file as the program's own. A damaged byte becomes U+FFFD, the file's bytes are
// kept as Quillmate.ini.bad, and `damage` tells it for the log; when the bytes cannot be kept,
// `replaceable` turns false.
bool readSettingsFile(const QString& path, KeyDocument& document, bool& replaceable, QString& damage, QString* error)
{
    QByteArray bytes;
    // On a failed read, `document`, `replaceable` and `damage` are left as the caller had them.
    if (!platform::readFile(path, bytes, error))
        return false;
    const platform::DecodedText text = platform::decodeText(bytes, platform::TextOrigin::Own);
    document = platform::splitLines(text.text);
    // Reset before the undamaged return, so a clean file reports no damage and stays replaceable.
    replaceable = true;
    damage.clear();
    if (!text.damaged())
        return true;
    QString copyError;
    // When the copy cannot be kept, `replaceable` is false: load then marks the settings
    // unreadable and a save refuses to write over the file.
    replaceable = keepDamagedCopy(path, bytes, &copyError);
    damage = path + QStringLiteral(" holds ") + text.damageText() + QStringLiteral("; each became U+FFFD")
        + (replaceable ? QStringLiteral(", and the file as it was is kept in ") + path + QStringLiteral(".bad")
                       : QStringLiteral(", and it is left unchanged since it could not be kept: ") + copyError);
    // Damaged text still counts as read: the decoded document is used, and only `damage` reports
    // the problem.
    return true;
}

} // namespace

SettingsLoader::SettingsLoader(EnvLookup env)
    : m_env(env ? env : &systemEnv)
{
}

bool SettingsLoader::isWindowsPath(const QString& path)
{
    if (path.contains(QLatin1Char('\\')))
        return true;
    const QString p = Ttools01::TrimText(path);
    // The path is trimmed first, so " c:/x" counts; the letter must be ASCII, so a non-ASCII
    // letter before a colon does not make a Windows path.
    return p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter() && p.at(0).unicode() < 128;
}

QString SettingsLoader::defaultTnsnamesPath() const
{
    QStringList candidates;
    // An empty variable counts as unset and adds no candidate.
    const QString tnsAdmin = m_env("TNS_ADMIN");
    if (!tnsAdmin.isEmpty())
        candidates << tnsAdmin + QStringLiteral("/tnsnames.ora");
    const QString oracleHome = m_env("ORACLE_HOME");
    if (!oracleHome.isEmpty())
        candidates << oracleHome + QStringLiteral("/network/admin/tnsnames.ora");
    candidates << QStringLiteral("/etc/tnsnames.ora");
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).isFile())
            return candidate;
    // With none present, the first candidate is returned: for example, TNS_ADMIN=/opt/tns without
    // a file there gives "/opt/tns/tnsnames.ora"; with neither variable set it is
    // "/etc/tnsnames.ora".
    return candidates.first();
}

void SettingsLoader::load(const QString& folder, AppSettings& settings, KeyDocument& document) const
{
    // The copy matters because the reset below would empty `folder` whenever it refers to
    // settings.programFolder.
    const QString programFolder = folder; // the caller may pass settings.programFolder itself
    const QString hostName = settings.hostName;
    const QString osUserName = settings.osUserName;
    const QString stamp = settings.colourStamp;
    // Every field goes back to its default except the three values that come from outside the
    // file.
    settings = AppSettings{};
    settings.hostName = hostName;
    settings.osUserName = osUserName;
    settings.colourStamp = stamp;
    ErrorLog::reset();
    settings.programFolder = programFolder;
    settings.settingsPath = programFolder + QStringLiteral("Quillmate.ini");
    settings.helpPath = programFolder + QStringLiteral("Quillmate.chm");
    settings.languagePath = programFolder + QStringLiteral("language.txt");
    // A failed read leaves the document empty, and SaveSettingsDocument writes nothing for an
    // empty document, so an unreadable file is never overwritten by this run.
    document.clear();

    if (QFileInfo(settings.settingsPath).isFile()) {
        QString error;
        QString damage;
        bool replaceable = true;
        const bool read = readSettingsFile(settings.settingsPath, document, replaceable, damage, &error);
        if (!read || !damage.isEmpty())
            TSQLD01::AddErrorLog(kWindow, QStringLiteral("usrinitsysinf:readfile"), read ? damage : error);
        // True when the read failed or when damaged bytes could not be copied aside.
        settings.settingsUnreadable = !read || !replaceable;
        // The snapshot SaveSettingsDocument compares the file against at exit.
        settings.settingsAsRead = document;
        // readKeys runs even after a failed read: over the empty document each path key takes its
        // fallback.
        readKeys(document, settings);
        return;
    }

    // First start: an empty settings file at once, and the defaults of a new installation.
    QString error;
    // On first start only the paths are set here; the numeric settings keep the defaults of
    // AppSettings.
    if (!platform::createEmptyFile(settings.settingsPath, platform::FileMode::Private, &error))
        TSQLD01::AddErrorLog(kWindow, QStringLiteral("usrinitsysinf:assignfile(f,sqlinifile);"), error);
    settings.historyPath = programFolder + QStringLiteral("sqltemp.dat");
    settings.commonSqlPath = programFolder + QStringLiteral("commonsql.dat");
    settings.tnsnamesPath = defaultTnsnamesPath();
}

void SettingsLoader::readKeys(const KeyDocument& doc, AppSettings& s) const
{
    const QString& folder = s.programFolder;
    auto value = [&doc](const QString& section, const char* key) {
        return Ttools01::ReadValue(doc, section, QLatin1String(key));
    };

    s.historyPath = value(kFiles, "ExecutedSQL");
    // Unlike the three paths below, the history file does not have to exist; only a blank or
    // Windows-only value is replaced.
    if (Ttools01::TrimText(s.historyPath).isEmpty() || isWindowsPath(s.historyPath))
        s.historyPath = folder + QStringLiteral("sqltemp.dat");

    s.tnsnamesPath = value(kFiles, "oratnsnames");
    if (!existingFile(s.tnsnamesPath))
        s.tnsnamesPath = defaultTnsnamesPath();

    s.languagePath = value(kFiles, "language");
    if (!existingFile(s.languagePath))
        s.languagePath = folder + QStringLiteral("language.txt");

    s.commonSqlPath = value(kFiles, "commonsql");
    if (!existingFile(s.commonSqlPath))
        s.commonSqlPath = folder + QStringLiteral("commonsql.dat");

    s.pictureNumber = oneDigit(value(kVar, "imageindex"), 6);
    // Picture 0 means the user's own picture. Without an existing file it falls back to 6, and the
    // log entry is written only when a name was given: imageindex "0" with an empty userpic
    // silently becomes 6.
    if (s.pictureNumber == 0) {
        const QString userPic = value(kFiles, "userpic");
        if (existingFile(userPic)) {
            s.userPicPath = userPic;
        } else {
            s.pictureNumber = 6;
            if (!userPic.isEmpty())
                TSQLD01::AddErrorLog(kWindow, QStringLiteral("usrinitsysinf:userpic"),
                                     QStringLiteral("Picture file(") + userPic + QStringLiteral(") is not exist!"));
        }
    }

    s.fastSql = value(kVar, "fastsql");
    // Any value but exactly "1" (including "yes" or " 1") is stored as "0".
    s.writeBack = value(kVar, "writeback") == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
    s.formatString = value(kVar, "formatstring");
    s.fastSearch = value(kVar, "fastsearch");
    s.lanFileFlag = value(kVar, "lanfileflag");
    s.splashSeconds = oneDigit(value(kVar, "Delaytime"), 3);
    s.compareDepth = oneDigit(value(kVar, "SQLMAX"), 5);
    // The language number is limited to 0..2.
    s.languageNumber = oneDigit(value(kVar, "languageindex"), 0, QLatin1Char('2'));

    const QString fetchRows = value(kVar, "fetchrows");
    // An empty value keeps the default of 30. A non-integer is logged, and an integer other than
    // -1 or 30..300 is ignored without a log entry: "500" keeps 30, while "-1" is stored.
    if (!fetchRows.isEmpty()) {
        bool ok = false;
        const int rows = fetchRows.toInt(&ok);
        if (!ok)
            TSQLD01::AddErrorLog(kWindow, QStringLiteral("usrinitsysinf:fetchrows"),
                                 QStringLiteral("value of \"fetchrows\"(") + fetchRows
                                     + QStringLiteral(")is invalid,'") + fetchRows
                                     + QStringLiteral("' is not a valid integer value"));
        else if (rows == -1 || (rows >= 30 && rows <= 300))
            s.fetchRows = rows;
    }
}

bool SaveSettingsDocument(const KeyDocument& document, const KeyDocument& asRead, const QString& path,
                          QString* error)
{
    // An empty document means there is nothing to save (or that load could not read the file), so
    // the call succeeds without touching the file.
    if (document.isEmpty())
        return true;
    // Two programs saving at once take turns; one that waits too long saves anyway, as before.
    QLockFile lock(path + QStringLiteral(".lock"));
    // The result of tryLock is ignored: after 5000 ms the save goes on unlocked. The lock is
    // released when `lock` is destroyed on return.
    lock.tryLock(5000);
    KeyDocument current;
    // A file that has vanished leaves `current` empty, and the code below compares that empty
    // document with `asRead`.
    if (QFileInfo::exists(path)) {
        bool replaceable = true;
        QString damage;
        QString readError;
        // When the copy could not be kept, readError is empty and the damage text explains why the
        // file is left alone.
        if (!readSettingsFile(path, current, replaceable, damage, &readError) || !replaceable) {
            if (error)
                *error = path + QStringLiteral(" could not be read again and is left unchanged: ")
                    + (readError.isEmpty() ? damage : readError);
            return false;
        }
        // Damage found at start-up was told then.
        if (!damage.isEmpty() && current != asRead)
            TSQLD01::AddErrorLog(kWindow, kSaveTag, damage);
    }
    // Nobody changed the file since start-up, so this run's document replaces it whole.
    if (current == asRead)
        return platform::writeLines(path, document, platform::FileMode::Private, error);
    const int changes = Ttools01::MergeChanges(asRead, document, current);
    // This run changed nothing the file still lacks, so the other program's version stays as it
    // is.
    if (changes == 0)
        return true;
    TSQLD01::AddErrorLog(kWindow, kSaveTag,
                         path + QStringLiteral(" was changed by another program since it was read: the %1 setting(s) "
                                               "this run changed were merged into it, the others kept as they are now")
                                    .arg(changes));
    // The merged document is written, not `document`, so settings changed elsewhere survive.
    return platform::writeLines(path, current, platform::FileMode::Private, error);
}

QString NewColourStamp()
{
    // Fifteen digits: two each for year, month, day, hour, minute and second, then three for
    // milliseconds. Two stamps taken within the same millisecond are equal.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyMMddhhmmsszzz"));
}

FastSqlLine SplitFastSqlLine(const QString& line)
{
    // The last ">>" splits, so "a>>b>>F3" gives define "a>>b" and key "F3"; the define is not
    // trimmed.
    const qsizetype at = line.lastIndexOf(QLatin1String(">>"));
    if (at < 0)
        return {line, QString()};
    return {line.left(at), line.mid(at + 2).trimmed()};
}

QString JoinFastSqlLine(const QString& define, const QString& key)
{
    // Nothing is trimmed here. SplitFastSqlLine gives back `define` and the trimmed `key` as long
    // as `key` holds no ">>".
    return define + QLatin1String(">>") + key;
}
