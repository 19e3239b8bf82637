/*
 * Hands tasks to a single worker through a deque, with one mutex guarding the deque and both
 * flags. Post signals m_wake to get the worker going, and Run signals m_idle when the deque has
 * emptied, which is what Drain waits for.
 */
#include "platform/sdk/BackgroundQueue.h"

namespace platform::sdk
{

BackgroundQueue::~BackgroundQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void BackgroundQueue::Post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
        // Started under the lock, so two threads posting at once cannot both create the worker.
        if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_one();
}

void BackgroundQueue::Drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_tasks.empty() && !m_busy; });
}

void BackgroundQueue::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;)
    {
        m_wake.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
        if (m_tasks.empty()) return; // stopping, and nothing left
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        // Covers the time when the deque is already empty but its last task still runs; without it
        // Drain would return too soon. For the same reason a task must not call Drain, as it would
        // wait for itself.
        m_busy = true;
        // The lock is released so that Post does not wait for a slow task, and so that a task may
        // itself post another.
        lock.unlock();
        task();
        lock.lock();
        m_busy = false;
        if (m_tasks.empty()) m_idle.notify_all();
    }
}

} // namespace platform::sdk
