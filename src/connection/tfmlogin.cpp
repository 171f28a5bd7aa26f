/*
 * Builds the login dialog in code: a picture, three pages (TNS, Direct, Local) in pc1, the connect
 * options and OK and Cancel. Buttons carry a tag that buttonClicked dispatches, and editable boxes
 * report only the user's own picks and typing to comboChanged; texts set by the code go through
 * setBoxText or a QSignalBlocker. Remembered users, passwords, categories and files come from a
 * ConnectionCatalogue over the settings document. OK builds ConnectParams from the current page
 * through the prepare methods and hands them to a LoginAttempt off the GUI thread. connectFinished
 * then stores the login and the page, keeps the record and accepts with outcome 1.
 */
#include "connection/tfmlogin.h"

#include "app/appsettings.h"
#include "app/dialogs.h"
#include "app/language.h"
#include "app/tfmvalue.h"
#include "app/translateform.h"
#include "connection/loginattempt.h"
#include "connection/tnsnamesfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace {

const QString kSection = QStringLiteral("fmlogin");
const QString kError = QStringLiteral("Error");
// A password longer than any server accepts is a paste gone wrong, not a password.
constexpr int kMaxPassword = 1024;

// The values are the "tag" property of the buttons, read back in buttonClicked.
enum Tag {
    TagRefresh = 0,
    TagSameAsUser = 1,
    TagOk = 2,
    TagCancel = 3,
    TagFindTnsnames = 4,
    TagEditTnsnames = 5,
    TagTnsEntry = 6,
    TagDeleteConnectString = 7,
    TagDeleteCategory = 8,
    TagChooseDatabase = 9,
};

enum ComboTag { ComboNode = 0, ComboConnectString = 1, ComboCategory = 2 };

// A message whose "<1>" stands for a name or path.
void showProblem(const char* key, const char* english, const QString& detail)
{
    QString text = MessageText(key, english);
    // For example "The tnsnames file does not exist:<1>" with "/etc/tnsnames.ora" shows the path
    // right after the colon.
    text.replace(QStringLiteral("<1>"), detail);
    ShowError(text, kError);
}

