/*
 * Drives the login dialog Tfmlogin as a user would, on a fixture with its own program folder, the
 * shared tnsnames data file, scripted dialogs and an empty settings document. A test fills the
 * TNS, direct or local page, clicks OK and waits until the attempt ends. It then checks the errors
 * shown, the outcome, what the scripted driver was asked to connect to and what reached the
 * settings. Further tests check translated captions, a connect that stays pending while the dialog
 * keeps handling events, and cancelling the login from the main window at start-up.
 */
#include "app/appsettings.h"
#include "app/language.h"
#include "app/tfmmain.h"
#include "app/tfmvalue.h"
#include "connection/logindialogservice.h"
#include "connection/tfmlogin.h"

#include "common/fakeworksheet.h"
#include "common/guitest.h"
#include "common/scripteddialogs.h"
#include "common/scripteddriver.h"
#include "common/tempfolder.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>

namespace {

// The message expected whenever a required field is empty; tests match it exactly.
const QString kBlank = QStringLiteral("Please fill in the blank informations!");

class Login : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApplication();
        // Test mode points the standard locations at test folders, so the dialog does not read or
        // write the user's real files.
        QStandardPaths::setTestModeEnabled(true);
        settings.programFolder = dir.folder();
        settings.tnsnamesPath = QStringLiteral(QM_TEST_DATA "/tnsnames.ora");
        settings.osUserName = QStringLiteral("ann");
    }

    std::unique_ptr<Tfmlogin> dialog()
    {
        // Each call builds a new dialog on the same settings and document, so what one dialog
        // stores is what the next one restores.
        auto window = std::make_unique<Tfmlogin>(settings, document, QPixmap());
        window->show();
        return window;
    }

    // Clicks OK and waits for the attempt's answer.
    static void connectWith(Tfmlogin& window)
    {
        window.btok->click();
        // The attempt does not block, so the test runs the event loop until isConnecting turns
        // false and fails after 10 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&window] { return !window.isConnecting(); }, 10000));
    }

    static void fillTns(Tfmlogin& window, const QString& node, const QString& user, const QString& password)
    {
        window.pc1->setCurrentIndex(Tfmlogin::PageTns);
        window.cbalias->setEditText(node);
        window.edname->setText(user);
        window.edpwd->setText(password);
    }

    static void fillDirect(Tfmlogin& window, const QString& category, const QString& connectString,
                           const QString& user, const QString& password)
    {
        window.pc1->setCurrentIndex(Tfmlogin::PageDirect);
        window.cbcg->setEditText(category);
        window.cbhost->setEditText(connectString);
        window.eddname->setText(user);
        window.eddpwd->setText(password);
    }

    // Joins every error message shown since the last clear with newlines; an empty result means no
    // error dialog appeared.
    QString errors() const
    {
        QStringList texts;
        for (const ScriptedDialogs::Shown& shown : dialogs.shownOf(QStringLiteral("error")))
            texts.append(shown.message);
        return texts.join(QLatin1Char('\n'));
    }

    TempFolder dir;
    ScriptedDialogs dialogs;
    AppSettings settings;
    KeyDocument document;
};

