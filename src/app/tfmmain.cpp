/*
 * Runs the main multiple-document window. The constructor builds the MDI area and menus, then
 * startUp() loads the settings, colour scheme, user picture, shortcut menu and language table,
 * shows the splash window and deletes lock files. The first showEvent() queues the start sequence:
 * the factory's offer, the login dialog through newConnection(), then any scripts waiting to open.
 * newConnection() turns the login outcome into a worksheet, numbered by nextWorksheetNumber() so
 * no two open sheets share a number. closeEvent() asks to exit and closes the children through
 * releaseAll(), then shutDown() saves the settings and writes the exit log once.
 */
#include "app/tfmmain.h"

#include "app/childwindows.h"
#include "app/dialogs.h"
#include "app/language.h"
#include "app/mainmenus.h"
#include "app/startup.h"
#include "app/tfmflash.h"
#include "app/tfmcolor.h"
#include "app/tfmpreferences.h"
#include "app/worksheetservices.h"
#include "app/windowlist.h"
#include "base/tsqld01.h"
#include "platform/hostinfo.h"

#include <QCloseEvent>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <utility>

namespace {

const QString kWindow = QStringLiteral("fmmain");
const QString kTitle = QStringLiteral("Quillmate for Oracle");
// nextWorksheetNumber() wraps the counter back to 1 after this value.
constexpr int kHighestWorksheetNumber = 30000;

} // namespace

Tfmmain::Tfmmain(const QString& programFolder, QWidget* parent)
    : Tfmmain(programFolder, Options{}, parent)
{
}

Tfmmain::Tfmmain(const QString& programFolder, const Options& options, QWidget* parent)
    : QMainWindow(parent)
    , m_options(options)
{
    setObjectName(kWindow);
    m_settings.programFolder = programFolder;
    buildFrame();
    // startUp() comes after buildFrame() because it builds the shortcut menu and applies the
    // language through m_menus.
    startUp();
}

Tfmmain::~Tfmmain()
{
    // Child windows go first, while the window list they leave still exists; then the menus stop
    // following the MDI area before the frame's widgets are torn down.
    qDeleteAll(m_mdi->subWindowList());
    delete m_menus;
}

void Tfmmain::buildFrame()
{
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiarea"));
    setCentralWidget(m_mdi);

    m_menus = new MainMenus(*this);
}

WindowList* Tfmmain::windowList() const
{
    return m_menus->windowList();
}

void Tfmmain::startUp()
{
    m_settings.lanFileFlag = QStringLiteral("0");
    m_settings.hostName = platform::hostName();
    m_settings.osUserName = platform::osUserName();
    m_settings.colourStamp = NewColourStamp();

    SettingsLoader().load(m_settings.programFolder, m_settings, m_document);
    // A stored scheme that cannot be loaded is replaced by the default one, built on the window's
    // font.
    if (!LoadScheme(m_document, m_scheme, schemeFonts()))
        ResetScheme(m_scheme, schemeFonts());
    loadUserPicture();
    if (!m_settings.fastSql.isEmpty())
        m_menus->buildShortcutMenu(m_settings.fastSql);
    SetCurrentLanguageTable(LoadLanguageTable(m_settings.lanFileFlag, m_settings.languagePath));

    // An exception from the splash window is shown as an error and start-up goes on.
    try {
        showSplash();
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("Resource of language loading failed!(") + QString::fromLocal8Bit(e.what())
                      + QLatin1Char(')'),
                  QStringLiteral("Error"));
    }
    setWindowTitle(kTitle);
    m_menus->applyLanguage(m_settings.languageNumber);
    m_menus->updateMenus();
    startup::DeleteLockFiles(m_settings.programFolder);
}

SchemeFonts Tfmmain::schemeFonts() const
{
    return DefaultSchemeFonts(font());
}

void Tfmmain::schemeChanged()
{
    m_settings.colourStamp = NewColourStamp();
    emit colorSchemeChanged();
}

void Tfmmain::loadUserPicture()
{
    // Only picture number 0 uses the user's own file; if it cannot be read, picture 6 is used
    // instead and the failure is logged.
    if (m_settings.pictureNumber != 0)
        return;
    if (!m_pictures.loadUserPicture(m_settings.userPicPath)) {
        m_settings.pictureNumber = 6;
        TSQLD01::AddErrorLog(kWindow, QStringLiteral("usrinitsysinf:files,userpic"),
                             QStringLiteral("Picture file(") + m_settings.userPicPath
                                 + QStringLiteral(") is not a readable picture!"));
    }
}

void Tfmmain::showSplash()
{
    if (!m_options.showSplash)
        return;
    Tfmflash splash(m_pictures.picture(m_settings.pictureNumber), m_settings.splashSeconds);
    // exec() holds start-up here until the splash window closes.
    splash.exec();
}

bool Tfmmain::confirmExit()
{
    const QString question = MessageText("fmmain.close", "Are You Sure to Exit Quillmate for Oracle")
        + QStringLiteral(" 1.01.40?");
    return AskYesNo(question) == DialogService::Answer::Yes;
}

bool Tfmmain::releaseAll()
{
    const QList<QMdiSubWindow*> children = m_mdi->subWindowList();
    // Goes from the last-created child back to the first; children closed before one refuses stay
    // closed, and the others stay open.
    for (auto child = children.crbegin(); child != children.crend(); ++child) {
        if (!(*child)->close())
            return false;
        delete *child;
    }
    // Reached only when every child closed; the counter nextWorksheetNumber() advances starts over
    // from here.
    m_settings.connectionCounter = 1;
    return true;
}

