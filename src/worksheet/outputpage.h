#pragma once
// The worksheet's DBMS Output page (tsdbms): the switch for the server's output (ckout), its buffer
// size (edoutsize), Get Lines and Clear, and the lines PL/SQL printed (edoutput). Switching and reading
// run on the worksheet's session through its context, off the window's thread. A local session has no
// server output: the page says so and stays off.
//
//     auto* page = new OutputPage(context, resultTabs);
//     page->useActions([&](const QString& name) { return worksheet.action(name); });
//     page->resetForSession();   // after (re)connecting: off, default buffer size
//     page->getLines();          // after each successful statement
#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class WorksheetContext;

class OutputPage : public QWidget {
    Q_OBJECT
public:
    OutputPage(WorksheetContext& context, QWidget* parent = nullptr);

    // The worksheet's commands its buttons show: acoutget, acoutclear.
    void useActions(const std::function<QAction*(const QString& name)>& action);
    // After a session (re)starts: the output off, the box at the server's default size.
    void resetForSession();

    bool isOn() const;
    // acoutget: reads every buffered line and appends them in one step; a failure is written into the
    // page. Does nothing while the output is off. False when nothing started (off, or the session busy).
    bool getLines();
    // acoutclear.
    void clear();
    QString text() const;

private:
    void switchOutput(bool on);
    void setTicked(bool on);
    void append(const QString& text);

    WorksheetContext& m_context;
    QCheckBox* ckout = nullptr;
    QLineEdit* edoutsize = nullptr;
    QPlainTextEdit* edoutput = nullptr;
};