TEST_F(Login, TnsLoginRemembersThePasswordSealedAndANewDialogRestoresIt)
{
    // A password containing '#' and '-', which must not appear in any file on disk after saving.
    const QString password = QStringLiteral("Tiger#2024-secret");
    // The driver lives in the test body, so it is installed only for this test.
    ScriptedDriver driver;
    {
        auto window = dialog();
        // Five is the number of names in the shared data file, duplicates included.
        EXPECT_EQ(window->cbalias->count(), 5) << "names read from the file on showing";
        fillTns(*window, QStringLiteral("ORCL.WORLD"), QStringLiteral("scott"), password);
        // Index 2 of the mode box must connect as SysDba, as the checks below show.
        window->cmtype->setCurrentIndex(2);
        connectWith(*window);
        EXPECT_EQ(errors(), QString());
        EXPECT_EQ(window->outcome(), 1);
        EXPECT_FALSE(window->isVisible()) << "the dialog closes on success";
        EXPECT_EQ(driver.lastConnect().server, QStringLiteral("ORCL.WORLD"));
        EXPECT_EQ(driver.lastConnect().user, QStringLiteral("scott"));
        EXPECT_FALSE(driver.lastConnect().direct);
        EXPECT_EQ(driver.lastConnect().mode, db::ConnectMode::SysDba);
        EXPECT_EQ(window->record().server, QStringLiteral("ORCL.WORLD"));
        EXPECT_EQ(window->record().password, password);
        EXPECT_EQ(window->record().mode, db::ConnectMode::SysDba);
    }

    // Saves the settings, then scans every file under the test folder, hidden files and subfolders
    // included, for the password's UTF-8 bytes. At least one file must have been searched, so an
    // empty folder cannot pass.
    ASSERT_TRUE(SaveSettingsDocument(document, {}, dir.file(QStringLiteral("Quillmate.ini")), nullptr));
    QDirIterator files(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int searched = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(password.toUtf8())) << file.fileName().toStdString();
        ++searched;
    }
    EXPECT_GE(searched, 1);

    // Each call opens a fresh dialog, types the node in another letter case and calls the combo
    // handler with 0. It returns the user and password that the handler fills in.
    auto choose = [this] {
        auto window = dialog();
        window->cbalias->setEditText(QStringLiteral("orcl.world"));
        window->comboChanged(0);
        return std::make_pair(window->edname->text(), window->edpwd->text());
    };
    EXPECT_EQ(choose(), std::make_pair(QStringLiteral("scott"), password));

    QString value = Ttools01::ReadValue(document, QStringLiteral("oracle"), QStringLiteral("ORCL.WORLD"));
    // Replaces the last four characters of the stored token, which must make it fail to open.
    value.chop(4);
    Ttools01::WriteValue(document, QStringLiteral("oracle"), QStringLiteral("ORCL.WORLD"), value + QStringLiteral("AAAA"));
    EXPECT_EQ(choose(), std::make_pair(QStringLiteral("scott"), QString())) << "a damaged token gives the user only";

    {
        auto window = dialog();
        fillTns(*window, QStringLiteral("ORCL.WORLD"), QStringLiteral("scott"), password);
        // With ckp unticked, the successful connect stores the user without a password.
        window->ckp->setChecked(false);
        connectWith(*window);
        EXPECT_EQ(window->outcome(), 1);
    }
    EXPECT_EQ(choose(), std::make_pair(QStringLiteral("scott"), QString())) << "unticked: the password is forgotten";
}

TEST_F(Login, DirectLoginConnectsWithoutTheRemarkAndKeepsItInTheCatalogue)
{
    ScriptedDriver driver;
    {
        auto window = dialog();
        // A first dialog shows the pseudo category and the placeholder string.
        EXPECT_EQ(window->cbcg->currentText(), QStringLiteral("<NO CATEGORY>"));
        EXPECT_EQ(window->cbhost->currentText(), QStringLiteral("<IP>:<Port>:<SID>"));
        fillDirect(*window, QStringLiteral("DEV"), QStringLiteral("10.0.0.5:1521:ORCL#test"), QStringLiteral("scott"),
                   QStringLiteral("tiger"));
        connectWith(*window);
        EXPECT_EQ(errors(), QString());
        EXPECT_EQ(window->outcome(), 1);
        // The remark after '#' is cut off for connecting but kept in the catalogue.
        EXPECT_EQ(driver.lastConnect().server, QStringLiteral("10.0.0.5:1521:ORCL"));
        EXPECT_TRUE(driver.lastConnect().direct);
        EXPECT_TRUE(window->record().direct);
    }

    auto window = dialog();
    // DEV must be the first category listed. comboChanged(2) then fills the string list, whose
    // first entry appears upper-cased, and the login remembered for it.
    ASSERT_EQ(window->cbcg->findText(QStringLiteral("DEV")), 0);
    window->cbcg->setEditText(QStringLiteral("DEV"));
    window->comboChanged(2);
    EXPECT_EQ(window->cbhost->currentText(), QStringLiteral("10.0.0.5:1521:ORCL#TEST"));
    EXPECT_EQ(window->eddname->text(), QStringLiteral("scott"));
    EXPECT_EQ(window->eddpwd->text(), QStringLiteral("tiger"));
    // Button 1 copies the user name into the password of the page shown only, so the TNS password
    // stays empty.
    window->eddname->setText(QStringLiteral("system"));
    window->pc1->setCurrentIndex(Tfmlogin::PageDirect);
    window->buttonClicked(1);
    EXPECT_EQ(window->eddpwd->text(), QStringLiteral("system")) << "Same as UserName on the page shown";
    EXPECT_TRUE(window->edpwd->text().isEmpty());

    // Each deletion asks first. A queued Yes lets button 7 delete the shown string and button 8
    // the category, each clearing its list and its settings.
    dialogs.answer(DialogService::Answer::Yes);
    window->buttonClicked(7);
    EXPECT_EQ(window->cbhost->currentText(), QStringLiteral("<IP>:<Port>:<SID>"));
    EXPECT_EQ(window->cbhost->count(), 0);
    EXPECT_TRUE(Ttools01::ReadValue(document, QStringLiteral("DEV"), QStringLiteral("10.0.0.5:1521:ORCL#test")).isEmpty());

    dialogs.answer(DialogService::Answer::Yes);
    window->buttonClicked(8);
    EXPECT_EQ(window->cbcg->currentText(), QStringLiteral("<NO CATEGORY>"));
    EXPECT_EQ(window->cbcg->count(), 0);
    EXPECT_TRUE(Ttools01::SectionKeys(document, QStringLiteral("direct-category")).isEmpty());
}

