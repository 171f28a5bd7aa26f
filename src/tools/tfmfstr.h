#pragma once
// The Format String window: turns pasted lines (or a file's lines) into one formatted text such as an
// SQL list, with TSQLD01::FormatItems, and keeps the user's format strings in the settings.
#include <QDialog>

#include "base/ttools01.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;
class WorksheetContext;
struct AppSettings;
struct FormatItemsOptions;

class Tfmfstr : public QDialog {
    Q_OBJECT
public:
    // `settings` and `document` keep the saved format strings (Var/formatstring); `argument` is the
    // settings text of CMD FMFSTR (empty from the menu).
    Tfmfstr(WorksheetContext& context, const QString& argument, AppSettings& settings, KeyDocument& document,
            QWidget* parent = nullptr);

    // See Result: formats the source and shows the result and the item count. A box that holds no
    // number, or a setting that cannot be used, is reported and leaves the result alone.
    void showResult();
    // The buttons beside the format strings: add one (asked for), delete the one shown.
    void addTemplate();
    void deleteTemplate();
    // The format strings as the list holds them.
    QStringList templates() const;

    QRadioButton* rb0 = nullptr; // Normal: the typed text
    QRadioButton* rb1 = nullptr; // File: the lines of a file
    QPlainTextEdit* edstr = nullptr;
    QLineEdit* edfile = nullptr;
    QToolButton* tbopen = nullptr;
    QLineEdit* edorder = nullptr;
    QLineEdit* edpart = nullptr;
    QComboBox* cbfstr = nullptr;
    QLineEdit* edsp = nullptr;
    QLineEdit* edfnum = nullptr;
    QLineEdit* edcl = nullptr;
    QCheckBox* ck0 = nullptr;
    QCheckBox* ck1 = nullptr;
    QCheckBox* ck2 = nullptr;
    QLineEdit* edcstr = nullptr;
    QLineEdit* edab = nullptr;
    QLineEdit* edae = nullptr;
    QLineEdit* edas = nullptr;
    QCheckBox* ckquote = nullptr;
    QCheckBox* cksplit = nullptr;
    QPlainTextEdit* edresult = nullptr;
    QLabel* lanum = nullptr;
    QPushButton* tbresult = nullptr;
    QPushButton* btcopy = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildSource();
    QWidget* buildSettings();
    void reset();
    void applyArgument(const QString& argument);
    void setFileMode(bool file);
    // The boxes as numbers; false after telling the user which box holds no number.
    bool readOptions(FormatItemsOptions& options);
    void saveTemplates();
    // Run before every button's action.
    void beforeAction();

    AppSettings& m_settings;
    KeyDocument& m_document;
    QString m_argument;
    QLabel* la1 = nullptr;
    QWidget* m_fileRow = nullptr;
    QWidget* m_orderRow = nullptr;
};
