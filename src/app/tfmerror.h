#pragma once
// The modal error window: a title above a red read-only message, used for errors and long results.
#include <QDialog>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class Tfmerror : public QDialog {
    Q_OBJECT
public:
    Tfmerror(const QString& message, const QString& title, QWidget* parent = nullptr);

    QString message() const;
    QString title() const;

private:
    QGroupBox* grflag;
    QPlainTextEdit* edmsg;
    QLabel* Label1;
    QPushButton* btclose;
};
