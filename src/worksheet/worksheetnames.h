#pragma once
// The names a worksheet gives itself and its sheets: database label, captions, and the files of
// Save Editor Sequential.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace worksheetnames {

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
