/*
 * Parses and runs the worksheet's CMD statement. Run() takes the text inside the parentheses. If
 * its first field is FMSQLLOAD or FMFSTR, it returns a tool request and starts nothing. Otherwise
 * it reads a numeric mode and sends the other fields to the launcher or to RandomNumbers. Every
 * non-tool result is marked to be appended to the editor.
 */
#include "worksheet/workstationcommand.h"

#include "app/language.h"
#include "base/ttools01.h"

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>

namespace {

// The text is trimmed before conversion, but the error message quotes it untrimmed.
bool toNumber(const QString& text, qint64& value, QString& error)
{
    bool ok = false;
    value = Ttools01::TrimText(text).toLongLong(&ok);
    if (!ok)
        error = QStringLiteral("'") + text + QStringLiteral("' is not a valid integer value");
    return ok;
}

CommandResult failed(const QString& error)
{
    CommandResult r;
    r.error = error;
    return r;
}

QString errorLevel(int code)
{
    return QStringLiteral("Error Level:") + QString::number(code);
}

} // namespace

QString WorkstationCommand::Argument(const QString& statement)
{
    // The last ")" is used, so "CMD (2,echo (x))" gives "2,echo (x)"; a "(" after that ")", or a
    // missing one, gives "CMD".
    const qsizetype close = statement.lastIndexOf(QLatin1Char(')'));
    const qsizetype open = statement.indexOf(QLatin1Char('('));
    if (close < 0 || open < 0 || open > close)
        return QStringLiteral("CMD");
    return statement.mid(open + 1, close - open - 1);
}

CommandResult WorkstationCommand::Run(const QString& statement, WorkstationLauncher& launcher)
{
    const QString argument = Argument(statement);
    const qsizetype comma = argument.indexOf(QLatin1Char(','));
    // The head is the text before the first comma, trimmed and upper-cased, so " fmsqlload,a"
    // still matches.
    const QString head = Ttools01::UpperText(Ttools01::TrimText(argument.left(comma < 0 ? argument.size() : comma)));
    if (head == QLatin1String("FMSQLLOAD") || head == QLatin1String("FMFSTR")) {
        CommandResult r;
        r.ok = true;
        r.tool = head;
        // Everything after the first comma is kept untrimmed, commas included.
        r.toolArgument = comma < 0 ? QString() : argument.mid(comma + 1);
        return r;
    }

    QStringList f;
    // Missing fields come back empty from value(), so a missing mode fails toNumber.
    Ttools01::SplitFields(argument, QStringLiteral(","), true, 7, f);
    auto field = [&f](int i) { return f.value(i); };
    qint64 mode = 0;
    QString error;
    if (!toNumber(field(1), mode, error))
        return failed(error);
    // Every mode's result text goes below the editor's text, where the user sees what the command gave.
    CommandResult r;
    r.ok = true;
    r.appendToEditor = true;
    switch (mode) {
    case 0:
        r.text = errorLevel(launcher.startProgram(field(2)));
        break;
    case 1:
        r.text = errorLevel(launcher.shellOperation(field(3), field(4), field(5), field(6)));
        break;
    case 2:
        r.text = errorLevel(launcher.runShell(field(2)));
        break;
    case 5:
        // The global generator gives a different seed each run; RandomNumbers takes the seed as an
        // argument only so tests can fix it.
        return RandomNumbers(field(2), field(3), field(4), field(5), field(6), QRandomGenerator::global()->generate());
    default:
        r.text = MessageText("fmsql.wrongcmd", "Wrong Command!");
        break;
    }
    return r;
}

CommandResult WorkstationCommand::RandomNumbers(const QString& a1, const QString& a2, const QString& a3,
                                                const QString& a4, const QString& a5, quint32 seed)
{
    qint64 low = 0;
    qint64 high = 0;
    qint64 count = 0;
    qint64 decimals = 0;
    qint64 perLine = 0;
    QString error;
    // The checks short-circuit, so the first field that is not a number is the one named in the
    // error.
    if (!toNumber(a1, low, error) || !toNumber(a2, high, error) || !toNumber(a3, count, error)
        || !toNumber(a4, decimals, error) || !toNumber(a5, perLine, error))
        return failed(error);
    if (count > kMaxRandomNumbers)
        return failed(MessageText("fmsql.cmdtoomany", "At most <1> random numbers can be written at once.")
                          .replace(QLatin1String("<1>"), QString::number(kMaxRandomNumbers)));
    // Reversed bounds are accepted: "9,1" behaves like "1,9".
    if (low > high)
        std::swap(low, high);
    if (perLine <= 0 || perLine > 65535)
        perLine = 65535;
    decimals = std::clamp<qint64>(decimals, 0, 15);
    // Bounds far apart would overflow the span; such requests get the widest span that fits.
    const quint64 span = quint64(std::min<qint64>(high - low, qint64(1) << 53));

    QRandomGenerator random(seed);
    CommandResult r;
    r.ok = true;
    r.appendToEditor = true;
    r.text.reserve(qsizetype(std::max<qint64>(count, 0)) * (12 + decimals));
    for (qint64 i = 1; i <= count; ++i) {
        const qint64 whole = span == 0 ? 0 : qint64(random.bounded(quint64(span)));
        // A fraction in [0,1) is added, so bounds 2 and 5 give values from 2 up to just below 5
        // before formatting.
        const double value = double(low) + double(whole) + random.generateDouble();
        r.text += QString::number(value, 'f', int(decimals));
        // With perLine 2 and count 5, the separators are space, CRLF, space, CRLF, space.
        r.text += i % perLine == 0 ? QStringLiteral("\r\n") : QStringLiteral(" ");
    }
    return r;
}
