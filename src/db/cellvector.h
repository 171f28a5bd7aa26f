#pragma once
// The vector a result's cells live in. A large result holds hundreds of megabytes of cells; taking that
// memory in 4 KB pages costs a page fault each, which on a virtual machine can cost more than fetching
// the row. Buffers of 2 MB and more are therefore mapped on their own and offered to the kernel for huge
// pages; smaller ones come from the ordinary heap.
#include "db/value.h"

#include <cstddef>
#include <new>
#include <vector>

namespace db {

namespace largepages {
// Memory for `bytes`, from a mapping of its own when it is 2 MB or more; nullptr when none can be had.
// release() must be given the same size.
void* allocate(std::size_t bytes);
void release(void* memory, std::size_t bytes) noexcept;
} // namespace largepages

template <class T>
struct LargePageAllocator {
    using value_type = T;
    LargePageAllocator() noexcept = default;
    template <class U>
    LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        if (void* p = largepages::allocate(n * sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t n) noexcept { largepages::release(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const LargePageAllocator<U>&) const noexcept { return true; }
};

using CellVector = std::vector<Value, LargePageAllocator<Value>>;

} // namespace db
