#pragma once
// The command line: --version, --help, --home DIR and script files to open in sheets. Read before any
// window exists, so --version and --help work without a display.
//
//     const CommandLine line = CommandLine::parse(arguments, QDir::currentPath(), appDir);
//     if (line.action != CommandLine::Action::Run) { print(line.output); return line.exitCode(); }
#include <QString>
#include <QStringList>

struct CommandLine {
    enum class Action { Run, PrintVersion, PrintHelp, Fail };

    Action action = Action::Run;
    // The working folder, absolute, with a trailing "/".
    QString home;
    // Script files, absolute (named relative to the folder the program was started in).
    QStringList files;
    // What --version, --help or a mistake prints.
    QString output;

    int exitCode() const { return action == Action::Fail ? 2 : 0; }

    // `arguments` starts with the program's name. `startFolder` is the current folder at start;
    // `programDir` the folder that holds the executable (it tells a build folder from an installation).
    static CommandLine parse(const QStringList& arguments, const QString& startFolder, const QString& programDir);

    // The working folder when --home is not given. A program run from its build folder (./run.sh
    // changes into the working folder first) works in the current folder; an installed one in
    // $XDG_DATA_HOME/Quillmate (~/.local/share/Quillmate), so starting it from a menu or from any
    // folder finds the same settings.
    static QString defaultHome(const QString& startFolder, const QString& programDir);
    // True when `programDir` is inside a CMake build folder.
    static bool isBuildFolder(const QString& programDir);
};
