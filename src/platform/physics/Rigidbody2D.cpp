/*
 * Keeps a rigid body's settings in plain members and forwards them to its Box2D body once there is
 * one. A setter stores its value first, then either writes the Box2D body directly (velocity) or
 * hands the component or its body record to the current PhysicsSystem (type, mass, damping, pose).
 * The record m_body and the Box2D body inside it may each be null, so both are tested before use.
 * Angles are degrees in this interface and radians in Box2D.
 */
#include "platform/physics/Rigidbody2D.h"

#include "platform/object/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsSystem.h"

#include <algorithm>

namespace platform
{

using detail::FromB2;
using detail::ToB2;

namespace
{
constexpr float kMinMass = 1e-4f;
}

Rigidbody2D::Rigidbody2D() = default;

// Velocities come from the getters, not the stored fields, so copying a moving body takes its live
// motion. m_body stays null, so the copy never shares the source's Box2D body.
Rigidbody2D::Rigidbody2D(const Rigidbody2D& other)
    : Component(other), m_type(other.m_type), m_mass(other.m_mass), m_useAutoMass(other.m_useAutoMass),
      m_inertia(other.m_inertia), m_gravityScale(other.m_gravityScale),
      m_linearDamping(other.m_linearDamping), m_angularDamping(other.m_angularDamping),
      m_freezeRotation(other.m_freezeRotation), m_bullet(other.m_bullet), m_simulated(other.m_simulated),
      m_sleepingAllowed(other.m_sleepingAllowed), m_velocity(other.Velocity()),
      m_angularVelocity(other.AngularVelocity())
{
}

Rigidbody2D::~Rigidbody2D()
{
    // Covers a record that is still held at destruction. With no current system, just the
    // unique_ptr's own cleanup remains.
    if (m_body)
        if (PhysicsSystem* s = PhysicsSystem::Current()) s->DestroyBody(*this);
}

void Rigidbody2D::OnEnabled()
{
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->EnableBody(*this);
}

void Rigidbody2D::OnDisabled()
{
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->DisableBody(*this);
}

void Rigidbody2D::OnDestroyed()
{
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->DestroyBody(*this);
}

void Rigidbody2D::SetType(BodyType type)
{
    if (m_type == type) return;
    // Stored before the call because ApplyBodyType gets only the component and has no other way to
    // learn the new type.
    m_type = type;
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->ApplyBodyType(*this);
}

Vec2 Rigidbody2D::Velocity() const
{
    // Forces and steps change Box2D's velocity without passing through SetVelocity, so the live
    // value wins over the stored one.
    return m_body && m_body->body ? FromB2(m_body->body->GetLinearVelocity()) : m_velocity;
}

void Rigidbody2D::SetVelocity(Vec2 velocity)
{
    m_velocity = velocity;
    // Box2D ignores this on a static body, which therefore still reads zero, and wakes a sleeping
    // body when the velocity is not zero.
    if (m_body && m_body->body) m_body->body->SetLinearVelocity(ToB2(velocity));
}

float Rigidbody2D::AngularVelocity() const
{
    return m_body && m_body->body ? m_body->body->GetAngularVelocity() * kRad2Deg : m_angularVelocity;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond)
{
    m_angularVelocity = degreesPerSecond;
    if (m_body && m_body->body) m_body->body->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
}

void Rigidbody2D::AddForce(Vec2 force, ForceMode mode)
{
    // A force given while the body is out of the world is dropped, not saved for later.
    if (!IsInWorld()) return;
    // An impulse changes velocity at once; a force acts over the next step. On a 2 kg body, an
    // impulse of 6 adds 3 units/s, while a force of 6 over a 0.02 s step adds 0.06. The true
    // argument wakes the body, since Box2D ignores forces on a sleeping one.
    if (mode == ForceMode::Impulse)
        m_body->body->ApplyLinearImpulseToCenter(ToB2(force), true);
    else
        m_body->body->ApplyForceToCenter(ToB2(force), true);
}

void Rigidbody2D::AddForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode mode)
{
    if (!IsInWorld()) return;
    // A point away from the centre of mass also turns the body: a force of (0, 4) applied 0.5 to
    // the right of it gives a torque of 2, counter-clockwise.
    if (mode == ForceMode::Impulse)
        m_body->body->ApplyLinearImpulse(ToB2(force), ToB2(worldPoint), true);
    else
        m_body->body->ApplyForce(ToB2(force), ToB2(worldPoint), true);
}

