/*
 * Keeps a collider's settings and passes each change on to the running PhysicsSystem, which builds
 * and holds the Box2D fixtures. The settings live in the component itself, so setters also work
 * before the first enable, and fixtures are built from the values of that moment. m_state links
 * the two sides: EnableCollider creates it, disabling keeps it and ReleaseCollider frees it. Size,
 * offset and point changes share MarkShapeDirty, while trigger, material and density each have a
 * narrower update.
 */
#include "platform/physics/Collider2D.h"

#include "platform/object/GameObject.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody2D.h"

#include <algorithm>
#include <cmath>

namespace platform
{

Collider2D::Collider2D(Shape shape) : m_shape(shape) {}

// m_state stays null in the copy, so it gets a shape and serial of its own when it is enabled.
Collider2D::Collider2D(const Collider2D& other)
    : Component(other), m_shape(other.m_shape), m_trigger(other.m_trigger), m_fitRect(other.m_fitRect),
      m_material(other.m_material), m_density(other.m_density), m_offset(other.m_offset)
{
}

// Releases only if OnDestroyed has not already done so, since PhysicsSystem holds raw pointers to
// m_state.
Collider2D::~Collider2D()
{
    if (m_state)
        if (PhysicsSystem* s = PhysicsSystem::Current()) s->ReleaseCollider(*this);
}

void Collider2D::OnEnabled()
{
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->EnableCollider(*this);
}

void Collider2D::OnDisabled()
{
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->DisableCollider(*this);
}

void Collider2D::OnDestroyed()
{
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->ReleaseCollider(*this);
}

// Without a body the flag simply stays set; RebuildFixtures clears it once the shape is attached.
void Collider2D::MarkShapeDirty()
{
    if (!m_state) return;
    m_state->dirty = true;
    if (m_state->body)
        if (PhysicsSystem* s = PhysicsSystem::Current()) s->RefreshGeometry(*m_state);
}

void Collider2D::SetTrigger(bool on)
{
    if (m_trigger == on) return;
    m_trigger = on;
    // A contact keeps the kind it started with; new fixtures end it and start the other kind.
    if (m_state && m_state->body)
        if (PhysicsSystem* s = PhysicsSystem::Current()) s->RebuildFixtures(*m_state);
}

void Collider2D::SetMaterial(const PhysicsMaterial2D& material)
{
    m_material = material;
    if (m_state)
        if (PhysicsSystem* s = PhysicsSystem::Current()) s->ApplyMaterial(*m_state);
}

// Negative densities become 0. Box2D does not recompute a body's mass when a fixture's density
// changes, so UpdateMass has to follow the loop.
void Collider2D::SetDensity(float density)
{
    m_density = std::max(density, 0.0f);
    if (!m_state || !m_state->body) return;
    for (b2Fixture* f : m_state->fixtures)
        f->SetDensity(m_density);
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->UpdateMass(*m_state->body);
}

void Collider2D::SetOffset(Vec2 offset)
{
    m_offset = offset;
    MarkShapeDirty();
}

void Collider2D::SetFitRect(bool on)
{
    m_fitRect = on;
    MarkShapeDirty();
}

Rigidbody2D* Collider2D::AttachedRigidbody() const
{
    if (m_state && m_state->body) return m_state->body->rigidbody;
    return Owner() ? Owner()->GetComponentInParent<Rigidbody2D>() : nullptr;
}

// A pair may be on record with a touching count of 0, so finding it is not enough.
bool Collider2D::IsTouching(const Collider2D& other) const
{
    PhysicsSystem* s = PhysicsSystem::Current();
    if (!s || !m_state || !other.m_state || !s->m_world) return false;
    auto& pairs = s->m_world->pairs;
    auto it = pairs.find(detail::PhysicsWorld::PairKey(m_state->serial, other.m_state->serial));
    return it != pairs.end() && it->second.touching > 0;
}

// Edge colliders never contain a point, as Box2D's edge shapes have no inside.
bool Collider2D::OverlapPoint(Vec2 worldPoint) const
{
    PhysicsSystem* s = PhysicsSystem::Current();
    if (!m_state || !s || !s->m_world) return false;
    s->SyncBodiesFromTransforms(); // as the queries do: transforms moved by code count
    for (const b2Fixture* f : m_state->fixtures)
        if (f->TestPoint(detail::ToB2(worldPoint))) return true;
    return false;
}

void CircleCollider2D::SetRadius(float radius)
{
    m_radius = std::fabs(radius);
    MarkShapeDirty();
}

void BoxCollider2D::SetSize(Vec2 size)
{
    m_size = {std::fabs(size.x), std::fabs(size.y)};
    MarkShapeDirty();
}

void EdgeCollider2D::SetPoints(std::vector<Vec2> points)
{
    m_points = std::move(points);
    MarkShapeDirty();
}

} // namespace platform
