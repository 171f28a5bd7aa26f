#pragma once
// The language table: every caption and message in English, simplified or traditional Chinese.
// The program keeps one current table and language number; windows and messages read them here.
#include "base/ttools01.h"
#include "platform/codec.h"

#include <QString>

#include <initializer_list>

// Language numbers as stored in Var/languageindex.
enum LanguageNumber { LanguageEnglish = 0, LanguageChineseGbk = 1, LanguageChineseBig5 = 2 };

// A language table indexed once by section and key, so that a lookup costs the same whatever the
// size of the table (a language file of a hundred megabytes is read once, not once per text).
class LanguageTable {
public:
    LanguageTable() = default;
    explicit LanguageTable(const KeyDocument& lines);

    bool isEmpty() const { return m_index.isEmpty(); }
    // The stored value of a key, as the key document gives it; empty when there is none.
    QString value(const QString& section, const QString& key) const;

private:
    Ttools01::KeyIndex m_index;
};

// The text of `key` in `section` ("message" for messages) in the current language, or
// `englishDefault` when the table has no such key or its text is empty.
QString TranslateText(const QString& section, const QString& key, const QString& englishDefault);

// The same lookup in the "message" section, for a message named by a literal key.
QString MessageText(const char* key, const char* englishDefault);
// The same, with every "<1>" replaced by the first value, "<2>" by the second, and so on.
QString MessageText(const char* key, const char* englishDefault, std::initializer_list<QString> values);

// The same lookup in a given table and language.
QString TranslateText(const LanguageTable& table, const QString& section, int number,
                      const QString& englishDefault, const QString& key);

// The text a key's value gives in a language: field 2 (English), field 3 (traditional), or
// field 3 converted to simplified characters. Empty when the value holds no such text.
QString LanguageValueText(const QString& value, int number);

// The table built into the program.
KeyDocument LoadBuiltInLanguageTable();

// The table to use: the external language file when `lanfileflag` is "1" and the file exists
// (UTF-8, or Big5 bytes), otherwise the built-in one.
KeyDocument LoadLanguageTable(const QString& lanfileflag, const QString& languagePath);

// Puts Qt's own translations (the standard buttons Yes, No, OK and Cancel, and the standard
// dialogs) in language `number` in place of those of the language before; English needs none.
// Returns false, with an error-log entry, when the translation file is missing.
bool LoadQtTranslations(int number);

// The program's current table and language number. Setting the table indexes its lines.
const LanguageTable& CurrentLanguageTable();
void SetCurrentLanguageTable(const KeyDocument& lines);
int CurrentLanguageNumber();
void SetCurrentLanguageNumber(int number);
// The legacy code page a file from elsewhere that is not UTF-8 is read in: Big5 with traditional
// Chinese, GBK otherwise.
platform::LegacyCodePage CurrentLegacyCodePage();
