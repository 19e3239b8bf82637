// Base of every behaviour attached to a GameObject: lifecycle callbacks, timed calls, routines.
#pragma once

#include "platform/core/Object.h"
#include "platform/routine/Routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform
{

class GameObject;
class Collider2D;
struct Collision2D;

class Component : public Object
{
public:
    Component() = default;
    // A copy belongs to no object and has run no callback; Instantiate attaches it.
    Component(const Component& other) : Object(other), m_enabled(other.m_enabled) {}
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    // The object this component is attached to; never null while the component is alive.
    GameObject* Owner() const { return m_owner; }

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Enabled, and its object active in the hierarchy of a live scene.
    bool IsActiveAndEnabled() const;
    bool IsCreated() const { return m_created; }

    // Timed calls on game time; all are cancelled when the object becomes inactive.
    // A name identifies the call for CancelInvoke/IsInvoking (the same name may be pending twice).
    void Invoke(const std::string& name, float delay, std::function<void()> fn);
    void InvokeRepeating(const std::string& name, float delay, float interval, std::function<void()> fn);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;
    bool IsInvoking() const;

    // Routines run until they finish, are stopped, or the object becomes inactive. The body runs
    // at once up to its first wait. Starting on an inactive object logs a warning and does nothing.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

protected:
    friend class GameObject;
    friend class Engine;
    friend struct ComponentCalls;
    friend class ObjectCloner;
    friend struct ComponentKinds;

    // Callbacks, in the order the engine may call them.
    virtual void OnCreated() {} // first time the object is active with this component on it
    virtual void OnEnabled() {} // each time it becomes active and enabled
    virtual void OnStarted() {} // once, before the first OnFrame
    virtual void OnCollisionEnter(const Collision2D& collision) {} // first contact with another body
    virtual void OnCollisionExit(const Collision2D& collision) {}
    virtual void OnTriggerEnter(Collider2D& other) {}
    virtual void OnTriggerExit(Collider2D& other) {}
    virtual void OnDisabled() {}  // each time it stops being active and enabled
    virtual void OnDestroyed() {} // once, when destroyed (only if OnCreated ran)
    virtual void OnAppPause(bool paused) {}
    virtual void OnAppQuit() {}

private:
    // The per-frame callbacks: every frame, every frame after every OnFrame, every fixed physics
    // step (1/60 s of game time). Overrides may be public or protected; the base ones are private so
    // that no override calls them: reaching one tells the engine the component has none, and it
    // stops visiting the component for that callback.
    virtual void OnFrame() { m_without |= kWithoutFrame; }
    virtual void OnLateFrame() { m_without |= kWithoutLateFrame; }
    virtual void OnStep() { m_without |= kWithoutStep; }
    static constexpr std::uint8_t kWithoutFrame = 1, kWithoutLateFrame = 2, kWithoutStep = 4;

    using Cloner = std::unique_ptr<Component> (*)(const Component&);

    GameObject* m_owner = nullptr;
    Cloner m_cloner = nullptr;
    bool m_enabled = true;
    bool m_created = false;
    bool m_enabledCalled = false; // OnEnabled ran without a matching OnDisabled
    bool m_started = false;
    bool m_registered = false;
    size_t m_index = 0;         // position in the engine's component list
    size_t m_callIndex[3] = {}; // positions in the engine's frame, late-frame and step lists
    std::uint8_t m_without = 0; // kWithout* bits: per-frame callbacks it does not override
    mutable uint8_t m_kind = 0; // ui/ComponentKind's cached classification, 0 until first asked
};

} // namespace platform
