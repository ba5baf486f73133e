// Free lists of equal blocks for objects made and dropped by the thousand (the items and tiles of a map
// description, which cleans and refills every tile of the view). A dropped block goes back to its list
// and is handed out again before the system is asked; past a bounded number of spare blocks it goes back
// to the system, so a map that shrinks does not keep its peak. Any thread may take or give a block; each
// keeps a bounded number of the blocks it dropped for itself, which it takes and gives without a lock,
// and hands them to the others when it ends.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <thread>

namespace stdext {

template <std::size_t Size, std::size_t Align> class BlockPool
{
public:
    static void* take()
    {
        if constexpr (Enabled) {
            // The thread's own blocks first: no lock, and the block it dropped last is still in its cache.
            Cache& cache = s_cache;
            if (FreeBlock* block = cache.free) {
                cache.free = block->next;
                --cache.count;
                return block;
            }
            const Lock lock;
            if (FreeBlock* block = s_free) {
                s_free = block->next;
                --s_spare;
                return block;
            }
        }
        return ::operator new (BlockSize, std::align_val_t { BlockAlign });
    }

    static void give(void* pointer) noexcept
    {
        if constexpr (Enabled) {
            Cache& cache = s_cache;
            if (cache.count < CacheSize && !cache.closed) {
                if (cache.count == 0)
                    flushAtThreadExit();
                cache.free = ::new (pointer) FreeBlock { cache.free };
                ++cache.count;
                return;
            }
            giveShared(pointer);
            return;
        }
        ::operator delete (pointer, std::align_val_t { BlockAlign });
    }

private:
#ifdef __SANITIZE_ADDRESS__
    // The address checker sees a block used after it was dropped only when it goes back to the system.
    static constexpr bool Enabled = false;
#else
    static constexpr bool Enabled = true;
#endif
    struct FreeBlock
    {
        FreeBlock* next;
    };
    static constexpr std::size_t BlockSize = Size < sizeof(FreeBlock) ? sizeof(FreeBlock) : Size;
    static constexpr std::size_t BlockAlign = Align < alignof(FreeBlock) ? alignof(FreeBlock) : Align;
    // About the things of a few full views.
    static constexpr std::size_t MaxSpare = 16384;
    // About the things of one full view, kept by the thread that dropped them.
    static constexpr std::size_t CacheSize = 4096;

    // A thread's spare blocks. Trivially destroyed, so that a block dropped while the thread's other
    // objects are destroyed still finds it; closed once its blocks went to the shared list.
    struct Cache
    {
        FreeBlock* free;
        std::size_t count;
        bool closed;
    };
    // Hands a thread's spare blocks to the shared list when the thread ends.
    struct Flush
    {
        ~Flush()
        {
            Cache& cache = s_cache;
            cache.closed = true;
            while (FreeBlock* block = cache.free) {
                cache.free = block->next;
                giveShared(block);
            }
            cache.count = 0;
        }
    };
    static void flushAtThreadExit() noexcept
    {
        static thread_local Flush flush;
        (void)flush;
    }

    static void giveShared(void* pointer) noexcept
    {
        {
            const Lock lock;
            if (s_spare < MaxSpare) {
                s_free = ::new (pointer) FreeBlock { s_free };
                ++s_spare;
                return;
            }
        }
        ::operator delete (pointer, std::align_val_t { BlockAlign });
    }

    // A spin lock: a block is taken or given in a few instructions, far less than a mutex costs.
    class Lock
    {
    public:
        Lock()
        {
            while (s_locked.test_and_set(std::memory_order_acquire))
                std::this_thread::yield();
        }
        ~Lock() { s_locked.clear(std::memory_order_release); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
    };

    static inline std::atomic_flag s_locked = ATOMIC_FLAG_INIT;
    static inline FreeBlock* s_free = nullptr;
    static inline std::size_t s_spare = 0;
    static inline thread_local Cache s_cache {};
};

// The allocator of std::allocate_shared over a block pool: the object and its shared count share one
// pooled block.
template <typename T> class PoolAllocator
{
public:
    using value_type = T;

    PoolAllocator() = default;
    template <typename U> PoolAllocator(const PoolAllocator<U>&) noexcept { }

    T* allocate(const std::size_t n)
    {
        if (n != 1)
            return std::allocator<T>().allocate(n);
        return static_cast<T*>(BlockPool<sizeof(T), alignof(T)>::take());
    }

    void deallocate(T* pointer, const std::size_t n) noexcept
    {
        if (n != 1) {
            std::allocator<T>().deallocate(pointer, n);
            return;
        }
        BlockPool<sizeof(T), alignof(T)>::give(pointer);
    }

    template <typename U> bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
};

} // namespace stdext