void setSortedItems(QComboBox* box, QStringList items)
{
    // Case-insensitive and stable, so "abc" and "ABC" keep the order the settings gave them.
    std::stable_sort(items.begin(), items.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // Callers set the box's text after this when it matters.
    box->clear();
    box->addItems(items);
}

// Changes a box's text without running its change handler, as only the user's edits do.
void setBoxText(QComboBox* box, const QString& text)
{
    // Blocks the box's own signals while the text is set.
    const QSignalBlocker blocker(box);
    box->setEditText(text);
}

QComboBox* newCombo(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    // Typed text never joins the list; its items come only from the settings and the tnsnames
    // file.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(24);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

QLineEdit* newEdit(QWidget* parent, const char* name, bool password)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// One row of a page: its label, its box and the buttons beside the box; the rows stay at the top.
void addRow(QGridLayout* grid, const char* labelName, const QString& caption, QWidget* box,
            std::initializer_list<QWidget*> buttons)
{
    // The row after the last one holds the stretch, so it is the next row to fill.
    const int row = grid->count() == 0 ? 0 : grid->rowCount() - 1;
    auto* label = new QLabel(caption, box->parentWidget());
    label->setObjectName(QLatin1String(labelName));
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    auto* side = new QHBoxLayout;
    for (QWidget* button : buttons)
        side->addWidget(button);
    side->addStretch();
    grid->addLayout(side, row, 2);
    // The stretch moves one row down, and the filled row loses it.
    grid->setRowStretch(row + 1, 1);
    grid->setRowStretch(row, 0);
}

} // namespace

Tfmlogin::Tfmlogin(AppSettings& settings, KeyDocument& document, const QPixmap& picture, QWidget* parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_document(document)
    , m_catalogue(document, m_seal)
{
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("Login"));

    immain = new QLabel(this);
    immain->setObjectName(QStringLiteral("immain"));
    immain->setFrameStyle(QFrame::Panel | QFrame::Raised);
    immain->setLineWidth(2);
    immain->setAlignment(Qt::AlignCenter);
    if (!picture.isNull())
        immain->setPixmap(picture.scaled(160, 240, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    pc1 = new QTabWidget(this);
    pc1->setObjectName(QStringLiteral("pc1"));
    TabSheet1 = buildTnsPage();
    TabSheet2 = buildDirectPage();
    TabSheet3 = buildLocalPage();
    pc1->addTab(TabSheet1, QStringLiteral("TNS"));
    pc1->addTab(TabSheet2, QStringLiteral("Direct"));
    pc1->addTab(TabSheet3, QStringLiteral("Local"));

    ckp = new QCheckBox(QStringLiteral("Remember Password"), this);
    ckp->setObjectName(QStringLiteral("ckp"));
    ckp->setChecked(true);
    ckuni = new QCheckBox(QStringLiteral("Use Unicode String"), this);
    ckuni->setObjectName(QStringLiteral("ckuni"));
    ckuni->setChecked(true);
    cmtype = new QComboBox(this);
    cmtype->setObjectName(QStringLiteral("cmtype"));

    btok = new QPushButton(QStringLiteral("&OK"), this);
    btok->setObjectName(QStringLiteral("btok"));
    btok->setDefault(true);
    // Read back when clicked and passed to buttonClicked.
    btok->setProperty("tag", TagOk);
    btcancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btcancel->setObjectName(QStringLiteral("btcancel"));
    btcancel->setProperty("tag", TagCancel);
    for (QPushButton* button : {btok, btcancel})
        connect(button, &QPushButton::clicked, this, [this, button] { buttonClicked(button->property("tag").toInt()); });

    auto* options = new QHBoxLayout;
    options->addWidget(ckp);
    options->addWidget(ckuni);
    options->addStretch();
    options->addWidget(cmtype);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btok);
    buttons->addWidget(btcancel);
    auto* right = new QVBoxLayout;
    right->addWidget(pc1);
    right->addLayout(options);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(immain);
    layout->addLayout(right, 1);

    // The path is in place before showEvent reads the node names from it.
    edtns->setText(m_settings.tnsnamesPath);
    // The page is restored before currentChanged is connected, so pageChanged does not run here;
    // showEvent runs it.
    pc1->setCurrentIndex(m_catalogue.lastPage());
    connect(pc1, &QTabWidget::currentChanged, this, &Tfmlogin::pageChanged);
    // This also fills the connect strings of "<NO CATEGORY>" and the login of its first string.
    fillCategories();
    fillLocalFiles();
    applyLanguage();
    // Fixed after the translated captions are in place, so the size fits them.
    setFixedSize(sizeHint());
}

Tfmlogin::~Tfmlogin() = default;

QToolButton* Tfmlogin::addToolButton(QWidget* parent, const char* name, const QString& hint, int icon, int tag)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The int passed as `icon` is a QStyle::StandardPixmap value.
    button->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon)));
    button->setText(hint);
    // The hint is also the title of the file dialogs these buttons open.
    button->setToolTip(hint);
    button->setProperty("tag", tag);
    connect(button, &QToolButton::clicked, this, [this, tag] { buttonClicked(tag); });
    return button;
}

QWidget* Tfmlogin::buildTnsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    edtns = newEdit(page, "edtns", false);
    // The path changes only through the file chooser.
    edtns->setReadOnly(true);
    cbalias = newCombo(page, "cbalias");
    edname = newEdit(page, "edname", false);
    edpwd = newEdit(page, "edpwd", true);
    SpeedButton2 = addToolButton(page, "SpeedButton2", QStringLiteral("Find Tnsnames.ora"), QStyle::SP_DirOpenIcon,
                                 TagFindTnsnames);
    btedit = addToolButton(page, "btedit", QStringLiteral("Edit Tnsnames.ora"), QStyle::SP_FileDialogDetailedView,
                           TagEditTnsnames);
    btref = addToolButton(page, "btref", QStringLiteral("Refresh"), QStyle::SP_BrowserReload, TagRefresh);
    SpeedButton1 = addToolButton(page, "SpeedButton1", QStringLiteral("Same as UserName"), QStyle::SP_ArrowLeft,
                                 TagSameAsUser);
    runOnUserChange(cbalias, ComboNode);

    auto* grid = new QGridLayout(page);
    addRow(grid, "Label0", QStringLiteral("File Location:"), edtns, {SpeedButton2, btedit});
    addRow(grid, "Label1", QStringLiteral("Node Name:"), cbalias, {btref});
    addRow(grid, "Label2", QStringLiteral("Last User:"), edname, {});
    addRow(grid, "Label6", QStringLiteral("Password:"), edpwd, {SpeedButton1});
    return page;
}

