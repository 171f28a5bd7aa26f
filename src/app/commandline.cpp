/*
 * Parses the program's arguments into a CommandLine value without needing a running application.
 * parse tests a parse error first, then --help, then --version, then the working folder and files,
 * so the first match decides the action. Relative paths are resolved against the start folder. The
 * default working folder depends on isBuildFolder finding a CMake cache in the executable folder's
 * parent.
 */
#include "app/commandline.h"

#include "app/buildinfo.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// cleanPath drops trailing slashes except on the root, so one is appended; e.g. "/tmp/x//" becomes
// "/tmp/x/" and "/" stays "/".
QString withSlash(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    return clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/');
}

} // namespace

bool CommandLine::isBuildFolder(const QString& programDir)
{
    // The executable is built in <build>/src; CMakeCache.txt marks <build>. An installation has none.
    QDir dir(programDir);
    // cdUp fails at the root or when the parent does not exist, and the folder then counts as an
    // installation.
    return dir.cdUp() && QFileInfo::exists(dir.filePath(QStringLiteral("CMakeCache.txt")));
}

QString CommandLine::defaultHome(const QString& startFolder, const QString& programDir)
{
    if (isBuildFolder(programDir))
        return withSlash(startFolder);
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                     + QStringLiteral("/Quillmate"));
}

CommandLine CommandLine::parse(const QStringList& arguments, const QString& startFolder, const QString& programDir)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Quillmate, a workbench for Oracle databases."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version and exit."));
    const QCommandLineOption home(QStringLiteral("home"),
                                  QStringLiteral("Use DIR as the working folder (created when missing); it holds "
                                                 "the settings, the history and the logs."),
                                  QStringLiteral("DIR"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(home);
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("SQL scripts to open in sheets."),
                                 QStringLiteral("[FILE...]"));

    CommandLine line;
    if (!parser.parse(arguments)) {
        line.action = Action::Fail;
        line.output = parser.errorText() + QStringLiteral("\nTry 'quillmate --help'.\n");
        return line;
    }
    if (parser.isSet(help)) {
        line.action = Action::PrintHelp;
        // The parser's usage line names the executable from the application object, which does not exist yet.
        const QString text = parser.helpText();
        // Replaces the parser's own first line with a fixed usage line and keeps the rest of the
        // help text from the first newline on.
        line.output = QStringLiteral("Usage: quillmate [options] [FILE...]") + text.mid(text.indexOf(QLatin1Char('\n')));
        return line;
    }
    if (parser.isSet(version)) {
        line.action = Action::PrintVersion;
        line.output = QStringLiteral("quillmate %1\n").arg(buildinfo::Version());
        return line;
    }
    const QDir start(startFolder);
    if (parser.isSet(home)) {
        const QString folder = parser.value(home);
        // An explicit empty value such as --home= is refused instead of falling back to the
        // default folder.
        if (folder.isEmpty()) {
            line.action = Action::Fail;
            line.output = QStringLiteral("--home needs a folder.\n");
            return line;
        }
        // absoluteFilePath keeps an absolute DIR and joins a relative one to the start folder;
        // e.g. start /home/u with --home work gives /home/u/work/.
        line.home = withSlash(start.absoluteFilePath(folder));
    } else {
        line.home = defaultHome(startFolder, programDir);
    }
    // Each file is made absolute and cleaned, e.g. ../a.sql started from /home/u/w gives
    // /home/u/a.sql; whether the file exists is not checked here.
    for (const QString& file : parser.positionalArguments())
        line.files.append(QDir::cleanPath(start.absoluteFilePath(file)));
    return line;
}
