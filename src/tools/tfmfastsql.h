#pragma once
// The FastSQL window: the list of snippets typed by Shift+F1 … Shift+F12. OK hands the edited list to
// whoever opened the window (the main window stores it and rebuilds its keys at once); closing the
// window any other way drops the edits.
#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class Tfmfastsql : public QDialog {
    Q_OBJECT
public:
    using Apply = std::function<void(const QString& list)>;

    Tfmfastsql(const QString& list, Apply apply, QWidget* parent = nullptr);

    // The entries as the list box holds them, joined by CR LF.
    QString listText() const;

    void add();
    void remove();
    void ok();

    QLineEdit* eddstr = nullptr;
    QComboBox* cbsc = nullptr;
    QListWidget* ls1 = nullptr;
    QPushButton* btadd = nullptr;
    QPushButton* btrem = nullptr;
    QPushButton* btclose = nullptr;

private:
    Apply m_apply;
};
