#include "editor/skywordtable.h"

namespace {

inline unsigned char foldByte(unsigned char c, bool caseSensitive)
{
    return (!caseSensitive && c >= 'a' && c <= 'z') ? c - 32 : c;
}

} // namespace

quint32 SkyWordTable::hashOf(const char* text, qsizetype length) const
{
    quint32 h = 2166136261u;
    for (qsizetype i = 0; i < length; ++i) {
        h ^= foldByte(static_cast<unsigned char>(text[i]), m_caseSensitive);
        h *= 16777619u;
    }
    return h;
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
    m_caseSensitive = caseSensitive;
    m_keys.clear();
    m_maxLength = 0;
    qsizetype total = 0;
    for (int i = 0; i < listCount; ++i)
        total += lists[i].size();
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
            m_keys.append(key);
            m_maxLength = std::max(m_maxLength, key.size());
        }
    }
}

int SkyWordTable::find(const char* text, qsizetype length) const
{
    if (length == 0 || length > m_maxLength || m_slots.empty())
        return -1;
    const size_t mask = m_slots.size() - 1;
    const quint32 h = hashOf(text, length);
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.list < 0)
            return -1;
        if (slot.hash == h && keyEquals(slot, text, length))
            return slot.list;
    }
}
