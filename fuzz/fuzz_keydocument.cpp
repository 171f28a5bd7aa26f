// Key documents built from arbitrary text: reading, writing and deleting never crash, and in a
// document without stop lines and bare "#" lines a written value reads back unchanged, in memory
// and after a save and reload, without disturbing any other key.
#include "fuzzcheck.h"

#include "base/ttools01.h"
#include "platform/textfile.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr int kMaxNames = 3;

KeyDocument reloaded(const KeyDocument& doc)
{
    return platform::splitLines(QString::fromUtf8(platform::joinCrLf(doc)));
}

// The value as it reads back: every line break (CR LF, lone CR, lone LF) becomes CR LF.
QString withCrLf(const QString& value)
{
    QString out;
    out.reserve(value.size() + 16);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\r' && c != u'\n') {
            out += c;
            continue;
        }
        out += QLatin1String("\r\n");
        if (c == u'\r' && i + 1 < value.size() && value.at(i + 1) == u'\n')
            ++i;
    }
    return out;
}

QString normalized(const QString& name)
{
    return Ttools01::UpperText(Ttools01::TrimText(name));
}

// Lines whose meaning differs between reading and editing: a stop line ends a section only for
// reading, a line that is exactly "#" ends it only for editing.
bool hasReadEditDifferences(const KeyDocument& doc)
{
    for (const QString& line : doc) {
        const QString trimmed = Ttools01::TrimText(line);
        if (trimmed.startsWith(u'*') || trimmed == QLatin1String("#"))
            return true;
    }
    return false;
}

struct Names {
    QStringList sections{QStringLiteral("S")};
    QStringList keys{QStringLiteral("K")};
};

// Names the document itself uses, so the operations meet existing sections and keys, plus the
// first line as it stands, which is often a name the store must refuse.
Names namesFrom(const KeyDocument& doc)
{
    Names names;
    if (!doc.isEmpty())
        names.keys.append(doc.first());
    for (const QString& line : doc) {
        const QString trimmed = Ttools01::TrimText(line);
        if (trimmed.startsWith(u'#') && names.sections.size() <= kMaxNames)
            names.sections.append(trimmed.mid(1));
        const qsizetype open = trimmed.indexOf(u'[');
        const qsizetype close = trimmed.indexOf(u']');
        if (trimmed.startsWith(u'[') && close > open && names.keys.size() <= kMaxNames + 1)
            names.keys.append(trimmed.mid(open + 1, close - open - 1));
    }
    return names;
}

struct Reading {
    QString section;
    QString key;
    QString value;
};

QList<Reading> readAll(const KeyDocument& doc, const Names& names)
{
    QList<Reading> all;
    for (const QString& section : names.sections) {
        for (const QString& key : names.keys)
            all.append({section, key, Ttools01::ReadValue(doc, section, key)});
    }
    return all;
}

bool sameName(const QString& a, const QString& b)
{
    return normalized(a) == normalized(b);
}

// `before` holds what every name pair read in `original`; null when the document has lines that
// reading and editing take differently, where only the operations' own promises are checked.
void checkWrite(const KeyDocument& original, const QList<Reading>* before, const QString& section,
                const QString& key, const QString& value)
{
    KeyDocument doc = original;
    QString status;
    Ttools01::WriteKey(&doc, section, key, value, true, status);
    if (!status.isEmpty()) {
        FUZZ_CHECK(doc == original);
        return;
    }
    // No stored line holds a line break, so a save and reload gives the same lines.
    FUZZ_CHECK(reloaded(doc) == doc);

    // The key exists now: writing without replace is refused and changes nothing.
    KeyDocument again = doc;
    Ttools01::WriteKey(&again, section, key, QStringLiteral("other"), false, status);
    FUZZ_CHECK(status == QLatin1String("Key has Exist!"));
    FUZZ_CHECK(again == doc);

    if (!before)
        return;
    FUZZ_CHECK(Ttools01::ReadValue(doc, section, key) == withCrLf(value));
    FUZZ_CHECK(Ttools01::ReadValue(reloaded(doc), section, key) == withCrLf(value));
    for (const Reading& r : *before) {
        if (sameName(r.section, section) && sameName(r.key, key))
            continue;
        FUZZ_CHECK(Ttools01::ReadValue(doc, r.section, r.key) == r.value);
    }
}

void checkDeletes(const KeyDocument& original, const Names& names, const QString& section, const QString& key,
                  bool strict)
{
    KeyDocument doc = original;
    QString status;
    // Every round removes at least one line, so this ends.
    qsizetype rounds = 0;
    for (;;) {
        const qsizetype size = doc.size();
        Ttools01::DeleteKey(&doc, section, key, status);
        if (!status.isEmpty())
            break;
        FUZZ_CHECK(doc.size() < size);
        FUZZ_CHECK(++rounds <= original.size());
    }
    FUZZ_CHECK(status == QLatin1String("Option Failed!"));
    if (strict)
        FUZZ_CHECK(Ttools01::ReadValue(doc, section, key).isEmpty());

    for (rounds = 0;;) {
        const qsizetype size = doc.size();
        Ttools01::DeleteSection(&doc, section, status);
        if (!status.isEmpty())
            break;
        FUZZ_CHECK(doc.size() < size);
        FUZZ_CHECK(++rounds <= original.size());
    }
    FUZZ_CHECK(status == QLatin1String("Mainstr not found!"));
    for (const QString& k : names.keys)
        FUZZ_CHECK(Ttools01::ReadValue(doc, section, k).isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzzText(data, size);
    const KeyDocument doc = platform::splitLines(text);
    const Names names = namesFrom(doc);
    const bool strict = !hasReadEditDifferences(doc);
    const QList<Reading> before = strict ? readAll(doc, names) : QList<Reading>();

    // Walk each section by its next keys, as the settings dialogs do. A repeated key name sends
    // the walk back to its first occurrence, so the walk is cut off rather than checked to end.
    for (const QString& section : names.sections) {
        QString value, nextKey, nextSection;
        Ttools01::ReadKey(&doc, section, QString(), value, nextKey, nextSection);
        for (qsizetype steps = 0; !nextKey.isEmpty() && steps <= doc.size(); ++steps)
            Ttools01::ReadKey(&doc, section, nextKey, value, nextKey, nextSection);
    }

    const QString values[] = {text, doc.isEmpty() ? QString() : doc.last()};
    for (const QString& section : names.sections) {
        for (const QString& key : names.keys) {
            for (const QString& value : values)
                checkWrite(doc, strict ? &before : nullptr, section, key, value);
            checkDeletes(doc, names, section, key, strict);
        }
    }
    return 0;
}
