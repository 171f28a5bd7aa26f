/*
 * Builds and searches the completion list. Each entry text is reduced to a name before its first
 * colon (MatchName), and CompletionIndex keeps the entries sorted by that name in upper case, so a
 * prefix search is a binary search followed by a forward walk. InsertedName gives the part of an
 * entry that goes into the editor, and PrefixWidth measures a prefix in display cells.
 */
#include "editor/completionsource.h"

#include <algorithm>

namespace completion {

QString MatchName(const QString& entry)
{
    const qsizetype colon = entry.indexOf(QLatin1Char(':'));
    // For example "EMP : table" matches as "EMP"; an entry without a colon matches on its whole
    // trimmed text.
    return (colon < 0 ? entry : entry.left(colon)).trimmed();
}

QString InsertedName(const QString& entry)
{
    if (entry == MoreMarker())
        return {};
    const qsizetype separator = entry.indexOf(QLatin1String(" :"));
    // Only " :" with the leading space separates, so "EMP : table" inserts "EMP" and an entry
    // without it inserts nothing.
    return separator < 0 ? QString() : entry.left(separator);
}

int PrefixWidth(const QString& prefix)
{
    int width = 0;
    for (const QChar c : prefix)
        width += c.unicode() >= 128 ? 2 : 1;
    return width;
}

} // namespace completion

void CompletionIndex::setEntries(const QStringList& entries)
{
    m_entries.clear();
    m_entries.reserve(size_t(entries.size()));
    for (const QString& text : entries)
        m_entries.push_back({completion::MatchName(text).toUpper(), text});
    // Sorting by key and then by text ignoring case puts duplicates next to each other, which
    // std::unique needs to drop them all.
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        if (const int c = a.key.compare(b.key); c != 0)
            return c < 0;
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
    m_entries.erase(std::unique(m_entries.begin(), m_entries.end(),
                                [](const Entry& a, const Entry& b) {
                                    return a.key == b.key && a.text.compare(b.text, Qt::CaseInsensitive) == 0;
                                }),
                    m_entries.end());
}

QStringList CompletionIndex::candidates(const QString& prefix, int limit) const
{
    QStringList found;
    const QString key = prefix.trimmed().toUpper();
    if (key.isEmpty() || limit < 1)
        return found;
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [](const Entry& e, const QString& k) { return e.key < k; });
    // The exact matches sort first among the names the key starts.
    for (; it != m_entries.end() && it->key.startsWith(key); ++it) {
        // The marker replaces the last name only when one more match exists. With limit 3 and four
        // matches, the result is two names and the marker; with exactly three matches it is all
        // three names.
        if (found.size() == limit) {
            found.last() = completion::MoreMarker();
            break;
        }
        found.append(it->text);
    }
    return found;
}
