// One worker thread for desktop calls that can stall a frame for milliseconds on a busy machine:
// a file replaced by a rename (the file system may flush it first), a program started (the
// caller waits until the child has exec'd). Tasks run in the order posted; the owner's thread
// never waits except in Drain.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform::sdk
{

class BackgroundQueue
{
public:
    BackgroundQueue() = default;
    // Runs what is still queued, then stops the thread.
    ~BackgroundQueue();
    BackgroundQueue(const BackgroundQueue&) = delete;
    BackgroundQueue& operator=(const BackgroundQueue&) = delete;

    // The thread starts with the first task.
    void Post(std::function<void()> task);
    // Blocks until every task posted so far has run (shutdown, tests).
    void Drain();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_tasks;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace platform::sdk
