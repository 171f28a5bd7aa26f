#include "base/tsqld01.h"

#include "base/datetimetext.h"
#include "base/logappender.h"
#include "base/passwordmask.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString& errorBuffer()
{
    static QString buffer = QStringLiteral(" ");
    return buffer;
}

const char* const kStatusTexts[] = {"Success", "Fail", "Info"};

// The current second as local time and as the logs write it, worked out once per second: a batch
// logs thousands of entries a second, and each reading of the local time asks the system for its
// time zone. Used on the window's thread only.
struct Second {
    qint64 sinceEpoch = -1;
    QDateTime when;
    QString text;
};

const Second& currentSecond()
{
    static Second second;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (now != second.sinceEpoch) {
        second.sinceEpoch = now;
        second.when = QDateTime::fromMSecsSinceEpoch(now * 1000);
        second.text = datetimetext::format(second.when);
    }
    return second;
}

// ExpandLogName for the current second, remembering the last name made.
QString expandNow(const QString& pattern, const ActivityLogTarget& ws)
{
    struct Made {
        qint64 second = -1;
        QString pattern, label, host, user, name;
    };
    static Made last;
    const Second& now = currentSecond();
    if (now.sinceEpoch != last.second || pattern != last.pattern || ws.databaseLabel != last.label
        || ws.hostName != last.host || ws.osUserName != last.user)
        last = {now.sinceEpoch, pattern, ws.databaseLabel, ws.hostName, ws.osUserName,
                TSQLD01::ExpandLogName(pattern, ws.databaseLabel, ws.hostName, ws.osUserName, now.when)};
    return last.name;
}

// The file the worksheet's log goes to now: its pattern expanded, in the program folder when it
// names no folder, the default name when it is blank or names a folder that does not exist.
QString activityFileName(const ActivityLogTarget& ws)
{
    const auto defaultName = [&] { return expandNow(ws.programFolder + QStringLiteral("^A^B^C^D^E^F.log"), ws); };
    const QString name = expandNow(ws.logFilePattern, ws);
    if (Ttools01::TrimText(name).isEmpty())
        return defaultName();
    if (!name.contains(QLatin1Char('/')))
        return ws.programFolder + name;
    const QFileInfo info(name);
    if (!info.dir().exists()) {
        TSQLD01::AddErrorLog(QStringLiteral("fmsql"), QStringLiteral("usrloginstr:lastlog"),
                             QStringLiteral("Directory (") + info.path()
                                 + QStringLiteral(") is not exist,value for \"lastlog\" is set to default!"));
        return defaultName();
    }
    return name;
}

// Failed appends reach the error log from the thread that owns it.
void reportActivityFileFailures()
{
    for (const LogAppender::Failure& failure : LogAppender::activityLogs().takeFailures())
        TSQLD01::AddErrorLog(QStringLiteral("fmsql"), QStringLiteral("usrloginstr:lastlog,filename=") + failure.path,
                             failure.error);
}

// Appends to the log's file what it does not hold yet: the new entry, and entries added while
// writing was not allowed. The file is only ever appended to, on the log writer's thread; a new
// name (the default pattern names a file per second) starts a new file with only what follows.
void appendActivityFile(ActivityLogTarget& ws, qsizetype entryLength)
{
    const QString name = activityFileName(ws);
    const QString& log = *ws.log;
    qsizetype from = log.size() - entryLength;
    if (ws.logWritten && *ws.logWritten >= 0 && *ws.logWritten < from)
        from = *ws.logWritten;
    LogAppender::activityLogs().append(name, QStringView(log).mid(from).toUtf8());
    if (ws.logWritten)
        *ws.logWritten = log.size();
    reportActivityFileFailures();
    if (ws.currentLogFile) {
        if (*ws.currentLogFile == name)
            return;
        *ws.currentLogFile = name;
    }
    if (ws.settings) {
        const QString status = Ttools01::WriteValue(*ws.settings, QStringLiteral("files"), QStringLiteral("lastlog"), name);
        if (!status.isEmpty())
            TSQLD01::AddErrorLog(QStringLiteral("fmsql"), QStringLiteral("usrloginstr:lastlog,filename=") + name, status);
    }
}

// The keyword test upper-cases ASCII letters only.
char16_t upperAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

bool startsWithUpper(QStringView text, QStringView upper)
{
    if (text.size() < upper.size())
        return false;
    for (qsizetype i = 0; i < upper.size(); ++i) {
        if (upperAscii(text[i].unicode()) != upper[i].unicode())
            return false;
    }
    return true;
}

qsizetype indexOfUpper(QStringView text, QStringView upper, qsizetype from)
{
    for (qsizetype i = from; i + upper.size() <= text.size(); ++i) {
        if (startsWithUpper(text.sliced(i), upper))
            return i;
    }
    return -1;
}

} // namespace

void TSQLD01::AddErrorLog(const QString& window, const QString& tag, const QString& message)
{
    ErrorLog::append(datetimetext::now() + QLatin1Char('[') + window + QLatin1Char('-') + tag + QStringLiteral("]:")
                     + message + QStringLiteral("**\r\n"));
}

