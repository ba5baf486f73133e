// The shared pool of worker threads. Any thread queues tasks; they run in queue order on the
// workers. One mutex guards the queue and each new task wakes one idle worker.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include <framework/stdext/exception.h>

class ThreadPool
{
public:
    explicit ThreadPool(size_t threadCount);
    ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Worker count for a processor count: one less than the processors between 4 and 128, else 2;
    // never more than 12.
    static size_t threadCountFor(unsigned hardwareConcurrency);

    size_t get_thread_count() const { return m_threadCount; }

    // Queues a task whose result nobody waits for. An exception it throws is dropped.
    template <typename F> void detach_task(F&& task) { push(std::function<void()>(std::forward<F>(task))); }

    // Queues a task; the future gives its result or rethrows its exception.
    template <typename F, typename R = std::invoke_result_t<std::decay_t<F>>> std::future<R> submit_task(F&& task)
    {
        auto packaged = std::make_shared<std::packaged_task<R()>>(std::forward<F>(task));
        std::future<R> result = packaged->get_future();
        if (!push([packaged] { (*packaged)(); })) {
            // Nothing runs the task any more: the caller learns it from the future.
            std::promise<R> refused;
            refused.set_exception(std::make_exception_ptr(stdext::exception("the thread pool is stopped")));
            return refused.get_future();
        }
        return result;
    }

    // Runs what is queued, then stops and joins the workers. Tasks queued later are refused.
    // Called from a worker (the process ends from inside a task), that worker is left alone.
    void terminate();

    bool isWorkerThread() const;

private:
    // Shared with the workers, so that a worker left running by a terminate from inside its own
    // task never touches a destroyed pool.
    struct State
    {
        std::mutex mutex;
        std::condition_variable wakeUp;
        std::deque<std::function<void()>> tasks;
        std::vector<std::thread> workers;
        bool stopping { false };
    };

    bool push(std::function<void()>&& task);
    static void workerLoop(const std::shared_ptr<State>& state);

    const size_t m_threadCount;
    const std::shared_ptr<State> m_state;
};

// Created during static initialisation, before main; the application's terminate stops it.
extern ThreadPool g_threadPool;
