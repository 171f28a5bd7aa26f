#pragma once
// The program-wide settings that Quillmate.ini holds, their defaults and checks, and the settings
// document itself. Loaded once at start-up, written back only at a confirmed exit. The file is the
// program's own: UTF-8, with a damaged byte replaced (and the file kept as Quillmate.ini.bad), never
// read in another code page.
#include "base/ttools01.h"

#include <QString>

struct AppSettings {
    QString programFolder;      // the working folder at start-up, with a trailing "/"
    QString settingsPath;       // program folder + Quillmate.ini
    bool settingsUnreadable = false; // the file exists but could not be read (or kept): it is never replaced
    KeyDocument settingsAsRead; // the document as the file held it at start-up, to tell this run's changes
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

// One line of the FastSQL list ("select * from dual>>Shift+F3"): the snippet before the last ">>" (a
// snippet may hold ">>" itself) and the key text after it, trimmed; a line without ">>" is all snippet.
struct FastSqlLine {
    QString define;
    QString key;
};
FastSqlLine SplitFastSqlLine(const QString& line);
QString JoinFastSqlLine(const QString& define, const QString& key);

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

// Writes the settings document to its file atomically when it holds at least one line. The file is
// read again first: when it still holds `asRead`, the document is written as it is; when another
// program changed it since, only this run's changes (from `asRead` to `document`) are laid over its
// new content, so the other program's changes stay, and the merge goes to the error log. A file that
// cannot be read again is left as it is.
bool SaveSettingsDocument(const KeyDocument& document, const KeyDocument& asRead, const QString& path,
                          QString* error);

// The start time stamp "yymmddhhnnsszzz" that marks the current editor colours.
QString NewColourStamp();