void Tfmmain::shutDown()
{
    // Runs once: a second call does nothing, and closeEvent() then accepts without asking again.
    if (m_shutDown)
        return;
    m_shutDown = true;
    startup::SaveSettingsAtExit(m_document, m_settings);
    // An empty string means the exit log was written.
    const QString error = startup::WriteExitLog(m_settings.programFolder);
    if (!error.isEmpty())
        ShowError(error, QStringLiteral("Error"));
}

void Tfmmain::closeEvent(QCloseEvent* event)
{
    if (m_shutDown) {
        event->accept();
        return;
    }
    // Nothing is saved unless the user confirms, and a child that refuses to close keeps the
    // program running with everything still open.
    if (!confirmExit() || !releaseAll()) {
        event->ignore();
        return;
    }
    shutDown();
    event->accept();
}

void Tfmmain::setFastSqlList(const QString& list)
{
    m_settings.fastSql = list;
    // A write failure is only logged; the setting and the shortcut menu still change.
    const QString status = Ttools01::WriteValue(m_document, QStringLiteral("Var"), QStringLiteral("fastsql"), list);
    if (!status.isEmpty())
        TSQLD01::AddErrorLog(QStringLiteral("fmmain"), QStringLiteral("fastsql"), status);
    m_menus->buildShortcutMenu(list);
}

void Tfmmain::showPreferences()
{
    Tfmpreferences window(m_settings, m_document, this);
    window.exec();
}

void Tfmmain::setLoginService(std::unique_ptr<LoginService> service)
{
    m_loginService = std::move(service);
}

void Tfmmain::setWorksheetFactory(std::unique_ptr<WorksheetFactory> factory)
{
    m_worksheetFactory = std::move(factory);
}

void Tfmmain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Queued, so the frame is painted before the login dialog covers it. What a run that died left
    // is offered first: a dialog of its own would otherwise open under the login dialog.
    QTimer::singleShot(0, this, [this] {
        if (m_worksheetFactory)
            m_worksheetFactory->offerAtStart(*this);
        newConnection();
        // std::exchange empties the list as it hands it over, so the scripts open only once.
        if (m_worksheetFactory && !m_scriptsAtStart.isEmpty())
            m_worksheetFactory->openScripts(*this, std::exchange(m_scriptsAtStart, {}));
    });
}

bool Tfmmain::hasWorksheet(int number) const
{
    // Children that are not worksheets give null from worksheetOf() and are skipped.
    for (QMdiSubWindow* child : m_mdi->subWindowList())
        if (const WorksheetServices* worksheet = MainMenus::worksheetOf(child))
            if (worksheet->worksheetNumber() == number)
                return true;
    return false;
}

int Tfmmain::nextWorksheetNumber()
{
    // After the wrap at 30000 a number still in use is passed over, so no two worksheets share
    // a database label.
    for (int tries = 0; tries < kHighestWorksheetNumber; ++tries) {
        // Cycles through 1 to 30000, for example 29999 gives 30000 and 30000 gives 1, trying at
        // most 30000 numbers.
        m_settings.connectionCounter = m_settings.connectionCounter % kHighestWorksheetNumber + 1;
        if (!hasWorksheet(m_settings.connectionCounter))
            break;
    }
    return m_settings.connectionCounter;
}

bool Tfmmain::openWorksheet(int number, const db::ConnectParams* record)
{
    QString error;
    QWidget* worksheet = nullptr;
    try {
        // A factory that throws is handled like one that returns null: the exception text becomes
        // the error shown.
        worksheet = m_worksheetFactory->createWorksheet(*this, number, record, error);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!worksheet) {
        ShowError(error + QStringLiteral("\r\n**Login Winodw will close!**"), QStringLiteral("Error"));
        return false;
    }
    QMdiSubWindow* child = m_mdi->addSubWindow(worksheet);
    child->showMaximized();
    m_mdi->setActiveSubWindow(child);
    // The login dialog had the keyboard: give it back to the frame, so the new worksheet's editor
    // takes typing and the menu shortcuts (F9 ...) at once, also where no window manager does it.
    activateWindow();
    return true;
}

int Tfmmain::newConnection()
{
    if (!m_loginService) {
        TSQLD01::AddErrorLog(kWindow, QStringLiteral("acnewExecute"), QStringLiteral("No login dialog is installed."));
        return -1;
    }
    db::ConnectParams record;
    int outcome = 0;
    try {
        outcome = m_loginService->login(*this, record);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()), QStringLiteral("Error"));
        outcome = -1;
    }

    // The record is copied into m_lastConnection first, and the worksheet gets a pointer to that
    // member rather than to the local record.
    if (outcome == 1) {
        m_lastConnection = record;
        const int number = nextWorksheetNumber();
        if (m_worksheetFactory && !openWorksheet(number, &m_lastConnection))
            outcome = -1;
    } else if (outcome == 0 && m_worksheetFactory && !hasWorksheet(0)) {
        if (!openWorksheet(0, nullptr))
            outcome = -1;
    }
    // The menus are refreshed whatever the outcome, including failure.
    m_menus->updateMenus();
    return outcome;
}