QString TSQLD01::AddActivityLog(ActivityLogTarget& worksheet, const QString& kind, const QString& statement,
                                int status, const QString& writeBack, const QString& info)
{
    if (!worksheet.log)
        return {};
    const int statusIndex = (status >= Success && status <= Info) ? status : Info;
    // Copies of statements never show passwords; the server got the full text.
    const QString entry = currentSecond().text + QLatin1Char('|') + kind + QLatin1Char('|')
        + QLatin1String(kStatusTexts[statusIndex]) + QStringLiteral("|\"") + MaskPasswords(info)
        + QStringLiteral("\"|") + MaskPasswords(statement) + QStringLiteral("##\r\n");
    *worksheet.log += entry;
    if (writeBack == QLatin1String("1") && worksheet.autosave != QLatin1String("0"))
        appendActivityFile(worksheet, entry.size());
    return *worksheet.log;
}

void TSQLD01::WaitForActivityLogFiles()
{
    LogAppender::activityLogs().waitForIdle();
    reportActivityFileFailures();
}

QString TSQLD01::ExpandLogName(const QString& pattern, const QString& databaseLabel, const QString& hostName,
                               const QString& osUserName, const QDateTime& when)
{
    // A label may hold a path (a local database file) or a connect descriptor; it names a file here.
    const QString label = Ttools01::SafeFileName(databaseLabel);
    const QString values[] = {
        when.toString(QStringLiteral("yyyy")), when.toString(QStringLiteral("MM")),
        when.toString(QStringLiteral("dd")),   when.toString(QStringLiteral("HH")),
        when.toString(QStringLiteral("mm")),   when.toString(QStringLiteral("ss")),
        label, hostName, osUserName,
    };
    QString name = pattern;
    for (int i = 0; i < 9; ++i) {
        const QString marker = QLatin1Char('^') + QChar(u'A' + i);
        name.replace(marker, values[i], Qt::CaseInsensitive);
    }
    return name;
}

void ErrorLog::reset()
{
    errorBuffer() = QStringLiteral(" ");
}

const QString& ErrorLog::text()
{
    return errorBuffer();
}

void ErrorLog::append(const QString& entry)
{
    errorBuffer() += entry;
}

bool ErrorLog::isBlank()
{
    return Ttools01::TrimText(errorBuffer()).isEmpty();
}

bool ErrorLog::writeExitLog(const QString& path, QString* error, const QDateTime& when)
{
    // Activity log files still being written may yet add failures.
    TSQLD01::WaitForActivityLogFiles();
    if (isBlank())
        return true;
    const QString separator(18, QLatin1Char('-'));
    const QString block = QStringLiteral("Sysinf:V>1.01.40-U>2016-1-20\r\n") + separator + QStringLiteral("\r\n")
        + errorBuffer() + QStringLiteral("\r\n") + separator + QStringLiteral("\r\nWrite Time:")
        + datetimetext::format(when) + QStringLiteral("\r\n");
    return platform::appendToFile(path, block.toUtf8(), platform::FileMode::Private, error);
}

QString TSQLD01::GetStatementKeyword(const QString& text, const QString& lineComment, const QString& blockStart,
                                     const QString& blockEnd)
{
    const QString line = Ttools01::UpperText(Ttools01::TrimText(lineComment));
    const QString start = Ttools01::UpperText(Ttools01::TrimText(blockStart));
    const QString end = Ttools01::UpperText(Ttools01::TrimText(blockEnd));
    // Read in place: a batch asks this of every statement, and a statement may be a 100 MB script.
    QStringView s = Ttools01::TrimmedView(text);
    // Each pass removes one comment, so the loop ends with the text.
    while (!s.isEmpty()) {
        const bool isLine = !line.isEmpty() && startsWithUpper(s, line);
        const bool isBlock = !isLine && !start.isEmpty() && startsWithUpper(s, start);
        if (!isLine && !isBlock)
            break;
        const qsizetype close = isLine ? s.indexOf(QLatin1Char('\n')) : indexOfUpper(s, end, start.size());
        if (close < 0 || (isBlock && end.isEmpty()))
            return {};
        s = Ttools01::TrimmedView(s.sliced(close + (isLine ? 1 : end.size())));
    }
    auto isLetter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    qsizetype first = 0;
    while (first < s.size() && !isLetter(s.at(first)))
        ++first;
    qsizetype after = first;
    while (after < s.size() && isLetter(s.at(after)))
        ++after;
    const QString keyword = Ttools01::UpperText(s.sliced(first, after - first).toString());
    if (keyword != QLatin1String("CREATE"))
        return keyword;

    // The object type and name follow, possibly after OR REPLACE; blanks of any kind separate them.
    QString rest;
    bool blank = true;
    for (const QChar c : QStringView(s).mid(after, 300)) {
        if (c.unicode() <= 32) {
            if (!blank)
                rest += QLatin1Char(' ');
            blank = true;
        } else {
            rest += QChar(upperAscii(c.unicode()));
            blank = false;
        }
    }
    QStringList fields;
    const int count = Ttools01::SplitQuotedFields(Ttools01::TrimText(rest), QStringLiteral(" "), true, 7, fields);
    QStringList words;
    for (int i = 1; i <= count; ++i)
        words << fields.value(i);
    if (words.size() >= 2 && words.at(1) == QLatin1String("REPLACE"))
        words.remove(0, 2);
    while (words.size() < 3)
        words << QString();
    if (words.at(1) == QLatin1String("BODY")) {
        words[0] = QStringLiteral("PACKAGE BODY");
        words[1] = words.at(2);
    }
    const qsizetype paren = words.at(1).indexOf(QLatin1Char('('));
    return QStringLiteral("CREATE--") + words.at(0) + QStringLiteral("--") + (paren < 0 ? words.at(1) : words.at(1).left(paren));
}
