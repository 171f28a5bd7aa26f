/*
 * Keeps one library file's lines in m_doc and edits them through Ttools01's key-document calls,
 * tracking the path, unsaved changes and whether writing back is barred. load and import read
 * through readLibrary, which rejects any file whose bytes needed replacing. The edits mark the
 * library modified only when Ttools01 reports no status. save writes only a modified, writable
 * library, and saveAs adopts the path it wrote.
 */
#include "tools/commonsqllibrary.h"

#include "platform/textfile.h"

#include <QFileInfo>
#include <algorithm>

const QString CommonSqlLibrary::AnchorSection = QStringLiteral("commonsql");

namespace {

const QString kAnchorKey = QStringLiteral("function");
const QString kAnchorValue = QStringLiteral("don't delete it!");

// Both names go through the same TrimText and UpperText calls before comparing, so names that
// differ only in what those calls change count as one name.
bool sameName(const QString& a, const QString& b)
{
    return Ttools01::UpperText(Ttools01::TrimText(a)) == Ttools01::UpperText(Ttools01::TrimText(b));
}

bool lessWithoutCase(const QString& a, const QString& b)
{
    // A tie without case falls back to the exact comparison, so the order is strict: "ABC" sorts
    // before "abc" because 'A' is below 'a'.
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

// Reads a library file. A library from elsewhere may be in the language's old code page; bytes that
// are text in neither would come back changed from a save, so they fail the read.
bool readLibrary(const QString& path, platform::LegacyCodePage page, KeyDocument& doc, QString& error)
{
    platform::DecodedText damage;
    QString why;
    // Foreign origin lets a legacy code page file load; only a report of replaced bytes turns a
    // readable file into a failure.
    if (!platform::readLines(path, platform::TextOrigin::Foreign, doc, &why, page, &damage)) {
        error = why;
        doc.clear();
        return false;
    }
    if (damage.damaged()) {
        error = damage.damageText();
        doc.clear();
        return false;
    }
    return true;
}

} // namespace

bool CommonSqlLibrary::load(const QString& path, platform::LegacyCodePage page)
{
    // All state is reset first, so a failed load leaves an empty, read-only library with
    // m_lastError set, never the previous file's lines.
    m_doc.clear();
    m_path = path;
    m_modified = false;
    m_readOnly = false;
    m_lastError.clear();
    QString why;
    // A missing file is created empty and private; only a failed creation makes the library
    // read-only before any read.
    if (!QFileInfo::exists(path) && !platform::createEmptyFile(path, platform::FileMode::Private, &why)) {
        m_readOnly = true;
        m_lastError = why;
        return false;
    }
    if (!readLibrary(path, page, m_doc, why)) {
        m_readOnly = true;
        m_lastError = why;
        return false;
    }
    return true;
}

int CommonSqlLibrary::import(const QString& path, platform::LegacyCodePage page, int* skipped)
{
    KeyDocument other;
    QString why;
    if (!readLibrary(path, page, other, why)) {
        m_lastError = why;
        return -1;
    }
    int added = 0;
    int kept = 0;
    for (const Ttools01::SectionEntries& section : Ttools01::ReadSections(other)) {
        if (sameName(section.section, AnchorSection))
            continue;
        for (const Ttools01::KeyEntry& entry : section.keys) {
            // A function already here is kept, not overwritten, and a name put refuses counts as
            // kept too. So added plus kept equals the entries outside the anchor section.
            if (contains(section.section, entry.key)) {
                ++kept;
                continue;
            }
            QString error;
            if (put(section.section, entry.key, entry.value, &error))
                ++added;
            else
                ++kept;
        }
    }
    if (skipped)
        *skipped = kept;
    return added;
}

QList<CommonSqlLibrary::Title> CommonSqlLibrary::titles() const
{
    QList<Title> titles;
    for (const Ttools01::SectionEntries& section : Ttools01::ReadSections(m_doc)) {
        if (sameName(section.section, AnchorSection))
            continue;
        Title title{section.section, {}};
        title.functions.reserve(section.keys.size());
        for (const Ttools01::KeyEntry& entry : section.keys)
            title.functions.append({entry.key, entry.value});
        std::sort(title.functions.begin(), title.functions.end(),
                  [](const Function& a, const Function& b) { return lessWithoutCase(a.name, b.name); });
        titles.append(std::move(title));
    }
    std::sort(titles.begin(), titles.end(), [](const Title& a, const Title& b) { return lessWithoutCase(a.name, b.name); });
    return titles;
}

bool CommonSqlLibrary::contains(const QString& title, const QString& function) const
{
    // By name, not by value: an entry with empty code is there too.
    for (const Ttools01::SectionEntries& section : Ttools01::ReadSections(m_doc)) {
        // Only the first section whose title matches is searched; the loop returns there whatever
        // the answer.
        if (sameName(section.section, title))
            return std::any_of(section.keys.cbegin(), section.keys.cend(),
                               [&](const Ttools01::KeyEntry& e) { return sameName(e.key, function); });
    }
    return false;
}

QString CommonSqlLibrary::code(const QString& title, const QString& function) const
{
    return Ttools01::ReadValue(m_doc, title, function);
}

bool CommonSqlLibrary::refuseName(const QString& title, const QString& function, QString* error) const
{
    QString why;
    if (Ttools01::TrimText(title).isEmpty())
        why = QStringLiteral("The title is empty.");
    else if (Ttools01::TrimText(function).isEmpty())
        why = QStringLiteral("The function is empty.");
    else if (sameName(title, AnchorSection))
        why = QStringLiteral("The title '%1' is the library's own first section; choose another.").arg(title);
    // Returns true when refusing. The checks run in order, so an empty title is reported before an
    // empty function, and `error` is untouched when the names pass.
    if (why.isEmpty())
        return false;
    if (error)
        *error = why;
    return true;
}

bool CommonSqlLibrary::put(const QString& title, const QString& function, const QString& code, QString* error)
{
    if (refuseName(title, function, error))
        return false;
    // The anchor goes first, so the titles are found from it.
    if (m_doc.isEmpty()) {
        // The check is for a document with no lines at all, so the anchor is written once, ahead
        // of any title.
        QString status;
        Ttools01::WriteKey(&m_doc, AnchorSection, kAnchorKey, kAnchorValue, false, status);
    }
    QString status;
    Ttools01::WriteKey(&m_doc, Ttools01::TrimText(title), Ttools01::TrimText(function), code, true, status);
    // A non-empty status from WriteKey is the only failure signal; m_modified is then left as it
    // was.
    if (!status.isEmpty()) {
        if (error)
            *error = QStringLiteral("'%1' / '%2' cannot be stored: a name may not hold ']' or a line break, nor "
                                    "start with '#', '[' or '*'.")
                         .arg(title, function);
        return false;
    }
    m_modified = true;
    return true;
}

bool CommonSqlLibrary::removeFunction(const QString& title, const QString& function, QString* error)
{
    QString status;
    Ttools01::DeleteKey(&m_doc, title, function, status);
    if (!status.isEmpty()) {
        if (error)
            *error = status;
        return false;
    }
    m_modified = true;
    return true;
}

bool CommonSqlLibrary::removeTitle(const QString& title, QString* error)
{
    if (sameName(title, AnchorSection)) {
        if (error)
            *error = QStringLiteral("The library's own first section stays.");
        return false;
    }
    QString status;
    Ttools01::DeleteSection(&m_doc, title, status);
    if (!status.isEmpty()) {
        if (error)
            *error = status;
        return false;
    }
    m_modified = true;
    return true;
}

bool CommonSqlLibrary::save(QString* error)
{
    // An unmodified library reports success even when read-only, since there is nothing to write.
    if (!m_modified)
        return true;
    if (m_readOnly) {
        if (error)
            *error = QStringLiteral("%1 could not be read, so it is not written over: %2").arg(m_path, m_lastError);
        return false;
    }
    QString why;
    if (!platform::writeLines(m_path, m_doc, platform::FileMode::Private, &why)) {
        if (error)
            *error = why;
        return false;
    }
    // The flag is cleared only after a successful write, so a failed save can be retried with the
    // same changes.
    m_modified = false;
    return true;
}

bool CommonSqlLibrary::saveAs(const QString& path, QString* error)
{
    QString why;
    // Writes whether or not the library is modified or read-only. Only on success does it adopt
    // the path and clear the read-only state; otherwise nothing changes.
    if (!platform::writeLines(path, m_doc, platform::FileMode::Private, &why)) {
        if (error)
            *error = why;
        return false;
    }
    m_path = path;
    m_readOnly = false;
    m_modified = false;
    m_lastError.clear();
    return true;
}
