#pragma once
// The worksheet's built-in CMD statement, CMD (mode,a1,...,a5): start a program (0), open a file with
// its default application (1), run a shell command line (2), or write random numbers (5). FMSQLLOAD and
// FMFSTR in place of the mode open a tool window with the rest of the argument.
#include <QString>

// How commands reach the desktop; the program uses DesktopLauncher, tests a recording stand-in.
// Each returns the return code shown to the user (0 when the program or file was started).
class WorkstationLauncher {
public:
    virtual ~WorkstationLauncher() = default;
    // A program and its arguments, split like a command line but never given to a shell.
    virtual int startProgram(const QString& commandLine) = 0;
    // `operation` ("open" or empty) on `file`, with `parameters` and working `folder` when it is a program.
    virtual int shellOperation(const QString& operation, const QString& file, const QString& parameters,
                               const QString& folder) = 0;
    // The user's own shell command line, through /bin/sh -c.
    virtual int runShell(const QString& command) = 0;
};

struct CommandResult {
    bool ok = false;
    QString error;        // why the command failed (a mode or number that is not a number, ...)
    QString text;         // the result text for the status bar
    bool appendToEditor = false; // the text also goes below the editor's text (every mode, not a tool)
    QString tool;         // "FMSQLLOAD" or "FMFSTR" when a tool window is asked for
    QString toolArgument; // the argument after the tool's name
};

class WorkstationCommand {
public:
    // Random-number requests above this count are refused rather than filling the editor for minutes.
    static constexpr qint64 kMaxRandomNumbers = 1000000;

    // The text between the statement's "(" and its last ")", or "CMD" without a ")".
    static QString Argument(const QString& statement);
    static CommandResult Run(const QString& statement, WorkstationLauncher& launcher);
    // Mode 5 on its own, for tests: `seed` fixes the numbers.
    static CommandResult RandomNumbers(const QString& a1, const QString& a2, const QString& a3, const QString& a4,
                                       const QString& a5, quint32 seed);
};