QWidget* Tfmlogin::buildDirectPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet2"));
    cbcg = newCombo(page, "cbcg");
    cbhost = newCombo(page, "cbhost");
    eddname = newEdit(page, "eddname", false);
    eddpwd = newEdit(page, "eddpwd", true);
    SpeedButton6 = addToolButton(page, "SpeedButton6", QStringLiteral("Delete"), QStyle::SP_TrashIcon,
                                 TagDeleteCategory);
    SpeedButton4 = addToolButton(page, "SpeedButton4", QStringLiteral("Change Conn String into TNS Node"),
                                 QStyle::SP_FileDialogContentsView, TagTnsEntry);
    SpeedButton5 = addToolButton(page, "SpeedButton5", QStringLiteral("Delete"), QStyle::SP_TrashIcon,
                                 TagDeleteConnectString);
    SpeedButton3 = addToolButton(page, "SpeedButton3", QStringLiteral("Same as UserName"), QStyle::SP_ArrowLeft,
                                 TagSameAsUser);
    // Categories are section names, kept in upper case as they are typed.
    connect(cbcg->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = Ttools01::UpperText(text);
        // Only text that changes is set again, so typing upper-case letters leaves the cursor
        // alone.
        if (upper == text)
            return;
        const int cursor = cbcg->lineEdit()->cursorPosition();
        cbcg->lineEdit()->setText(upper);
        // The cursor goes back where it was, instead of to the end of the text.
        cbcg->lineEdit()->setCursorPosition(cursor);
    });
    // Connected after the upper-casing above, and slots run in the order they were connected, so
    // comboChanged sees the upper-cased text.
    runOnUserChange(cbcg, ComboCategory);
    runOnUserChange(cbhost, ComboConnectString);

    auto* grid = new QGridLayout(page);
    addRow(grid, "Label3", QStringLiteral("Category:"), cbcg, {SpeedButton6});
    addRow(grid, "Label4", QStringLiteral("Conn String:"), cbhost, {SpeedButton5, SpeedButton4});
    addRow(grid, "Label5", QStringLiteral("Last User:"), eddname, {});
    addRow(grid, "Label7", QStringLiteral("Password:"), eddpwd, {SpeedButton3});
    return page;
}

QWidget* Tfmlogin::buildLocalPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet3"));
    cbfile = newCombo(page, "cbfile");
    SpeedButton7 = addToolButton(page, "SpeedButton7", QStringLiteral("Choose Database File"), QStyle::SP_DirOpenIcon,
                                 TagChooseDatabase);
    auto* grid = new QGridLayout(page);
    addRow(grid, "Label8", QStringLiteral("Database File:"), cbfile, {SpeedButton7});
    return page;
}

void Tfmlogin::runOnUserChange(QComboBox* box, int tag)
{
    // textActivated covers picks from the list, textEdited covers typing; neither fires for text
    // set by code.
    connect(box, &QComboBox::textActivated, this, [this, tag] { comboChanged(tag); });
    connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, tag] { comboChanged(tag); });
}

void Tfmlogin::applyLanguage()
{
    TranslateForm(this);
    setWindowTitle(TranslateText(kSection, QStringLiteral("GroupBox1.caption"), QStringLiteral("Login")));
    cmtype->setToolTip(TranslateText(kSection, QStringLiteral("cmtype.caption"), QStringLiteral("Connect AS")));
    // A translation with fewer than four items gives empty items, so indexes 0 to 3 still match
    // the four connect modes.
    const QStringList items = MessageText("fmlogin.cmtype.items", "Normal||As SYSOPER||As SYSDBA||As SYSASM")
                                  .split(QStringLiteral("||"));
    // The choice survives rebuilding the list; no choice (-1) becomes 0.
    const int current = std::max(0, cmtype->currentIndex());
    cmtype->clear();
    for (int i = 0; i < 4; ++i)
        cmtype->addItem(i < items.size() ? items.at(i) : QString());
    cmtype->setCurrentIndex(current);
}

void Tfmlogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Read quietly: a file that is missing or unreadable when the dialog opens is not reported.
    readNames(false);
    // Enables or disables the options for the page restored in the constructor.
    pageChanged(pc1->currentIndex());
}

void Tfmlogin::pageChanged(int page)
{
    // A local database file has no connect mode, character set option or password.
    const bool oracle = page != PageLocal;
    cmtype->setEnabled(oracle);
    ckuni->setEnabled(oracle);
    ckp->setEnabled(oracle);
}

bool Tfmlogin::isConnecting() const
{
    return m_attempt && m_attempt->isRunning();
}

void Tfmlogin::done(int result)
{
    if (result == QDialog::Rejected) {
        m_outcome = 0;
        // A server still being asked may answer long after; the answer goes to nobody.
        delete m_attempt;
        m_attempt = nullptr;
        // OK and the pages are enabled again and the busy cursor goes away.
        setConnecting(false);
    }
    QDialog::done(result);
}

void Tfmlogin::buttonClicked(int tag)
{
    switch (tag) {
    case TagRefresh: readNames(true); break;
    case TagSameAsUser:
        // Copies into the password field of the page the user is on.
        if (pc1->currentIndex() == PageDirect)
            eddpwd->setText(eddname->text());
        else
            edpwd->setText(edname->text());
        break;
    case TagOk: connectClicked(); break;
    case TagCancel: reject(); break;
    case TagFindTnsnames: chooseTnsnamesFile(); break;
    case TagEditTnsnames: editTnsnamesFile(); break;
    case TagTnsEntry: showTnsEntry(); break;
    case TagDeleteConnectString: deleteConnectString(); break;
    case TagDeleteCategory: deleteCategory(); break;
    case TagChooseDatabase: chooseDatabaseFile(); break;
    default: break;
    }
}

void Tfmlogin::comboChanged(int tag)
{
    switch (tag) {
    case ComboNode: {
        const QString node = cbalias->currentText();
        // An empty node changes nothing.
        if (node.isEmpty())
            return;
        // Both pages' passwords are cleared, so a password never stays beside another server's
        // user.
        edpwd->clear();
        eddpwd->clear();
        showRemembered(m_catalogue.rememberedTns(node), edname, edpwd);
        break;
    }
    case ComboConnectString:
        edpwd->clear();
        eddpwd->clear();
        // The login is looked up by category and connect string together.
        showRemembered(m_catalogue.rememberedDirect(cbcg->currentText(), cbhost->currentText()), eddname, eddpwd);
        break;
    case ComboCategory: {
        // An emptied category box is shown as "<NO CATEGORY>", its "direct" section.
        if (cbcg->currentText().isEmpty())
            setBoxText(cbcg, ConnectionCatalogue::kNoCategory);
        edpwd->clear();
        eddpwd->clear();
        const QStringList strings = m_catalogue.connectStrings(cbcg->currentText());
        {
            // The box's own signals are blocked while its list is replaced.
            const QSignalBlocker blocker(cbhost);
            setSortedItems(cbhost, strings);
        }
        if (strings.isEmpty()) {
            // No strings in the category: the box shows the placeholder "<IP>:<Port>:<SID>".
            setBoxText(cbhost, ConnectionCatalogue::kNoConnectString);
        } else {
            // The first string is chosen, and its login is loaded by hand, since setBoxText fires
            // nothing.
            setBoxText(cbhost, cbhost->itemText(0));
            comboChanged(ComboConnectString);
        }
        break;
    }
    default: break;
    }
}

void Tfmlogin::showRemembered(const RememberedLogin& login, QLineEdit* user, QLineEdit* password)
{
    // Nothing remembered leaves the user name as it is.
    if (login.user.isEmpty())
        return;
    user->setText(login.user);
    password->setText(login.password);
}

