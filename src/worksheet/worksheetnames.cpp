/*
 * Builds the worksheet's captions and the names and contents of its sequential save files from
 * plain values, keeping no state of its own.
 */
#include "worksheet/worksheetnames.h"

#include "base/ttools01.h"
#include "platform/textfile.h"


namespace worksheetnames {

QString NoDatabaseCaption(int number)
{
    return QStringLiteral("===NO DB(>>") + QString::number(number) + QStringLiteral(")===");
}

QString NewSheetCaption(const QDateTime& when)
{
    return QStringLiteral("SQL") + when.toString(QStringLiteral("dhmmsszzz")) + QStringLiteral("  ");
}

QString RenamedCaption(const QString& answer)
{
    const QString trimmed = Ttools01::TrimText(answer);
    if (trimmed.isEmpty())
        return {};
    return trimmed.left(20) + QLatin1Char(' ');
}

int NextSequence(int counter, int maximum)
{
    // The counter wraps below maximum: with maximum 5, counter 4 gives 0. A maximum of zero or
    // less always gives 0.
    return maximum > 0 ? (counter + 1) % maximum : 0;
}

QString SequentialFileName(const QString& programFolder, const QString& databaseLabel, int counter)
{
    // programFolder is joined as it is, so it must already end with a path separator.
    return programFolder + QStringLiteral("quillmate_editor_") + Ttools01::SafeFileName(databaseLabel)
        + QString::number(counter) + QStringLiteral(".save");
}

QStringList SequentialText(const QStringList& captions, const QStringList& texts)
{
    const QString frame(24, QLatin1Char('='));
    QStringList lines;
    // Pairing stops at the shorter list. Each caption line is framed by 24 '=' on both sides, and
    // its text's lines follow it.
    for (qsizetype i = 0; i < captions.size() && i < texts.size(); ++i) {
        lines.append(frame + captions[i] + frame);
        lines.append(platform::splitLines(texts[i]));
    }
    return lines;
}

} // namespace worksheetnames
