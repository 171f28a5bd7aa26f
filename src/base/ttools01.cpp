#include "base/ttools01.h"

#include <QSet>

#include <QStringView>

#include <algorithm>
#include <exception>

// How lines are stored
// --------------------
// A key line is "[" key "]:" and the first line of the value. Every further line of a value is a
// line of its own, both in memory and in the file, so a document reads the same before and after
// a save and reload. A value is cut into lines at CR LF; a lone CR or a lone LF is taken as a line
// break too, so it reads back as CR LF.
//
// A continuation line whose trimmed form begins with "#", "[" or "*" would read back as a section
// header, key line or stop line (a line that is exactly "#" ends a section for editing). Such a
// line, and one whose trimmed form begins with a backslash, is stored with one backslash in front;
// reading drops a leading backslash only when the rest of the line is of that kind, so lines
// written by hand that merely start with a backslash read back unchanged.
//
// Section and key names that could not be found again are refused: empty after trimming, holding
// "]", CR or LF, beginning (trimmed) with "#", "[" or "*", and, for a section, beginning with a
// blank, because its header would then never match a trimmed name.

namespace {

constexpr int kMaxFields = 60000;
constexpr char16_t kEscape = u'\\';

QString optionFailed() { return QStringLiteral("Option Failed!"); }

QStringView trimmedView(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.sliced(begin, end - begin);
}

// The first character of code above 32, or 0 for a blank line.
char16_t firstVisible(QStringView line)
{
    for (const QChar c : line) {
        if (c.unicode() > 32)
            return c.unicode();
    }
    return 0;
}

char16_t upperUnit(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

// True when `text`, upper-cased, equals `upper`, which is upper case already.
bool equalsUpper(QStringView text, QStringView upper)
{
    if (text.size() != upper.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (upperUnit(text[i].unicode()) != upper[i].unicode())
            return false;
    }
    return true;
}

enum class LineKind { Text, Header, BareHash, Key, Stop };

LineKind lineKind(QStringView line)
{
    switch (firstVisible(line)) {
    case u'#':
        return trimmedView(line).size() == 1 ? LineKind::BareHash : LineKind::Header;
    case u'[':
        return LineKind::Key;
    case u'*':
        return LineKind::Stop;
    default:
        return LineKind::Text;
    }
}

bool endsSectionForEditing(LineKind kind)
{
    return kind == LineKind::Header || kind == LineKind::BareHash;
}

// The key of a key line: the text between its first "[" and first "]", trimmed.
QStringView keyText(QStringView line)
{
    const qsizetype open = line.indexOf(u'[');
    const qsizetype close = line.indexOf(u']');
    if (open < 0 || close < open)
        return {};
    return trimmedView(line.sliced(open + 1, close - open - 1));
}

bool keyMatches(QStringView line, QStringView upperKey)
{
    return equalsUpper(keyText(line), upperKey);
}

// The first line of a value: what follows the first "]:". A key line without "]:" gives the line
// without its first character.
QStringView firstValueLine(QStringView keyLine)
{
    const qsizetype colon = keyLine.indexOf(u"]:");
    return colon < 0 ? keyLine.sliced(1) : keyLine.sliced(colon + 2);
}

bool needsEscape(QStringView line)
{
    const char16_t c = firstVisible(line);
    return c == u'#' || c == u'[' || c == u'*' || c == kEscape;
}

QStringView unescaped(QStringView stored)
{
    if (stored.startsWith(QChar(kEscape)) && needsEscape(stored.sliced(1)))
        return stored.sliced(1);
    return stored;
}

QString upperTrimmed(const QString& name)
{
    return Ttools01::UpperText(Ttools01::TrimText(name));
}

qsizetype findSection(const KeyDocument& doc, const QString& section)
{
    const QString upper = upperTrimmed(section);
    for (qsizetype i = 0; i < doc.size(); ++i) {
        const QStringView line = trimmedView(doc.at(i));
        if (line.startsWith(u'#') && equalsUpper(line.sliced(1), upper))
            return i;
    }
    return -1;
}

// The first key line of the section after `header` whose key matches, for editing: a stop line
// does not end the section here, a line that is exactly "#" does.
qsizetype findKeyForEditing(const KeyDocument& doc, qsizetype header, const QString& key)
{
    const QString upper = upperTrimmed(key);
    for (qsizetype i = header + 1; i < doc.size(); ++i) {
        const LineKind kind = lineKind(doc.at(i));
        if (endsSectionForEditing(kind))
            break;
        if (kind == LineKind::Key && keyMatches(doc.at(i), upper))
            return i;
    }
    return -1;
}

// The line after the last one of the key at `keyLine`, for editing.
qsizetype keyEndForEditing(const KeyDocument& doc, qsizetype keyLine)
{
    qsizetype i = keyLine + 1;
    while (i < doc.size()) {
        const LineKind kind = lineKind(doc.at(i));
        if (kind == LineKind::Key || endsSectionForEditing(kind))
            break;
        ++i;
    }
    return i;
}

// Where a new key goes in the section at `header`: above its first key, so the newest comes first.
// Stray text between the header and the first key belongs to no key and must not become part of
// the new value, so the new key goes after it.
qsizetype newKeyPosition(const KeyDocument& doc, qsizetype header)
{
    qsizetype i = header + 1;
    while (i < doc.size() && lineKind(doc.at(i)) == LineKind::Text)
        ++i;
    return i;
}

bool isStorableName(const QString& name, bool isSection)
{
    if (name.contains(u']') || name.contains(u'\r') || name.contains(u'\n'))
        return false;
    const char16_t first = firstVisible(name);
    if (first == 0 || first == u'#' || first == u'[' || first == u'*')
        return false;
    return !isSection || name.front().unicode() > 32;
}

// The lines a key is stored as: its key line, then each further value line, escaped.
QStringList keyLines(const QString& key, const QString& value)
{
    QStringList lines;
    const QStringView text(value);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        if (!atEnd && text[i] != u'\r' && text[i] != u'\n')
            continue;
        const QStringView part = text.sliced(start, i - start);
        QString line;
        if (lines.isEmpty())
            line = QLatin1Char('[') + key + QLatin1String("]:");
        else if (needsEscape(part))
            line = QChar(kEscape);
        line += part;
        lines.append(line);
        if (!atEnd && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

void insertLines(KeyDocument& doc, qsizetype at, const QStringList& lines)
{
    doc.insert(at, lines.size(), QString());
    std::copy(lines.cbegin(), lines.cend(), doc.begin() + at);
}

// A key as editing finds it: its upper-case name and every line it is stored as.
struct KeyBlock {
    QString upperKey;
    QStringList lines;
};

// A section as editing finds it (its first header), with the first occurrence of each of its keys.
struct SectionBlock {
    QString name;
    QString upper;
    QList<KeyBlock> keys;
};

template <typename Block>
const Block* findBlock(const QList<Block>& blocks, const QString& upper, QString Block::*name)
{
    for (const Block& block : blocks)
        if (block.*name == upper)
            return &block;
    return nullptr;
}

QList<SectionBlock> sectionBlocks(const KeyDocument& doc)
{
    QList<SectionBlock> sections;
    for (qsizetype i = 0; i < doc.size(); ++i) {
        if (lineKind(doc.at(i)) != LineKind::Header)
            continue;
        SectionBlock section;
        section.name = trimmedView(doc.at(i)).sliced(1).toString();
        section.upper = Ttools01::UpperText(section.name);
        if (findBlock(sections, section.upper, &SectionBlock::upper))
            continue;
        for (qsizetype at = i + 1; at < doc.size();) {
            const LineKind kind = lineKind(doc.at(at));
            if (endsSectionForEditing(kind))
                break;
            if (kind != LineKind::Key) {
                ++at;
                continue;
            }
            const qsizetype end = keyEndForEditing(doc, at);
            const QString key = Ttools01::UpperText(keyText(doc.at(at)).toString());
            if (!key.isEmpty() && !findBlock(section.keys, key, &KeyBlock::upperKey))
                section.keys.append({key, doc.mid(at, end - at)});
            at = end;
        }
        sections.append(section);
    }
    return sections;
}

// Puts a key's lines into the section of `doc`: in place of the key when it is there, else where a
// new key goes; a missing section is added at the end.
void putKey(KeyDocument& doc, const QString& section, const KeyBlock& key)
{
    const qsizetype header = findSection(doc, section);
    if (header < 0) {
        doc.append(QLatin1Char('#') + section);
        doc.append(key.lines);
        return;
    }
    qsizetype at = findKeyForEditing(doc, header, key.upperKey);
    if (at >= 0)
        doc.remove(at, keyEndForEditing(doc, at) - at);
    else
        at = newKeyPosition(doc, header);
    insertLines(doc, at, key.lines);
}

QString failureText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

QString fieldText(QStringView part, bool trim)
{
    return (trim ? trimmedView(part) : part).toString();
}

int splitFailed(QStringList& result, const QString& why)
{
    result = QStringList{why};
    return -1;
}

QString invalidFieldCount(int n)
{
    return QStringLiteral("Invalid field count: %1").arg(n);
}

// The rules both splitters share: empty text has no fields, a negative count is refused, the count is
// capped, and a failure while splitting becomes the status text in result instead of an exception.
template <typename Split>
int guardedSplit(const QString& text, int n, QStringList& result, Split split)
{
    if (text.isEmpty())
        return 0;
    if (n < 0)
        return splitFailed(result, invalidFieldCount(n));
    try {
        return split(std::min(n, kMaxFields));
    } catch (const std::exception& e) {
        return splitFailed(result, failureText(e));
    }
}

} // namespace

QStringView Ttools01::TrimmedView(QStringView text)
{
    return trimmedView(text);
}

QString Ttools01::TrimText(const QString& text)
{
    const QStringView trimmed = trimmedView(text);
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

QString Ttools01::UpperText(const QString& text)
{
    QString upper = text;
    for (QChar& c : upper)
        c = QChar(upperUnit(c.unicode()));
    return upper;
}

QString Ttools01::SafeFileName(const QString& text)
{
    static const QString unsafe = QStringLiteral("/\\:*?\"<>|");
    QString safe = text;
    for (QChar& c : safe) {
        if (c.unicode() < 32 || unsafe.contains(c))
            c = QLatin1Char('_');
    }
    return safe;
}

void Ttools01::ReadKey(const KeyDocument* doc, const QString& sectionName, const QString& keyName, QString& value,
                       QString& nextKey, QString& nextSection)
{
    // Callers enumerate a section by passing the next key they got back as the key to read.
    const QString section = sectionName;
    const QString key = keyName;
    value.clear();
    nextKey.clear();
    nextSection.clear();
    if (!doc || doc->isEmpty() || section.isEmpty())
        return;
    try {
        const qsizetype header = findSection(*doc, section);
        if (header < 0)
            return;
        const QString upperKey = upperTrimmed(key);
        qsizetype found = -1;
        qsizetype stop = header + 1;
        for (; stop < doc->size(); ++stop) {
            const QString& line = doc->at(stop);
            const LineKind kind = lineKind(line);
            if (kind == LineKind::Header || kind == LineKind::Stop)
                break;
            if (kind != LineKind::Key)
                continue;
            if (found >= 0)
                break;
            if (key.isEmpty()) {
                nextKey = UpperText(keyText(line).toString());
                return;
            }
            if (keyMatches(line, upperKey))
                found = stop;
        }

        for (qsizetype i = stop; i < doc->size(); ++i) {
            const QStringView line = trimmedView(doc->at(i));
            if (line.startsWith(u'#')) {
                nextSection = line.sliced(1).toString();
                break;
            }
            if (line.startsWith(u'[') && nextKey.isEmpty())
                nextKey = keyText(line).toString();
        }

        if (found < 0)
            return;
        value = firstValueLine(doc->at(found)).toString();
        for (qsizetype i = found + 1; i < stop; ++i) {
            value += QLatin1String("\r\n");
            value += unescaped(doc->at(i));
        }
    } catch (const std::exception&) {
        value.clear();
    }
}

void Ttools01::WriteKey(KeyDocument* doc, const QString& section, const QString& key, const QString& value,
                        bool replace, QString& status)
{
    status = optionFailed();
    if (!doc || !isStorableName(section, true) || !isStorableName(key, false))
        return;
    try {
        const QStringList lines = keyLines(key, value);
        const qsizetype header = findSection(*doc, section);
        if (header < 0) {
            doc->append(QLatin1Char('#') + section);
            doc->append(lines);
            status.clear();
            return;
        }
        qsizetype at = findKeyForEditing(*doc, header, key);
        if (at >= 0) {
            if (!replace) {
                status = QStringLiteral("Key has Exist!");
                return;
            }
            doc->remove(at, keyEndForEditing(*doc, at) - at);
        } else {
            at = newKeyPosition(*doc, header);
        }
        insertLines(*doc, at, lines);
        status.clear();
    } catch (const std::exception& e) {
        status = failureText(e);
    }
}

void Ttools01::DeleteKey(KeyDocument* doc, const QString& section, const QString& key, QString& status)
{
    status = optionFailed();
    if (!doc || doc->isEmpty())
        return;
    try {
        const qsizetype header = findSection(*doc, section);
        if (header < 0)
            return;
        const qsizetype at = findKeyForEditing(*doc, header, key);
        if (at < 0)
            return;
        doc->remove(at, keyEndForEditing(*doc, at) - at);
        status.clear();
    } catch (const std::exception&) {
        status = optionFailed();
    }
}

void Ttools01::DeleteSection(KeyDocument* doc, const QString& section, QString& status)
{
    status = QStringLiteral("Mainstr not found!");
    if (!doc)
        return;
    try {
        const qsizetype header = findSection(*doc, section);
        if (header < 0)
            return;
        qsizetype end = header + 1;
        while (end < doc->size() && !endsSectionForEditing(lineKind(doc->at(end))))
            ++end;
        doc->remove(header, end - header);
        status.clear();
    } catch (const std::exception& e) {
        status = failureText(e);
    }
}

int Ttools01::MergeChanges(const KeyDocument& before, const KeyDocument& after, KeyDocument& target)
{
    const QList<SectionBlock> was = sectionBlocks(before);
    const QList<SectionBlock> now = sectionBlocks(after);
    int changes = 0;
    QString status;
    for (const SectionBlock& section : was) {
        if (!findBlock(now, section.upper, &SectionBlock::upper)) {
            DeleteSection(&target, section.name, status);
            ++changes;
        }
    }
    for (const SectionBlock& section : now) {
        const SectionBlock* old = findBlock(was, section.upper, &SectionBlock::upper);
        if (!old && section.keys.isEmpty() && findSection(target, section.name) < 0) {
            target.append(QLatin1Char('#') + section.name);
            ++changes;
        }
        for (const KeyBlock& key : section.keys) {
            const KeyBlock* prior = old ? findBlock(old->keys, key.upperKey, &KeyBlock::upperKey) : nullptr;
            if (prior && prior->lines == key.lines)
                continue;
            putKey(target, section.name, key);
            ++changes;
        }
        if (!old)
            continue;
        for (const KeyBlock& key : old->keys) {
            if (!findBlock(section.keys, key.upperKey, &KeyBlock::upperKey)) {
                DeleteKey(&target, section.name, key.upperKey, status);
                ++changes;
            }
        }
    }
    return changes;
}

int Ttools01::SplitFields(const QString& text, const QString& separator, bool trim, int n, QStringList& result)
{
    return guardedSplit(text, n, result, [&](int limit) {
        result = QStringList(limit + 2);
        QStringView rest = trim ? trimmedView(text) : QStringView(text);
        int count = 0;
        while (count < limit && !separator.isEmpty()) {
            const qsizetype at = rest.indexOf(separator);
            if (at < 0)
                break;
            result[++count] = fieldText(rest.first(at), trim);
            rest = rest.sliced(at + separator.size());
        }
        if (!rest.isEmpty())
            result[++count] = fieldText(rest, trim);
        return count;
    });
}

int Ttools01::SplitQuotedFields(const QString& text, const QString& separator, bool trim, int n,
                                QStringList& result)
{
    return guardedSplit(text, n, result, [&](int limit) {
        const QChar quote(u'"');
        const QStringView start = trim ? trimmedView(text) : QStringView(text);
        if (!start.contains(quote) || separator == quote)
            return SplitFields(text, separator, trim, limit, result);

        result = QStringList(limit + 2);
        QString work = start.toString();
        work.replace(QLatin1String("\"\""), QLatin1String("\""));
        const bool appended = !work.endsWith(separator);
        if (appended)
            work += separator;
        const QString closing = quote + separator;

        QStringView s(work);
        int count = 0;
        while (!s.isEmpty() && count < limit) {
            s = trimmedView(s);
            if (s.startsWith(quote)) {
                const QStringView inner = trimmedView(s.sliced(1));
                const qsizetype close = inner.indexOf(closing);
                if (close >= 0) {
                    result[++count] = fieldText(inner.first(close), trim);
                    s = trimmedView(inner.sliced(close + closing.size()));
                    continue;
                }
            }
            const qsizetype at = separator.isEmpty() ? -1 : s.indexOf(separator);
            if (at < 0)
                break;
            result[++count] = fieldText(s.first(at), trim);
            s = s.sliced(at + separator.size());
        }
        if (!s.isEmpty()) {
            if (count == 0 && s.startsWith(quote) && s.endsWith(quote))
                s = s.size() >= 2 ? s.sliced(1, s.size() - 2) : QStringView();
            result[++count] = fieldText(s, trim);
        }
        if (appended && count > 0 && result[count].endsWith(separator))
            result[count].chop(separator.size());
        return count;
    });
}

QString Ttools01::ReadValue(const KeyDocument& doc, const QString& section, const QString& key)
{
    QString value;
    QString nextKey;
    QString nextSection;
    ReadKey(&doc, section, key, value, nextKey, nextSection);
    return value;
}

Ttools01::KeyIndex Ttools01::IndexKeys(const KeyDocument& doc)
{
    // The same walk as ReadKey's: a header starts a section (a repeated one is out of reach), a key
    // line starts a value, other lines continue it, and a stop line ends the section for reading.
    KeyIndex index;
    // The keys of the section being read; the index only grows at a header, where this is set again.
    QHash<QString, QString>* keys = nullptr;
    QString key;
    QString value;
    bool inValue = false;
    auto endValue = [&] {
        if (inValue && !keys->contains(key))
            keys->insert(key, value);
        inValue = false;
    };
    for (const QString& line : doc) {
        switch (lineKind(line)) {
        case LineKind::Header: {
            endValue();
            const QString section = UpperText(trimmedView(line).sliced(1).toString());
            keys = index.contains(section) ? nullptr : &index[section];
            break;
        }
        case LineKind::Stop:
            endValue();
            keys = nullptr;
            break;
        case LineKind::Key:
            endValue();
            if (keys) {
                key = UpperText(keyText(line).toString());
                value = firstValueLine(line).toString();
                inValue = true;
            }
            break;
        case LineKind::Text:
        case LineKind::BareHash:
            if (inValue) {
                value += QLatin1String("\r\n");
                value += unescaped(line);
            }
            break;
        }
    }
    endValue();
    return index;
}

QList<Ttools01::SectionEntries> Ttools01::ReadSections(const KeyDocument& doc)
{
    // IndexKeys' walk, keeping the order and the names as written.
    QList<SectionEntries> sections;
    QSet<QString> seenSections;
    QSet<QString> seenKeys; // of the section being read
    SectionEntries* current = nullptr;
    KeyEntry* value = nullptr;
    for (const QString& line : doc) {
        switch (lineKind(line)) {
        case LineKind::Header: {
            value = nullptr;
            const QString name = trimmedView(line).sliced(1).toString();
            current = nullptr;
            if (!seenSections.contains(UpperText(name))) {
                seenSections.insert(UpperText(name));
                seenKeys.clear();
                sections.append({name, {}});
                current = &sections.last();
            }
            break;
        }
        case LineKind::Stop:
            value = nullptr;
            current = nullptr;
            break;
        case LineKind::Key: {
            value = nullptr;
            if (!current)
                break;
            const QString key = keyText(line).toString();
            if (key.isEmpty() || seenKeys.contains(UpperText(key)))
                break;
            seenKeys.insert(UpperText(key));
            current->keys.append({key, firstValueLine(line).toString()});
            value = &current->keys.last();
            break;
        }
        case LineKind::Text:
        case LineKind::BareHash:
            if (value) {
                value->value += QLatin1String("\r\n");
                value->value += unescaped(line);
            }
            break;
        }
    }
    return sections;
}

QString Ttools01::IndexedValue(const KeyIndex& index, const QString& section, const QString& key)
{
    const QString upperKey = upperTrimmed(key);
    if (upperKey.isEmpty())
        return {};
    const auto keys = index.constFind(upperTrimmed(section));
    return keys == index.constEnd() ? QString() : keys->value(upperKey);
}

QStringList Ttools01::SectionKeys(const KeyDocument& doc, const QString& section)
{
    constexpr int kMaxKeys = 1001;
    QStringList keys;
    QString value;
    QString key;
    QString nextSection;
    ReadKey(&doc, section, QString(), value, key, nextSection);
    // A key stored twice would lead the walk back to itself; its first occurrence ends it.
    while (!key.isEmpty() && keys.size() < kMaxKeys && !keys.contains(key, Qt::CaseInsensitive)) {
        keys.append(key);
        QString nextKey;
        ReadKey(&doc, section, key, value, nextKey, nextSection);
        key = nextKey;
    }
    return keys;
}

QString Ttools01::WriteValue(KeyDocument& doc, const QString& section, const QString& key, const QString& value)
{
    QString status;
    WriteKey(&doc, section, key, value, true, status);
    return status;
}
