/*
 * Checks how the pool allocator reuses memory, by comparing the addresses and values of the
 * objects placed in it. Each test makes Probe objects through make(), drops them and looks at what
 * the next ones get. The cases are reuse within one thread, four threads working at once, and a
 * thread that inherits the blocks of one that has ended.
 */
#include <framework/stdext/blockpool.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A type of its own, so that no other user of a pool of this size shares its blocks.
struct Probe
{
    explicit Probe(const uint64_t value)
        : value(value)
    { }
    ~Probe() { value = 0; }
    uint64_t value;
    std::array<uint8_t, 200> padding {};
};

// allocate_shared puts the object and its reference counts into one allocation, so dropping the
// last pointer returns a single block, and equal object addresses mean the same block.
std::shared_ptr<Probe> make(const uint64_t value)
{
    return std::allocate_shared<Probe>(stdext::PoolAllocator<Probe>(), value);
}

TEST(BlockPoolTest, ADroppedBlockIsHandedOutAgainBeforeTheSystemIsAsked)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address checker's build hands every block back to the system";
#else
    auto first = make(1);
    const void* block = first.get();
    // The block must be free before the second make(), or the two objects would live at once and
    // could not share an address.
    first.reset();
    const auto second = make(2);
    EXPECT_EQ(second.get(), block);
    EXPECT_EQ(second->value, 2u);
#endif
}

TEST(BlockPoolTest, ThreadsMakingAndDroppingAtOnceNeverShareABlock)
{
    // Atomic because all four threads may set it; it is checked once, after the joins.
    std::atomic<bool> broken { false };
    std::vector<std::thread> threads;
    for (uint64_t t = 1; t <= 4; ++t) {
        threads.emplace_back([t, &broken] {
            std::vector<std::shared_ptr<Probe>> held;
            for (uint64_t round = 0; round < 200; ++round) {
                // The value names its owner: i stays below 256 and round below 2^24, so the parts
                // never overlap. Thread 2, round 3, i 5 gives 0x200000305, and a block held twice
                // would show a foreign value.
                for (uint64_t i = 0; i < 50; ++i)
                    held.push_back(make(t << 32 | round << 8 | i));
                for (uint64_t i = 0; i < held.size(); ++i) {
                    if (held[i]->value != (t << 32 | round << 8 | i))
                        broken = true;
                }
                held.clear();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(broken);
}

// A thread keeps the blocks it dropped for itself; when it ends they go to the others, before the
// system is asked for new ones.
TEST(BlockPoolTest, AnEndedThreadsBlocksGoToTheOthers)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address checker's build hands every block back to the system";
#else
    constexpr size_t Count = 10;
    std::vector<const void*> dropped;
    std::thread([&] {
        std::vector<std::shared_ptr<Probe>> held;
        for (uint64_t i = 0; i < Count; ++i)
            held.push_back(make(i));
        for (const auto& probe : held)
            dropped.push_back(probe.get());
        // The join that follows matters: the second thread may start only when the first has ended
        // and passed its blocks on.
        held.clear();
    }).join();
    std::vector<const void*> taken;
    std::thread([&] {
        std::vector<std::shared_ptr<Probe>> held;
        for (uint64_t i = 0; i < Count; ++i)
            held.push_back(make(100 + i));
        // The addresses are read while all ten objects are alive, so they are ten different
        // blocks.
        for (const auto& probe : held)
            taken.push_back(probe.get());
    }).join();
    // The order in which blocks come back is not part of the promise, so both lists are sorted and
    // compared as sets.
    std::sort(dropped.begin(), dropped.end());
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, dropped);
#endif
}

} // namespace
