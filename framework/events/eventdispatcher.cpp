#include "eventdispatcher.h"

#include <exception>
#include <iterator>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <framework/core/logicthread.h>
#include <framework/stdext/threadid.h>

#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/core/stats.h>
#include <framework/core/threadpool.h>

EventDispatcher g_dispatcher(EventDispatcher::Kind::Main);
EventDispatcher g_renderDispatcher(EventDispatcher::Kind::Render);
EventDispatcher g_mapDispatcher(EventDispatcher::Kind::Map);

namespace {

inline void cpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

template <typename T> void appendMoving(std::vector<T>& to, std::vector<T>& from)
{
    // The longer storage is kept and only the shorter list is moved over.
    if (from.size() > to.size())
        to.swap(from);
    if (!from.empty()) {
        to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
        from.clear();
    }
}

} // namespace

void EventDispatcher::ThreadQueue::lock()
{
    while (locked.exchange(true, std::memory_order_acquire)) {
        while (locked.load(std::memory_order_relaxed))
            cpuPause();
    }
}

EventDispatcher::EventDispatcher(const Kind kind)
    : m_kind(kind)
{ }

EventDispatcher::~EventDispatcher()
{
    m_disabled.store(true);
    delete[] m_queues.exchange(nullptr);
}

void EventDispatcher::init()
{
    init(g_threadPool.get_thread_count());
}

void EventDispatcher::init(const size_t queueCount)
{
    // Queues are never freed while the dispatcher lives; a second start reuses them.
    if (!m_queues.load(std::memory_order_acquire)) {
        m_queueCount.store(std::max<size_t>(queueCount, 1), std::memory_order_relaxed);
        m_queues.store(new ThreadQueue[std::max<size_t>(queueCount, 1)], std::memory_order_release);
    }
    m_disabled.store(false, std::memory_order_release);
    // Work that other threads hand to the logic thread comes to the main dispatcher; a refused post
    // drops it.
    if (this == &g_dispatcher) {
        LogicThread::setPoster([this](LogicThread::Task&& task) {
            auto event = std::make_shared<Event>("Event", std::move(task));
            return post([&event](ThreadQueue& queue) { queue.events.push_back(std::move(event)); });
        });
    }
}

EventDispatcher::ThreadQueue* EventDispatcher::threadQueue() const
{
    ThreadQueue* const queues = m_queues.load(std::memory_order_acquire);
    if (!queues)
        return nullptr;
    const size_t index = static_cast<uint16_t>(stdext::getThreadId()) % m_queueCount.load(std::memory_order_relaxed);
    return &queues[index];
}

bool EventDispatcher::accepts() const
{
    if (m_disabled.load(std::memory_order_acquire))
        return false;
    const std::thread::id shutdownThread = m_shutdownThread.load(std::memory_order_acquire);
    return shutdownThread == std::thread::id() || shutdownThread == std::this_thread::get_id();
}

template <typename Push> bool EventDispatcher::post(Push&& push)
{
    if (!accepts())
        return false;
    ThreadQueue* const queue = threadQueue();
    if (!queue)
        return false;
    queue->lock();
    // Checked again under the lock: shutdown sets the flag and then takes every lock once, so a post
    // either lands before the queues are emptied or sees the flag.
    const bool accepted = accepts();
    if (accepted)
        push(*queue);
    queue->unlock();
    return accepted;
}

EventPtr EventDispatcher::addEventEx(const std::string_view name, Event::Callback&& callback)
{
    if (m_kind == Kind::Render && !m_disabled.load(std::memory_order_acquire) && stdext::isMainThread()) {
        // Already on the render thread: no reason to wait for its next frame.
        Event immediate(name, std::move(callback));
        runEvent(immediate);
        return std::make_shared<Event>(name, nullptr);
    }

    auto event = std::make_shared<Event>(name, std::move(callback));
    if (post([&event](ThreadQueue& queue) { queue.events.push_back(event); }))
        return event;
    return std::make_shared<Event>(name, nullptr);
}

ScheduledEventPtr EventDispatcher::scheduleEventEx(
    const std::string_view name, Event::Callback&& callback, const int delay)
{
    auto event = std::make_shared<ScheduledEvent>(name, std::move(callback), delay, 1);
    if (post([&event](ThreadQueue& queue) { queue.scheduledEvents.push_back(event); }))
        return event;
    return std::make_shared<ScheduledEvent>(name, nullptr, delay, 1);
}

ScheduledEventPtr EventDispatcher::cycleEventEx(
    const std::string_view name, Event::Callback&& callback, const int delay)
{
    auto event = std::make_shared<ScheduledEvent>(name, std::move(callback), delay, 0);
    if (post([&event](ThreadQueue& queue) { queue.scheduledEvents.push_back(event); }))
        return event;
    return std::make_shared<ScheduledEvent>(name, nullptr, delay, 0);
}

