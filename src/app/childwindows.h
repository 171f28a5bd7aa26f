#pragma once
// The two seams through which the main window reaches the subsystems above it: the login dialog
// (connection) and the worksheet (worksheet). The application folder may not include them, so the
// program's entry point installs their implementations:
//
//     Tfmmain window(folder);
//     window.setLoginService(std::make_unique<LoginDialogService>());        // src/connection
//     window.setWorksheetFactory(std::make_unique<TfmsqlFactory>());         // src/worksheet
//
// Tests install their own (or none: New Connection then only reports that no login is available).
#include "db/driver.h"

#include <QString>
#include <QStringList>

class QWidget;
class Tfmmain;

class LoginService {
public:
    virtual ~LoginService() = default;
    // Shows the login dialog modally over `main`. Returns the outcome: -1 failed, 0 cancelled or
    // closed, 1 connected; on 1 `record` holds the connection record (user, password and server as
    // the session read them back, connect mode, direct flag, Unicode flag, kind).
    virtual int login(Tfmmain& main, db::ConnectParams& record) = 0;
};

class WorksheetFactory {
public:
    virtual ~WorksheetFactory() = default;
    // Creates a worksheet child window and sets it up: number 0 is the editor-only worksheet and
    // gets no record; a number above 0 opens its own session with a copy of `record`. The window is
    // added to the main window's MDI area by the caller. On failure returns nullptr and the
    // server's or set-up's message in `error`.
    virtual QWidget* createWorksheet(Tfmmain& main, int number, const db::ConnectParams* record,
                                     QString& error) = 0;
    // Called once when the main window first shows, before the login dialog: the chance to offer
    // back what a run that died left behind.
    virtual void offerAtStart(Tfmmain& /*main*/) {}
    // Opens script files named on the command line, one sheet each, in the current worksheet (the one the
    // first login opened). Called once, after that login.
    virtual void openScripts(Tfmmain& /*main*/, const QStringList& /*files*/) {}
};
