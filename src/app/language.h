#pragma once
// The language table: every caption and message in English, simplified or traditional Chinese.
// The program keeps one current table and language number; windows and messages read them here.
#include "base/ttools01.h"

#include <QString>

// Language numbers as stored in Var/languageindex.
enum LanguageNumber { LanguageEnglish = 0, LanguageChineseGbk = 1, LanguageChineseBig5 = 2 };

// The text of `key` in `section` ("message" for messages) in the current language, or
// `englishDefault` when the table has no such key or its text is empty.
QString TranslateText(const QString& section, const QString& key, const QString& englishDefault);

// The same lookup in the "message" section, for a message named by a literal key.
QString MessageText(const char* key, const char* englishDefault);

// The same lookup in a given table and language.
QString TranslateText(const KeyDocument& table, const QString& section, int number,
                      const QString& englishDefault, const QString& key);

// The text a key's value gives in a language: field 2 (English), field 3 (traditional), or
// field 3 converted to simplified characters. Empty when the value holds no such text.
QString LanguageValueText(const QString& value, int number);

// The table built into the program.
KeyDocument LoadBuiltInLanguageTable();

// The table to use: the external language file when `lanfileflag` is "1" and the file exists
// (UTF-8, or Big5 bytes), otherwise the built-in one.
KeyDocument LoadLanguageTable(const QString& lanfileflag, const QString& languagePath);

// The program's current table and language number.
const KeyDocument& CurrentLanguageTable();
void SetCurrentLanguageTable(const KeyDocument& table);
int CurrentLanguageNumber();
void SetCurrentLanguageNumber(int number);
