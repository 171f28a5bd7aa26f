#include "app/apptools.h"
#include "app/commandline.h"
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

#include <cstdio>

int main(int argc, char** argv)
{
    // Read before the application object, which needs a display: --version and --help need none.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString programDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const CommandLine line = CommandLine::parse(arguments, QDir::currentPath(), programDir);
    if (line.action != CommandLine::Action::Run) {
        std::fputs(line.output.toLocal8Bit().constData(), line.action == CommandLine::Action::Fail ? stderr : stdout);
        return line.exitCode();
    }
    // The working folder is the program folder: settings, history and logs live there.
    if (!QDir().mkpath(line.home) || !QDir::setCurrent(line.home)) {
        std::fprintf(stderr, "quillmate: cannot use %s as the working folder\n", line.home.toLocal8Bit().constData());
        return 1;
    }

    QuillmateApplication app(argc, argv);
    Tfmmain window(line.home);
    window.setLoginService(std::make_unique<LoginDialogService>());
    auto factory = std::make_unique<TfmsqlFactory>(window.settings().programFolder);
    TfmsqlFactory& worksheets = *factory;
    window.setWorksheetFactory(std::move(factory));
    NoticeOtherInstance(worksheets.recovery());
    // Each subsystem's tool windows, which worksheets open by name.
    RegisterAppTools(window.tools(), window);
    RegisterWorksheetTools(window.tools(), window.settings());
    RegisterTransferTools(window.tools());
    RegisterUtilityTools(window.tools(), window);
    // Without a window manager (a bare X server) maximizing does nothing: fill the screen first.
    if (const QScreen* screen = window.screen())
        window.setGeometry(screen->availableGeometry());
    window.openScriptsAfterLogin(line.files);
    // Once shown, the window has the factory offer the sheet texts of a run that crashed or was killed
    // before anything else is asked (the question reads no more of them than their first bytes).
    window.showMaximized();
    return app.exec();
}
