#pragma once
// Where the input assistant's candidates come from. The editor knows no database: its host hands the
// assistant a source, and the source answers each prefix from what it holds in memory.
//
// An entry is a name, " : " and its kind ("SELECT : SQLKeyWord", "EMP : TABLE"). A name matches a prefix
// when its upper-cased form starts with the upper-cased prefix; an exact match comes first.
//
//     CompletionIndex index;
//     index.setEntries(keywords + objectNames);      // sorted once
//     QStringList shown = index.candidates("EM", 30); // binary search, no walk over all entries
#include <QString>
#include <QStringList>

#include <vector>

class CompletionSource {
public:
    virtual ~CompletionSource() = default;
    // At most `limit` entries whose name starts with `prefix`, an exact match first; when more match,
    // the last of the `limit` is "[MORE...]".
    virtual QStringList candidates(const QString& prefix, int limit) const = 0;
};

namespace completion {
// What a cut list ends with.
inline QString MoreMarker() { return QStringLiteral("[MORE...]"); }
// The name of an entry as matched: the part before the first ":", trimmed.
QString MatchName(const QString& entry);
// What accepting an entry inserts: the part before the first " :"; empty for the more marker or an
// entry without " :".
QString InsertedName(const QString& entry);
// A prefix's length as the threshold counts it: a character of code 128 and above counts two.
int PrefixWidth(const QString& prefix);
} // namespace completion

// Entries held sorted by their upper-cased names, searched by binary search.
class CompletionIndex : public CompletionSource {
public:
    // Replaces the entries; duplicates (same whole entry, any letter case) are kept once.
    void setEntries(const QStringList& entries);
    int size() const { return int(m_entries.size()); }
    QStringList candidates(const QString& prefix, int limit) const override;

private:
    struct Entry {
        QString key; // the upper-cased name
        QString text;
    };
    std::vector<Entry> m_entries;
};
