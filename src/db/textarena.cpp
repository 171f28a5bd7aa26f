#include "db/textarena.h"

#include "db/cellvector.h"

#include <new>

namespace db {

namespace {
constexpr std::size_t FirstPage = std::size_t(64) << 10;
constexpr std::size_t LargestPage = std::size_t(2) << 20;
// Longer texts take the heap: a page keeps all of its memory while any one text in it lives.
constexpr std::size_t LargestText = LargestPage / 16;
static_assert(LargestText * 2 <= LargestPage, "a page grown for a text stays within the largest page");
constexpr std::size_t Unit = 8;
} // namespace

struct TextArena::Page {
    std::atomic<qint64> refs; // rooms alive, plus one while the arena fills the page
    std::size_t size;
};

TextArena::~TextArena()
{
    if (m_page)
        unref(m_page);
}

void* TextArena::allocate(std::size_t bytes, quint32& offset)
{
    bytes = (bytes + Unit - 1) / Unit * Unit;
    if (bytes > LargestText)
        return nullptr;
    if (!m_page || m_used + bytes > m_page->size) {
        const std::size_t header = (sizeof(Page) + Unit - 1) / Unit * Unit;
        // Pages grow from small, for the many results with few long texts; the first text may be
        // longer than a small page.
        m_nextSize = m_nextSize ? std::min(m_nextSize * 2, LargestPage) : FirstPage;
        while (m_nextSize < header + bytes)
            m_nextSize *= 2;
        void* memory = largepages::allocate(m_nextSize);
        if (!memory)
            return nullptr;
        if (m_page)
            unref(m_page);
        m_page = new (memory) Page{{1}, m_nextSize};
        m_used = header;
    }
    offset = quint32(m_used / Unit);
    void* room = reinterpret_cast<char*>(m_page) + m_used;
    m_used += bytes;
    m_page->refs.fetch_add(1, std::memory_order_relaxed);
    return room;
}

void TextArena::release(void* room, quint32 offset) noexcept
{
    unref(reinterpret_cast<Page*>(static_cast<char*>(room) - std::size_t(offset) * Unit));
}

void TextArena::unref(Page* page) noexcept
{
    if (page->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        const std::size_t size = page->size;
        page->~Page();
        largepages::release(page, size);
    }
}

} // namespace db
