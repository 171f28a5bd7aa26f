/*
 * Tests three parts of the connection code: reading net service names from tnsnames files, the
 * ConnectionCatalogue that keeps TNS logins, direct connect strings, categories, local files and
 * the last login page in a KeyDocument, and the PasswordSeal that seals remembered passwords with
 * a key file. The Catalogue fixture gives every test its own temporary folder, a seal whose key
 * lives inside that folder and an empty settings document, so tests neither share keys nor touch
 * real settings. Most checks read the settings back through Ttools01, to see what was actually
 * stored and not only what the catalogue returns.
 */
#include "base/tsqld01.h"
#include "connection/connectioncatalogue.h"
#include "connection/passwordseal.h"
#include "connection/tnsnamesfile.h"

#include "common/tempfolder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Status = TnsnamesFile::Status;

TEST(TnsnamesFile, NamesComeFromLinesThatStartWithALetterDigitOrUnderscore)
{
    // The shared data file must give five names in file order, a repeated name included.
    const TnsnamesFile::Result result = TnsnamesFile::readNames(QStringLiteral(QM_TEST_DATA "/tnsnames.ora"));
    EXPECT_EQ(result.status, Status::Read);
    EXPECT_EQ(result.names, (QStringList{"ORCL.WORLD", "prod_db", "IFILE", "_hidden", "ORCL.WORLD"}))
        << "indentation does not matter, \"(\" lines and comments give nothing, duplicates stay";
}

