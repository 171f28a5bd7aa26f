#pragma once
// What the login dialog remembers in the settings document: users (and sealed passwords) per net
// service name, direct connect strings by category, and recently used local database files.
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
    // The section of a category box's text: "direct" for "<NO CATEGORY>" or an empty box.
    static QString sectionOf(const QString& category);
    QStringList connectStrings(const QString& category) const;
    QStringList localFiles() const;

    RememberedLogin rememberedTns(const QString& node) const;
    RememberedLogin rememberedDirect(const QString& category, const QString& connectString) const;

    // After a successful connection. Without `rememberPassword` (or without a usable key) only the
    // user is kept, and a password remembered before is forgotten.
    void storeTns(const QString& node, const QString& user, const QString& password, bool rememberPassword);
    void storeDirect(const QString& category, const QString& connectString, const QString& user,
                     const QString& password, bool rememberPassword);
    void storeLocal(const QString& path);

    void deleteConnectString(const QString& category, const QString& connectString);
    // Forgets the category and its strings; "<NO CATEGORY>" forgets every string without one.
    void deleteCategory(const QString& category);

    // Whether a (trimmed, upper-cased) category can be a section of its own: not one of the
    // settings' own sections, and a name the settings store can find again.
    static bool isAcceptableCategory(const QString& category);

    // The text sent to the server: the connect string up to its first "#" (its remark).
    static QString serverOf(const QString& connectString);
    // The tnsnames.ora entry for a connect string, lines joined by CR LF.
    static QString tnsEntry(const QString& connectString);

private:
    RememberedLogin remembered(const QString& section, const QString& key) const;
    QString storedValue(const QString& user, const QString& password, bool rememberPassword) const;

    KeyDocument& m_settings;
    const PasswordSeal& m_seal;
};