void Tfmlogin::fillCategories()
{
    const QStringList categories = m_catalogue.categories();
    {
        const QSignalBlocker blocker(cbcg);
        setSortedItems(cbcg, categories);
    }
    // Filling the list does not choose a category.
    setBoxText(cbcg, ConnectionCatalogue::kNoCategory);
    comboChanged(ComboCategory);
}

void Tfmlogin::fillLocalFiles()
{
    const QSignalBlocker blocker(cbfile);
    setSortedItems(cbfile, m_catalogue.localFiles());
    const QString last = m_catalogue.lastLocalFile();
    // With no last local file the box proposes "local.db" in the program folder.
    cbfile->setEditText(last.isEmpty() ? m_settings.programFolder + QStringLiteral("local.db") : last);
}

void Tfmlogin::readNames(bool report)
{
    const QString path = edtns->text();
    const TnsnamesFile::Result result = TnsnamesFile::readNames(path);
    switch (result.status) {
    case TnsnamesFile::Status::Read: {
        // The typed name stays; only the list is read again.
        const QString typed = cbalias->currentText();
        const QSignalBlocker blocker(cbalias);
        setSortedItems(cbalias, result.names);
        cbalias->setEditText(typed);
        if (report && result.names.isEmpty())
            showProblem("fmlogin.tnsnone", "No net service name was found in the file:<1>", path);
        return;
    }
    case TnsnamesFile::Status::Missing:
        // Missing and unreadable files are only reported when asked; binary and oversized files
        // are always reported.
        if (report)
            showProblem("fmlogin.tnsmissing", "The tnsnames file does not exist:<1>", path);
        return;
    case TnsnamesFile::Status::Unreadable:
        if (report)
            showProblem("fmlogin.tnsunreadable", "The tnsnames file can not be read:<1>",
                        path + QStringLiteral(" (") + result.error + QLatin1Char(')'));
        return;
    case TnsnamesFile::Status::Binary:
        showProblem("fmlogin.tnsbinary", "The file is not a text file of net service names:<1>", path);
        return;
    case TnsnamesFile::Status::TooLarge:
        showProblem("fmlogin.tnslarge",
                    "The file is too large for a file of net service names (more than 8 MB):<1>", path);
        return;
    }
}

void Tfmlogin::chooseTnsnamesFile()
{
    const QString current = edtns->text();
    // The chooser starts at the current file when it exists, otherwise at the name "tnsnames.ora".
    const QString start = QFileInfo(current).isFile() ? current : QStringLiteral("tnsnames.ora");
    const QString path = DialogService::instance().openFileName(SpeedButton2->toolTip(), start,
                                                                QStringLiteral("*.ora (*.ora);;All Files (*)"));
    if (!path.isEmpty())
        edtns->setText(path);
    // A cancelled chooser still reads the names again, but quietly.
    readNames(!path.isEmpty());
}

void Tfmlogin::editTnsnamesFile()
{
    const QString path = edtns->text();
    if (!QFileInfo(path).isFile()) {
        showProblem("fmlogin.tnsmissing", "The tnsnames file does not exist:<1>", path);
        return;
    }
    // The desktop's editor opens the file; the names are read at once, as the file is now, not
    // after it is edited.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    readNames(true);
}

bool Tfmlogin::acceptConnectString(const QString& connectString)
{
    if (ConnectionCatalogue::isValidConnectString(connectString))
        return true;
    // The message shows the whole text, remark included.
    showProblem("fmlogin.badconnstring", "The connect string must be host:port:SID with a port from 1 to 65535:<1>",
                connectString);
    return false;
}

bool Tfmlogin::acceptCategory(const QString& category)
{
    if (ConnectionCatalogue::isAcceptableCategoryText(category))
        return true;
    // The name is shown trimmed and upper-cased, as it would be used as a section.
    showProblem("fmlogin.badcategory", "This name can not be a category, please choose another one:<1>",
                Ttools01::UpperText(Ttools01::TrimText(category)));
    return false;
}