void Rigidbody2D::AddTorque(float torque, ForceMode mode)
{
    if (!IsInWorld()) return;
    if (mode == ForceMode::Impulse)
        m_body->body->ApplyAngularImpulse(torque, true);
    else
        m_body->body->ApplyTorque(torque, true);
}

float Rigidbody2D::Mass() const
{
    if (!m_useAutoMass) return m_mass;
    // Auto mass is the sum over the shapes, so without a Box2D body there is nothing to weigh and
    // the answer is 0.
    if (!m_body || !m_body->body) return 0.0f;
    if (m_body->body->GetType() == b2_dynamicBody) return m_body->body->GetMass();
    // Box2D keeps no mass on other body types: add up what the shapes would weigh.
    float mass = 0.0f;
    for (const b2Fixture* f = m_body->body->GetFixtureList(); f; f = f->GetNext())
    {
        // Area times density for each fixture: two 1 x 2 boxes of density 3 give 6 + 6 = 12.
        b2MassData md;
        f->GetMassData(&md);
        mass += md.mass;
    }
    return mass;
}

void Rigidbody2D::SetMass(float kilograms)
{
    // The floor keeps a hand-set mass above zero. The value is stored even while auto mass is on,
    // and Mass() returns it once that is switched off.
    m_mass = std::max(kilograms, kMinMass);
    if (m_body && m_body->body)
        if (PhysicsSystem* s = PhysicsSystem::Current()) s->UpdateMass(*m_body);
}

void Rigidbody2D::SetUseAutoMass(bool on)
{
    if (m_useAutoMass == on) return;
    m_useAutoMass = on;
    if (m_body && m_body->body)
        if (PhysicsSystem* s = PhysicsSystem::Current()) s->UpdateMass(*m_body);
}

float Rigidbody2D::Inertia() const
{
    // For these cases the stored value is returned, and 0 there means that no inertia was set by
    // hand.
    if (!m_body || !m_body->body || m_body->body->GetType() != b2_dynamicBody) return m_inertia;
    const b2Body* b = m_body->body;
    // The parallel axis theorem moves the inertia to the centre of mass: 5 about the origin, with
    // mass 2 and the centre 1 unit away, gives 5 - 2 * 1 = 3. The max stops rounding from giving a
    // negative result.
    b2Vec2 c = b->GetLocalCenter();
    // Box2D reports it about the body origin.
    return std::max(0.0f, b->GetInertia() - b->GetMass() * b2Dot(c, c));
}

void Rigidbody2D::SetInertia(float inertia)
{
    // Zero stands for "compute from the shapes", so negative input ends up there too, and
    // ResetInertia relies on it.
    m_inertia = std::max(inertia, 0.0f);
    if (m_body && m_body->body)
        if (PhysicsSystem* s = PhysicsSystem::Current()) s->UpdateMass(*m_body);
}

void Rigidbody2D::ResetInertia()
{
    SetInertia(0.0f);
}

Vec2 Rigidbody2D::WorldCenterOfMass() const
{
    return m_body && m_body->body ? FromB2(m_body->body->GetWorldCenter()) : Position();
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_gravityScale = scale;
    // There is no body check here or in the other setters that call ApplyBodySettings, so it is
    // also reached by components without a body.
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->ApplyBodySettings(*this);
}

void Rigidbody2D::SetLinearDamping(float damping)
{
    m_linearDamping = std::max(damping, 0.0f);
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->ApplyBodySettings(*this);
}

