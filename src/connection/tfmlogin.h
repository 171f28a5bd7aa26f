#pragma once
// The login dialog: a net service name (TNS page), a direct connect string (Direct page) or a local
// database file (Local page), with the user and password remembered for each. The attempt runs off
// the user-interface thread; on success the dialog closes with the connection record.
#include "connection/connectioncatalogue.h"
#include "connection/passwordseal.h"
#include "db/driver.h"

#include <QDialog>
#include <QPixmap>

struct AppSettings;
class LoginAttempt;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

class Tfmlogin : public QDialog {
    Q_OBJECT
public:
    enum Page { PageTns = 0, PageDirect = 1, PageLocal = 2 };

    Tfmlogin(AppSettings& settings, KeyDocument& document, const QPixmap& picture, QWidget* parent = nullptr);
    ~Tfmlogin() override;

    // -1 failed, 0 cancelled or closed, 1 connected.
    int outcome() const { return m_outcome; }
    // The connection record after a successful attempt.
    const db::ConnectParams& record() const { return m_record; }
    bool isConnecting() const;

    QTabWidget* pc1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QLineEdit* edtns = nullptr;
    QComboBox* cbalias = nullptr;
    QLineEdit* edname = nullptr;
    QLineEdit* edpwd = nullptr;
    QComboBox* cbcg = nullptr;
    QComboBox* cbhost = nullptr;
    QLineEdit* eddname = nullptr;
    QLineEdit* eddpwd = nullptr;
    QComboBox* cbfile = nullptr;
    QCheckBox* ckp = nullptr;
    QCheckBox* ckuni = nullptr;
    QComboBox* cmtype = nullptr;
    QPushButton* btok = nullptr;
    QPushButton* btcancel = nullptr;
    QToolButton* btref = nullptr;
    QToolButton* btedit = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QToolButton* SpeedButton7 = nullptr;
    QLabel* immain = nullptr;

    // The shared handlers of the buttons and the three catalogue combo boxes, by tag.
    void buttonClicked(int tag);
    void comboChanged(int tag);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    QWidget* buildTnsPage();
    QWidget* buildDirectPage();
    QWidget* buildLocalPage();
    // Runs the combo box's change handler when the user picks or types, not when the code sets it.
    void runOnUserChange(QComboBox* box, int tag);
    QToolButton* addToolButton(QWidget* parent, const char* name, const QString& hint, int icon, int tag);
    void applyLanguage();
    void pageChanged(int page);

    // Reads the net service names; `report` shows why a file gave none.
    void readNames(bool report);
    void fillCategories();
    void fillLocalFiles();
    void showRemembered(const RememberedLogin& login, QLineEdit* user, QLineEdit* password);
    void chooseTnsnamesFile();
    void editTnsnamesFile();
    // Refuse what OK refuses, with the same message, and say whether the text may be used.
    bool acceptConnectString(const QString& connectString);
    bool acceptCategory(const QString& category);
    void showTnsEntry();
    void deleteConnectString();
    void deleteCategory();
    void chooseDatabaseFile();

    void connectClicked();
    bool prepareTns(db::ConnectParams& params);
    bool prepareDirect(db::ConnectParams& params);
    bool prepareLocal(db::ConnectParams& params);
    bool hasBlank(const QStringList& texts) const;
    void connectFinished(bool ok, const QString& error, const db::ConnectParams& record);
    void setConnecting(bool connecting);

    AppSettings& m_settings;
    KeyDocument& m_document;
    PasswordSeal m_seal;
    ConnectionCatalogue m_catalogue;
    LoginAttempt* m_attempt = nullptr;
    db::ConnectParams m_record;
    int m_outcome = 0;
};
