#include "app/quillmateapplication.h"

#include "app/dialogs.h"
#include "base/tsqld01.h"

#include <exception>

QuillmateApplication::QuillmateApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quillmate"));
}

bool QuillmateApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        TSQLD01::AddErrorLog(receiver ? receiver->objectName() : QString(), QStringLiteral("notify"), text);
        ShowError(text, QStringLiteral("Error"));
    } catch (...) {
        TSQLD01::AddErrorLog(receiver ? receiver->objectName() : QString(), QStringLiteral("notify"),
                             QStringLiteral("unknown failure"));
        ShowError(QStringLiteral("An unexpected failure occurred."), QStringLiteral("Error"));
    }
    return false;
}
