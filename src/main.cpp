#include "app/quillmateapplication.h"
#include "app/tfmmain.h"
#include "connection/logindialogservice.h"
#include "tools/utilitytools.h"
#include "transfer/transfertools.h"
#include "worksheet/sharedfolder.h"
#include "worksheet/tfmsqlfactory.h"
#include "worksheet/worksheettools.h"

#include <QDir>
#include <QFileInfo>
#include <QScreen>

int main(int argc, char** argv)
{
    QuillmateApplication app(argc, argv);
    // The working folder at start-up is the program folder: settings, history and logs live there.
    Tfmmain window(QDir::currentPath() + QLatin1Char('/'));
    window.setLoginService(std::make_unique<LoginDialogService>());
    auto factory = std::make_unique<TfmsqlFactory>(window.settings().programFolder);
    TfmsqlFactory& worksheets = *factory;
    window.setWorksheetFactory(std::move(factory));
    NoticeOtherInstance(worksheets.recovery());
    // quillmate script.sql ...: the first worksheet (or the editor-only one) opens them.
    QStringList scripts = QCoreApplication::arguments().mid(1);
    scripts.removeIf([](const QString& argument) { return argument.startsWith(QLatin1Char('-')); });
    for (QString& script : scripts)
        script = QFileInfo(script).absoluteFilePath();
    worksheets.openScriptsInNextWorksheet(scripts);
    // Each subsystem's tool windows, which worksheets open by name.
    RegisterWorksheetTools(window.tools(), window.settings());
    RegisterTransferTools(window.tools());
    RegisterUtilityTools(window.tools(), window.settings(), window.settingsDocument());
    // Without a window manager (a bare X server) maximizing does nothing: fill the screen first.
    if (const QScreen* screen = window.screen())
        window.setGeometry(screen->availableGeometry());
    // Once shown, the window has the factory offer the sheet texts of a run that crashed or was killed
    // before anything else is asked (the question reads no more of them than their first bytes).
    window.showMaximized();
    return app.exec();
}