void Tfmlogin::showTnsEntry()
{
    const QString connectString = cbhost->currentText();
    if (!acceptConnectString(connectString))
        return;
    Tfmvalue viewer(this);
    viewer.setText(ConnectionCatalogue::tnsEntry(connectString));
    viewer.setEditable(true);
    viewer.setUpdateEnabled(false);
    viewer.exec();
}

void Tfmlogin::deleteConnectString()
{
    const QString connectString = cbhost->currentText();
    // The placeholder is no stored string, so there is nothing to delete.
    if (connectString == ConnectionCatalogue::kNoConnectString)
        return;
    if (AskYesNo(MessageText("fmlogin.deletekey", "Do you want to delete the connect string?"))
        != DialogService::Answer::Yes)
        return;
    m_catalogue.deleteConnectString(cbcg->currentText(), connectString);
    // MatchFixedString matches without regard to case, as the settings' key names do.
    const int item = cbhost->findText(connectString, Qt::MatchFixedString);
    const QSignalBlocker blocker(cbhost);
    if (item >= 0)
        cbhost->removeItem(item);
    cbhost->setEditText(ConnectionCatalogue::kNoConnectString);
}

void Tfmlogin::deleteCategory()
{
    const QString category = cbcg->currentText();
    if (!acceptCategory(category))
        return;
    if (AskYesNo(MessageText("fmlogin.deletemainstr", "Do you want to delete the category?"))
        != DialogService::Answer::Yes)
        return;
    // An unlisted category deletes nothing, yet the boxes below are still reset.
    m_catalogue.deleteCategory(category);
    // "<NO CATEGORY>" is not an item of the list, so only a named category is removed from it.
    if (category != ConnectionCatalogue::kNoCategory) {
        const int item = cbcg->findText(category, Qt::MatchFixedString);
        const QSignalBlocker blocker(cbcg);
        if (item >= 0)
            cbcg->removeItem(item);
    }
    setBoxText(cbcg, ConnectionCatalogue::kNoCategory);
    setBoxText(cbhost, ConnectionCatalogue::kNoConnectString);
    // Reloads the strings of "<NO CATEGORY>" after the reset.
    comboChanged(ComboCategory);
}

void Tfmlogin::chooseDatabaseFile()
{
    // The chooser starts in the folder of the file the box names.
    const QString path = DialogService::instance().openFileName(
        SpeedButton7->toolTip(), QFileInfo(cbfile->currentText()).absolutePath(),
        QStringLiteral("SQLite databases (*.db *.sqlite *.sqlite3);;All Files (*)"));
    if (!path.isEmpty())
        setBoxText(cbfile, path);
}

bool Tfmlogin::hasBlank(const QStringList& texts) const
{
    for (const QString& text : texts) {
        // The first empty text stops the check with one message.
        if (text.isEmpty()) {
            ShowError(MessageText("fmadd.blank", "Please fill in the blank informations!"), kError);
            return true;
        }
    }
    return false;
}

void Tfmlogin::connectClicked()
{
    // A second OK while an attempt runs is ignored.
    if (isConnecting())
        return;
    // -1 marks OK pressed without a successful login yet; only connectFinished sets 1.
    m_outcome = -1;
    db::ConnectParams params;
    params.unicode = ckuni->isChecked();
    // Clamped to the four modes of cmtype, so no choice (-1) becomes 0.
    params.mode = db::ConnectMode(std::clamp(cmtype->currentIndex(), 0, 3));
    bool ready = false;
    switch (pc1->currentIndex()) {
    case PageTns: ready = prepareTns(params); break;
    case PageDirect: ready = prepareDirect(params); break;
    case PageLocal: ready = prepareLocal(params); break;
    default: break;
    }
    if (!ready)
        return;
    // A local file login carries no password and skips the length check.
    if (params.kind == db::ConnectParams::Kind::Oracle && params.password.size() > kMaxPassword) {
        showProblem("fmlogin.pwdlong", "The password is too long, at most <1> characters are allowed!",
                    QString::number(kMaxPassword));
        return;
    }
    // One attempt is made on the first OK and reused, so finished is connected only once.
    if (!m_attempt) {
        m_attempt = new LoginAttempt(this);
        connect(m_attempt, &LoginAttempt::finished, this, &Tfmlogin::connectFinished);
    }
    setConnecting(true);
    m_attempt->start(params);
}

