#pragma once
// The text and configuration toolbox: the key-document operations behind every settings file,
// the language table and the SQL library, the field splitters, and the text rules they share.
// Nothing here raises an error: outcomes come back through status texts and output arguments.
#include <QHash>
#include <QString>
#include <QStringList>

// The ordered lines of a settings file, language table or SQL library, held in memory.
using KeyDocument = QStringList;

class Ttools01 {
public:
    // Removes every character of code 32 or less at both ends.
    static QString TrimText(const QString& text);
    // The same, in place.
    static QStringView TrimmedView(QStringView text);
    // Maps "a" to "z" to upper case and leaves every other character alone.
    static QString UpperText(const QString& text);
    // The text with every character that is not safe in a file name (a path separator, a control
    // character or one of : * ? " < > |) replaced by "_", for names built from database labels.
    static QString SafeFileName(const QString& text);

    // Reads a key's value. With an empty key name, `nextKey` is the section's first key.
    static void ReadKey(const KeyDocument* doc, const QString& section, const QString& key, QString& value,
                        QString& nextKey, QString& nextSection);
    // Writes a key; `status` is empty, "Option Failed!" or "Key has Exist!".
    static void WriteKey(KeyDocument* doc, const QString& section, const QString& key, const QString& value,
                         bool replace, QString& status);
    // Deletes a key and its continuation lines; `status` is empty or "Option Failed!".
    static void DeleteKey(KeyDocument* doc, const QString& section, const QString& key, QString& status);
    // Deletes a section; `status` is empty or "Mainstr not found!".
    static void DeleteSection(KeyDocument* doc, const QString& section, QString& status);
    // Lays the key edits that turned `before` into `after` over `target`, a newer copy of the same
    // file: a key added or changed in `after` is written there as it is in `after` (in place when
    // `target` has it), a key or section that `after` no longer has is removed; every other line of
    // `target` stays. Returns how many keys and sections were laid over.
    static int MergeChanges(const KeyDocument& before, const KeyDocument& after, KeyDocument& target);

    // Cuts `text` at `separator` into slots 1..n (slot 0: error text, slot n+1: the unsplit rest).
    // Returns the number of the last filled slot, 0 for an empty text, -1 after a failure.
    static int SplitFields(const QString& text, const QString& separator, bool trim, int n, QStringList& result);
    // As SplitFields, honouring double-quoted fields ("" inside becomes ").
    static int SplitQuotedFields(const QString& text, const QString& separator, bool trim, int n,
                                 QStringList& result);

    // The key names of a section, enumerated with ReadKey: the first in upper case, the others as
    // stored. Stops after 1001 names, since enumeration is quadratic in the section's size.
    static QStringList SectionKeys(const KeyDocument& doc, const QString& section);

    // Every value of a document as ReadKey finds it, read in one pass: by upper-cased section name
    // (the first section of a name), then by upper-cased key name (the first key of a name in it).
    // For documents looked up far more often than they change, such as the language table.
    using KeyIndex = QHash<QString, QHash<QString, QString>>;
    static KeyIndex IndexKeys(const KeyDocument& doc);
    // The value ReadKey would give, from an index; names are matched as ReadKey matches them, and a
    // blank section name finds nothing.
    static QString IndexedValue(const KeyIndex& index, const QString& section, const QString& key);

    // Every section and key of a document in file order, read in one pass, with the values ReadKey gives
    // and the names as stored. Only what ReadKey can reach is listed: the first section of a name and the
    // first key of a name in it. For windows that show a whole document, such as the SQL library.
    struct KeyEntry {
        QString key;
        QString value;
    };
    struct SectionEntries {
        QString section;
        QList<KeyEntry> keys;
    };
    static QList<SectionEntries> ReadSections(const KeyDocument& doc);

    // Shorthands for callers that need only the value, or only to replace a value.
    static QString ReadValue(const KeyDocument& doc, const QString& section, const QString& key);
    static QString WriteValue(KeyDocument& doc, const QString& section, const QString& key, const QString& value);

    // Evaluates decimal numbers with + - * /, unary minus and brackets, left to right within a
    // priority. Returns the value; on failure 0 with the reason in `error` (a non-empty `error` is a
    // failure whatever the value). `trace` lists every number pushed, each followed by ",".
    // (calculateexpression.cpp)
    static double CalculateExpression(const QString& expression, QString& trace, QString& error);
    // A result as the calculator shows it: 15 significant digits, so 0.1+0.2 reads 0.3.
    static QString CalculatedText(double value);
};
