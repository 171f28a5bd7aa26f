#include "guitest.h"

#include <gtest/gtest.h>

namespace {

QApplication* g_app = nullptr;

// The application must go before the process's static objects do: Qt's input devices are freed
// with it, and freeing them after the statics crashes.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        delete g_app;
        g_app = nullptr;
    }
};

} // namespace

QApplication& testApplication()
{
    static int argc = 1;
    static char name[] = "quillmate-tests";
    static char* argv[] = {name, nullptr};
    if (!g_app) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        g_app = new QApplication(argc, argv);
        ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
    }
    return *g_app;
}
