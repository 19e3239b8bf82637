// A list of listeners raised by a UI widget (a button's click, a slider's change, ...).
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform
{

using ListenerId = std::uint32_t;

// Listeners run in the order they were added. Adding or removing listeners while the event
// runs is safe: removed ones that have not run yet are skipped, added ones wait for the next
// raise. Listeners bound to a component are dropped once it is gone, and when the widget is
// copied with Instantiate, a listener bound to a component inside the copied tree calls that
// component's copy; wire prefabs with the bound forms. Plain function listeners are copied
// as they are.
template <class... Args> class UiEvent
{
public:
    UiEvent() = default;
    UiEvent(const UiEvent& other) : m_listeners(other.m_listeners), m_nextId(other.m_nextId) {}
    UiEvent& operator=(const UiEvent& other)
    {
        if (this != &other)
        {
            m_listeners = other.m_listeners;
            m_nextId = other.m_nextId;
        }
        return *this;
    }

    ListenerId AddListener(std::function<void(Args...)> fn)
    {
        Listener l;
        l.id = ++m_nextId;
        l.plain = std::move(fn);
        m_listeners.push_back(std::move(l));
        return m_nextId;
    }

    // Calls (target->*method)(args...) while target lives.
    template <class T> ListenerId AddListener(T* target, void (T::*method)(Args...))
    {
        static_assert(std::is_base_of_v<Component, T>, "UiEvent: a bound target must be a component");
        return AddBound(target,
                        [method](Component* c, Args... args) { (static_cast<T*>(c)->*method)(args...); });
    }

    // Calls fn(*target, args...) while target lives.
    template <class T, class F, class = std::enable_if_t<std::is_invocable_v<F&, T&, Args...>>>
    ListenerId AddListener(T* target, F fn)
    {
        static_assert(std::is_base_of_v<Component, T>, "UiEvent: a bound target must be a component");
        return AddBound(target, [fn = std::move(fn)](Component* c, Args... args) mutable
                        { fn(*static_cast<T*>(c), args...); });
    }

    void RemoveListener(ListenerId id)
    {
        for (Listener& l : m_listeners)
            if (l.id == id) l.removed = true;
        Compact();
    }

    void RemoveAllListeners()
    {
        for (Listener& l : m_listeners)
            l.removed = true;
        Compact();
    }

    // Listeners that are still wired (bound ones whose target is gone do not count).
    size_t ListenerCount() const
    {
        size_t n = 0;
        for (const Listener& l : m_listeners)
            n += (!l.removed && (l.plain || l.target.GetObject())) ? 1 : 0;
        return n;
    }

    void Invoke(Args... args)
    {
        ++m_depth;
        // Indexes, not iterators: listeners may add listeners.
        const size_t count = m_listeners.size();
        for (size_t i = 0; i < count && i < m_listeners.size(); ++i)
        {
            if (m_listeners[i].removed) continue;
            if (m_listeners[i].plain)
            {
                auto fn = m_listeners[i].plain; // the listener may remove itself while it runs
                fn(args...);
            }
            else if (Component* target = m_listeners[i].target.Get(); target && !target->IsDestroyPending())
            {
                auto fn = m_listeners[i].bound;
                fn(target, args...);
            }
            else
            {
                m_listeners[i].removed = true;
            }
        }
        --m_depth;
        Compact();
    }

private:
    struct Listener
    {
        ListenerId id = 0;
        std::function<void(Args...)> plain;
        Handle<Component> target;
        std::function<void(Component*, Args...)> bound;
        bool removed = false;
    };

    ListenerId AddBound(Component* target, std::function<void(Component*, Args...)> call)
    {
        Listener l;
        l.id = ++m_nextId;
        l.target = Handle<Component>(target);
        l.bound = std::move(call);
        m_listeners.push_back(std::move(l));
        return m_nextId;
    }

    void Compact()
    {
        if (m_depth > 0) return;
        std::erase_if(m_listeners, [](const Listener& l) { return l.removed; });
    }

    std::vector<Listener> m_listeners;
    ListenerId m_nextId = 0;
    int m_depth = 0;
};

} // namespace platform
