#include "app/language.h"

#include "app/chineseconvert.h"
#include "platform/textfile.h"

#include <QFileInfo>

namespace {

const char kBuiltInTable[] = ":/language.txt";
// A key's value is split into at most this many fields; only the first three carry text.
const int kValueFields = 10;

struct CurrentLanguage {
    KeyDocument table;
    int number = LanguageEnglish;
};

CurrentLanguage& current()
{
    static CurrentLanguage state;
    return state;
}

KeyDocument readTable(const QString& path)
{
    QStringList lines;
    if (!platform::readLines(path, platform::TextOrigin::Foreign, lines, nullptr, platform::LegacyCodePage::Big5))
        return {};
    return lines;
}

} // namespace

QString LanguageValueText(const QString& value, int number)
{
    QStringList fields;
    if (Ttools01::SplitQuotedFields(value, QStringLiteral(","), true, kValueFields, fields) < 0)
        return {};
    const int field = number == LanguageEnglish ? 2 : 3;
    const QString text = fields.value(field);
    return number == LanguageChineseGbk ? Big5ToGbk(text) : text;
}

QString TranslateText(const KeyDocument& table, const QString& section, int number,
                      const QString& englishDefault, const QString& key)
{
    QString value;
    QString nextKey;
    QString nextSection;
    Ttools01::ReadKey(&table, section, key, value, nextKey, nextSection);
    if (value.isEmpty())
        return englishDefault;
    const QString text = LanguageValueText(value, number);
    return text.isEmpty() ? englishDefault : text;
}

QString TranslateText(const QString& section, const QString& key, const QString& englishDefault)
{
    return TranslateText(current().table, section, current().number, englishDefault, key);
}

QString MessageText(const char* key, const char* englishDefault)
{
    return TranslateText(QStringLiteral("message"), QString::fromLatin1(key), QString::fromUtf8(englishDefault));
}

KeyDocument LoadBuiltInLanguageTable()
{
    return readTable(QString::fromLatin1(kBuiltInTable));
}

KeyDocument LoadLanguageTable(const QString& lanfileflag, const QString& languagePath)
{
    if (lanfileflag == QLatin1String("1") && !languagePath.isEmpty() && QFileInfo(languagePath).isFile())
        return readTable(languagePath);
    return LoadBuiltInLanguageTable();
}

const KeyDocument& CurrentLanguageTable()
{
    return current().table;
}

void SetCurrentLanguageTable(const KeyDocument& table)
{
    current().table = table;
}

int CurrentLanguageNumber()
{
    return current().number;
}

void SetCurrentLanguageNumber(int number)
{
    current().number = number;
}