TEST_F(Login, BadInputIsRefusedBeforeAnyAttemptAndTheDialogStays)
{
    // A path whose folder does not exist, used by the local-page case.
    const QString missingFolder = dir.file(QStringLiteral("no/such/folder/x.db"));
    // Each case fills one page wrongly and gives the exact error expected. Most messages are the
    // fixed text followed by a colon and the offending value.
    const struct {
        const char* what;
        std::function<void(Tfmlogin&)> fill;
        QString message;
    } cases[] = {
        {"TNS without password", [](Tfmlogin& w) { fillTns(w, "ORCL", "scott", ""); }, kBlank},
        {"TNS without node", [](Tfmlogin& w) { fillTns(w, "", "scott", "tiger"); }, kBlank},
        {"Direct without user", [](Tfmlogin& w) { fillDirect(w, "", "h:1521:S", "", "tiger"); }, kBlank},
        {"no second colon", [](Tfmlogin& w) { fillDirect(w, "", "dbhost:1521", "u", "p"); },
         "The connect string must be host:port:SID with a port from 1 to 65535:dbhost:1521"},
        {"port not a number", [](Tfmlogin& w) { fillDirect(w, "", "dbhost:port:ORCL#x", "u", "p"); },
         "The connect string must be host:port:SID with a port from 1 to 65535:dbhost:port:ORCL#x"},
        {"port too high", [](Tfmlogin& w) { fillDirect(w, "", "dbhost:70000:ORCL", "u", "p"); },
         "The connect string must be host:port:SID with a port from 1 to 65535:dbhost:70000:ORCL"},
        {"placeholder", [](Tfmlogin& w) { fillDirect(w, "", "<IP>:<Port>:<SID>", "u", "p"); },
         "The connect string must be host:port:SID with a port from 1 to 65535:<IP>:<Port>:<SID>"},
        {"settings section", [](Tfmlogin& w) { fillDirect(w, "VAR", "h:1521:S", "u", "p"); },
         "This name can not be a category, please choose another one:VAR"},
        {"server settings", [](Tfmlogin& w) { fillDirect(w, "H_1521_S:VAR", "h:1521:S", "u", "p"); },
         "This name can not be a category, please choose another one:H_1521_S:VAR"},
        {"bracket", [](Tfmlogin& w) { fillDirect(w, "A]B", "h:1521:S", "u", "p"); },
         "This name can not be a category, please choose another one:A]B"},
        {"hash", [](Tfmlogin& w) { fillDirect(w, "#X", "h:1521:S", "u", "p"); },
         "This name can not be a category, please choose another one:#X"},
        {"long password", [](Tfmlogin& w) { fillTns(w, "ORCL", "scott", QString(5000, u'x')); },
         "The password is too long, at most 1024 characters are allowed!"},
        {"local file without folder",
         [missingFolder](Tfmlogin& w) {
             w.pc1->setCurrentIndex(Tfmlogin::PageLocal);
             w.cbfile->setEditText(missingFolder);
         },
         "The folder of the database file does not exist:" + QFileInfo(missingFolder).absolutePath()},
        {"local file empty",
         [](Tfmlogin& w) {
             w.pc1->setCurrentIndex(Tfmlogin::PageLocal);
             w.cbfile->setEditText(" ");
         },
         kBlank},
    };
    // A fresh driver per case, so its lastConnect user stays empty unless an open was attempted.
    for (const auto& c : cases) {
        ScriptedDriver driver;
        dialogs.clear();
        auto window = dialog();
        c.fill(*window);
        window->btok->click();
        // Refused input must stop before any connect: nothing is connecting right after the click,
        // no connect is recorded, the outcome is -1, and the dialog stays visible with OK enabled.
        EXPECT_FALSE(window->isConnecting()) << c.what;
        EXPECT_EQ(errors(), c.message) << c.what;
        EXPECT_TRUE(driver.lastConnect().user.isEmpty()) << c.what << ": nothing was tried";
        EXPECT_EQ(window->outcome(), -1) << c.what;
        EXPECT_TRUE(window->isVisible() && window->btok->isEnabled()) << c.what;
    }
    // None of the refused cases may have stored a category.
    EXPECT_TRUE(Ttools01::SectionKeys(document, QStringLiteral("direct-category")).isEmpty());
}