TEST(TnsnamesFile, LineEndsAndBadFilesAreToldApart)
{
    TempFolder dir;
    // Each case writes its bytes to a file of its own and reads them back. CR-only line ends, CRLF
    // and a last line with no line end all split lines, and a line starting with '(' gives no
    // name. The gbk case puts non-ASCII bytes before '=' and expects only B. A NUL byte makes the
    // file Binary with no names.
    const struct {
        const char* name;
        QByteArray bytes;
        Status status;
        QStringList names;
    } cases[] = {
        {"crlf.ora", "A=(x)\r\nB =\r\n", Status::Read, {"A", "B"}},
        {"cr.ora", "A=(x)\rB =\r(C=1)\r", Status::Read, {"A", "B"}},
        {"nofinal.ora", "A=(x)\nLAST", Status::Read, {"A", "LAST"}},
        {"empty.ora", "", Status::Read, {}},
        {"gbk.ora", "\xd6\xd0\xce\xc4=1\nB=2", Status::Read, {"B"}},
        {"binary.ora", QByteArray("ABC=\0\x01\x02", 7), Status::Binary, {}},
    };
    for (const auto& c : cases) {
        dir.write(QString::fromLatin1(c.name), c.bytes);
        const TnsnamesFile::Result result = TnsnamesFile::readNames(dir.file(QString::fromLatin1(c.name)));
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.names, c.names) << c.name;
    }

    EXPECT_EQ(TnsnamesFile::readNames(dir.file(QStringLiteral("none.ora"))).status, Status::Missing);
    // Passing the folder itself must give Unreadable, which is told apart from Missing.
    EXPECT_EQ(TnsnamesFile::readNames(dir.path()).status, Status::Unreadable) << "a folder";

    // resize extends the file to 50 MiB without writing any content, and the result must be
    // TooLarge rather than Binary.
    QFile large(dir.file(QStringLiteral("large.ora")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    ASSERT_TRUE(large.resize(50 * 1024 * 1024));
    large.close();
    EXPECT_EQ(TnsnamesFile::readNames(large.fileName()).status, Status::TooLarge);
}

class Catalogue : public ::testing::Test {
protected:
    RememberedLogin tns(const QString& node) const { return catalogue.rememberedTns(node); }

    TempFolder dir;
    // Members initialize in declaration order: the key path uses dir, and the catalogue is built
    // after the settings and seal it is given.
    PasswordSeal seal{dir.file(QStringLiteral("config/password.key"))};
    KeyDocument settings;
    ConnectionCatalogue catalogue{settings, seal};
};

TEST_F(Catalogue, PasswordsAreRememberedSealedAndForgottenWhenNotTicked)
{
    ASSERT_TRUE(seal.isUsable());
    // Users with blanks or non-ASCII letters and passwords with slashes check two things: the
    // stored value keeps the user exactly, and the sealed part survives a slash.
    const struct {
        const char* user;
        const char* password;
    } users[] = {
        {"scott", "tiger"}, {"  two words  ", "pass word"}, {"用戶甲", "密碼/with/slashes"},
    };
    for (const auto& u : users) {
        const QString user = QString::fromUtf8(u.user);
        const QString password = QString::fromUtf8(u.password);
        catalogue.storeTns(QStringLiteral("ORCL"), user, password, true);
        // Ticked, the stored value is the user, then '/qm1:' and a token, and the plain password
        // must not appear in it. Lookup by node ignores letter case, since 'orcl' finds the entry
        // stored under 'ORCL'.
        const QString stored = Ttools01::ReadValue(settings, QStringLiteral("oracle"), QStringLiteral("ORCL"));
        EXPECT_FALSE(stored.contains(password)) << u.user;
        EXPECT_TRUE(stored.startsWith(user + QStringLiteral("/qm1:"))) << stored.toStdString();
        EXPECT_EQ(tns(QStringLiteral("orcl")).user, user);
        EXPECT_EQ(tns(QStringLiteral("ORCL")).password, password) << u.user;

        // Storing again unticked overwrites the value with the bare user, so the sealed password
        // is gone.
        catalogue.storeTns(QStringLiteral("ORCL"), user, password, false);
        EXPECT_EQ(Ttools01::ReadValue(settings, QStringLiteral("oracle"), QStringLiteral("ORCL")), user);
        EXPECT_EQ(tns(QStringLiteral("ORCL")).user, user);
        EXPECT_TRUE(tns(QStringLiteral("ORCL")).password.isEmpty()) << u.user;
    }

    catalogue.storeTns(QStringLiteral("A"), QStringLiteral("scott"), QStringLiteral("tiger"), true);
    catalogue.storeTns(QStringLiteral("B"), QStringLiteral("scott"), QStringLiteral("tiger"), true);
    // The same password sealed under two nodes must give two different values.
    EXPECT_NE(Ttools01::ReadValue(settings, QStringLiteral("oracle"), QStringLiteral("A")),
              Ttools01::ReadValue(settings, QStringLiteral("oracle"), QStringLiteral("B")))
        << "every seal has a nonce of its own";
}

TEST_F(Catalogue, AValueThatCannotBeOpenedGivesTheUserAlone)
{
    // A seal with its own key file in another folder makes a token that this seal cannot open.
    PasswordSeal otherMachine(dir.file(QStringLiteral("other/password.key")));
    const QString foreign = otherMachine.seal(QStringLiteral("tiger"));
    QString token = seal.seal(QStringLiteral("tiger"));
    // Changes one character near the end of a valid token, so the token still looks well-formed
    // but must fail to open.
    token[token.size() - 3] = token[token.size() - 3] == u'A' ? u'B' : u'A';
    const struct {
        QString value;
        const char* user;
    } cases[] = {
        {QStringLiteral("scott/") + foreign, "scott"},
        {QStringLiteral("scott/") + token, "scott"},
        {QStringLiteral("scott/qm1:@@not base64@@"), "scott"},
        {QStringLiteral("scott/qm1:"), "scott"},
        {QStringLiteral("scott/G7k#pBf3Tiger1xYz"), "scott"}, // a scrambled value of an older program
        {QStringLiteral("scott"), "scott"},
        {QStringLiteral("   "), ""},
    };
    // Each value, whether foreign, altered, not base64, empty after the prefix, unprefixed or a
    // bare user, must give back the user part alone with an empty password. A value of blanks
    // gives an empty user.
    for (const auto& c : cases) {
        Ttools01::WriteValue(settings, QStringLiteral("oracle"), QStringLiteral("ORCL"), c.value);
        const RememberedLogin login = tns(QStringLiteral("ORCL"));
        EXPECT_EQ(login.user, QString::fromUtf8(c.user)) << c.value.toStdString();
        EXPECT_TRUE(login.password.isEmpty()) << c.value.toStdString();
    }
}

TEST_F(Catalogue, DirectStringsKeepTheirRemarkByCategory)
{
    // Two strings go under DEV, one ticked and carrying a remark after '#'. One more goes under
    // the pseudo category and one under an empty category, and both of those end up in one list.
    // The hr string under DEV is stored twice.
    catalogue.storeDirect(QStringLiteral("DEV"), QStringLiteral("10.0.0.5:1521:ORCL#test"), QStringLiteral("scott"),
                          QStringLiteral("tiger"), true);
    catalogue.storeDirect(QStringLiteral("DEV"), QStringLiteral("dbhost:1522:XE"), QStringLiteral("hr"),
                          QStringLiteral("hr"), false);
    catalogue.storeDirect(QStringLiteral("<NO CATEGORY>"), QStringLiteral("h1:1521:A"), QStringLiteral("u1"),
                          QStringLiteral("p1"), true);
    catalogue.storeDirect(QString(), QStringLiteral("h2:1521:B"), QStringLiteral("u2"), QStringLiteral("p2"), true);
    // Overwrites DEV's category marker by hand. The later check that it still reads 'kept' shows
    // that storing into an existing category does not write the marker again.
    Ttools01::WriteValue(settings, QStringLiteral("direct-category"), QStringLiteral("DEV"), QStringLiteral("kept"));
    catalogue.storeDirect(QStringLiteral("DEV"), QStringLiteral("dbhost:1522:XE"), QStringLiteral("hr"),
                          QStringLiteral("hr"), false);

    EXPECT_EQ(catalogue.categories(), QStringList{"DEV"});
    EXPECT_EQ(Ttools01::ReadValue(settings, QStringLiteral("direct-category"), QStringLiteral("DEV")),
              QStringLiteral("kept"))
        << "an existing category is not written again";
    EXPECT_EQ(catalogue.connectStrings(QStringLiteral("DEV")),
              (QStringList{"DBHOST:1522:XE", "10.0.0.5:1521:ORCL#test"}))
        << "the first name of a section is enumerated in upper case";
    // An empty category and '<NO CATEGORY>' share one list, so both strings stored without a
    // category appear here.
    EXPECT_EQ(catalogue.connectStrings(QStringLiteral("<NO CATEGORY>")), (QStringList{"H2:1521:B", "h1:1521:A"}));
    const RememberedLogin remembered =
        catalogue.rememberedDirect(QStringLiteral("DEV"), QStringLiteral("10.0.0.5:1521:ORCL#test"));
    EXPECT_EQ(remembered.user, QStringLiteral("scott"));
    EXPECT_EQ(remembered.password, QStringLiteral("tiger"));
    // serverOf cuts at the first '#', so a remark that itself contains '#' goes with it.
    EXPECT_EQ(ConnectionCatalogue::serverOf(QStringLiteral("10.0.0.5:1521:ORCL#test#2")),
              QStringLiteral("10.0.0.5:1521:ORCL"));

    catalogue.deleteConnectString(QStringLiteral("DEV"), QStringLiteral("dbhost:1522:XE"));
    // Once dbhost is deleted, the remaining string is first in its section and is now listed
    // upper-cased, remark included.
    EXPECT_EQ(catalogue.connectStrings(QStringLiteral("DEV")), QStringList{"10.0.0.5:1521:ORCL#TEST"});
    catalogue.deleteCategory(QStringLiteral("DEV"));
    EXPECT_TRUE(catalogue.categories().isEmpty());
    EXPECT_TRUE(catalogue.connectStrings(QStringLiteral("DEV")).isEmpty());
    // Deleting a named category leaves the uncategorised strings in place; only deleting the
    // pseudo category clears them.
    EXPECT_EQ(catalogue.connectStrings(QString()).size(), 2) << "strings without category stay";
    catalogue.deleteCategory(QStringLiteral("<NO CATEGORY>"));
    EXPECT_TRUE(catalogue.connectStrings(QString()).isEmpty()) << "the pseudo category forgets them all";
}

TEST_F(Catalogue, LocalFilesAreRemembered)
{
    EXPECT_TRUE(catalogue.lastLocalFile().isEmpty());
    // b is stored twice, yet the list holds each path once, and lastLocalFile is the path stored
    // most recently.
    catalogue.storeLocal(QStringLiteral("/data/b.db"));
    catalogue.storeLocal(QStringLiteral("/data/a.db"));
    catalogue.storeLocal(QStringLiteral("/data/b.db"));
    EXPECT_EQ(catalogue.localFiles(), (QStringList{"/data/a.db", "/data/b.db"}))
        << "paths keep their letter case, though the first key name is read back upper-cased";
    EXPECT_EQ(catalogue.lastLocalFile(), QStringLiteral("/data/b.db"));
    // 'localfiles' is a settings section name, so it cannot be a category.
    EXPECT_FALSE(ConnectionCatalogue::isAcceptableCategory(QStringLiteral("localfiles")));

    // A stored last file with a drive letter and backslashes is treated as missing and not
    // returned.
    Ttools01::WriteValue(settings, QStringLiteral("files"), QStringLiteral("lastlocal"), QStringLiteral("C:\\x.db"));
    EXPECT_TRUE(catalogue.lastLocalFile().isEmpty()) << "a Windows path counts as missing";
}

TEST_F(Catalogue, LastPageIsAPageOrTheFirst)
{
    EXPECT_EQ(catalogue.lastPage(), 0);
    // Page 2 is accepted and 7 is not. The key is then rewritten by hand with an out-of-range, a
    // negative, a non-numeric and an empty value, and each must read back as page 0.
    catalogue.storeLastPage(2);
    EXPECT_EQ(catalogue.lastPage(), 2);
    catalogue.storeLastPage(7);
    EXPECT_EQ(catalogue.lastPage(), 2) << "not a page: not stored";
    for (const char* stored : {"3", "-1", "x", ""}) {
        Ttools01::WriteValue(settings, QStringLiteral("Var"), QStringLiteral("loginpage"), QString::fromLatin1(stored));
        EXPECT_EQ(catalogue.lastPage(), 0) << stored;
    }
}

TEST_F(Catalogue, DeletingACategoryNamedLikeASettingsSectionDeletesNothing)
{
    // Every section the catalogue uses, plus a per-server section and one more, gets a sentinel
    // key. The whole document is copied after DEV is stored, to be compared at the end.
    const QStringList sections = {"files", "Var", "oracle", "localfiles", "direct-category", "H_1521_S:Var",
                                  "fmlogin"};
    for (const QString& section : sections)
        Ttools01::WriteValue(settings, section, QStringLiteral("kept"), QStringLiteral("value"));
    catalogue.storeDirect(QStringLiteral("DEV"), QStringLiteral("h:1521:S"), QStringLiteral("u"), QString(), false);
    const KeyDocument before = settings;

    // These names differ from real sections by letter case, surrounding blanks or by being a
    // prefix. For each one, deleting, listing, deleting a string and storing must all leave the
    // document untouched, so storing under such a name is refused too.
    for (const char* name : {"FILES", "files", " Var ", "ORACLE", "LOCALFILES", "DIRECT-CATEGORY", "direct",
                             "H_1521_S:VAR"}) {
        EXPECT_FALSE(catalogue.deleteCategory(QString::fromUtf8(name))) << name;
        EXPECT_TRUE(catalogue.connectStrings(QString::fromUtf8(name)).isEmpty()) << name << ": not listed either";
        catalogue.deleteConnectString(QString::fromUtf8(name), QStringLiteral("kept"));
        catalogue.storeDirect(QString::fromUtf8(name), QStringLiteral("kept"), QStringLiteral("x"), QString(), false);
    }
    for (const char* unlisted : {"FMLOGIN", "DEV2"})
        EXPECT_FALSE(catalogue.deleteCategory(QString::fromUtf8(unlisted))) << unlisted << " is not a category";
    EXPECT_EQ(settings, before) << "neither deleting nor storing reached another section";

    // Only here is a real category deleted, matched without regard to case. The sentinel key
    // written into direct-category then shows up as the only category.
    EXPECT_TRUE(catalogue.deleteCategory(QStringLiteral("dev")));
    EXPECT_EQ(catalogue.categories(), QStringList{"KEPT"});
    EXPECT_TRUE(catalogue.connectStrings(QStringLiteral("DEV")).isEmpty());
    for (const QString& section : sections)
        EXPECT_EQ(Ttools01::ReadValue(settings, section, QStringLiteral("kept")), QStringLiteral("value"));
}

TEST(ConnectionCatalogueNames, CategoriesThatTheSettingsCouldNotKeepApartAreRefused)
{
    // Refused names: empty or blank names, settings section names in any letter case, the prefix
    // DIRECT, a name ending in ':VAR' like a per-server section, a name starting with '#', '[' or
    // '*', and a name containing ']'.
    for (const char* name : {"", "   ", "FILES", "var", "Oracle", "DIRECT", "direct-category", "LOCALFILES",
                             "ORCL:VAR", "#X", "[X", "*X", "A]B"})
        EXPECT_FALSE(ConnectionCatalogue::isAcceptableCategory(QString::fromUtf8(name))) << name;
    // Accepted names: a blank inside, a name that only starts with VAR, non-Latin letters, and '#'
    // after the first character.
    for (const char* name : {"DEV", "TEST 2", "VARIOUS", "開發", "A#B"})
        EXPECT_TRUE(ConnectionCatalogue::isAcceptableCategory(QString::fromUtf8(name))) << name;
}

TEST(ConnectionCatalogueNames, TnsEntryFollowsTheTemplateWithoutTheRemark)
{
    // The entry name joins host, port and SID with underscores and leaves out the remark. Lines
    // end in CRLF, and some have a blank before the line end.
    EXPECT_EQ(ConnectionCatalogue::tnsEntry(QStringLiteral("10.0.0.5:1521:ORCL#test")),
              QStringLiteral("10.0.0.5_1521_ORCL =\r\n"
                             "(DESCRIPTION = \r\n"
                             "    (ADDRESS = \r\n"
                             "      (PROTOCOL = TCP)\r\n"
                             "      (HOST = 10.0.0.5)\r\n"
                             "      (PORT = 1521)\r\n"
                             "    )\r\n"
                             "    (CONNECT_DATA = \r\n"
                             "      (SID = ORCL)\r\n"
                             "    )\r\n"
                             "  )"));
    EXPECT_TRUE(ConnectionCatalogue::tnsEntry(QStringLiteral(" dbhost : 1522 : XE ")).startsWith(
        QStringLiteral("dbhost_1522_XE =\r\n")))
        << "blanks around the parts are not part of the name";
}

TEST(ConnectionCatalogueNames, IncompleteConnectStringGivesNoTnsEntry)
{
    // Rejected strings: too few or too many parts, placeholders, port 0 or above 65535, an empty
    // host or SID, and a non-numeric port even when a remark follows.
    for (const char* text : {"10.0.0.5:1521", "dbhost", "<IP>:<Port>:<SID>", "h:0:S", "h:70000:S", "h:1521:",
                             ":1521:S", "h:1521:S:x", "h:port:S#remark", ""}) {
        EXPECT_FALSE(ConnectionCatalogue::isValidConnectString(QString::fromUtf8(text))) << text;
        EXPECT_TRUE(ConnectionCatalogue::tnsEntry(QString::fromUtf8(text)).isEmpty()) << text;
    }
    // Colons after '#' do not count as extra parts.
    EXPECT_TRUE(ConnectionCatalogue::isValidConnectString(QStringLiteral("10.0.0.5:1521:ORCL#remark: with colons")));
}

TEST(PasswordSeal, TheKeyIsPrivateAndABadKeyFileRemembersNothing)
{
    TempFolder dir;
    // None of the folders on this path exist yet, and creating the seal must create both them and
    // the key file.
    const QString path = dir.file(QStringLiteral("new/folder/password.key"));
    {
        PasswordSeal seal(path);
        ASSERT_TRUE(seal.isUsable());
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The key file must be readable and writable by its owner only and hold exactly kKeyBytes
        // bytes.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_size, PasswordSeal::kKeyBytes);
    }
    // Each PasswordSeal here is a new object on the same path, so opening the token shows that the
    // existing key was loaded and no new one was written.
    const QString token = PasswordSeal(path).seal(QStringLiteral("tiger"));
    QString back;
    EXPECT_TRUE(PasswordSeal(path).open(token, back)) << "the key is read again, not replaced";
    EXPECT_EQ(back, QStringLiteral("tiger"));

    // Making the key readable by group and others makes the seal unusable. Opening then fails with
    // an empty result, storeTns keeps only the user, and the error log names the expected mode.
    // ErrorLog is reset first so the later text check sees only this case.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    ErrorLog::reset();
    {
        PasswordSeal seal(path);
        EXPECT_FALSE(seal.isUsable()) << "others may read the key";
        EXPECT_FALSE(seal.open(token, back));
        EXPECT_TRUE(back.isEmpty());
        KeyDocument settings;
        ConnectionCatalogue(settings, seal).storeTns(QStringLiteral("ORCL"), QStringLiteral("scott"),
                                                     QStringLiteral("tiger"), true);
        EXPECT_EQ(Ttools01::ReadValue(settings, QStringLiteral("oracle"), QStringLiteral("ORCL")),
                  QStringLiteral("scott"));
    }
    EXPECT_TRUE(ErrorLog::text().contains(QStringLiteral("mode 0600"))) << ErrorLog::text().toStdString();

    const QString shortKey = dir.file(QStringLiteral("short.key"));
    // A 16-byte key file with the right mode is still unusable. The log is reset at the end so its
    // messages do not reach later tests.
    dir.write(QStringLiteral("short.key"), QByteArray(16, 'k'));
    ASSERT_EQ(::chmod(QFile::encodeName(shortKey).constData(), 0600), 0);
    EXPECT_FALSE(PasswordSeal(shortKey).isUsable());
    EXPECT_TRUE(ErrorLog::text().contains(QStringLiteral("does not hold a key"))) << ErrorLog::text().toStdString();
    ErrorLog::reset();
}

} // namespace
