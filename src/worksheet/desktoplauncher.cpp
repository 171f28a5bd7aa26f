/*
 * Starts workstation commands as detached processes through QProcess, or through QDesktopServices,
 * and none of them is waited for. Each result is mapped by started to 0 or 1.
 */
#include "worksheet/desktoplauncher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

// Return codes shown after "Error Level:": 0 started, 1 could not be started.
int started(bool ok)
{
    return ok ? 0 : 1;
}

} // namespace

int DesktopLauncher::startProgram(const QString& commandLine)
{
    // splitCommand honours quotes, so a blank command line gives no words and returns 1.
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty())
        return started(false);
    const QString program = words.takeFirst();
    return started(QProcess::startDetached(program, words));
}

int DesktopLauncher::shellOperation(const QString& operation, const QString& file, const QString& parameters,
                                    const QString& folder)
{
    const QString op = operation.trimmed().toLower();
    // Only an empty operation or "open" (any case, blanks trimmed) is carried out; "print" gives
    // 1.
    if (!op.isEmpty() && op != QLatin1String("open"))
        return started(false);
    const QString path = QFileInfo(file).isRelative() && !folder.isEmpty() ? QDir(folder).filePath(file) : file;
    const QFileInfo info(path);
    // A program with parameters is started with them; anything else goes to its default application.
    if (!parameters.trimmed().isEmpty() && info.isExecutable() && info.isFile())
        return started(QProcess::startDetached(path, QProcess::splitCommand(parameters), folder));
    // A path that does not exist goes to fromUserInput as typed, so it may open as a web address.
    const QUrl url = info.exists() ? QUrl::fromLocalFile(info.absoluteFilePath()) : QUrl::fromUserInput(file);
    return started(QDesktopServices::openUrl(url));
}

int DesktopLauncher::runShell(const QString& command)
{
    // The command is one argument to sh -c, so the shell reads its pipes and redirections.
    return started(QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}));
}
