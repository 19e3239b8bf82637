// A Box2D body that moves its object: type, velocity, forces, mass and the simulation switches.
#pragma once

#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/physics/Physics.h"

#include <memory>
#include <vector>

namespace platform
{

namespace detail
{
struct PhysicsBody;
}

// The body follows its object's world transform: a transform moved by code (position, parent,
// tween) moves the body before the next step, and after each step the object takes the body's
// position and z rotation. Colliders on the object and on its children (down to the next
// Rigidbody2D) make up its shape. Settings made before the body exists are kept and applied
// when it is created, at the first activation. Deactivating the object (or disabling this
// component) takes the body out of the world; reactivating puts it back at the object's
// current transform, at rest.
class Rigidbody2D : public Component
{
public:
    Rigidbody2D();
    Rigidbody2D(const Rigidbody2D& other); // copies the settings, not the body
    ~Rigidbody2D() override;

    BodyType Type() const { return m_type; }
    void SetType(BodyType type);

    // --- motion (world units per second; angular in degrees per second, counter-clockwise)
    Vec2 Velocity() const;
    void SetVelocity(Vec2 velocity);
    float AngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    // Ignored by non-dynamic bodies and while the body is out of the world.
    void AddForce(Vec2 force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode mode = ForceMode::Force);
    // N·m, or N·m·s as an impulse: the angular speed changes by impulse / Inertia() rad/s.
    void AddTorque(float torque, ForceMode mode = ForceMode::Force);

    // --- mass. With auto mass off (the default) the body weighs Mass() kg whatever its
    // colliders, spread as their shapes and densities say; with it on, the colliders'
    // densities (kg/m²) decide.
    float Mass() const;
    void SetMass(float kilograms);
    bool UseAutoMass() const { return m_useAutoMass; }
    void SetUseAutoMass(bool on);
    // Rotational inertia about the centre of mass, kg·m²; computed from the shapes unless set.
    float Inertia() const;
    void SetInertia(float inertia);
    void ResetInertia();
    Vec2 WorldCenterOfMass() const;

    float GravityScale() const { return m_gravityScale; }
    void SetGravityScale(float scale);
    float LinearDamping() const { return m_linearDamping; }
    void SetLinearDamping(float damping); // 1/s
    float AngularDamping() const { return m_angularDamping; }
    void SetAngularDamping(float damping); // 1/s; rolling circles sleep only with some
    bool FreezeRotation() const { return m_freezeRotation; }
    void SetFreezeRotation(bool on);
    // Continuous collision against dynamic bodies too, for small fast pieces.
    bool IsBullet() const { return m_bullet; }
    void SetBullet(bool on);
    // Off: the body and its colliders leave the world, keeping velocity, until switched on.
    bool Simulated() const { return m_simulated; }
    void SetSimulated(bool on);

    bool SleepingAllowed() const { return m_sleepingAllowed; }
    void SetSleepingAllowed(bool on);
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    // --- pose (world). Setting teleports body and object at once.
    Vec2 Position() const;
    float Rotation() const; // degrees
    void SetPosition(Vec2 position);
    void SetRotation(float degrees);
    // Moves during the next step by a velocity that reaches the target (kinematic bodies
    // push what they meet); a static body is teleported.
    void MovePosition(Vec2 position);
    void MoveRotation(float degrees);

    // Colliders whose shapes are on this body now.
    std::vector<Collider2D*> AttachedColliders() const;
    // True while the body is in the world (created, active, enabled and simulated).
    bool IsInWorld() const;

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    friend class PhysicsSystem;

    BodyType m_type = BodyType::Dynamic;
    float m_mass = 1.0f;
    bool m_useAutoMass = false;
    float m_inertia = 0.0f; // > 0: set by hand
    float m_gravityScale = 1.0f;
    float m_linearDamping = 0.0f;
    float m_angularDamping = 0.05f;
    bool m_freezeRotation = false;
    bool m_bullet = false;
    bool m_simulated = true;
    bool m_sleepingAllowed = true;
    Vec2 m_velocity; // kept while there is no body
    float m_angularVelocity = 0.0f;

    std::unique_ptr<detail::PhysicsBody> m_body;
};

} // namespace platform
