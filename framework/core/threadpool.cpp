#include "threadpool.h"

#include <algorithm>

#include <framework/stdext/threadid.h>

ThreadPool g_threadPool(ThreadPool::threadCountFor(std::thread::hardware_concurrency()));

ThreadPool::ThreadPool(const size_t threadCount)
    : m_threadCount(std::max<size_t>(threadCount, 1))
{
    // The pool is built during static initialisation on the main thread: let that thread take its
    // number before the workers do.
    stdext::getThreadId();
    m_workers.reserve(m_threadCount);
    for (size_t i = 0; i < m_threadCount; ++i)
        m_workers.emplace_back([this] { workerLoop(); });
}

ThreadPool::~ThreadPool()
{
    terminate();
}

size_t ThreadPool::threadCountFor(const unsigned hardwareConcurrency)
{
    const auto count = static_cast<uint8_t>(hardwareConcurrency);
    const size_t threads = (count > 3 && count <= 128) ? count - 1u : 2u;
    return std::min<size_t>(threads, 12);
}

bool ThreadPool::push(std::function<void()>&& task)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_stopping)
            return false;
        m_tasks.push_back(std::move(task));
    }
    m_wakeUp.notify_one();
    return true;
}

void ThreadPool::workerLoop()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wakeUp.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty())
                return; // stopping and nothing left to run
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        try {
            task();
        } catch (...) {
            // A detached task has nobody to tell; submitted tasks keep theirs in the future.
        }
    }
}

bool ThreadPool::isWorkerThread() const
{
    const auto self = std::this_thread::get_id();
    const std::lock_guard lock(m_mutex);
    return std::any_of(m_workers.begin(), m_workers.end(), [self](const std::thread& t) { return t.get_id() == self; });
}

void ThreadPool::terminate()
{
    std::vector<std::thread> workers;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        workers.swap(m_workers);
    }
    m_wakeUp.notify_all();
    const auto self = std::this_thread::get_id();
    for (auto& worker : workers) {
        if (worker.get_id() == self)
            worker.detach(); // joining itself would throw; the worker ends when its task returns
        else if (worker.joinable())
            worker.join();
    }
}
