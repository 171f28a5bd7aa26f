/*
 * Names the application and its desktop entry, gives every window one icon built from eight PNG
 * sizes, and wraps each event delivery so that an exception thrown from a handler is logged and
 * shown rather than ending the program.
 */
#include "app/quillmateapplication.h"

#include "app/dialogs.h"
#include "base/tsqld01.h"

#include <QIcon>

#include <exception>

QuillmateApplication::QuillmateApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quillmate"));
    // The desktop entry's name: window managers match the windows to its icon and caption.
    setDesktopFileName(QStringLiteral("quillmate"));
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/appicon/%1x%1/quillmate.png").arg(size));
    setWindowIcon(icon);
}

// After either catch block, control falls through to return false, so an event whose handler threw
// counts as not handled.
bool QuillmateApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        // A receiver without an object name is logged with an empty source.
        TSQLD01::AddErrorLog(receiver ? receiver->objectName() : QString(), QStringLiteral("notify"), text);
        ShowError(text, QStringLiteral("Error"));
    } catch (...) {
        TSQLD01::AddErrorLog(receiver ? receiver->objectName() : QString(), QStringLiteral("notify"),
                             QStringLiteral("unknown failure"));
        ShowError(QStringLiteral("An unexpected failure occurred."), QStringLiteral("Error"));
    }
    return false;
}
