#include "tools/formatitems.h"

#include "base/ttools01.h"

#include <QSet>

namespace {

const QString kValue = QStringLiteral("<#>");
const QString kNumber = QStringLiteral("<!>");

// The fields a source line gives, as the field order asks for them.
void takeFields(const QString& line, const FormatItemsOptions& options, QStringList& fields)
{
    fields.clear();
    if (line.isEmpty())
        return;
    const QString& separator = options.sourceSeparator;
    if (separator.isEmpty() || !line.contains(separator)) {
        // One field: no need to split (which sets aside room for every possible field).
        const QString field = options.trim ? Ttools01::TrimText(line) : line;
        if (field.isEmpty() && options.trim)
            return;
        if (options.fieldOrder <= 1)
            fields.append(field);
        return;
    }
    // A line cannot give more fields than it has separators plus one; asking for no more room than
    // that gives the same fields.
    const int most = int(std::min<qsizetype>(options.fieldNumber, line.count(separator) + 1));
    QStringList split;
    const int count = Ttools01::SplitQuotedFields(line, separator, options.trim, most, split);
    if (count <= 0)
        return;
    if (options.fieldOrder == 0) {
        for (int i = 1; i <= count; ++i)
            fields.append(split.at(i));
    } else if (options.fieldOrder <= count) {
        fields.append(split.at(options.fieldOrder));
    }
}

// The template with "<#>" as the value and "<!>" as the number, in one pass: a value that itself holds
// "<!>" or "<#>" stays as it is.
void render(QStringView pattern, const QString& value, const QString& number, QString& out)
{
    qsizetype from = 0;
    while (from < pattern.size()) {
        const qsizetype at = pattern.indexOf(u'<', from);
        if (at < 0 || at + 3 > pattern.size()) {
            out += pattern.sliced(from);
            return;
        }
        out += pattern.sliced(from, at - from);
        const QStringView head = pattern.sliced(at, 3);
        if (head == kValue) {
            out += value;
            from = at + 3;
        } else if (head == kNumber) {
            out += number;
            from = at + 3;
        } else {
            out += u'<';
            from = at + 1;
        }
    }
}

qint64 numberAt(const FormatItemsOptions& options, qint64 p)
{
    const qint64 counted = options.begin + options.step * p;
    // C++ takes the remainder's sign from the dividend, as the numbering wants.
    return options.end == -1 ? counted : options.begin + counted % options.end;
}

} // namespace

namespace TSQLD01 {

FormattedItems FormatItems(const QStringList& sourceLines, const QString& formatString,
                           const FormatItemsOptions& options)
{
    FormattedItems out;
    const qsizetype open = formatString.indexOf(u'{');
    const qsizetype close = formatString.indexOf(u'}');
    if (open < 0 || close < 0 || close < open) {
        out.text = QStringLiteral("Err>>'{' or '}' is missing in format string!");
        return out;
    }
    const QString item = formatString.mid(open + 1, close - open - 1);
    if (!item.contains(kValue)) {
        out.text = QStringLiteral("Err>>Can't find <#> in format string!");
        return out;
    }
    const bool numbered = item.contains(kNumber) || options.itemSeparator.contains(kNumber);
    if (numbered && options.end == 0) {
        out.refused = FormattedItems::Refusal::NumberEndZero;
        return out;
    }
    if (options.columns == 0) {
        out.refused = FormattedItems::Refusal::NoColumns;
        return out;
    }

    // The accepted items as they read, or their values while they still need their number.
    QStringList accepted;
    QSet<QString> seen;
    QStringList fields;
    QString candidate;
    for (const QString& line : sourceLines) {
        takeFields(line, options, fields);
        for (QString field : std::as_const(fields)) {
            if (options.doubleQuotes)
                field.replace(QLatin1Char('\''), QLatin1String("''"));
            candidate.clear();
            render(item, field, kNumber, candidate);
            if (options.deleteDuplicates) {
                const QString key = Ttools01::UpperText(candidate);
                if (seen.contains(key))
                    continue;
                seen.insert(key);
            }
            if (!options.containText.isEmpty() && candidate.contains(options.containText) != options.contain)
                continue;
            if (options.trim && Ttools01::TrimText(candidate).isEmpty())
                continue;
            // Without "<!>" the item is final as it stands.
            accepted.append(numbered ? field : candidate);
        }
    }

    const QString frame = formatString.left(open) + kValue + formatString.mid(close + 1);
    const auto frameAround = [&frame](const QString& joined) {
        QString framed;
        render(frame, joined, kNumber, framed);
        return framed;
    };
    QString joined;
    const qsizetype count = accepted.size();
    for (qsizetype p = 0; p < count; ++p) {
        const QString number = numbered ? QString::number(numberAt(options, p)) : QString();
        if (numbered)
            render(item, accepted.at(p), number, joined);
        else
            joined += accepted.at(p);
        const bool last = p + 1 == count;
        if (options.splitAt > 0 && (p + 1) % options.splitAt == 0 && !last) {
            out.text += frameAround(joined) + QLatin1String("\r\n");
            joined.clear();
            continue;
        }
        if (last)
            break;
        // Only "<!>" is filled in the separator.
        render(options.itemSeparator, kValue, number, joined);
        if (options.columns != -1 && (p + 1) % options.columns == 0)
            joined += QLatin1String("\r\n");
    }
    out.text += frameAround(joined);
    out.count = int(count);
    return out;
}

} // namespace TSQLD01
