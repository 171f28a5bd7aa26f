#pragma once
// Memory for the long texts of fetched rows. A result of a million rows holds a million texts too long to
// keep inside their values; taking each from the heap costs a call, a header and, for fresh memory, page
// faults. An arena carves them one after another out of pages of up to 2 MB instead. A page lives as long
// as one text in it does: values copied out of a result stay valid after the result and its arena are
// gone. One thread fills an arena at a time; the values may be copied and dropped on any thread.
#include <QtGlobal>
#include <atomic>
#include <cstddef>

namespace db {

class TextArena {
public:
    TextArena() = default;
    ~TextArena();
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;

    // Room for `bytes` bytes, aligned to 8, in the page being filled, with `offset` set to the room's
    // place in it (in units of 8 bytes, never 0); nullptr for a size better taken from the heap.
    void* allocate(std::size_t bytes, quint32& offset);

    // Lets go of room `offset` units into its page, given its start; the last one frees the page.
    static void release(void* room, quint32 offset) noexcept;

private:
    struct Page;
    static void unref(Page* page) noexcept;

    Page* m_page = nullptr;
    std::size_t m_used = 0;
    std::size_t m_nextSize = 0;
};

} // namespace db