TEST_F(Login, DeletingACategoryNamedLikeASettingsSectionIsRefusedAsOkRefusesIt)
{
    // Sentinel keys in the real sections, with a copy of the document, prove at the end that
    // nothing was written.
    const QStringList sections = {"files", "Var", "oracle", "localfiles", "direct-category"};
    for (const QString& section : sections)
        Ttools01::WriteValue(document, section, QStringLiteral("kept"), QStringLiteral("value"));
    const KeyDocument before = document;
    for (const char* name : {"FILES", "var", "Oracle", "LOCALFILES", "direct-category", "H_1521_S:VAR"}) {
        dialogs.clear();
        auto window = dialog();
        window->pc1->setCurrentIndex(Tfmlogin::PageDirect);
        window->cbcg->setEditText(QString::fromUtf8(name));
        dialogs.answer(DialogService::Answer::Yes); // would be the answer, were the question asked
        // SpeedButton6 deletes the category. The name is refused, upper-cased in the message,
        // before any question is asked and with the same text that OK gives.
        window->SpeedButton6->click();
        const QString refused =
            QStringLiteral("This name can not be a category, please choose another one:") + QString::fromUtf8(name).toUpper();
        EXPECT_EQ(errors(), refused) << name;
        EXPECT_TRUE(dialogs.shownOf(QStringLiteral("ask")).isEmpty()) << name << ": refused before asking";

        dialogs.clear();
        fillDirect(*window, QString::fromUtf8(name), QStringLiteral("h:1521:S"), QStringLiteral("u"),
                   QStringLiteral("p"));
        window->btok->click();
        EXPECT_EQ(errors(), refused) << name << ": OK says the same";
    }
    // Neither the delete button nor the refused OK wrote to the document.
    EXPECT_EQ(document, before);
}

TEST_F(Login, TnsEntryOfAnIncompleteConnectStringIsRefusedAsOkRefusesIt)
{
    auto window = dialog();
    window->pc1->setCurrentIndex(Tfmlogin::PageDirect);
    // Presses the entry button and gives back the text of the entry viewer, if one was shown.
    auto entryShown = [&window] {
        QString shown;
        // The single-shot timer fires inside the modal viewer's event loop, reads the text and
        // closes the viewer. If no viewer opens, the timer fires during processEvents, finds no
        // modal widget and leaves the text empty.
        QTimer::singleShot(0, [&shown] {
            if (auto* viewer = qobject_cast<Tfmvalue*>(QApplication::activeModalWidget())) {
                shown = viewer->text();
                viewer->reject();
            }
        });
        window->SpeedButton4->click();
        QApplication::processEvents(); // the timer, had no viewer been shown
        return shown;
    };
    for (const char* text : {"10.0.0.5:1521", "<IP>:<Port>:<SID>", "dbhost:port:ORCL#x"}) {
        dialogs.clear();
        window->cbhost->setEditText(QString::fromUtf8(text));
        // An incomplete string shows no entry and the same error that OK gives.
        EXPECT_EQ(entryShown(), QString()) << text;
        const QString refused =
            QStringLiteral("The connect string must be host:port:SID with a port from 1 to 65535:") + text;
        EXPECT_EQ(errors(), refused) << text;
        dialogs.clear();
        window->eddname->setText(QStringLiteral("u"));
        window->eddpwd->setText(QStringLiteral("p"));
        window->btok->click();
        EXPECT_EQ(errors(), refused) << text << ": OK says the same";
    }

    dialogs.clear();
    window->cbhost->setEditText(QStringLiteral("10.0.0.5:1521:ORCL#test"));
    const QString shown = entryShown();
    EXPECT_EQ(errors(), QString());
    // A valid string shows an entry naming its SID, with no error.
    EXPECT_TRUE(shown.contains(QStringLiteral("(SID = ORCL)"))) << shown.toStdString();
}

