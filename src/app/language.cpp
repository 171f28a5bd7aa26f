/*
 * Holds the process-wide language state and turns table entries into display text. A
 * function-local static pairs the indexed table with the language number. TranslateText looks up a
 * key, LanguageValueText picks the field for the language, and GBK mode converts that field to
 * simplified characters. Tables are read as lines from the built-in resource or an external file.
 * LoadQtTranslations swaps Qt's own translator to match the chosen language.
 */
#include "app/language.h"

#include "app/chineseconvert.h"
#include "base/tsqld01.h"
#include "platform/textfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

const char kBuiltInTable[] = ":/language.txt";
// A key's value is split into at most this many fields; only the first three carry text.
const int kValueFields = 10;

// Starts with an empty table and English, so lookups made before a table is set return their
// English defaults.
struct CurrentLanguage {
    LanguageTable table;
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
    // A negative result means the value could not be split, and the empty text makes the caller
    // use its English default.
    if (Ttools01::SplitQuotedFields(value, QStringLiteral(","), true, kValueFields, fields) < 0)
        return {};
    // Field 2 holds English and field 3 the traditional text. A missing field gives an empty
    // string through value(), so the default applies.
    const int field = number == LanguageEnglish ? 2 : 3;
    const QString text = fields.value(field);
    return number == LanguageChineseGbk ? Big5ToGbk(text) : text;
}

LanguageTable::LanguageTable(const KeyDocument& lines)
    : m_index(Ttools01::IndexKeys(lines))
{
}

QString LanguageTable::value(const QString& section, const QString& key) const
{
    return Ttools01::IndexedValue(m_index, section, key);
}

QString TranslateText(const LanguageTable& table, const QString& section, int number,
                      const QString& englishDefault, const QString& key)
{
    const QString value = table.value(section, key);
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

QString MessageText(const char* key, const char* englishDefault, std::initializer_list<QString> values)
{
    QString text = MessageText(key, englishDefault);
    int number = 1;
    // Placeholders are numbered from 1 in the order of the values; e.g. "<1> of <2>" with {"3",
    // "7"} gives "3 of 7".
    for (const QString& value : values)
        text.replace(QLatin1Char('<') + QString::number(number++) + QLatin1Char('>'), value);
    return text;
}

KeyDocument LoadBuiltInLanguageTable()
{
    return readTable(QString::fromLatin1(kBuiltInTable));
}

KeyDocument LoadLanguageTable(const QString& lanfileflag, const QString& languagePath)
{
    // The external file is used only when the flag is exactly "1" and the path names an existing
    // regular file. Anything else falls back to the built-in table.
    if (lanfileflag == QLatin1String("1") && !languagePath.isEmpty() && QFileInfo(languagePath).isFile())
        return readTable(languagePath);
    return LoadBuiltInLanguageTable();
}

const LanguageTable& CurrentLanguageTable()
{
    return current().table;
}

void SetCurrentLanguageTable(const KeyDocument& lines)
{
    current().table = LanguageTable(lines);
}

int CurrentLanguageNumber()
{
    return current().number;
}

platform::LegacyCodePage CurrentLegacyCodePage()
{
    return CurrentLanguageNumber() == LanguageChineseBig5 ? platform::LegacyCodePage::Big5
                                                          : platform::LegacyCodePage::Gbk;
}

void SetCurrentLanguageNumber(int number)
{
    current().number = number;
}

bool LoadQtTranslations(int number)
{
    // The translator this function installed is kept here so the next call removes it first;
    // switching languages never stacks translators.
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    // Without an application object nothing can be installed. That case and English both count as
    // success, after any earlier translator is removed.
    if (number == LanguageEnglish || !QCoreApplication::instance())
        return true;
    // Simplified characters go with the GBK table, traditional ones with the Big5 table.
    const QString name = number == LanguageChineseGbk ? QStringLiteral("qtbase_zh_CN") : QStringLiteral("qtbase_zh_TW");
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(name, folder)) {
        TSQLD01::AddErrorLog(QStringLiteral("fmmain"), QStringLiteral("languageindex"),
                             QStringLiteral("Qt's own translation ") + name + QStringLiteral(".qm was not found in ")
                                 + folder + QStringLiteral(", standard buttons stay in English"));
        return false;
    }
    QCoreApplication::installTranslator(translator.get());
    // Ownership passes to the static only after a successful load, so a failed load leaves no
    // translator of this function installed.
    installed = std::move(translator);
    return true;
}
