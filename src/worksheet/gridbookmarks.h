#pragma once
// The result grid's bookmarks: eight numbered slots, each a position in the worksheet's result, a name
// and a used flag, and the slot the next bookmark goes to. Every worksheet keeps its own table, since a
// position belongs to one result; running a statement forgets them all.
//
//     GridBookmarks marks;
//     int slot = marks.add(result.bookmark());      // 0: all eight in use
//     marks.setName(slot, "big order");
//     marks.slotOfCaption("2:big order");           // 2, from a menu item or a pick-list line
//     marks.pickList();                             // "", "1:first", "2:<NULL>", ...
#include "db/dataset.h"

#include <QString>
#include <QStringList>

#include <array>

class GridBookmarks {
public:
    static constexpr int Slots = 8;

    struct Slot {
        db::Bookmark position = 0;
        QString name;
        bool used = false;
    };

    // Takes the next slot for `position`, first closing up freed slots when the last one was taken
    // (the used ones keep their order in slots 1..k). Returns the slot's number, 0 when all are in use.
    int add(db::Bookmark position);
    void setName(int slot, const QString& name);
    // Clears the used flag; false for a slot not in use.
    bool free(int slot);
    // Forgets every bookmark: after a statement ran, and when the session changes.
    void clear();

    const Slot& at(int slot) const { return m_slots.at(size_t(slot - 1)); }
    bool isUsed(int slot) const { return slot >= 1 && slot <= Slots && at(slot).used; }
    bool anyUsed() const;
    int nextSlot() const { return m_next; }

    // n + ":" + name of a used slot, empty for a free one; what the main window's menus show.
    QString caption(int slot) const;
    // The pick list's lines: an empty line, then n + ":" + name, or n + ":<NULL>" for a free slot.
    QStringList pickList() const;
    // The slot a menu caption or pick-list line names (the number before the first ":"), or 0.
    static int slotOfCaption(const QString& caption);

private:
    std::array<Slot, Slots> m_slots{};
    int m_next = 1;
};