TEST_F(Login, DialogOpensOnThePageAndLocalFileUsedLast)
{
    {
        auto window = dialog();
        EXPECT_EQ(window->pc1->currentIndex(), int(Tfmlogin::PageTns)) << "nothing used yet";
        window->pc1->setCurrentIndex(Tfmlogin::PageLocal);
        window->cbfile->setEditText(QStringLiteral("work.db"));
        // A bare file name on the local page is later shown as a path in the program folder.
        connectWith(*window);
        EXPECT_EQ(errors(), QString());
        ASSERT_EQ(window->outcome(), 1);
    }
    {
        auto window = dialog();
        EXPECT_EQ(window->pc1->currentIndex(), int(Tfmlogin::PageLocal));
        EXPECT_EQ(window->cbfile->currentText(), dir.file(QStringLiteral("work.db")));
        // The dialog opens on the Local page with the mode box disabled, as that page requires.
        EXPECT_FALSE(window->cmtype->isEnabled()) << "the page shown is set up as the Local page";
        window->pc1->setCurrentIndex(Tfmlogin::PageDirect);
        window->cbcg->setEditText(QStringLiteral("VAR"));
        // The refused attempt must leave the stored page and file as they were, which the next
        // dialog checks.
        window->btok->click(); // refused: a failed attempt changes nothing
    }
    {
        auto window = dialog();
        EXPECT_EQ(window->pc1->currentIndex(), int(Tfmlogin::PageLocal));
        // The driver is created only for the direct connect, since the earlier local connect used
        // a real database file.
        ScriptedDriver driver;
        fillDirect(*window, QString(), QStringLiteral("h:1521:S"), QStringLiteral("u"), QStringLiteral("p"));
        connectWith(*window);
        ASSERT_EQ(window->outcome(), 1);
    }
    // The page of the last successful connect wins, while the last local file stays from the
    // earlier local connect.
    EXPECT_EQ(dialog()->pc1->currentIndex(), int(Tfmlogin::PageDirect));
    EXPECT_EQ(dialog()->cbfile->currentText(), dir.file(QStringLiteral("work.db"))) << "the file stays the last one";
}

