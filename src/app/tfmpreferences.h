#pragma once
// The Preferences window: shows where the program keeps its files and edits four settings
// (history file, common SQL file, repeat-check depth, rows fetched per step).
#include "app/appsettings.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class Tfmpreferences : public QDialog {
    Q_OBJECT
public:
    Tfmpreferences(AppSettings& settings, KeyDocument& document, QWidget* parent = nullptr);

    // The Help button of box `index` (0 history, 1 common SQL, 2 compare depth, 3 fetch rows).
    void askNewValue(int index);
    // Stores the boxes that differ from the settings and closes.
    void apply();

    QLineEdit* box(int index) const;

private:
    QLineEdit* addRow(const char* labelName, const QString& caption, const char* boxName, int helpIndex);

    AppSettings& m_settings;
    KeyDocument& m_document;
    QLineEdit* edlocation = nullptr;
    QLineEdit* edifile = nullptr;
    QLineEdit* edtsql = nullptr;
    QLineEdit* edcsql = nullptr;
    QLineEdit* edmqty = nullptr;
    QLineEdit* edfetchrows = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    class QGridLayout* m_grid = nullptr;
    int m_row = 0;
};
