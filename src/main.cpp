#include "app/quillmateapplication.h"
#include "app/tfmmain.h"

#include <QDir>

int main(int argc, char** argv)
{
    QuillmateApplication app(argc, argv);
    // The working folder at start-up is the program folder: settings, history and logs live there.
    Tfmmain window(QDir::currentPath() + QLatin1Char('/'));
    window.showMaximized();
    return app.exec();
}
