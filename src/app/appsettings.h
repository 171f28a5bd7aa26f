#pragma once
// The program-wide settings that Quillmate.ini holds, their defaults and checks, and the settings
// document itself. Loaded once at start-up, written back only at a confirmed exit.
#include "base/ttools01.h"

#include <QString>

struct AppSettings {
    QString programFolder;      // the working folder at start-up, with a trailing "/"
    QString settingsPath;       // program folder + Quillmate.ini
    bool settingsUnreadable = false; // the file exists but could not be read: it is never replaced
    QString helpPath;           // program folder + Quillmate.chm
    QString logPattern = QStringLiteral("^A^B^C^D^E^F.log");
    QString historyPath;        // files/ExecutedSQL
    QString tnsnamesPath;       // files/oratnsnames
    QString languagePath;       // files/language
    QString commonSqlPath;      // files/commonsql
    QString userPicPath;        // files/userpic, when picture number 0 can use it
    int pictureNumber = 6;      // Var/imageindex
    int splashSeconds = 3;      // Var/Delaytime
    int compareDepth = 6;       // Var/SQLMAX
    int languageNumber = 0;     // Var/languageindex
    int fetchRows = 30;         // Var/fetchrows, -1 = all
    QString lanFileFlag = QStringLiteral("0");
    QString writeBack;
    QString fastSearch;
    QString formatString;
    QString fastSql;
    QString hostName;
    QString osUserName;
    QString colourStamp;        // changes whenever the editor colours change
    int connectionCounter = 1;  // numbers the worksheets; never reused
};

// Reads Quillmate.ini into the settings and the settings document, applying defaults and checks.
// Problems go to the error log; nothing here fails the start.
class SettingsLoader {
public:
    // Environment lookups are injectable so tests can steer the tnsnames default.
    using EnvLookup = QString (*)(const char* name);

    explicit SettingsLoader(EnvLookup env = nullptr);

    // Fills `settings` and `document` for `programFolder` (with a trailing "/").
    void load(const QString& programFolder, AppSettings& settings, KeyDocument& document) const;

    // The first of $TNS_ADMIN/tnsnames.ora, $ORACLE_HOME/network/admin/tnsnames.ora and
    // /etc/tnsnames.ora that exists; when none does, the first of them that can be named.
    QString defaultTnsnamesPath() const;

    // True for a stored path that only makes sense on Windows (a drive letter or a backslash).
    static bool isWindowsPath(const QString& path);

private:
    void readKeys(const KeyDocument& document, AppSettings& settings) const;
    EnvLookup m_env;
};

// Writes the settings document to its file atomically when it holds at least one line.
bool SaveSettingsDocument(const KeyDocument& document, const QString& path, QString* error);

// The start time stamp "yymmddhhnnsszzz" that marks the current editor colours.
QString NewColourStamp();
