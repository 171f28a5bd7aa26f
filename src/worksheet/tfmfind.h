#pragma once
// The worksheet's Find and Replace dialog: one non-modal window in two layouts. It only collects the
// search (and replacement) text and the options and says which button was pressed; the worksheet's
// editor commands do the searching.
#include "editor/skysearch.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class Tfmfind : public QDialog {
    Q_OBJECT
public:
    explicit Tfmfind(QWidget* parent = nullptr);

    // Shows the dialog for finding only or for replacing too, with empty texts, searching downwards.
    void showFor(bool replacing);
    bool replacing() const { return m_replacing; }

    SkySearchOptions options() const;
    QString replacement() const;
    bool downwards() const;
    bool wrapAround() const;
    bool inSelectionOnly() const;
    // A line under the buttons: how many were replaced, or that nothing was found.
    void setNote(const QString& text);

    QLineEdit* edfind = nullptr;
    QLineEdit* edreplace = nullptr;
    QCheckBox* ckcase = nullptr;
    QCheckBox* ckword = nullptr;
    QCheckBox* ckregex = nullptr;
    QCheckBox* ckwrap = nullptr;
    QCheckBox* ckselection = nullptr;
    QRadioButton* rbup = nullptr;
    QRadioButton* rbdown = nullptr;
    QPushButton* btnext = nullptr;
    QPushButton* btreplace = nullptr;
    QPushButton* btreplaceall = nullptr;

signals:
    void findNextRequested(bool downwards);
    void replaceRequested();
    void replaceAllRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_replacing = false;
    QLabel* lareplace = nullptr;
    QLabel* lanote = nullptr;
};
