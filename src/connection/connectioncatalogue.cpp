/*
 * Keeps what the login dialog remembers in a KeyDocument of settings, read and written through the
 * Ttools01 section and key helpers. Users and sealed passwords sit under "oracle" by net service
 * name, or under a category section by direct connect string, stored as "user" or "user/token"
 * with the token from PasswordSeal. Category sections are listed as keys of "direct-category", and
 * sectionOf and isAcceptableCategory screen every category text so a typed name never lands in one
 * of the settings' own sections. Connect strings are judged by asking the Oracle driver to build
 * its own connect string from them.
 */
#include "connection/connectioncatalogue.h"

#include "app/appsettings.h"
#include "connection/passwordseal.h"
#include "db/dberror.h"
#include "db/oracle/oracledriver.h"

const QString ConnectionCatalogue::kNoCategory = QStringLiteral("<NO CATEGORY>");
const QString ConnectionCatalogue::kNoConnectString = QStringLiteral("<IP>:<Port>:<SID>");
const QString ConnectionCatalogue::kTnsSection = QStringLiteral("oracle");
const QString ConnectionCatalogue::kDirectSection = QStringLiteral("direct");
const QString ConnectionCatalogue::kCategorySection = QStringLiteral("direct-category");
const QString ConnectionCatalogue::kLocalSection = QStringLiteral("localfiles");

namespace {

// Where the last login is remembered: the page among the global settings, the file among the
// settings' files.
const QString kPageSection = QStringLiteral("Var");
const QString kPageKey = QStringLiteral("loginpage");
const QString kLastLocalSection = QStringLiteral("files");
const QString kLastLocalKey = QStringLiteral("lastlocal");

// Trims and upper-cases before comparing, so an empty box, a box of blanks and " <no category> "
// all count as no category.
bool isNoCategory(const QString& category)
{
    const QString name = Ttools01::UpperText(Ttools01::TrimText(category));
    return name.isEmpty() || name == ConnectionCatalogue::kNoCategory;
}

} // namespace

ConnectionCatalogue::ConnectionCatalogue(KeyDocument& settings, const PasswordSeal& seal)
    : m_settings(settings)
    , m_seal(seal)
{
}

QStringList ConnectionCatalogue::categories() const
{
    // Only the key names matter: storeDirect lists a category with an empty value.
    return Ttools01::SectionKeys(m_settings, kCategorySection);
}

QString ConnectionCatalogue::sectionOf(const QString& category)
{
    // For example "" and "<NO CATEGORY>" give "direct", "PROD" gives "PROD", and "VAR" or "#X"
    // give an empty name.
    if (isNoCategory(category))
        return kDirectSection;
    // The category comes back as it was given, not trimmed or upper-cased.
    return isAcceptableCategory(category) ? category : QString();
}

QStringList ConnectionCatalogue::connectStrings(const QString& category) const
{
    const QString section = sectionOf(category);
    // An empty section means no strings, rather than reading a section with an empty name.
    return section.isEmpty() ? QStringList() : Ttools01::SectionKeys(m_settings, section);
}

QStringList ConnectionCatalogue::localFiles() const
{
    // Key names come back upper-cased or matched without regard to case, so the path as written
    // is kept as the value.
    QStringList files;
    for (const QString& key : Ttools01::SectionKeys(m_settings, kLocalSection)) {
        const QString path = Ttools01::ReadValue(m_settings, kLocalSection, key);
        // A key stored without a value (or with an empty one) still lists as its key.
        files.append(path.isEmpty() ? key : path);
    }
    return files;
}

int ConnectionCatalogue::lastPage() const
{
    bool ok = false;
    // The stored text is trimmed first, so " 2 " gives 2, while "abc", "-1" or "3" fall back to
    // page 0 below.
    const int page = Ttools01::TrimText(Ttools01::ReadValue(m_settings, kPageSection, kPageKey)).toInt(&ok);
    return ok && page >= 0 && page < kPageCount ? page : 0;
}

void ConnectionCatalogue::storeLastPage(int page)
{
    // A page outside 0 to kPageCount - 1 is not written, and the value stored before stays.
    if (page >= 0 && page < kPageCount)
        Ttools01::WriteValue(m_settings, kPageSection, kPageKey, QString::number(page));
}

