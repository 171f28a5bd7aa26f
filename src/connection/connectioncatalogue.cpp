#include "connection/connectioncatalogue.h"

#include "connection/passwordseal.h"

const QString ConnectionCatalogue::kNoCategory = QStringLiteral("<NO CATEGORY>");
const QString ConnectionCatalogue::kNoConnectString = QStringLiteral("<IP>:<Port>:<SID>");
const QString ConnectionCatalogue::kTnsSection = QStringLiteral("oracle");
const QString ConnectionCatalogue::kDirectSection = QStringLiteral("direct");
const QString ConnectionCatalogue::kCategorySection = QStringLiteral("direct-category");
const QString ConnectionCatalogue::kLocalSection = QStringLiteral("localfiles");

ConnectionCatalogue::ConnectionCatalogue(KeyDocument& settings, const PasswordSeal& seal)
    : m_settings(settings)
    , m_seal(seal)
{
}

QStringList ConnectionCatalogue::categories() const
{
    return Ttools01::SectionKeys(m_settings, kCategorySection);
}

QString ConnectionCatalogue::sectionOf(const QString& category)
{
    const QString name = Ttools01::UpperText(Ttools01::TrimText(category));
    return name.isEmpty() || name == kNoCategory ? kDirectSection : category;
}

QStringList ConnectionCatalogue::connectStrings(const QString& category) const
{
    return Ttools01::SectionKeys(m_settings, sectionOf(category));
}

QStringList ConnectionCatalogue::localFiles() const
{
    // Key names come back upper-cased or matched without regard to case, so the path as written
    // is kept as the value.
    QStringList files;
    for (const QString& key : Ttools01::SectionKeys(m_settings, kLocalSection)) {
        const QString path = Ttools01::ReadValue(m_settings, kLocalSection, key);
        files.append(path.isEmpty() ? key : path);
    }
    return files;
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
    const QString value = Ttools01::ReadValue(m_settings, section, key);
    // A sealed token holds no "/" before its prefix, so the last "/" + prefix ends the user even
    // when the user's name holds a "/". A value without a token (written by an older program, or
    // scrambled) gives its user alone.
    const qsizetype sealed = value.lastIndexOf(QLatin1Char('/') + PasswordSeal::tokenPrefix());
    if (sealed >= 0) {
        login.user = value.left(sealed);
        m_seal.open(value.mid(sealed + 1), login.password);
    } else {
        const qsizetype slash = value.indexOf(QLatin1Char('/'));
        login.user = slash >= 0 ? value.left(slash) : value;
    }
    if (Ttools01::TrimText(login.user).isEmpty())
        login.user.clear();
    return login;
}

QString ConnectionCatalogue::storedValue(const QString& user, const QString& password, bool rememberPassword) const
{
    if (!rememberPassword)
        return user;
    const QString token = m_seal.seal(password);
    return token.isEmpty() ? user : user + QLatin1Char('/') + token;
}

void ConnectionCatalogue::storeTns(const QString& node, const QString& user, const QString& password,
                                   bool rememberPassword)
{
    Ttools01::WriteValue(m_settings, kTnsSection, node, storedValue(user, password, rememberPassword));
}

void ConnectionCatalogue::storeDirect(const QString& category, const QString& connectString, const QString& user,
                                      const QString& password, bool rememberPassword)
{
    const QString value = storedValue(user, password, rememberPassword);
    const QString name = Ttools01::TrimText(category) == kNoCategory ? QString() : Ttools01::TrimText(category);
    if (name.isEmpty()) {
        Ttools01::WriteValue(m_settings, kDirectSection, connectString, value);
        return;
    }
    Ttools01::WriteValue(m_settings, name, connectString, value);
    QString status; // an existing category stays as it is
    Ttools01::WriteKey(&m_settings, kCategorySection, name, QString(), false, status);
}

void ConnectionCatalogue::storeLocal(const QString& path)
{
    Ttools01::WriteValue(m_settings, kLocalSection, path, path);
}

void ConnectionCatalogue::deleteConnectString(const QString& category, const QString& connectString)
{
    QString status;
    Ttools01::DeleteKey(&m_settings, sectionOf(category), connectString, status);
}

void ConnectionCatalogue::deleteCategory(const QString& category)
{
    QString status;
    Ttools01::DeleteSection(&m_settings, category, status);
    Ttools01::DeleteKey(&m_settings, kCategorySection, category, status);
    if (category == kNoCategory)
        Ttools01::DeleteSection(&m_settings, kDirectSection, status);
}

bool ConnectionCatalogue::isAcceptableCategory(const QString& category)
{
    const QString name = Ttools01::UpperText(Ttools01::TrimText(category));
    if (name.isEmpty() || name.contains(QLatin1Char(']')) || name.contains(QLatin1Char('\r'))
        || name.contains(QLatin1Char('\n')))
        return false;
    const QChar first = name.front();
    if (first == QLatin1Char('#') || first == QLatin1Char('[') || first == QLatin1Char('*'))
        return false;
    // The settings' own sections; "<server>:Var" holds a server's worksheet settings.
    static const QStringList reserved = {QStringLiteral("FILES"), QStringLiteral("VAR"), QStringLiteral("ORACLE"),
                                         QStringLiteral("DIRECT"), QStringLiteral("DIRECT-CATEGORY"),
                                         QStringLiteral("LOCALFILES")};
    return !reserved.contains(name) && !name.endsWith(QStringLiteral(":VAR"));
}

QString ConnectionCatalogue::serverOf(const QString& connectString)
{
    const qsizetype remark = connectString.indexOf(QLatin1Char('#'));
    return remark >= 0 ? connectString.left(remark) : connectString;
}

QString ConnectionCatalogue::tnsEntry(const QString& connectString)
{
    const QString server = serverOf(connectString);
    const qsizetype first = server.indexOf(QLatin1Char(':'));
    const qsizetype second = first >= 0 ? server.indexOf(QLatin1Char(':'), first + 1) : -1;
    const QString host = first >= 0 ? server.left(first) : server;
    const QString port = first >= 0 ? server.mid(first + 1, second >= 0 ? second - first - 1 : -1) : QString();
    const QString sid = second >= 0 ? server.mid(second + 1) : QString();
    QString name = server;
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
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
    return lines.join(QStringLiteral("\r\n"));
}
