#include "app/tfmmain.h"

#include "app/dialogs.h"
#include "app/language.h"
#include "app/mainmenus.h"
#include "app/startup.h"
#include "app/tfmflash.h"
#include "app/tfmpreferences.h"
#include "base/tsqld01.h"
#include "platform/hostinfo.h"

#include <QCloseEvent>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

const QString kWindow = QStringLiteral("fmmain");
const QString kTitle = QStringLiteral("Quillmate for Oracle");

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
    loadUserPicture();
    if (!m_settings.fastSql.isEmpty())
        m_menus->buildShortcutMenu(m_settings.fastSql);
    SetCurrentLanguageTable(LoadLanguageTable(m_settings.lanFileFlag, m_settings.languagePath));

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

void Tfmmain::loadUserPicture()
{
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
    splash.exec();
}

bool Tfmmain::confirmExit()
{
    const QString question = TranslateText(QStringLiteral("message"), QStringLiteral("fmmain.close"),
                                           QStringLiteral("Are You Sure to Exit Quillmate for Oracle"))
        + QStringLiteral(" 1.01.40?");
    return AskYesNo(question) == DialogService::Answer::Yes;
}

bool Tfmmain::releaseAll()
{
    const QList<QMdiSubWindow*> children = m_mdi->subWindowList();
    for (auto child = children.crbegin(); child != children.crend(); ++child) {
        if (!(*child)->close())
            return false;
        delete *child;
    }
    m_settings.connectionCounter = 1;
    return true;
}

void Tfmmain::shutDown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    startup::SaveSettingsAtExit(m_document, m_settings);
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

void Tfmmain::showPreferences()
{
    Tfmpreferences window(m_settings, m_document, this);
    window.exec();
}