QString ConnectionCatalogue::lastLocalFile() const
{
    const QString path = Ttools01::TrimText(Ttools01::ReadValue(m_settings, kLastLocalSection, kLastLocalKey));
    // A Windows-style path is dropped, so the dialog proposes its default file instead.
    return SettingsLoader::isWindowsPath(path) ? QString() : path;
}

RememberedLogin ConnectionCatalogue::rememberedTns(const QString& node) const
{
    return remembered(kTnsSection, node);
}

RememberedLogin ConnectionCatalogue::rememberedDirect(const QString& category, const QString& connectString) const
{
    return remembered(sectionOf(category), connectString);
}

RememberedLogin ConnectionCatalogue::remembered(const QString& section, const QString& key) const
{
    RememberedLogin login;
    // An unacceptable category gives an empty login without reading anything.
    if (section.isEmpty())
        return login;
    const QString value = Ttools01::ReadValue(m_settings, section, key);
    // A sealed token holds no "/" before its prefix, so the last "/" + prefix ends the user even
    // when the user's name holds a "/". A value without a token (written by an older program, or
    // scrambled) gives its user alone.
    const qsizetype sealed = value.lastIndexOf(QLatin1Char('/') + PasswordSeal::tokenPrefix());
    if (sealed >= 0) {
        login.user = value.left(sealed);
        // When the token does not open, open leaves the password empty, and the user is still
        // shown.
        m_seal.open(value.mid(sealed + 1), login.password);
    } else {
        // Without a token the user ends at the first "/": "scott/tiger" gives "scott" and drops
        // the rest.
        const qsizetype slash = value.indexOf(QLatin1Char('/'));
        login.user = slash >= 0 ? value.left(slash) : value;
    }
    // A user of blanks only counts as nothing remembered, so the dialog keeps the user name it
    // shows.
    if (Ttools01::TrimText(login.user).isEmpty())
        login.user.clear();
    return login;
}

QString ConnectionCatalogue::storedValue(const QString& user, const QString& password, bool rememberPassword) const
{
    // The stored value replaces the old one, so storing without a token forgets any password kept
    // before.
    if (!rememberPassword)
        return user;
    const QString token = m_seal.seal(password);
    // An empty token (no usable key) stores the user alone, just as when the password is not to be
    // remembered.
    return token.isEmpty() ? user : user + QLatin1Char('/') + token;
}

void ConnectionCatalogue::storeTns(const QString& node, const QString& user, const QString& password,
                                   bool rememberPassword)
{
    // The node itself is the key, as rememberedTns reads it.
    Ttools01::WriteValue(m_settings, kTnsSection, node, storedValue(user, password, rememberPassword));
}

void ConnectionCatalogue::storeDirect(const QString& category, const QString& connectString, const QString& user,
                                      const QString& password, bool rememberPassword)
{
    // A category that may not be a section stores nothing at all.
    if (sectionOf(category).isEmpty())
        return;
    const QString value = storedValue(user, password, rememberPassword);
    // The section is the trimmed name, for example " PROD " is stored under "PROD".
    const QString name = isNoCategory(category) ? QString() : Ttools01::TrimText(category);
    if (name.isEmpty()) {
        Ttools01::WriteValue(m_settings, kDirectSection, connectString, value);
        return;
    }
    // The string goes into its category's section first, then the category is listed below, so
    // categories() shows it.
    Ttools01::WriteValue(m_settings, name, connectString, value);
    QString status; // an existing category stays as it is
    Ttools01::WriteKey(&m_settings, kCategorySection, name, QString(), false, status);
}

void ConnectionCatalogue::storeLocal(const QString& path)
{
    // The path is both key and value, so localFiles gets the path back as written even when key
    // names lose their case.
    Ttools01::WriteValue(m_settings, kLocalSection, path, path);
    // Every local login also becomes the last one, which lastLocalFile returns next time.
    Ttools01::WriteValue(m_settings, kLastLocalSection, kLastLocalKey, path);
}

void ConnectionCatalogue::deleteConnectString(const QString& category, const QString& connectString)
{
    const QString section = sectionOf(category);
    if (section.isEmpty())
        return;
    QString status;
    // A failed delete only fills the status, which is not looked at.
    Ttools01::DeleteKey(&m_settings, section, connectString, status);
}

