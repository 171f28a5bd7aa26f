#include "app/language.h"

QString TranslateText(const QString& section, const QString& key, const QString& englishDefault)
{
    Q_UNUSED(section);
    Q_UNUSED(key);
    return englishDefault;
}
