#include "db/cellvector.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace db::largepages {

namespace {
// From this size a buffer gets a mapping of its own, in whole huge pages and aligned to one: the kernel
// backs only aligned stretches with huge pages.
constexpr std::size_t HugePage = std::size_t(2) << 20;

std::size_t mappedSize(std::size_t bytes)
{
    return (bytes + HugePage - 1) / HugePage * HugePage;
}
} // namespace

void* allocate(std::size_t bytes)
{
    if (bytes < HugePage)
        return std::malloc(bytes ? bytes : 1);
    const std::size_t size = mappedSize(bytes);
    void* p = mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (start + HugePage - 1) / HugePage * HugePage;
    if (aligned > start)
        munmap(p, aligned - start);
    if (const std::size_t tail = start + size + HugePage - (aligned + size))
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    // Only advice: without transparent huge pages the mapping works in small pages.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void release(void* memory, std::size_t bytes) noexcept
{
    if (!memory)
        return;
    if (bytes < HugePage)
        std::free(memory);
    else
        munmap(memory, mappedSize(bytes));
}

} // namespace db::largepages