TEST_F(Login, AFailedAttemptStillRecordsTheChosenTnsnamesFile)
{
    ScriptedDriver driver;
    // Every connect fails with this message, to show that the chosen tnsnames path is saved
    // anyway.
    driver.setConnectError(QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified"));
    dir.write(QStringLiteral("other.ora"), "OTHERDB = (DESCRIPTION = (ADDRESS = (HOST = x)))\r\n");
    auto window = dialog();
    dialogs.fileName(dir.file(QStringLiteral("other.ora")));
    // Button 4 picks a tnsnames file through the scripted file dialog, and the names list is
    // reloaded from that file.
    window->buttonClicked(4);
    EXPECT_EQ(window->edtns->text(), dir.file(QStringLiteral("other.ora")));
    EXPECT_EQ(window->cbalias->count(), 1) << "names are read again from the chosen file";

    fillTns(*window, QStringLiteral("OTHERDB"), QStringLiteral("scott"), QStringLiteral("tiger"));
    connectWith(*window);
    // The error text is a fixed prefix, CRLF and the driver's message, shown under the title
    // Error.
    EXPECT_EQ(errors(), QStringLiteral("Connect failed,error message:\r\n"
                                       "ORA-12154: TNS:could not resolve the connect identifier specified"));
    EXPECT_EQ(dialogs.shownOf(QStringLiteral("error")).value(0).title, QStringLiteral("Error"));
    EXPECT_EQ(window->outcome(), -1);
    EXPECT_TRUE(window->isVisible() && window->btok->isEnabled()) << "the user can correct and retry";
    EXPECT_EQ(settings.tnsnamesPath, dir.file(QStringLiteral("other.ora")));
    EXPECT_EQ(Ttools01::ReadValue(document, QStringLiteral("files"), QStringLiteral("oratnsnames")),
              dir.file(QStringLiteral("other.ora")));
    EXPECT_TRUE(Ttools01::ReadValue(document, QStringLiteral("oracle"), QStringLiteral("OTHERDB")).isEmpty())
        << "only a successful connection is remembered";

    dialogs.clear();
    // A file holding NUL bytes is refused as binary and a missing file is refused as missing; in
    // both cases the names read earlier stay.
    dir.write(QStringLiteral("binary.ora"), QByteArray("\x7f" "ELF\0\0\0", 7));
    dialogs.fileName(dir.file(QStringLiteral("binary.ora")));
    window->buttonClicked(4);
    EXPECT_EQ(errors(), QStringLiteral("The file is not a text file of net service names:") + dir.file("binary.ora"));
    EXPECT_EQ(window->cbalias->count(), 1) << "the list keeps its names";

    dialogs.clear();
    dialogs.fileName(dir.file(QStringLiteral("gone.ora")));
    window->buttonClicked(4);
    EXPECT_EQ(errors(), QStringLiteral("The tnsnames file does not exist:") + dir.file("gone.ora"));
    EXPECT_EQ(window->cbalias->count(), 1);
}

TEST_F(Login, LocalPageOpensARealDatabaseFile)
{
    auto window = dialog();
    window->pc1->setCurrentIndex(Tfmlogin::PageLocal);
    // With nothing stored, the local page proposes local.db in the program folder.
    EXPECT_EQ(window->cbfile->currentText(), dir.folder() + QStringLiteral("local.db"));
    EXPECT_FALSE(window->cmtype->isEnabled());
    EXPECT_FALSE(window->ckuni->isEnabled());
    connectWith(*window);
    EXPECT_EQ(errors(), QString());
    EXPECT_EQ(window->outcome(), 1);
    // The missing file is created by the connect.
    EXPECT_TRUE(dir.exists(QStringLiteral("local.db"))) << "created when missing";
    EXPECT_EQ(window->record().kind, db::ConnectParams::Kind::Local);
    EXPECT_EQ(window->record().server, dir.file(QStringLiteral("local.db")));

    // 4096 bytes of text are not a database. The connect must fail with the driver's message and
    // leave the file unchanged.
    dir.write(QStringLiteral("notes.db"), QByteArray(4096, 'n'));
    window = dialog();
    // Only local.db is listed; notes.db was written to disk but never connected to.
    ASSERT_EQ(window->cbfile->count(), 1) << "the file used is remembered";
    EXPECT_EQ(window->cbfile->itemText(0), dir.file(QStringLiteral("local.db"))) << "as written, letter case and all";
    window->pc1->setCurrentIndex(Tfmlogin::PageLocal);
    window->cbfile->setEditText(QStringLiteral("notes.db"));
    connectWith(*window);
    EXPECT_TRUE(errors().startsWith(QStringLiteral("Connect failed,error message:\r\nfile is not a database")))
        << errors().toStdString();
    EXPECT_EQ(window->outcome(), -1);
    EXPECT_EQ(QFile(dir.file(QStringLiteral("notes.db"))).size(), 4096) << "the file is left as it was";
}

TEST_F(Login, EveryCaptionIsTranslatedIntoBothChineseTables)
{
    // Loads the built-in table and builds the dialog once for each Chinese language. It collects
    // the title, tooltip, tab texts, mode items, labels and each button's text tagged with its
    // object name, and each must contain a character at or above U+4E00.
    SetCurrentLanguageTable(LoadBuiltInLanguageTable());
    auto chinese = [](const QString& text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4E00; });
    };
    for (const int language : {LanguageChineseBig5, LanguageChineseGbk}) {
        SetCurrentLanguageNumber(language);
        Tfmlogin window(settings, document, QPixmap());
        QStringList texts{window.windowTitle(), window.cmtype->toolTip()};
        for (int i = 0; i < window.pc1->count(); ++i)
            texts.append(window.pc1->tabText(i));
        for (int i = 0; i < window.cmtype->count(); ++i)
            texts.append(window.cmtype->itemText(i));
        // immain is not checked, and neither are buttons that belong to a tab bar.
        for (const QLabel* label : window.findChildren<QLabel*>())
            if (label != window.immain)
                texts.append(label->text());
        for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
            if (!qobject_cast<QTabBar*>(button->parent()))
                texts.append(button->objectName() + QLatin1Char('=') + button->text());
        for (const QString& text : texts)
            EXPECT_TRUE(chinese(text)) << language << ": " << text.toStdString();
    }
    // The language number is set globally, so English is restored for the tests that follow.
    SetCurrentLanguageNumber(LanguageEnglish);
}

