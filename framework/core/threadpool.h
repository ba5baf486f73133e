// The shared pool of worker threads, in two lanes. Frame work (the parts of the next frame that the
// logic task hands out: the light, the foreground map, the in-game interface) runs on workers of
// its own, so it never waits behind a background job (screenshots, texture preparation, path
// finding, sound loading, file watching), however many of those are queued or running. A task that
// runs for the whole program (the logic task) gets a thread of its own and takes no worker.
// Any thread queues tasks; each lane runs its tasks in queue order. The application's start-up
// starts the pool and its termination stops it; nothing runs before.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include <framework/stdext/exception.h>

class ThreadPool
{
public:
    // Workers of the frame lane: one for each part of a frame that a pass may hand out at once.
    static constexpr size_t FrameWorkerCount = 3;

    // A pool with no threads until start.
    ThreadPool() = default;
    // A pool started at once with this many background workers.
    explicit ThreadPool(size_t threadCount);
    ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Background workers for a processor count: one less than the processors between 4 and 128,
    // else 2; never more than 12.
    static size_t threadCountFor(unsigned hardwareConcurrency);

    // Starts the background workers (threadCountFor the machine when 0 is given) and the frame
    // workers. A stopped pool may be started again; starting a running pool changes nothing.
    void start(size_t threadCount = 0);
    bool isRunning() const;
    // The background workers of a running pool, else what start would make.
    size_t get_thread_count() const;

    // Background jobs. A detached task's exception is logged with the task's name; a submitted
    // task's result or exception is in its future.
    template <typename F> void detach_task(std::string_view name, F&& task)
    {
        push(Lane::Background, Task { std::string(name), std::function<void()>(std::forward<F>(task)) });
    }
    template <typename F, typename R = std::invoke_result_t<std::decay_t<F>>> std::future<R> submit_task(F&& task)
    {
        return submit(Lane::Background, std::forward<F>(task));
    }

    // Frame work: runs ahead of every background job, on the frame lane's own workers.
    template <typename F, typename R = std::invoke_result_t<std::decay_t<F>>> std::future<R> submit_frame_task(F&& task)
    {
        return submit(Lane::Frame, std::forward<F>(task));
    }

    // A task that runs until the program stops: a thread of its own, joined when the pool stops.
    std::future<void> submit_long_task(std::function<void()> task);

    // Runs what is queued, then stops and joins the threads. Tasks queued later are refused.
    // Called from one of the pool's threads (the process ends from inside a task), that thread is
    // left to end by itself.
    void terminate();

    // Whether the calling thread is one of the pool's threads (either lane or a long task).
    bool isWorkerThread() const;

private:
    enum class Lane : uint8_t
    {
        Frame,
        Background,
    };

    struct Task
    {
        std::string name; // for the log, when a detached task fails
        std::function<void()> run;
    };

    // Shared with the threads, so that a thread left running by a terminate from inside its own
    // task never touches a destroyed pool. A start after a terminate begins a new generation; the
    // threads of an older one end once their task returns.
    struct State
    {
        std::mutex mutex;
        std::condition_variable frameWakeUp;
        std::condition_variable backgroundWakeUp;
        std::deque<Task> frameTasks;
        std::deque<Task> backgroundTasks;
        std::vector<std::thread> threads;
        uint64_t generation { 0 };
        size_t backgroundWorkers { 0 };
        bool running { false };
    };

    template <typename F, typename R = std::invoke_result_t<std::decay_t<F>>> std::future<R> submit(Lane lane, F&& task)
    {
        auto packaged = std::make_shared<std::packaged_task<R()>>(std::forward<F>(task));
        std::future<R> result = packaged->get_future();
        if (!push(lane, Task { {}, [packaged] { (*packaged)(); } })) {
            // Nothing runs the task: the caller learns it from the future.
            std::promise<R> refused;
            refused.set_exception(std::make_exception_ptr(stdext::exception("the thread pool is stopped")));
            return refused.get_future();
        }
        return result;
    }

    bool push(Lane lane, Task&& task);
    static void workerLoop(const std::shared_ptr<State>& state, Lane lane, uint64_t generation);
    static void runTask(Task& task);

    const std::shared_ptr<State> m_state { std::make_shared<State>() };
};

// Started by the application's initialisation and stopped by its termination.
extern ThreadPool g_threadPool;
