// Base of everything the engine can destroy, and the weak handles that read as none afterwards.
#pragma once

#include <cassert>
#include <memory>
#include <vector>

namespace platform
{

class Object;

namespace detail
{
// Shared between an object and every handle to it; cleared when the object is freed.
struct Anchor
{
    Object* object = nullptr;
};

// While an object tree is being copied, every handle copy-constructed lands here so that
// Instantiate can point handles inside the copied tree at the copies.
struct CloneScope;
extern thread_local CloneScope* t_cloneScope;
} // namespace detail

class Object
{
public:
    Object() : m_anchor(std::make_shared<detail::Anchor>(detail::Anchor{this})) {}
    // A copy is a new object: it gets its own anchor, never the original's.
    Object(const Object&) : m_anchor(std::make_shared<detail::Anchor>(detail::Anchor{this})) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() { m_anchor->object = nullptr; }

    // True from Destroy() until the object is freed at the end of the frame.
    bool IsDestroyPending() const { return m_destroyPending; }

    const std::shared_ptr<detail::Anchor>& Anchor() const { return m_anchor; }

protected:
    bool m_destroyPending = false;

private:
    std::shared_ptr<detail::Anchor> m_anchor;
    friend class Engine;
};

class HandleBase
{
public:
    HandleBase() = default;
    explicit HandleBase(const Object* object) : m_anchor(object ? object->Anchor() : nullptr) {}
    HandleBase(const HandleBase& other);
    HandleBase(HandleBase&&) noexcept = default;
    HandleBase& operator=(const HandleBase&) = default;
    HandleBase& operator=(HandleBase&&) noexcept = default;

    Object* GetObject() const { return m_anchor ? m_anchor->object : nullptr; }
    void Reset() { m_anchor.reset(); }
    void Retarget(const Object* object) { m_anchor = object ? object->Anchor() : nullptr; }

protected:
    std::shared_ptr<detail::Anchor> m_anchor;
};

// A weak reference to an Object subtype. Reads as none once the target has been freed.
template <class T> class Handle : public HandleBase
{
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(const T* object) : HandleBase(object) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other) : HandleBase(other.Get())
    {
    }

    T* Get() const { return static_cast<T*>(GetObject()); }
    T* operator->() const
    {
        T* p = Get();
        assert(p && "Handle: target is gone");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return GetObject() != nullptr; }
    bool operator==(const Handle& o) const { return GetObject() == o.GetObject(); }
    bool operator==(const T* p) const { return Get() == p; }
    bool operator==(std::nullptr_t) const { return GetObject() == nullptr; }
};

} // namespace platform