void EventDispatcher::deferEventEx(const std::string_view name, Event::Callback&& callback)
{
    Event event(name, std::move(callback));
    post([&event](ThreadQueue& queue) { queue.deferredEvents.push_back(std::move(event)); });
}

int EventDispatcher::statsType() const
{
    return m_kind == Kind::Main ? 1 : 2;
}

void EventDispatcher::poll()
{
    const AutoStat stat(statsType(), "PollDispatcher");
    mergeEvents();
    executeEvents();
    executeScheduledEvents();
    executeDeferredEvents();
}

void EventDispatcher::mergeEvents()
{
    ThreadQueue* const queues = m_queues.load(std::memory_order_acquire);
    if (!queues)
        return;
    const size_t count = m_queueCount.load(std::memory_order_relaxed);
    std::vector<ScheduledEventPtr> scheduled;
    for (size_t i = 0; i < count; ++i) {
        ThreadQueue& queue = queues[i];
        queue.lock();
        appendMoving(m_events, queue.events);
        scheduled.swap(queue.scheduledEvents);
        queue.unlock();
        // Sorted in outside the lock, in the queue's order, so that equal due times keep it.
        for (auto& event : scheduled) {
            const int64_t ticks = event->dueTicks();
            m_scheduledEvents.insert({ ticks, m_scheduledSequence++, std::move(event) });
        }
        scheduled.clear();
    }
}

void EventDispatcher::mergeDeferredEvents()
{
    ThreadQueue* const queues = m_queues.load(std::memory_order_acquire);
    if (!queues)
        return;
    const size_t count = m_queueCount.load(std::memory_order_relaxed);
    for (size_t i = 0; i < count; ++i) {
        ThreadQueue& queue = queues[i];
        queue.lock();
        appendMoving(m_deferredEvents, queue.deferredEvents);
        queue.unlock();
    }
}

void EventDispatcher::runEvent(Event& event)
{
    const AutoStat stat(3, event.getName());
    // A failing event must not take the rest of the poll with it.
    try {
        event.execute();
    } catch (const std::exception& e) {
        g_logger.error("Event '{}' failed: {}", event.getName(), e.what());
    } catch (...) {
        g_logger.error("Event '{}' failed with an unknown exception", event.getName());
    }
}

void EventDispatcher::executeEvents()
{
    // Events posted meanwhile go to the thread queues and wait for the next poll.
    for (const auto& event : m_events)
        runEvent(*event);
    m_events.clear();
}

void EventDispatcher::executeScheduledEvents()
{
    auto it = m_scheduledEvents.begin();
    for (; it != m_scheduledEvents.end(); ++it) {
        if (it->ticks - g_clock.millis() >= 1)
            break;
        const ScheduledEventPtr& event = it->event;
        runEvent(*event);
        // Back through the queue, so that a cyclic event runs at most once per poll, however late.
        if (event->nextCycle()) {
            if (ThreadQueue* const queue = threadQueue()) {
                queue->lock();
                queue->scheduledEvents.push_back(event);
                queue->unlock();
            }
        }
    }
    m_scheduledEvents.erase(m_scheduledEvents.begin(), it);
}

void EventDispatcher::executeDeferredEvents()
{
    // Deferred events posted by deferred events still run in this poll.
    do {
        for (auto& event : m_deferredEvents)
            runEvent(event);
        m_deferredEvents.clear();
        mergeDeferredEvents();
    } while (!m_deferredEvents.empty());
}

void EventDispatcher::shutdown()
{
    // From here on only this thread posts. Taking every lock once makes sure that a post from
    // another thread either is queued already or sees the change.
    m_shutdownThread.store(std::this_thread::get_id(), std::memory_order_seq_cst);
    if (ThreadQueue* const queues = m_queues.load(std::memory_order_acquire)) {
        const size_t count = m_queueCount.load(std::memory_order_relaxed);
        for (size_t i = 0; i < count; ++i) {
            queues[i].lock();
            queues[i].unlock();
        }
    }

    // Ready events, also those they post, still run.
    do {
        executeEvents();
        mergeEvents();
    } while (!m_events.empty());

    // Refuse every post before anything is dropped: what the dropped events hold may post again
    // while it is destroyed, and threads of other services may still be posting.
    m_disabled.store(true, std::memory_order_seq_cst);

    if (ThreadQueue* const queues = m_queues.load(std::memory_order_acquire)) {
        const size_t count = m_queueCount.load(std::memory_order_relaxed);
        for (size_t i = 0; i < count; ++i) {
            std::vector<EventPtr> events;
            std::vector<Event> deferredEvents;
            std::vector<ScheduledEventPtr> scheduledEvents;
            ThreadQueue& queue = queues[i];
            queue.lock();
            events.swap(queue.events);
            deferredEvents.swap(queue.deferredEvents);
            scheduledEvents.swap(queue.scheduledEvents);
            queue.unlock();
            // Destroyed here, outside the lock.
        }
    }
    m_scheduledEvents.clear();
    m_deferredEvents.clear();
    m_shutdownThread.store(std::thread::id(), std::memory_order_release);
}
