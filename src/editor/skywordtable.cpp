/*
 * Builds a hash table over several word lists, using open addressing and linear probing, and
 * answers whole-token lookups with the index of the first list holding the token. Keys are folded
 * once and stored back to back in one byte array, and each slot keeps the hash, offset, length and
 * list. build must run before find. find folds the queried bytes by the same rule, so both sides
 * compare folded bytes.
 */
#include "editor/skywordtable.h"

#include <algorithm>

namespace {

// Maps each byte to itself except 'a'..'z', which become 'A'..'Z' by subtracting 32, so bytes from
// 128 up (parts of multi-byte UTF-8) never change.
struct FoldTable {
    unsigned char folded[256];
    constexpr FoldTable() : folded()
    {
        for (int c = 0; c < 256; ++c)
            folded[c] = (c >= 'a' && c <= 'z') ? (unsigned char)(c - 32) : (unsigned char)c;
    }
};
constexpr FoldTable kFold;

inline unsigned char foldByte(unsigned char c, bool caseSensitive)
{
    return caseSensitive ? c : kFold.folded[c];
}

} // namespace

// Mixes the length with the first and last (up to) eight folded bytes: cheap for the short
// tokens of source text, and keywords seldom share both ends.
quint32 SkyWordTable::hashOf(const char* text, qsizetype length) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    quint64 head = 0;
    quint64 tail = 0;
    // At most eight bytes are taken from each end; for "abc", head holds A, B, C and tail holds C,
    // B, A.
    const qsizetype n = std::min<qsizetype>(length, 8);
    for (qsizetype i = 0; i < n; ++i) {
        head = (head << 8) | foldByte(p[i], m_caseSensitive);
        tail = (tail << 8) | foldByte(p[length - 1 - i], m_caseSensitive);
    }
    const quint64 x = (head ^ (tail * 0xff51afd7ed558ccdULL) ^ quint64(length)) * 0x9E3779B97F4A7C15ULL;
    return quint32(x >> 32);
}

bool SkyWordTable::keyEquals(const Slot& slot, const char* text, qsizetype length) const
{
    if (slot.keyLength != length)
        return false;
    const char* key = m_keys.constData() + slot.keyOffset;
    for (qsizetype i = 0; i < length; ++i)
        if (static_cast<unsigned char>(key[i]) != foldByte(static_cast<unsigned char>(text[i]), m_caseSensitive))
            return false;
    return true;
}

void SkyWordTable::build(const QStringList* lists, int listCount, bool caseSensitive)
{
    // Set before any hashing, because hashOf and keyEquals fold by this flag.
    m_caseSensitive = caseSensitive;
    m_keys.clear();
    m_maxLength = 0;
    std::fill(std::begin(m_heads), std::end(m_heads), false);
    qsizetype total = 0;
    for (int i = 0; i < listCount; ++i)
        total += lists[i].size();
    // The size is the smallest power of two, at least 16, that is at least twice the word count,
    // with duplicates counted: 300 words give 1024 slots. The table stays at most half full, so
    // every probe run reaches an empty slot and find's loop ends; the power of two lets a mask do
    // the wrap.
    size_t size = 16;
    while (size < size_t(total) * 2)
        size *= 2;
    m_slots.assign(size, Slot());
    for (int list = 0; list < listCount; ++list) {
        for (const QString& word : lists[list]) {
            QByteArray key = word.toUtf8();
            for (char& c : key)
                c = char(foldByte(static_cast<unsigned char>(c), caseSensitive));
            const quint32 h = hashOf(key.constData(), key.size());
            size_t i = h & (size - 1);
            while (m_slots[i].list >= 0 && !keyEquals(m_slots[i], key.constData(), key.size()))
                i = (i + 1) & (size - 1);
            if (m_slots[i].list >= 0)
                continue; // an earlier list already holds the word
            m_slots[i] = Slot{h, qint32(m_keys.size()), qint32(key.size()), list};
            // An empty word is stored but marks no head byte; find rejects empty tokens before
            // probing.
            if (!key.isEmpty())
                m_heads[static_cast<unsigned char>(key[0])] = true;
            m_keys.append(key);
            m_maxLength = std::max(m_maxLength, key.size());
        }
    }
}

int SkyWordTable::find(const char* text, qsizetype length) const
{
    // Cheap rejections before hashing: an empty token, one longer than any word, an unbuilt table,
    // or a first byte that starts no word.
    if (length == 0 || length > m_maxLength || m_slots.empty()
        || !m_heads[foldByte(static_cast<unsigned char>(text[0]), m_caseSensitive)])
        return -1;
    const size_t mask = m_slots.size() - 1;
    const quint32 h = hashOf(text, length);
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.list < 0)
            return -1;
        // The stored hash is checked first, so most colliding slots skip the byte comparison.
        if (slot.hash == h && keyEquals(slot, text, length))
            return slot.list;
    }
}
