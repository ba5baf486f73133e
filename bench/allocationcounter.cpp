/*
 * Replaces the global allocation and deallocation operators so that each request adds one to a
 * single shared counter before memory is taken from the C heap. Plain forms go through one helper
 * and aligned forms through another. Both helpers throw on failure. Deletes are not counted, so a
 * caller measures a stretch of code by subtracting two readings.
 */
#include "allocationcounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Constant-initialised, so it is ready for allocations made by other files' static constructors.
std::atomic<uint64_t> s_allocations { 0 };

void* allocate(const std::size_t size)
{
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for exhaustion here, so zero bytes become
    // one.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// 40 bytes at alignment 32 become (40 + 31) / 32 * 32 = 64.
void* allocateAligned(const std::size_t size, const std::align_val_t alignment)
{
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    if (void* p = std::aligned_alloc(align, (size + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}

} // namespace

uint64_t bench::allocationCount()
{
    return s_allocations.load(std::memory_order_relaxed);
}

void* operator new(const std::size_t size)
{
    return allocate(size);
}
void* operator new[](const std::size_t size)
{
    return allocate(size);
}
void* operator new(const std::size_t size, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would end the program, so failure becomes null.
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](const std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(const std::size_t size, const std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
void* operator new[](const std::size_t size, const std::align_val_t alignment)
{
    return allocateAligned(size, alignment);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
