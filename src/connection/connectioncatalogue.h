#pragma once
// What the login dialog remembers in the settings document: users (and sealed passwords) per net
// service name, direct connect strings by category, recently used local database files, and the
// page and local file of the last successful login.
#include "base/ttools01.h"

#include <QString>
#include <QStringList>

class PasswordSeal;

// A remembered user and password; `user` is empty when nothing (or only blanks) was remembered.
struct RememberedLogin {
    QString user;
    QString password;
};

class ConnectionCatalogue {
public:
    static const QString kNoCategory;      // "<NO CATEGORY>": the strings of section "direct"
    static const QString kNoConnectString; // "<IP>:<Port>:<SID>": the box shows no string
    static const QString kTnsSection;      // "oracle"
    static const QString kDirectSection;   // "direct"
    static const QString kCategorySection; // "direct-category"
    static const QString kLocalSection;    // "localfiles"

    ConnectionCatalogue(KeyDocument& settings, const PasswordSeal& seal);

    QStringList categories() const;
    // The section of a category box's text: "direct" for "<NO CATEGORY>" or an empty box, the
    // category itself when it may be one, and an empty name (no section at all) otherwise.
    static QString sectionOf(const QString& category);
    QStringList connectStrings(const QString& category) const;
    QStringList localFiles() const;

    // The login dialog's pages (TNS, Direct, Local) by number, as stored.
    static constexpr int kPageCount = 3;
    // The page of the last successful login; 0 (TNS) when none was stored or the value is not a page.
    int lastPage() const;
    void storeLastPage(int page);
    // The local database file of the last local login, or an empty text when there was none.
    QString lastLocalFile() const;

    RememberedLogin rememberedTns(const QString& node) const;
    RememberedLogin rememberedDirect(const QString& category, const QString& connectString) const;

    // After a successful connection. Without `rememberPassword` (or without a usable key) only the
    // user is kept, and a password remembered before is forgotten.
    void storeTns(const QString& node, const QString& user, const QString& password, bool rememberPassword);
    void storeDirect(const QString& category, const QString& connectString, const QString& user,
                     const QString& password, bool rememberPassword);
    // Remembers the file and makes it the last local file.
    void storeLocal(const QString& path);

    void deleteConnectString(const QString& category, const QString& connectString);
    // Forgets the category and its strings; "<NO CATEGORY>" forgets every string without one.
    // Only a section listed as a category is ever deleted: a name that may not be a category, or
    // one that is not listed, deletes nothing and gives false.
    bool deleteCategory(const QString& category);

    // Whether a (trimmed, upper-cased) category can be a section of its own: not one of the
    // settings' own sections, and a name the settings store can find again.
    static bool isAcceptableCategory(const QString& category);
    // Whether the text of the category box may be used: empty, "<NO CATEGORY>" or an acceptable
    // category. Connecting and deleting both ask this, so neither reaches a section of the settings.
    static bool isAcceptableCategoryText(const QString& text);

    // The text sent to the server: the connect string up to its first "#" (its remark).
    static QString serverOf(const QString& connectString);
    // Whether the connect string's server part is host:port:SID as a direct connection accepts it.
    static bool isValidConnectString(const QString& connectString);
    // The tnsnames.ora entry for a connect string, lines joined by CR LF; empty for a string that
    // isValidConnectString refuses.
    static QString tnsEntry(const QString& connectString);

private:
    RememberedLogin remembered(const QString& section, const QString& key) const;
    QString storedValue(const QString& user, const QString& password, bool rememberPassword) const;

    KeyDocument& m_settings;
    const PasswordSeal& m_seal;
};