bool Tfmlogin::prepareTns(db::ConnectParams& params)
{
    const QString node = cbalias->currentText();
    const QString location = edtns->text();
    // The password is required as well; an empty one stops the login.
    if (hasBlank({edname->text(), edpwd->text(), node, location}))
        return false;
    // The file chosen here is kept even when the connection fails.
    if (location != m_settings.tnsnamesPath) {
        m_settings.tnsnamesPath = location;
        Ttools01::WriteValue(m_document, QStringLiteral("files"), QStringLiteral("oratnsnames"), location);
    }
    params.direct = false;
    params.user = edname->text();
    params.password = edpwd->text();
    params.server = node;
    return true;
}

bool Tfmlogin::prepareDirect(db::ConnectParams& params)
{
    const QString connectString = cbhost->currentText();
    if (hasBlank({eddname->text(), eddpwd->text(), connectString}))
        return false;
    // Checking the category now means storeDirect after a success never writes into one of the
    // settings' own sections.
    if (!acceptCategory(cbcg->currentText()) || !acceptConnectString(connectString))
        return false;
    params.direct = true;
    params.user = eddname->text();
    params.password = eddpwd->text();
    // The remark is not sent; the whole string, remark included, is what gets remembered.
    params.server = ConnectionCatalogue::serverOf(connectString);
    return true;
}

bool Tfmlogin::prepareLocal(db::ConnectParams& params)
{
    const QString typed = Ttools01::TrimText(cbfile->currentText());
    if (hasBlank({typed}))
        return false;
    // A relative path is taken from the program folder: "db/x.db" becomes "db/x.db" under
    // programFolder.
    const QFileInfo file(QDir(m_settings.programFolder).absoluteFilePath(typed));
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir()) {
        showProblem("fmlogin.nofolder", "The folder of the database file does not exist:<1>",
                    folder.filePath());
        return false;
    }
    // A new file needs a writable folder; an existing one is left for the session to open.
    if (!file.exists() && !folder.isWritable()) {
        showProblem("fmlogin.nowrite", "A database file can not be created in the folder:<1>",
                    folder.filePath());
        return false;
    }
    params.kind = db::ConnectParams::Kind::Local;
    params.mode = db::ConnectMode::Normal;
    // cleanPath removes "." and ".." parts, so the same file is remembered under one name.
    params.server = QDir::cleanPath(file.absoluteFilePath());
    // A local file has no login of its own, so the name of the system's user stands in.
    params.user = m_settings.osUserName;
    return true;
}

void Tfmlogin::setConnecting(bool connecting)
{
    // The pages stay as they were asked until the answer is stored.
    btok->setEnabled(!connecting);
    pc1->setEnabled(!connecting);
    if (connecting)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void Tfmlogin::connectFinished(bool ok, const QString& error, const db::ConnectParams& record)
{
    setConnecting(false);
    if (!ok) {
        m_outcome = -1;
        // The server's message starts on a line of its own.
        showProblem("fmlogin.connectfailed", "Connect failed,error message:<1>",
                    QStringLiteral("\r\n") + error);
        return;
    }
    // The page and its boxes are those sent, since pc1 was disabled while the attempt ran.
    switch (pc1->currentIndex()) {
    case PageTns:
        m_catalogue.storeTns(cbalias->currentText(), edname->text(), edpwd->text(), ckp->isChecked());
        break;
    case PageDirect:
        m_catalogue.storeDirect(cbcg->currentText(), cbhost->currentText(), eddname->text(), eddpwd->text(),
                                ckp->isChecked());
        break;
    // The path read back by the session is stored, not the text typed in the box.
    case PageLocal: m_catalogue.storeLocal(record.server); break;
    default: break;
    }
    // The page is stored only after a successful login.
    m_catalogue.storeLastPage(pc1->currentIndex());
    m_record = record;
    // The outcome is set before accept, which LoginDialogService reads after exec returns.
    m_outcome = 1;
    accept();
}
