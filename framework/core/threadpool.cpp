/*
 * Runs tasks on two lanes, frame and background, each with its own queue, condition variable and
 * workers, all behind one mutex. push queues a task and wakes a worker of its lane; workerLoop
 * takes tasks out and runs them unlocked. The pool and its workers share ownership of the state,
 * so a worker that outlives the pool still has valid queues. terminate stops the intake, lets the
 * lanes drain and joins the threads.
 */
#include "threadpool.h"

#include <algorithm>

#include "logger.h"

ThreadPool g_threadPool;

// Zero is raised to one here, because start takes zero to mean a count chosen from the hardware.
ThreadPool::ThreadPool(const size_t threadCount)
{
    start(std::max<size_t>(threadCount, 1));
}

ThreadPool::~ThreadPool()
{
    terminate();
}

// One less than the reported concurrency, at most 12: 8 gives 7 and 16 gives 12. A report of 0,
// meaning unknown, gives 2.
size_t ThreadPool::threadCountFor(const unsigned hardwareConcurrency)
{
    const auto count = static_cast<uint8_t>(hardwareConcurrency);
    const size_t threads = (count > 3 && count <= 128) ? count - 1u : 2u;
    return std::min<size_t>(threads, 12);
}

void ThreadPool::start(const size_t threadCount)
{
    const std::lock_guard lock(m_state->mutex);
    if (m_state->running)
        return;
    m_state->running = true;
    // Tells the workers of this start from one that an earlier terminate detached, which would
    // otherwise go on taking tasks beside the new ones.
    ++m_state->generation;
    m_state->backgroundWorkers = threadCount ? threadCount : threadCountFor(std::thread::hardware_concurrency());
    for (size_t i = 0; i < FrameWorkerCount; ++i)
        m_state->threads.emplace_back(
            [state = m_state, generation = m_state->generation] { workerLoop(state, Lane::Frame, generation); });
    for (size_t i = 0; i < m_state->backgroundWorkers; ++i)
        m_state->threads.emplace_back(
            [state = m_state, generation = m_state->generation] { workerLoop(state, Lane::Background, generation); });
}

bool ThreadPool::isRunning() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->running;
}

size_t ThreadPool::get_thread_count() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->running ? m_state->backgroundWorkers : threadCountFor(std::thread::hardware_concurrency());
}

bool ThreadPool::push(const Lane lane, Task&& task)
{
    {
        const std::lock_guard lock(m_state->mutex);
        if (!m_state->running)
            return false;
        (lane == Lane::Frame ? m_state->frameTasks : m_state->backgroundTasks).push_back(std::move(task));
    }
    (lane == Lane::Frame ? m_state->frameWakeUp : m_state->backgroundWakeUp).notify_one();
    return true;
}

std::future<void> ThreadPool::submit_long_task(std::function<void()> task)
{
    auto packaged = std::make_shared<std::packaged_task<void()>>(std::move(task));
    std::future<void> result = packaged->get_future();
    // Held until the thread is in the list, so terminate either finds it there and joins it or has
    // already made this call refuse.
    const std::lock_guard lock(m_state->mutex);
    if (!m_state->running) {
        std::promise<void> refused;
        refused.set_exception(std::make_exception_ptr(stdext::exception("the thread pool is stopped")));
        return refused.get_future();
    }
    m_state->threads.emplace_back([packaged] { (*packaged)(); });
    return result;
}

void ThreadPool::runTask(Task& task)
{
    // An exception that left a thread's function would end the whole program.
    try {
        task.run();
    } catch (const std::exception& e) {
        // Only detached tasks get here: a submitted task keeps its exception in its future.
        g_logger.error("Task '{}' of the thread pool failed: {}", task.name, e.what());
    } catch (...) {
        g_logger.error("Task '{}' of the thread pool failed", task.name);
    }
}

void ThreadPool::workerLoop(const std::shared_ptr<State>& state, const Lane lane, const uint64_t generation)
{
    std::deque<Task>& tasks = lane == Lane::Frame ? state->frameTasks : state->backgroundTasks;
    std::condition_variable& wakeUp = lane == Lane::Frame ? state->frameWakeUp : state->backgroundWakeUp;
    for (;;) {
        Task task;
        {
            std::unique_lock lock(state->mutex);
            // push refuses tasks once running is false, so the queue can only shrink and the
            // draining comes to an end.
            wakeUp.wait(lock, [&] { return !state->running || state->generation != generation || !tasks.empty(); });
            // A worker of a stopped pool drains its lane first; one of an older start just ends.
            if (state->generation != generation || tasks.empty())
                return;
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        runTask(task);
    }
}

bool ThreadPool::isWorkerThread() const
{
    const auto self = std::this_thread::get_id();
    const std::lock_guard lock(m_state->mutex);
    return std::any_of(
        m_state->threads.begin(), m_state->threads.end(), [self](const std::thread& t) { return t.get_id() == self; });
}

void ThreadPool::terminate()
{
    // The list is taken under the lock but joined outside it, because workers need the mutex to
    // leave their wait. A second call finds the list empty and has nothing to join.
    std::vector<std::thread> threads;
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->running = false;
        threads.swap(m_state->threads);
    }
    m_state->frameWakeUp.notify_all();
    m_state->backgroundWakeUp.notify_all();
    const auto self = std::this_thread::get_id();
    for (auto& thread : threads) {
        if (thread.get_id() == self)
            thread.detach(); // joining itself would throw; it ends when its task returns
        else if (thread.joinable())
            thread.join();
    }
}
