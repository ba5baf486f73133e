// Messages per second through g_logger: written on the logic thread itself, and handed over from
// worker threads to a logic thread that polls the main dispatcher. The console goes to /dev/null
// while the benchmarks run.
#include <framework/core/logger.h>
#include <framework/core/logicthread.h>
#include <framework/events/eventdispatcher.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Sends the standard output to /dev/null for its lifetime; the benchmark's own report is written
// before and after.
class SilencedStdout
{
public:
    SilencedStdout()
    {
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~SilencedStdout()
    {
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }

private:
    int m_saved;
};

// Every this many messages a poster queues a marker behind them; when it runs, they were written.
constexpr int64_t MarkerEvery = 256;
// Posters wait while more messages than this are still waiting for the logic thread.
constexpr int64_t MaxBacklog = 50'000;

std::atomic<int64_t> handedOver { 0 };
std::atomic<int64_t> written { 0 };

// The logic thread of the hand-over benchmark: it claims the logger's logic thread role and polls.
class LogicTask
{
public:
    LogicTask()
    {
        g_dispatcher.init();
        m_thread = std::thread([this] {
            LogicThread::claim();
            m_ready.store(true);
            while (!m_stop.load(std::memory_order_relaxed))
                g_dispatcher.poll();
            while (written.load() < handedOver.load())
                g_dispatcher.poll();
            LogicThread::release();
        });
        while (!m_ready.load())
            std::this_thread::yield();
    }
    ~LogicTask()
    {
        m_stop.store(true);
        m_thread.join();
    }

private:
    std::atomic<bool> m_ready { false };
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

} // namespace

static void BM_LoggerOnLogicThread(benchmark::State& state)
{
    const SilencedStdout silenced;
    int64_t i = 0;
    for (auto _ : state)
        g_logger.info("a message of the logic thread {}", ++i);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoggerOnLogicThread);

static void BM_LoggerOnLogicThreadWithFile(benchmark::State& state)
{
    const SilencedStdout silenced;
    const auto path = std::filesystem::temp_directory_path() / ("quarvel-bench-" + std::to_string(::getpid()) + ".log");
    g_logger.setLogFile(path.string());
    int64_t i = 0;
    for (auto _ : state)
        g_logger.info("a message of the logic thread {}", ++i);
    state.SetItemsProcessed(state.iterations());
    // The file sink stays with the logger; keep it on /dev/null from now on.
    g_logger.setLogFile("/dev/null");
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoggerOnLogicThreadWithFile);

static void BM_LoggerHandedOverFromWorkers(benchmark::State& state)
{
    static std::unique_ptr<SilencedStdout> silenced;
    static std::unique_ptr<LogicTask> logic;
    if (state.thread_index() == 0) {
        silenced = std::make_unique<SilencedStdout>();
        logic = std::make_unique<LogicTask>();
    }
    int64_t i = 0;
    for (auto _ : state) {
        g_logger.info("a message of a worker {}", ++i);
        if (i % MarkerEvery == 0) {
            handedOver.fetch_add(MarkerEvery);
            g_dispatcher.addEvent([] { written.fetch_add(MarkerEvery); });
            while (handedOver.load(std::memory_order_relaxed) - written.load(std::memory_order_relaxed) > MaxBacklog)
                std::this_thread::yield();
        }
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        logic.reset();
        silenced.reset();
    }
}
BENCHMARK(BM_LoggerHandedOverFromWorkers)->Threads(1)->Threads(4)->Threads(12)->UseRealTime();
