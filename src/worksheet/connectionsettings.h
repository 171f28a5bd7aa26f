#pragma once
// The settings a worksheet keeps per server, read at set-up from the section server + ":Var" of the
// settings document, each value checked and replaced by its default when out of range.
#include "base/ttools01.h"

#include <QString>

struct ConnectionSettings {
    QString autosave = QStringLiteral("0");    // "1" lets the activity log reach its file
    QString logFileName;                       // activity log file name pattern
    int fetchRows = 30;                        // rows per fetch step, -1 = all
    QString searchParameter = QStringLiteral("AAAAAAA%");
    int inputHelpSource = 0;                   // 0 SQL keywords, 1 all objects, 2 selected kinds
};

// The settings section of a server ("ORCL" -> "ORCL:Var").
QString ConnectionSection(const QString& server);

// Reads and checks the section's keys; the global log pattern and fetch rows stand in for
// missing or invalid values.
ConnectionSettings ReadConnectionSettings(const KeyDocument& document, const QString& section,
                                          const QString& globalLogPattern, int globalFetchRows);

// The input assistant's pop-up count (2 to 10, else 2) and list length (15 to 200, else 100).
int CheckedPopupCount(int count);
int CheckedListLength(int length);
