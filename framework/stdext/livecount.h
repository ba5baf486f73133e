// Counts the live objects of one type, from any thread. A member of this type counts its owner
// without touching the owner's constructors, so a test can show that finished work frees what it
// held instead of keeping it until the process ends.
#pragma once

#include <atomic>
#include <cstdint>

namespace stdext {

template <typename T> class live_count
{
public:
    live_count() noexcept { s_live.fetch_add(1, std::memory_order_relaxed); }
    live_count(const live_count&) noexcept
        : live_count()
    { }
    live_count& operator=(const live_count&) noexcept = default;
    ~live_count() { s_live.fetch_sub(1, std::memory_order_relaxed); }

    static int64_t live() { return s_live.load(std::memory_order_relaxed); }

private:
    static inline std::atomic<int64_t> s_live { 0 };
};

} // namespace stdext
