#include "logicthread.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {

std::atomic<std::thread::id> owner;

// The poster is replaced rarely and read on every hand-over; readers take a reference under the
// lock and call it outside, so a poster that is replaced meanwhile stays alive until they are done.
struct PosterSlot
{
    std::mutex mutex;
    std::shared_ptr<const LogicThread::Poster> poster;
};

PosterSlot& posterSlot()
{
    static PosterSlot slot;
    return slot;
}

} // namespace

void LogicThread::claim()
{
    owner.store(std::this_thread::get_id(), std::memory_order_release);
}

void LogicThread::release()
{
    owner.store(std::thread::id(), std::memory_order_release);
}

bool LogicThread::isClaimed()
{
    return owner.load(std::memory_order_acquire) != std::thread::id();
}

bool LogicThread::isCurrent()
{
    return owner.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void LogicThread::setPoster(Poster poster)
{
    auto shared = poster ? std::make_shared<const Poster>(std::move(poster)) : nullptr;
    PosterSlot& slot = posterSlot();
    const std::lock_guard lock(slot.mutex);
    slot.poster.swap(shared);
}

bool LogicThread::post(Task&& task)
{
    std::shared_ptr<const Poster> poster;
    {
        PosterSlot& slot = posterSlot();
        const std::lock_guard lock(slot.mutex);
        poster = slot.poster;
    }
    return poster && (*poster)(std::move(task));
}
