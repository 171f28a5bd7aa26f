/*
 * Bookmarks fill the slots in order through m_next. Once m_next passes the last slot, add() packs
 * the used slots to the front before taking the next one, so freed slots are only reused then.
 */
#include "worksheet/gridbookmarks.h"

int GridBookmarks::add(db::Bookmark position)
{
    if (m_next > Slots) {
        // Example: all eight slots are used and then 3 and 5 are freed. The six used ones move to
        // slots 1 to 6, slots 7 and 8 are cleared, and m_next becomes 7.
        int kept = 0;
        for (const Slot& slot : std::array(m_slots)) {
            if (slot.used)
                m_slots[size_t(kept++)] = slot;
        }
        for (int i = kept; i < Slots; ++i)
            m_slots[size_t(i)].used = false;
        m_next = kept + 1;
        // Nothing was freed, so no slot is taken and m_next stays at 9, which repeats the
        // compaction on every later call.
        if (kept == Slots)
            return 0;
    }
    Slot& slot = m_slots[size_t(m_next - 1)];
    slot.used = true;
    slot.position = position;
    return m_next++;
}

void GridBookmarks::setName(int slot, const QString& name)
{
    if (slot >= 1 && slot <= Slots)
        m_slots[size_t(slot - 1)].name = name;
}

bool GridBookmarks::free(int slot)
{
    if (!isUsed(slot))
        return false;
    m_slots[size_t(slot - 1)].used = false;
    return true;
}

void GridBookmarks::clear()
{
    for (Slot& slot : m_slots) {
        slot.used = false;
        slot.position = 0;
    }
    m_next = 1;
}

bool GridBookmarks::anyUsed() const
{
    for (const Slot& slot : m_slots) {
        if (slot.used)
            return true;
    }
    return false;
}

QString GridBookmarks::caption(int slot) const
{
    return isUsed(slot) ? QString::number(slot) + u':' + at(slot).name : QString();
}

QStringList GridBookmarks::pickList() const
{
    QStringList lines{QString()};
    for (int slot = 1; slot <= Slots; ++slot)
        lines.append(isUsed(slot) ? caption(slot) : QString::number(slot) + QStringLiteral(":<NULL>"));
    return lines;
}

int GridBookmarks::slotOfCaption(const QString& caption)
{
    // A menu caption may carry an accelerator '&', which is removed before the number is read.
    const QString text = QString(caption).remove(u'&');
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0)
        return 0;
    bool ok = false;
    const int slot = text.left(colon).trimmed().toInt(&ok);
    return ok && slot >= 1 && slot <= Slots ? slot : 0;
}
