// Posting and polling of the event dispatcher beside the plain alternative it replaces: one queue
// under one mutex, shared by every posting thread. Both build the same shared event per post and
// are drained by one polling thread, so the difference is the queueing alone.
#include <framework/core/threadpool.h>
#include <framework/events/eventdispatcher.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The baseline: everything behind one std::mutex.
class MutexQueue
{
public:
    EventPtr addEvent(Event::Callback&& callback)
    {
        auto event = std::make_shared<Event>("Event", std::move(callback));
        const std::lock_guard lock(m_mutex);
        m_events.push_back(event);
        return event;
    }

    void poll()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_polling.swap(m_events);
        }
        for (const auto& event : m_polling)
            event->execute();
        m_polling.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<EventPtr> m_events;
    std::vector<EventPtr> m_polling;
};

// A polling thread that drains the queue while the benchmark threads post, as the logic task does.
template <typename Queue> class Drainer
{
public:
    explicit Drainer(Queue& queue)
        : m_queue(queue)
        , m_thread([this] { run(); })
    { }
    ~Drainer()
    {
        m_stop.store(true);
        m_thread.join();
        m_queue.poll();
    }

private:
    void run()
    {
        while (!m_stop.load(std::memory_order_relaxed))
            m_queue.poll();
    }

    Queue& m_queue;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

std::atomic<int64_t> counter { 0 };

template <typename Queue>
void postFromThreads(benchmark::State& state, Queue& queue, std::unique_ptr<Drainer<Queue>>& drainer)
{
    if (state.thread_index() == 0)
        drainer = std::make_unique<Drainer<Queue>>(queue);
    for (auto _ : state)
        benchmark::DoNotOptimize(queue.addEvent([] { counter.fetch_add(1, std::memory_order_relaxed); }));
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0)
        drainer.reset();
}

} // namespace

static void BM_DispatcherPost(benchmark::State& state)
{
    static EventDispatcher dispatcher(EventDispatcher::Kind::Main);
    static std::once_flag once;
    std::call_once(once, [] { dispatcher.init(); });
    static std::unique_ptr<Drainer<EventDispatcher>> drainer;
    postFromThreads(state, dispatcher, drainer);
}
BENCHMARK(BM_DispatcherPost)->Threads(1)->Threads(4)->Threads(12)->UseRealTime();

static void BM_MutexQueuePost(benchmark::State& state)
{
    static MutexQueue queue;
    static std::unique_ptr<Drainer<MutexQueue>> drainer;
    postFromThreads(state, queue, drainer);
}
BENCHMARK(BM_MutexQueuePost)->Threads(1)->Threads(4)->Threads(12)->UseRealTime();

// One poll of 10,000 ready events, posted beforehand from this thread.
template <typename Queue> void pollReady(benchmark::State& state, Queue& queue)
{
    constexpr int Events = 10'000;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < Events; ++i)
            queue.addEvent([] { counter.fetch_add(1, std::memory_order_relaxed); });
        state.ResumeTiming();
        queue.poll();
    }
    state.SetItemsProcessed(state.iterations() * Events);
}

static void BM_DispatcherPoll10k(benchmark::State& state)
{
    EventDispatcher dispatcher(EventDispatcher::Kind::Main);
    dispatcher.init();
    pollReady(state, dispatcher);
}
BENCHMARK(BM_DispatcherPoll10k);

static void BM_MutexQueuePoll10k(benchmark::State& state)
{
    MutexQueue queue;
    pollReady(state, queue);
}
BENCHMARK(BM_MutexQueuePoll10k);
