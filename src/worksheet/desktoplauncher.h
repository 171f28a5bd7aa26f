#pragma once
// Starts workstation commands on the desktop: programs by argument list, files through the desktop's
// default application, and the user's own command lines through /bin/sh -c.
#include "worksheet/workstationcommand.h"

class DesktopLauncher : public WorkstationLauncher {
public:
    int startProgram(const QString& commandLine) override;
    int shellOperation(const QString& operation, const QString& file, const QString& parameters,
                       const QString& folder) override;
    int runShell(const QString& command) override;
};
