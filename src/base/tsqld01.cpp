#include "base/tsqld01.h"

#include "base/datetimetext.h"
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

// Writes the worksheet's whole activity log to its current file, falling back to the default name.
void writeActivityFile(ActivityLogTarget& ws)
{
    const QDateTime when = QDateTime::currentDateTime();
    const QString defaultName = TSQLD01::ExpandLogName(ws.programFolder + QStringLiteral("^A^B^C^D^E^F.log"),
                                                       ws.databaseLabel, ws.hostName, ws.osUserName, when);
    QString name = TSQLD01::ExpandLogName(ws.logFilePattern, ws.databaseLabel, ws.hostName, ws.osUserName, when);
    if (Ttools01::TrimText(name).isEmpty())
        name = defaultName;
    const QFileInfo info(name);
    if (!name.contains(QLatin1Char('/'))) {
        name = ws.programFolder + name;
    } else if (!info.dir().exists()) {
        TSQLD01::AddErrorLog(QStringLiteral("fmsql"), QStringLiteral("usrloginstr:lastlog"),
                             QStringLiteral("Directory (") + info.path()
                                 + QStringLiteral(") is not exist,value for \"lastlog\" is set to default!"));
        name = defaultName;
    }
    QString error;
    if (!platform::writeFileAtomically(name, ws.log->toUtf8(), platform::FileMode::Private, &error)) {
        TSQLD01::AddErrorLog(QStringLiteral("fmsql"), QStringLiteral("usrloginstr:lastlog,filename=") + name, error);
        return;
    }
    if (ws.currentLogFile)
        *ws.currentLogFile = name;
    if (ws.settings) {
        const QString status = Ttools01::WriteValue(*ws.settings, QStringLiteral("files"), QStringLiteral("lastlog"), name);
        if (!status.isEmpty())
            TSQLD01::AddErrorLog(QStringLiteral("fmsql"), QStringLiteral("usrloginstr:lastlog,filename=") + name, status);
    }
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
    *worksheet.log += datetimetext::now() + QLatin1Char('|') + kind + QLatin1Char('|')
        + QLatin1String(kStatusTexts[statusIndex]) + QStringLiteral("|\"") + MaskPasswords(info)
        + QStringLiteral("\"|") + MaskPasswords(statement) + QStringLiteral("##\r\n");
    if (writeBack == QLatin1String("1") && worksheet.autosave != QLatin1String("0"))
        writeActivityFile(worksheet);
    return *worksheet.log;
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
    QString s = Ttools01::UpperText(Ttools01::TrimText(text));
    // Each pass removes one comment, so the loop ends with the text.
    while (!s.isEmpty()) {
        const bool isLine = !line.isEmpty() && s.startsWith(line);
        const bool isBlock = !isLine && !start.isEmpty() && s.startsWith(start);
        if (!isLine && !isBlock)
            break;
        const qsizetype close = isLine ? s.indexOf(QLatin1Char('\n')) : s.indexOf(end, start.size());
        if (close < 0 || (isBlock && end.isEmpty()))
            return {};
        s = Ttools01::TrimText(s.mid(close + (isLine ? 1 : end.size())));
    }
    auto isLetter = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    qsizetype first = 0;
    while (first < s.size() && !isLetter(s.at(first)))
        ++first;
    qsizetype after = first;
    while (after < s.size() && isLetter(s.at(after)))
        ++after;
    const QString keyword = s.mid(first, after - first);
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
            rest += c;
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
