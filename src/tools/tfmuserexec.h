#pragma once
// The batch parameter dialog: a tag string that marks every statement of the run, the statement
// separator and the number of errors tolerated. It only collects the texts; the batch command reads
// them after the dialog has closed, through the properties (it opens the dialog by name).
#include <QDialog>
#include <QTime>

class QLineEdit;
class QPushButton;

class Tfmuserexec : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool go READ go)
    Q_PROPERTY(QString tag READ tag)
    Q_PROPERTY(QString separator READ separator)
    Q_PROPERTY(QString errorCount READ errorCount)
public:
    explicit Tfmuserexec(QWidget* parent = nullptr, const QTime& now = QTime::currentTime());

    // Set by GO!, cleared by Cancel; a dialog closed by its title bar leaves it clear.
    bool go() const { return m_go; }
    QString tag() const;
    QString separator() const;
    QString errorCount() const;

    QLineEdit* edtag = nullptr;
    QLineEdit* edsp = nullptr;
    QLineEdit* edcount = nullptr;
    QPushButton* btgo = nullptr;
    QPushButton* btcancel = nullptr;

private:
    bool m_go = false;
};