// A server that answers only when the test lets it.
class SlowConnection : public db::Connection {
public:
    // Holds a shared future and a reference to the test's flag. open waits on the future, and the
    // destructor sets the flag so the test can see when the abandoned connection is destroyed.
    SlowConnection(std::shared_future<void> answer, std::atomic<bool>& gone)
        : m_answer(std::move(answer)), m_gone(gone)
    {
    }
    ~SlowConnection() override { m_gone = true; }
    void open(const db::ConnectParams&) override { m_answer.wait(); }
    void close() override {}
    bool isConnected() const override { return true; }
    bool ping() override { return true; }
    void cancel() override {}
    std::unique_ptr<db::Statement> createStatement() override { return nullptr; }
    QString rowIdName() const override { return QStringLiteral("rowid"); }

private:
    std::shared_future<void> m_answer;
    std::atomic<bool>& m_gone;
};

TEST_F(Login, TheDialogStaysResponsiveWhileTheServerIsSlowAndCancelStillWorks)
{
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    std::atomic<bool> gone = false;
    // The factory is replaced directly, without a ScriptedDriver, and reset at the end. It
    // captures by reference, so the future and flag must outlive every connection it makes.
    db::setDriverFactory([&](const db::ConnectParams&) { return std::make_unique<SlowConnection>(answered, gone); });

    auto window = dialog();
    fillTns(*window, QStringLiteral("ORCL.WORLD"), QStringLiteral("scott"), QStringLiteral("tiger"));
    window->btok->click();
    // Right after the click the dialog is connecting, with OK disabled and a busy cursor. The 50
    // ms wait shows that events keep being handled while open is blocked.
    EXPECT_TRUE(window->isConnecting());
    EXPECT_FALSE(window->btok->isEnabled());
    EXPECT_EQ(window->cursor().shape(), Qt::BusyCursor);
    QTest::qWait(50);
    EXPECT_TRUE(window->isConnecting()) << "still waiting, and the events went on meanwhile";

    // Cancel closes the dialog with outcome 0 at once, while open is still blocked. Only
    // afterwards does setting the promise let the pending open return.
    window->btcancel->click();
    EXPECT_EQ(window->outcome(), 0);
    EXPECT_FALSE(window->isVisible());
    answer.set_value();
    // Once open returns, the connection is destroyed, and the late result neither changes the
    // outcome nor shows a dialog.
    EXPECT_TRUE(QTest::qWaitFor([&gone] { return gone.load(); }, 10000)) << "the abandoned session is closed";
    QTest::qWait(20);
    EXPECT_EQ(window->outcome(), 0) << "a late answer goes to nobody";
    EXPECT_TRUE(dialogs.shown().isEmpty());
    db::setDriverFactory({});
}

TEST_F(Login, CancellingAtStartUpTwiceLeavesOneEditorOnlyWorksheet)
{
    Tfmmain::Options options;
    options.showSplash = false;
    // A real main window with the login dialog service and a recording worksheet factory. A 10 ms
    // timer clicks Cancel on any visible login dialog and counts the clicks.
    Tfmmain main(dir.folder(), options);
    auto factory = std::make_unique<RecordingFactory>();
    const RecordingFactory& created = *factory;
    main.setLoginService(std::make_unique<LoginDialogService>());
    main.setWorksheetFactory(std::move(factory));

    int cancelled = 0;
    QTimer cancelLogin;
    QObject::connect(&cancelLogin, &QTimer::timeout, [&cancelled] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* login = qobject_cast<Tfmlogin*>(window); login && login->isVisible()) {
                ++cancelled;
                login->btcancel->click();
            }
    });
    cancelLogin.start(10);

    // The first show opens the login, which is cancelled once. Triggering acnew opens it again,
    // and the count is checked right after trigger returns, so the second cancel must happen
    // inside that call.
    main.show(); // the first showing runs New Connection
    ASSERT_TRUE(QTest::qWaitFor([&cancelled] { return cancelled == 1; }, 10000));
    QTest::qWait(20);
    main.findChild<QAction*>(QStringLiteral("acnew"))->trigger();
    EXPECT_EQ(cancelled, 2);
    // Two cancels leave a single worksheet, created with number 0, in one subwindow.
    EXPECT_EQ(created.numbers, QList<int>{0});
    EXPECT_EQ(main.mdiArea()->subWindowList().size(), 1);
}

} // namespace