void Rigidbody2D::SetAngularDamping(float damping)
{
    m_angularDamping = std::max(damping, 0.0f);
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->ApplyBodySettings(*this);
}

void Rigidbody2D::SetFreezeRotation(bool on)
{
    m_freezeRotation = on;
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->ApplyBodySettings(*this);
}

void Rigidbody2D::SetBullet(bool on)
{
    m_bullet = on;
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->ApplyBodySettings(*this);
}

void Rigidbody2D::SetSimulated(bool on)
{
    if (m_simulated == on) return;
    m_simulated = on;
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->ApplyBodyEnabled(*this);
}

void Rigidbody2D::SetSleepingAllowed(bool on)
{
    m_sleepingAllowed = on;
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->ApplyBodySettings(*this);
}

bool Rigidbody2D::IsSleeping() const
{
    return m_body && m_body->body && !m_body->body->IsAwake();
}

void Rigidbody2D::Sleep()
{
    // Box2D clears velocity and pending forces when it puts a body to sleep, so WakeUp does not
    // bring the old motion back.
    if (m_body && m_body->body) m_body->body->SetAwake(false);
}

void Rigidbody2D::WakeUp()
{
    if (m_body && m_body->body) m_body->body->SetAwake(true);
}

Vec2 Rigidbody2D::Position() const
{
    // A transform moved by code since the last step is where the body is about to be.
    if (!m_body || !m_body->body || Owner()->TransformVersion() != m_body->syncedVersion)
        return Owner()->Position().XY();
    return FromB2(m_body->body->GetPosition());
}

float Rigidbody2D::Rotation() const
{
    // Same rule as Position(): when the versions differ, the object's transform is newer than the
    // body's pose.
    if (!m_body || !m_body->body || Owner()->TransformVersion() != m_body->syncedVersion)
        return Owner()->RotationZ();
    return m_body->body->GetAngle() * kRad2Deg;
}

void Rigidbody2D::SetPosition(Vec2 position)
{
    GameObject* o = Owner();
    // The object moves first because TeleportBody is given no pose of its own. The object's z is
    // kept, as physics is flat.
    o->SetPosition({position.x, position.y, o->Position().z});
    if (m_body && m_body->body)
        if (PhysicsSystem* s = PhysicsSystem::Current()) s->TeleportBody(*m_body);
}

void Rigidbody2D::SetRotation(float degrees)
{
    Owner()->SetRotationZ(degrees);
    if (m_body && m_body->body)
        if (PhysicsSystem* s = PhysicsSystem::Current()) s->TeleportBody(*m_body);
}

void Rigidbody2D::MovePosition(Vec2 position)
{
    if (!IsInWorld() || m_type == BodyType::Static)
    {
        SetPosition(position);
        return;
    }
    // Only the target is noted here; a second call before the next step replaces it. Rotation has
    // its own flag, so both can be pending together.
    m_body->moveToPosition = true;
    m_body->moveTarget = ToB2(position);
}

void Rigidbody2D::MoveRotation(float degrees)
{
    if (!IsInWorld() || m_type == BodyType::Static)
    {
        SetRotation(degrees);
        return;
    }
    m_body->moveToAngle = true;
    m_body->moveAngle = degrees * kDeg2Rad;
}

std::vector<Collider2D*> Rigidbody2D::AttachedColliders() const
{
    // A separate list, so the caller may detach or destroy colliders while looping over it without
    // disturbing the loop.
    std::vector<Collider2D*> out;
    if (m_body)
        for (detail::PhysicsShape* shape : m_body->shapes)
            out.push_back(shape->collider);
    return out;
}

bool Rigidbody2D::IsInWorld() const
{
    // A body can exist yet be disabled. Velocity calls still reach it then, while forces and moves
    // that test this do not.
    return m_body && m_body->body && m_body->body->IsEnabled();
}

} // namespace platform
