#include "threadpool.h"

#include <algorithm>

#include <framework/stdext/threadid.h>

ThreadPool g_threadPool(ThreadPool::threadCountFor(std::thread::hardware_concurrency()));

ThreadPool::ThreadPool(const size_t threadCount)
    : m_threadCount(std::max<size_t>(threadCount, 1))
    , m_state(std::make_shared<State>())
{
    // The pool is built during static initialisation on the main thread: let that thread take its
    // number before the workers do.
    stdext::getThreadId();
    const std::lock_guard lock(m_state->mutex);
    m_state->workers.reserve(m_threadCount);
    for (size_t i = 0; i < m_threadCount; ++i)
        m_state->workers.emplace_back([state = m_state] { workerLoop(state); });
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
        const std::lock_guard lock(m_state->mutex);
        if (m_state->stopping)
            return false;
        m_state->tasks.push_back(std::move(task));
    }
    m_state->wakeUp.notify_one();
    return true;
}

void ThreadPool::workerLoop(const std::shared_ptr<State>& state)
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(state->mutex);
            state->wakeUp.wait(lock, [&state] { return state->stopping || !state->tasks.empty(); });
            if (state->tasks.empty())
                return; // stopping and nothing left to run
            task = std::move(state->tasks.front());
            state->tasks.pop_front();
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
    const std::lock_guard lock(m_state->mutex);
    return std::any_of(
        m_state->workers.begin(), m_state->workers.end(), [self](const std::thread& t) { return t.get_id() == self; });
}

void ThreadPool::terminate()
{
    std::vector<std::thread> workers;
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
        workers.swap(m_state->workers);
    }
    m_state->wakeUp.notify_all();
    const auto self = std::this_thread::get_id();
    for (auto& worker : workers) {
        if (worker.get_id() == self)
            worker.detach(); // joining itself would throw; it ends when its task returns
        else if (worker.joinable())
            worker.join();
    }
}
