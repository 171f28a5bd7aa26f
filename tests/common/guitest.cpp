#include "guitest.h"

#include <memory>

QApplication& testApplication()
{
    static int argc = 1;
    static char name[] = "quillmate-tests";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static std::unique_ptr<QApplication> app = std::make_unique<QApplication>(argc, argv);
    return *app;
}
