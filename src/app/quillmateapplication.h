#pragma once
// The application object: a failure that escapes an event handler is shown in the error window and
// logged, never allowed to end the program.
#include <QApplication>

class QuillmateApplication : public QApplication {
    Q_OBJECT
public:
    QuillmateApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
