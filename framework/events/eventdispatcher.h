// Collects callbacks posted from any thread and runs them, in a fixed order, on the one thread that
// polls the dispatcher. Each posting thread appends to the queue picked by its thread number, under
// that queue's spin lock; the polling thread gathers the queues into its own lists.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include <absl/container/btree_set.h>

#include "event.h"
#include "scheduledevent.h"

class EventDispatcher
{
public:
    enum class Kind : uint8_t
    {
        Main, // g_dispatcher, polled by the logic task
        Render, // g_renderDispatcher, polled by the render (main) thread
        Map, // g_mapDispatcher
    };

    explicit EventDispatcher(Kind kind);
    ~EventDispatcher();

    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // One queue per thread of the shared pool. Until then posting is refused like after shutdown.
    void init();
    // The same with a chosen number of queues.
    void init(size_t queueCount);

    // Runs what is ready (also what that posts), drops scheduled and deferred events and refuses
    // every later post. Called when the dispatcher's work is over.
    void shutdown();

    // One round on the polling thread: ready events, due scheduled events, then deferred events.
    void poll();

    EventPtr addEvent(Event::Callback&& callback) { return addEventEx("Event", std::move(callback)); }
    EventPtr addEventEx(std::string_view name, Event::Callback&& callback);
    ScheduledEventPtr scheduleEvent(Event::Callback&& callback, const int delay)
    {
        return scheduleEventEx("ScheduledEvent", std::move(callback), delay);
    }
    ScheduledEventPtr scheduleEventEx(std::string_view name, Event::Callback&& callback, int delay);
    ScheduledEventPtr cycleEvent(Event::Callback&& callback, const int delay)
    {
        return cycleEventEx("CycleEvent", std::move(callback), delay);
    }
    ScheduledEventPtr cycleEventEx(std::string_view name, Event::Callback&& callback, int delay);
    void deferEvent(Event::Callback&& callback) { deferEventEx("DeferEvent", std::move(callback)); }
    void deferEventEx(std::string_view name, Event::Callback&& callback);

private:
    // The lists one group of posting threads appends to. The lock has a cache line of its own, and
    // queues never share a line, so threads on different queues do not slow each other.
    struct alignas(64) ThreadQueue
    {
        std::vector<EventPtr> events;
        std::vector<Event> deferredEvents;
        std::vector<ScheduledEventPtr> scheduledEvents;
        alignas(64) std::atomic<bool> locked { false };

        void lock();
        void unlock() { locked.store(false, std::memory_order_release); }
    };

    // Scheduled events ordered by due time; equal due times keep the order they arrived in.
    struct ScheduledEntry
    {
        int64_t ticks;
        uint64_t sequence;
        ScheduledEventPtr event;

        bool operator<(const ScheduledEntry& other) const
        {
            return ticks != other.ticks ? ticks < other.ticks : sequence < other.sequence;
        }
    };

    // The caller's queue, or null while the dispatcher has no queues.
    ThreadQueue* threadQueue() const;
    bool accepts() const;
    template <typename Push> bool post(Push&& push);

    void mergeEvents();
    void mergeDeferredEvents();
    void executeEvents();
    void executeScheduledEvents();
    void executeDeferredEvents();
    void runEvent(Event& event);
    int statsType() const;

    const Kind m_kind;
    std::atomic<bool> m_disabled { false };
    // While shutdown runs what is ready, only its own thread may still post; otherwise threads that
    // keep posting would keep it from ever finishing.
    std::atomic<std::thread::id> m_shutdownThread;

    // Published once by init and kept until the dispatcher is destroyed, so that a thread that
    // posts late never reaches freed storage.
    std::atomic<ThreadQueue*> m_queues { nullptr };
    std::atomic<size_t> m_queueCount { 0 };

    // Touched only by the polling thread.
    std::vector<EventPtr> m_events;
    std::vector<Event> m_deferredEvents;
    absl::btree_set<ScheduledEntry> m_scheduledEvents;
    uint64_t m_scheduledSequence { 0 };
};

extern EventDispatcher g_dispatcher;
extern EventDispatcher g_renderDispatcher;
extern EventDispatcher g_mapDispatcher;
