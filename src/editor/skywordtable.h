#pragma once
// Whole-token lookup over the parser's eight word lists at once: a token maps to the first list
// that holds it. Keys are UTF-8; without case sensitivity only "a"-"z" are folded.
#include <QByteArray>
#include <QStringList>
#include <vector>

class SkyWordTable {
public:
    // lists[i] is word list i + 1; a word found in several lists belongs to the first.
    void build(const QStringList* lists, int listCount, bool caseSensitive);
    // Whether some word starts with this byte (under the table's case rule).
    bool hasHead(unsigned char c) const
    {
        return m_heads[(!m_caseSensitive && c >= 'a' && c <= 'z') ? c - 32 : c];
    }
    // The 0-based list holding the token, or -1.
    int find(const char* text, qsizetype length) const;
    // The length of the longest word in bytes.
    qsizetype maxLength() const { return m_maxLength; }

private:
    struct Slot {
        quint32 hash = 0;
        qint32 keyOffset = -1;
        qint32 keyLength = 0;
        qint32 list = -1;
    };
    quint32 hashOf(const char* text, qsizetype length) const;
    bool keyEquals(const Slot& slot, const char* text, qsizetype length) const;

    std::vector<Slot> m_slots;
    QByteArray m_keys;
    qsizetype m_maxLength = 0;
    bool m_heads[256] = {}; // folded first bytes of the keys
    bool m_caseSensitive = true;
};
