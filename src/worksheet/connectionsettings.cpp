/*
 * Reads a server's section key by key, keeping a ConnectionSettings default or the given global
 * value where a key is missing or out of range, and clamps the input assistant's counts.
 */
#include "worksheet/connectionsettings.h"

QString ConnectionSection(const QString& server)
{
    return server + QStringLiteral(":Var");
}

ConnectionSettings ReadConnectionSettings(const KeyDocument& document, const QString& section,
                                          const QString& globalLogPattern, int globalFetchRows)
{
    auto value = [&](const char* key) { return Ttools01::ReadValue(document, section, QLatin1String(key)); };
    ConnectionSettings s;

    // Any value but exactly "1" turns autosave off.
    s.autosave = value("autosave") == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");

    s.logFileName = value("logfilename");
    if (s.logFileName.isEmpty())
        s.logFileName = globalLogPattern;

    bool ok = false;
    const int rows = Ttools01::TrimText(value("fetchrows")).toInt(&ok);
    // Example: "500" or "abc" gives the global fetch rows, not the struct's 30.
    s.fetchRows = ok && (rows == -1 || (rows >= 30 && rows <= 300)) ? rows : globalFetchRows;

    const QString search = value("searchparameter");
    if (!search.isEmpty())
        s.searchParameter = search;

    const QString source = value("ihelpallobjects");
    // Other values leave 0.
    if (source == QLatin1String("1") || source == QLatin1String("2"))
        s.inputHelpSource = source.toInt();
    return s;
}

int CheckedPopupCount(int count)
{
    return count >= 2 && count <= 10 ? count : 2;
}

int CheckedListLength(int length)
{
    return length >= 15 && length <= 200 ? length : 100;
}
