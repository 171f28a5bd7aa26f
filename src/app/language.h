#pragma once
// The language table: every caption and message in English, simplified or traditional Chinese.
#include <QString>

// The text of `key` in `section` ("message" for messages) in the current language, or
// `englishDefault` when the table has no such key or its text is empty.
QString TranslateText(const QString& section, const QString& key, const QString& englishDefault);
