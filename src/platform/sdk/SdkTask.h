// The asynchronous result of an SDK call (the analytics service's tasks), continued on the main thread.
#pragma once

#include "platform/sdk/SdkDispatcher.h"

#include <cassert>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::sdk
{

enum class TaskStatus
{
    Running,
    RanToCompletion,
    Faulted,
    Canceled,
};

struct NoResult
{
};

// Shared by the SDK that completes it and every holder. Continuations are posted to the main-thread
// queue when the task ends (or at once when it has already ended): they never run inside the call
// that completed the task or added the continuation. The queue going away drops them.
template <class T = NoResult> class SdkTask
{
public:
    using Continuation = std::function<void(const SdkTask&)>;

    SdkTask() = default;

    // --- the SDK's side
    static SdkTask Make(std::weak_ptr<SdkDispatcher> dispatcher)
    {
        SdkTask task;
        task.m_state = std::make_shared<State>();
        task.m_state->dispatcher = std::move(dispatcher);
        return task;
    }
    void SetResult(T result)
    {
        if (!Valid() || IsCompleted()) return;
        m_state->result = std::move(result);
        Finish(TaskStatus::RanToCompletion);
    }
    void SetFaulted(std::string error)
    {
        if (!Valid() || IsCompleted()) return;
        m_state->error = std::move(error);
        Finish(TaskStatus::Faulted);
    }
    void SetCanceled()
    {
        if (!Valid() || IsCompleted()) return;
        Finish(TaskStatus::Canceled);
    }

    // --- the caller's side
    bool Valid() const { return static_cast<bool>(m_state); }
    TaskStatus Status() const { return m_state ? m_state->status : TaskStatus::Canceled; }
    // Ended in any way (completed, faulted or cancelled), as the service's task type has it.
    bool IsCompleted() const { return Status() != TaskStatus::Running; }
    bool IsCompletedSuccessfully() const { return Status() == TaskStatus::RanToCompletion; }
    bool IsFaulted() const { return Status() == TaskStatus::Faulted; }
    bool IsCanceled() const { return Status() == TaskStatus::Canceled; }
    // The result; meaningful only after a successful completion.
    const T& Result() const
    {
        assert(m_state && "SdkTask::Result on an empty task");
        return m_state->result;
    }
    // The fault's message; empty unless faulted.
    const std::string& Error() const
    {
        static const std::string none;
        return m_state ? m_state->error : none;
    }

    void ContinueWithOnMainThread(Continuation fn) const
    {
        if (!m_state) return;
        if (IsCompleted())
            PostContinuation(std::move(fn));
        else
            m_state->continuations.push_back(std::move(fn));
    }

private:
    struct State
    {
        TaskStatus status = TaskStatus::Running;
        T result{};
        std::string error;
        std::vector<Continuation> continuations;
        std::weak_ptr<SdkDispatcher> dispatcher;
    };

    void Finish(TaskStatus status)
    {
        m_state->status = status;
        auto continuations = std::move(m_state->continuations);
        m_state->continuations.clear();
        for (auto& fn : continuations)
            PostContinuation(std::move(fn));
    }
    void PostContinuation(Continuation fn) const
    {
        if (auto dispatcher = m_state->dispatcher.lock())
            dispatcher->Post([task = *this, fn = std::move(fn)] { fn(task); });
    }

    std::shared_ptr<State> m_state;
};

} // namespace platform::sdk
