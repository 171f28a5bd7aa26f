#pragma once
// The names a worksheet gives itself and its sheets: database label, captions, and the files of
// Save Editor Sequential.
#include "db/driver.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace worksheetnames {

// server + "(" + number + ")" with every ":" replaced by "_", e.g. ORCL(2) or 10.0.0.5_1521_ORCL(3);
// a local session is named by its database file's name.
QString DatabaseLabel(const db::ConnectParams& record, int number);

// The caption of the editor-only worksheet: "===NO DB(>>0)===".
QString NoDatabaseCaption(int number);

// "SQL" + day, hour, minutes, seconds and milliseconds + two blanks, e.g. "SQL20103512345  ".
QString NewSheetCaption(const QDateTime& when = QDateTime::currentDateTime());

// The caption a rename gives: the first 20 characters of the trimmed answer and a blank; empty
// when the answer holds nothing but blanks (the caption is then kept).
QString RenamedCaption(const QString& answer);

// The ring counter of Save Editor Sequential after one more save.
int NextSequence(int counter, int maximum);
// program folder + "quillmate_editor_" + label + counter + ".save".
QString SequentialFileName(const QString& programFolder, const QString& databaseLabel, int counter);
// Each sheet's caption framed by "=" lines, then its text.
QStringList SequentialText(const QStringList& captions, const QStringList& texts);

} // namespace worksheetnames
