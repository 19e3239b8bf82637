// Callbacks of the outside services: an event the SDK raises, and RAII connections to it.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform::sdk
{

// Keeps a handler connected while it lives; destroying or Disconnect()ing it removes the handler.
// A connection may outlive its event (the SDK going away first): it then does nothing.
class SdkConnection
{
public:
    SdkConnection() = default;
    explicit SdkConnection(std::weak_ptr<bool> alive) : m_alive(std::move(alive)) {}
    SdkConnection(const SdkConnection&) = delete;
    SdkConnection& operator=(const SdkConnection&) = delete;
    SdkConnection(SdkConnection&& other) noexcept : m_alive(std::exchange(other.m_alive, {})) {}
    SdkConnection& operator=(SdkConnection&& other) noexcept
    {
        if (this != &other)
        {
            Disconnect();
            m_alive = std::exchange(other.m_alive, {});
        }
        return *this;
    }
    ~SdkConnection() { Disconnect(); }

    void Disconnect()
    {
        if (auto alive = m_alive.lock()) *alive = false;
        m_alive.reset();
    }
    bool Connected() const
    {
        auto alive = m_alive.lock();
        return alive && *alive;
    }

private:
    std::weak_ptr<bool> m_alive;
};

// Raised by the SDKs on the main thread only. Handlers may connect or disconnect handlers (their
// own included) while it is being raised: a handler connected during a raise first runs at the next.
template <class... Args> class SdkEvent
{
public:
    using Handler = std::function<void(Args...)>;

    [[nodiscard]] SdkConnection Connect(Handler handler)
    {
        auto alive = std::make_shared<bool>(true);
        m_slots.push_back({alive, std::make_shared<Handler>(std::move(handler))});
        return SdkConnection(alive);
    }

    template <class... CallArgs> void Emit(CallArgs&&... args) const
    {
        auto slots = m_slots; // a handler may change the list
        for (const Slot& slot : slots)
            if (*slot.alive) (*slot.handler)(args...);
        std::erase_if(m_slots, [](const Slot& s) { return !*s.alive; });
    }

    size_t ListenerCount() const
    {
        size_t n = 0;
        for (const Slot& slot : m_slots)
            n += *slot.alive ? 1 : 0;
        return n;
    }

private:
    struct Slot
    {
        std::shared_ptr<bool> alive;
        std::shared_ptr<Handler> handler;
    };
    mutable std::vector<Slot> m_slots;
};

} // namespace platform::sdk