bool ConnectionCatalogue::deleteCategory(const QString& category)
{
    QString status;
    if (isNoCategory(category)) {
        // This empties the "direct" section only; the category list is untouched, since "direct"
        // is never listed in it.
        Ttools01::DeleteSection(&m_settings, kDirectSection, status);
        return true;
    }
    const QString name = Ttools01::TrimText(category);
    // The list of categories is what makes a section a category: a name the user typed that is
    // not in it may be any other section of the settings.
    if (!isAcceptableCategory(name) || !categories().contains(name, Qt::CaseInsensitive))
        return false;
    // The section goes first, then its entry in the list, so a listed category never points to
    // strings already removed.
    Ttools01::DeleteSection(&m_settings, name, status);
    Ttools01::DeleteKey(&m_settings, kCategorySection, name, status);
    return true;
}

bool ConnectionCatalogue::isAcceptableCategory(const QString& category)
{
    const QString name = Ttools01::UpperText(Ttools01::TrimText(category));
    // Checked on the trimmed, upper-cased name: a "]" or a line break in it could not be found
    // again as a section name.
    if (name.isEmpty() || name.contains(QLatin1Char(']')) || name.contains(QLatin1Char('\r'))
        || name.contains(QLatin1Char('\n')))
        return false;
    const QChar first = name.front();
    // A name starting with "#", "[" or "*" is refused, so "#X" or "[A" can not become a category.
    if (first == QLatin1Char('#') || first == QLatin1Char('[') || first == QLatin1Char('*'))
        return false;
    // The settings' own sections; "<server>:Var" holds a server's worksheet settings.
    static const QStringList reserved = {QStringLiteral("FILES"), QStringLiteral("VAR"), QStringLiteral("ORACLE"),
                                         QStringLiteral("DIRECT"), QStringLiteral("DIRECT-CATEGORY"),
                                         QStringLiteral("LOCALFILES")};
    // Upper-casing makes "var", "Files" or "srv:var" as reserved as their upper-case forms.
    return !reserved.contains(name) && !name.endsWith(QStringLiteral(":VAR"));
}

bool ConnectionCatalogue::isAcceptableCategoryText(const QString& text)
{
    return isNoCategory(text) || isAcceptableCategory(text);
}

QString ConnectionCatalogue::serverOf(const QString& connectString)
{
    const qsizetype remark = connectString.indexOf(QLatin1Char('#'));
    return remark >= 0 ? connectString.left(remark) : connectString;
}

bool ConnectionCatalogue::isValidConnectString(const QString& connectString)
{
    // The rule is the driver's own, so what it would refuse at OK is refused everywhere.
    db::ConnectParams params;
    // Only a direct connection's server part is checked; user and password play no part.
    params.direct = true;
    params.server = serverOf(connectString);
    try {
        // The built text is thrown away: only whether the driver throws db::Error matters.
        db::OracleConnection::connectString(params);
        return true;
    } catch (const db::Error&) {
        return false;
    }
}

QString ConnectionCatalogue::tnsEntry(const QString& connectString)
{
    if (!isValidConnectString(connectString))
        return {};
    // Reading parts 0 to 2 below relies on isValidConnectString having accepted host:port:SID.
    QStringList parts = serverOf(connectString).split(QLatin1Char(':'));
    for (QString& part : parts)
        part = part.trimmed();
    const QString& host = parts.at(0);
    const QString& port = parts.at(1);
    const QString& sid = parts.at(2);
    const QString name = parts.join(QLatin1Char('_'));
    const QStringList lines = {
        name + QStringLiteral(" ="),
        QStringLiteral("(DESCRIPTION = "),
        QStringLiteral("    (ADDRESS = "),
        QStringLiteral("      (PROTOCOL = TCP)"),
        QStringLiteral("      (HOST = ") + host + QLatin1Char(')'),
        QStringLiteral("      (PORT = ") + port + QLatin1Char(')'),
        QStringLiteral("    )"),
        QStringLiteral("    (CONNECT_DATA = "),
        QStringLiteral("      (SID = ") + sid + QLatin1Char(')'),
        QStringLiteral("    )"),
        QStringLiteral("  )"),
    };
    // CR LF joins the lines, with no line break after the last one.
    return lines.join(QStringLiteral("\r\n"));
}
