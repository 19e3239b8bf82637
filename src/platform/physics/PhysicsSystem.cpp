/*
 * Owns the Box2D world and keeps it in agreement with the game objects' transforms. A step pushes
 * moved transforms into the bodies, turns requested moves into velocities, runs Box2D, restores
 * those velocities, writes the new poses back and only then tells components about contacts.
 * Contacts are merely recorded while Box2D runs, because its world is locked then and callbacks
 * are free to change bodies or shut physics down. Version counters on transforms and layout show
 * which bodies and shapes are out of date, so a sync with nothing changed does little work.
 */
#include "platform/physics/PhysicsSystem.h"

#include "platform/object/ComponentCalls.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>

namespace platform
{

using detail::FromB2;
using detail::PhysicsBody;
using detail::PhysicsShape;
using detail::SafeLayer;
using detail::ToB2;
using detail::WorldPose;

namespace
{
// Set by the constructor and read through Current(); null when no system exists.
PhysicsSystem* g_physics = nullptr;
// Callbacks can cause new contact events without end, so delivery stops after this many rounds.
// Whatever is left stays in the events buffer for the next delivery.
constexpr int kMaxDeliveryRounds = 8;
} // namespace

namespace detail
{

// Box2D wants radians where the object gives degrees: 90 becomes about 1.5708. The z goes back to
// the caller, who must keep it to write a full position later.
void WorldPose(const GameObject& o, b2Vec2& position, float& angle, float& z)
{
    Vec3 p = o.Position();
    position.Set(p.x, p.y);
    z = p.z;
    angle = o.RotationZ() * kDeg2Rad;
}

// Registers itself with Box2D, which stores the plain pointers; the object must therefore stay at
// one address for as long as the world lives.
PhysicsWorld::PhysicsWorld(PhysicsSystem& owner) : system(owner), world(b2Vec2(0.0f, -9.81f))
{
    world.SetContactListener(this);
    world.SetContactFilter(this);
    events.reserve(64);
    delivering.reserve(64);
}

// Replaces Box2D's default filter, so category, mask and group bits on fixtures have no say here.
// Box2D asks only when a contact is created or flagged for filtering, which is why a change of
// layer or mask must be followed by Refilter.
bool PhysicsWorld::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    const PhysicsShape* a = ShapeOf(fixtureA);
    const PhysicsShape* b = ShapeOf(fixtureB);
    return a && b && system.LayersCollide(a->layer, b->layer);
}

// Counts Box2D contacts per pair of colliders and records an enter only when the count leaves 0.
// Two colliders that meet through three contacts count 1, 2, 3 and give one event; EndContact
// records the exit when the count is back at 0.
void PhysicsWorld::BeginContact(b2Contact* contact)
{
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    const PhysicsShape* sa = ShapeOf(fa);
    const PhysicsShape* sb = ShapeOf(fb);
    if (!sa || !sb || !sa->collider || !sb->collider) return;
    std::uint64_t key = PairKey(sa->serial, sb->serial);
    PairState& pair = pairs[key];
    if (pair.touching++ > 0) return; // another child contact of a pair that already touches
    // exitIndex is only meaningful for the step that set it, since delivery swaps the events
    // buffer away. The generation check keeps an old index from cancelling some unrelated event.
    if (inStep && pair.exitIndex >= 0 && pair.exitGeneration == generation)
    {
        // Ended and began again inside one step: for the components it never stopped touching.
        events[static_cast<size_t>(pair.exitIndex)].kind = ContactEvent::Kind::None;
        // The new begin is dropped along with the exit, so components hear of neither.
        pair.exitIndex = -1;
        return;
    }
    bool trigger = fa->IsSensor() || fb->IsSensor();
    ContactEvent& e = events.emplace_back();
    e.kind = trigger ? ContactEvent::Kind::TriggerEnter : ContactEvent::Kind::CollisionEnter;
    e.a = sa->collider;
    e.b = sb->collider;
    e.pair = key;
    e.pointCount = 0;
    b2Body* ba = fa->GetBody();
    b2Body* bb = fb->GetBody();
    // Sensors produce no manifold, so a trigger's relative velocity is taken at B's centre of
    // mass. A collision uses its first contact point, where spin counts as well.
    b2Vec2 at = bb->GetWorldCenter();
    if (!trigger)
    {
        // The manifold is only valid now, inside the callback.
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        e.pointCount = std::clamp(contact->GetManifold()->pointCount, 0, b2_maxManifoldPoints);
        for (int i = 0; i < e.pointCount; ++i)
        {
            e.points[i] = wm.points[i];
            e.separations[i] = wm.separations[i];
        }
        e.normal = wm.normal;
        if (e.pointCount > 0) at = e.points[0];
    }
    // Box2D begins a contact before it solves it, so this is the velocity of approach and not of
    // the rebound.
    e.relativeVelocity = bb->GetLinearVelocityFromWorldPoint(at) - ba->GetLinearVelocityFromWorldPoint(at);
}

void PhysicsWorld::EndContact(b2Contact* contact)
{
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    const PhysicsShape* sa = ShapeOf(fa);
    const PhysicsShape* sb = ShapeOf(fb);
    if (!sa || !sb || !sa->collider || !sb->collider) return;
    auto it = pairs.find(PairKey(sa->serial, sb->serial));
    // An end whose begin was never counted is ignored; otherwise the count would go below 0 and
    // the next begin would be missed. The lookup uses find so that it creates no entry.
    if (it == pairs.end() || it->second.touching <= 0) return;
    if (--it->second.touching > 0) return;
    // Also reached while a body or fixture is being destroyed: the colliders are still alive
    // here, but only handles are kept, and delivery checks them.
    bool trigger = fa->IsSensor() || fb->IsSensor();
    // Only an end inside a step may be taken back by a begin in the same step; one made by code
    // (a collider disabled, a body removed) is reported even if the pair touches again.
    it->second.exitIndex = inStep ? static_cast<int>(events.size()) : -1;
    // The pair's entry stays in the map for now, as a begin in the same step needs it to find this
    // exit. DeliverContacts erases it afterwards.
    it->second.exitGeneration = generation;
    ContactEvent& e = events.emplace_back();
    e.kind = trigger ? ContactEvent::Kind::TriggerExit : ContactEvent::Kind::CollisionExit;
    e.a = sa->collider;
    e.b = sb->collider;
    e.pair = it->first;
    e.pointCount = 0;
    // No contact points exist any more, so an exit carries a zero normal and the plain difference
    // of the bodies' linear velocities.
    e.normal.SetZero();
    e.relativeVelocity = fb->GetBody()->GetLinearVelocity() - fa->GetBody()->GetLinearVelocity();
}

} // namespace detail

// ---------------------------------------------------------------------------------------------
// The system

PhysicsSystem::PhysicsSystem() : m_world(std::make_unique<detail::PhysicsWorld>(*this))
{
    assert(!g_physics && "PhysicsSystem: only one may exist at a time");
    g_physics = this;
    // Every layer collides with every other until IgnoreLayerCollision clears bits.
    std::fill(std::begin(m_layerMasks), std::end(m_layerMasks), Physics2D::kAllLayers);
}

PhysicsSystem::~PhysicsSystem()
{
    // Bodies and shapes hold raw Box2D pointers that die with the world, so they are cleared
    // before it goes.
    DetachAll();
    m_world.reset();
    if (g_physics == this) g_physics = nullptr;
}

PhysicsSystem* PhysicsSystem::Current()
{
    return g_physics;
}

void PhysicsSystem::OnShutdown()
{
    // Scenes are unloaded by now, so this normally finds nothing attached.
    DetachAll();
    // From here on m_world is null, and this can happen inside a contact callback; code that runs
    // after a callback has to test it again.
    m_world.reset();
}

// Forgets all bodies and shapes without destroying anything in Box2D; the callers free the world
// right after. Recorded events and pair counts are dropped too, so no exits are delivered for
// contacts that were still touching.
void PhysicsSystem::DetachAll()
{
    for (PhysicsBody* body : m_bodies)
    {
        body->body = nullptr;
        body->shapes.clear();
    }
    for (PhysicsShape* shape : m_shapes)
    {
        shape->fixtures.clear();
        shape->body = nullptr;
        // The shape has left m_shapes, so its stored index no longer means anything.
        shape->registered = false;
    }
    m_bodies.clear();
    m_shapes.clear();
    if (m_world)
    {
        m_world->events.clear();
        m_world->delivering.clear();
        m_world->pairs.clear();
    }
}

int PhysicsSystem::BodyCount() const
{
    // Includes the static bodies made for colliders that have no Rigidbody2D.
    return m_world ? m_world->world.GetBodyCount() : 0;
}

// --- settings

Vec2 PhysicsSystem::Gravity() const
{
    return m_world ? FromB2(m_world->world.GetGravity()) : Vec2{};
}

void PhysicsSystem::SetGravity(Vec2 gravity)
{
    if (!m_world) return;
    m_world->world.SetGravity(ToB2(gravity));
    // Box2D does not apply gravity to sleeping bodies, so one at rest would ignore the new value
    // until something else woke it.
    for (PhysicsBody* body : m_bodies)
        if (body->body && body->body->GetType() == b2_dynamicBody) body->body->SetAwake(true);
}

void PhysicsSystem::SetIterations(int velocityIterations, int positionIterations)
{
    // Values below 1 are raised to 1, so (0, 3) is stored as 1 and 3.
    m_velocityIterations = std::max(1, velocityIterations);
    m_positionIterations = std::max(1, positionIterations);
}

// Out-of-range layers are clamped, so -2 is treated as 0. One lookup is enough because
// IgnoreLayerCollision keeps the masks symmetric.
bool PhysicsSystem::LayersCollide(int layerA, int layerB) const
{
    return (m_layerMasks[SafeLayer(layerA)] & LayerBit(SafeLayer(layerB))) != 0;
}

// Ignoring layers 3 and 5 clears bit 5 in mask 3 and bit 3 in mask 5; both must change together,
// since LayersCollide reads only one of them. Unlike the getters, this rejects bad layers instead
// of clamping them, so a wrong number cannot alter layer 0 or 31.
void PhysicsSystem::IgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    if (layerA < 0 || layerA >= Physics2D::kLayerCount || layerB < 0 || layerB >= Physics2D::kLayerCount)
    {
        assert(false && "IgnoreLayerCollision: layers are 0..31");
        return;
    }
    // The pair is already in the wanted state, so the walk over all shapes is saved.
    if (LayersCollide(layerA, layerB) != ignore) return;
    auto set = [ignore](std::uint32_t& mask, int layer)
    { mask = ignore ? (mask & ~LayerBit(layer)) : (mask | LayerBit(layer)); };
    set(m_layerMasks[layerA], layerB);
    set(m_layerMasks[layerB], layerA);
    // Contacts that already exist were filtered under the old masks, so shapes on either layer
    // need filtering again.
    for (PhysicsShape* shape : m_shapes)
        if (shape->layer == layerA || shape->layer == layerB) Refilter(*shape);
}

bool PhysicsSystem::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    return !LayersCollide(layerA, layerB);
}

std::uint32_t PhysicsSystem::GetLayerCollisionMask(int layer) const
{
    return m_layerMasks[SafeLayer(layer)];
}

// --- stepping

void PhysicsSystem::OnFixedStep(float dt)
{
    // With automatic simulation off, the world advances only through direct calls to Simulate.
    if (m_autoSimulation) Simulate(dt);
}

void PhysicsSystem::Simulate(float dt)
{
    // The negated test also refuses a NaN step. PrepareMoves divides by dt, so it must be
    // positive.
    if (!m_world || !(dt > 0.0f)) return;
    // Must come before PrepareMoves, which measures the way to the target from the body's current
    // position.
    SyncBodiesFromTransforms();
    PrepareMoves(dt);
    // A new generation makes exit indices from earlier steps invalid, so BeginContact cancels only
    // exits of this step.
    ++m_world->generation;
    m_world->inStep = true;
    const auto start = std::chrono::steady_clock::now();
    m_world->world.Step(dt, m_velocityIterations, m_positionIterations);
    // Adds up the time spent in Box2D alone; syncing and contact delivery are not counted.
    m_stepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Cleared before delivery, so that an exit caused by a callback is never cancelled by a later
    // begin.
    m_world->inStep = false;
    // Velocities and transforms are both settled before delivery, so callbacks see the state after
    // the step.
    FinishMoves();
    SyncTransformsFromBodies();
    DeliverContacts();
}

// Brings Box2D up to date with changes made by code: bodies first, then each shape's layer,
// attachment and geometry. The epoch and layout counters tell whether anything moved at all, and
// the per-object versions then pick out what did.
void PhysicsSystem::SyncBodiesFromTransforms()
{
    const std::uint64_t layout = RectTransform::LayoutGeneration();
    const bool layoutChanged = layout != m_syncedLayout;
    // Every query syncs first, and a frame makes several: when no transform has changed since the
    // last sync, only layers and colliders changed in place can need work.
    const bool still = !layoutChanged && GameObject::TransformEpoch() == m_syncedEpoch;
    if (!still)
        for (PhysicsBody* body : m_bodies)
            if (body->body && body->owner->TransformVersion() != body->syncedVersion) TeleportBody(*body);
    for (size_t i = 0; i < m_shapes.size(); ++i)
    {
        PhysicsShape& shape = *m_shapes[i];
        GameObject* o = shape.collider->Owner();
        // The layer is a plain field, so it is compared on every sync, even when no transform has
        // changed.
        if (SafeLayer(o->layer) != shape.layer)
        {
            shape.layer = SafeLayer(o->layer);
            Refilter(shape);
        }
        if (still)
        {
            if (shape.dirty && shape.body) RefreshGeometry(shape);
            continue;
        }
        bool moved = o->TransformVersion() != shape.seenVersion;
        if (moved) RefreshAttachment(shape); // a new parent may mean another body
        if (!shape.body)
        {
            // Nothing to fit while the shape has no body. Noting the version keeps the attachment
            // from being looked up again until the object changes.
            shape.seenVersion = o->TransformVersion();
            continue;
        }
        // A rect's size walks its parents; it can only have changed when some rect's layout did.
        bool resized = false;
        // Comparing sizes is the costly test, so it runs only when no other reason already forces
        // a refresh.
        if (layoutChanged && !moved && !shape.dirty && shape.collider->m_fitRect && o->Rect())
            resized = o->Rect()->Size() != shape.rectSize;
        if (moved || resized || shape.dirty) RefreshGeometry(shape);
    }
    // Remembered for the next call, which takes the short path as long as both counters stay the
    // same.
    m_syncedLayout = layout;
    m_syncedEpoch = GameObject::TransformEpoch();
}

// Writes simulated poses back to the objects. Static and disabled bodies are skipped, as the step
// does not move them.
void PhysicsSystem::SyncTransformsFromBodies()
{
    for (PhysicsBody* pb : m_bodies)
    {
        b2Body* b = pb->body;
        // Asleep bodies are compared too: Box2D puts a body to sleep in the step that moved it last.
        if (!b || b->GetType() == b2_staticBody || !b->IsEnabled()) continue;
        const b2Vec2& p = b->GetPosition();
        float angle = b->GetAngle();
        // Exact comparison is intended: a body that Box2D left alone still has the very values
        // stored at the last write or teleport. Position and rotation are tested apart, so a body
        // that only slid does not have its rotation rewritten.
        bool moved = p != pb->writtenPosition;
        bool turned = angle != pb->writtenAngle;
        if (!moved && !turned) continue;
        GameObject* o = pb->owner;
        if (moved && turned)
            o->SetPositionAndRotationZ({p.x, p.y, pb->worldZ}, angle * kRad2Deg);
        else if (moved)
            o->SetPosition({p.x, p.y, pb->worldZ});
        else
            o->SetRotationZ(angle * kRad2Deg);
        pb->writtenPosition = p;
        pb->writtenAngle = angle;
        // The write above changed the transform's version. Taking the new one marks it as our own
        // change; otherwise the next sync would treat it as a move by code and teleport the body.
        pb->syncedVersion = o->TransformVersion();
        // The shapes moved with their body; their frames in it did not change.
        for (PhysicsShape* shape : pb->shapes)
            shape->seenVersion = shape->collider->Owner()->TransformVersion();
    }
}

// Puts the body at its owner's pose without sweeping the path between; its velocity is kept. It
// has to run outside the step, because Box2D refuses SetTransform while the world is locked.
void PhysicsSystem::TeleportBody(PhysicsBody& pb)
{
    b2Vec2 p;
    float angle = 0.0f;
    WorldPose(*pb.owner, p, angle, pb.worldZ);
    pb.body->SetTransform(p, angle);
    // A sleeping body could otherwise hang where it was put, with no ground under it.
    if (pb.body->GetType() != b2_staticBody) pb.body->SetAwake(true);
    // Read back from the body rather than copied from p and angle, so that
    // SyncTransformsFromBodies compares like with like.
    pb.writtenPosition = pb.body->GetPosition();
    pb.writtenAngle = pb.body->GetAngle();
    pb.syncedVersion = pb.owner->TransformVersion();
}

// Turns a requested move into the velocity that covers it in one step: from (2, 0) to (3, 0) with
// dt 0.02 is (50, 0). The body thus travels through the solver and can push others, and contacts
// may stop a dynamic body short of the target.
void PhysicsSystem::PrepareMoves(float dt)
{
    for (PhysicsBody* pb : m_bodies)
    {
        if (!pb->moveToPosition && !pb->moveToAngle) continue;
        b2Body* b = pb->body;
        // A request to a missing or disabled body is dropped, not kept until the body is enabled.
        if (!b || !b->IsEnabled())
        {
            pb->moveToPosition = pb->moveToAngle = false;
            continue;
        }
        // Both velocities are saved even if only one is replaced, and FinishMoves puts both back.
        pb->savedVelocity = b->GetLinearVelocity();
        pb->savedAngularVelocity = b->GetAngularVelocity();
        pb->restoreVelocity = true;
        if (pb->moveToPosition) b->SetLinearVelocity((1.0f / dt) * (pb->moveTarget - b->GetPosition()));
        if (pb->moveToAngle) b->SetAngularVelocity((pb->moveAngle - b->GetAngle()) / dt);
        b->SetAwake(true);
        pb->moveToPosition = pb->moveToAngle = false;
    }
}

// Gives moved bodies the velocities they had before the step, so the borrowed speed does not carry
// them on. What collisions did to those velocities during the step is discarded with it.
void PhysicsSystem::FinishMoves()
{
    for (PhysicsBody* pb : m_bodies)
    {
        if (!pb->restoreVelocity) continue;
        // Cleared even when the body is gone, so an old velocity is never applied to a later one.
        pb->restoreVelocity = false;
        if (pb->body)
        {
            pb->body->SetLinearVelocity(pb->savedVelocity);
            pb->body->SetAngularVelocity(pb->savedAngularVelocity);
        }
    }
}

// --- contact delivery

namespace
{

// Calls fn on every component of the objects that hear about the collider's contacts: its own
// object, then its body's object when that is another one. Stops as soon as either collider
// of the contact is gone.
template <class Fn>
void ForEachListener(const Handle<Collider2D>& self, const Handle<Collider2D>& other, Rigidbody2D* selfBody,
                     Fn&& fn)
{
    GameObject* objects[2] = {self->Owner(), nullptr};
    // A collider on the Rigidbody2D's own object leaves the second slot null, so its components
    // are not called twice.
    if (selfBody && selfBody->Owner() != objects[0]) objects[1] = selfBody->Owner();
    for (GameObject* object : objects)
    {
        if (!object) continue;
        // A callback may destroy the object, so it is held by handle and fetched again before each
        // component.
        Handle<GameObject> holder(object);
        // Goes by index and reads the count each time, because callbacks may add or remove
        // components during the walk.
        for (size_t i = 0;; ++i)
        {
            GameObject* o = holder.Get();
            if (!o || !self || !other || i >= o->ComponentCount()) break;
            // A callback that deactivates or destroys the object silences the components after it.
            if (!o->ActiveInHierarchy() || o->IsDestroyPending()) break;
            Component* c = o->ComponentAt(i);
            if (c->IsDestroyPending() || !c->IsEnabled()) continue;
            fn(*c);
        }
    }
}

// Tells one side of a contact about the other. If either collider has died since the event was
// recorded, neither side is told.
void DeliverSide(const detail::ContactEvent& e, bool sideA)
{
    // Copies: a callback may free the batch's storage by shutting the world down.
    Handle<Collider2D> self = sideA ? e.a : e.b;
    Handle<Collider2D> other = sideA ? e.b : e.a;
    if (!self || !other) return;
    Rigidbody2D* selfBody = self->AttachedRigidbody();
    using Kind = detail::ContactEvent::Kind;
    if (e.kind == Kind::TriggerEnter || e.kind == Kind::TriggerExit)
    {
        bool enter = e.kind == Kind::TriggerEnter;
        ForEachListener(self, other, selfBody,
                        [&](Component& c)
                        {
                            if (enter)
                                ComponentCalls::TriggerEnter(c, *other.Get());
                            else
                                ComponentCalls::TriggerExit(c, *other.Get());
                        });
        return;
    }
    // Box2D's normal runs from A to B; the receiver gets it pointing at itself.
    float sign = sideA ? -1.0f : 1.0f;
    Collision2D collision;
    collision.collider = other.Get();
    collision.rigidbody = other->AttachedRigidbody();
    collision.gameObject = other->Owner();
    collision.thisCollider = self.Get();
    collision.thisRigidbody = selfBody;
    collision.contactCount = e.pointCount;
    // With A below B the stored normal is (0, 1): A receives (0, -1) and B receives (0, 1). The
    // velocity uses the opposite sign, so each side gets the other's velocity minus its own.
    collision.normal = FromB2(e.normal) * sign;
    collision.relativeVelocity = FromB2(e.relativeVelocity) * -sign;
    // Exits were recorded with no points, so their contact list stays empty.
    for (int i = 0; i < e.pointCount; ++i)
        collision.contacts[static_cast<size_t>(i)] = {FromB2(e.points[i]), collision.normal,
                                                      e.separations[i]};
    bool enter = e.kind == Kind::CollisionEnter;
    ForEachListener(self, other, selfBody,
                    [&](Component& c)
                    {
                        if (enter)
                            ComponentCalls::CollisionEnter(c, collision);
                        else
                            ComponentCalls::CollisionExit(c, collision);
                    });
}

} // namespace

void PhysicsSystem::DeliverContacts()
{
    // A callback may call Simulate, which ends up here again. The inner call returns at once, and
    // its events wait in the buffer for the outer loop's next round.
    if (!m_world || m_delivering) return;
    m_delivering = true;
    detail::PhysicsWorld& w = *m_world;
    // Callbacks may end contacts (disabling, deactivating): those are recorded into the fresh
    // buffer and delivered in the next round.
    for (int round = 0; round < kMaxDeliveryRounds && m_world && !w.events.empty(); ++round)
    {
        // Swapping lets callbacks append to events without moving the batch being read, and both
        // buffers keep their storage.
        std::swap(w.events, w.delivering);
        w.events.clear();
        for (size_t i = 0; i < w.delivering.size() && m_world; ++i)
        {
            const detail::ContactEvent& e = w.delivering[i];
            using Kind = detail::ContactEvent::Kind;
            if (e.kind != Kind::None)
            {
                DeliverSide(e, true);
                // A's side may have shut the world down, and e lives in the world's buffer, so
                // m_world is tested before e is used again.
                if (m_world) DeliverSide(e, false);
            }
            if (!m_world) break;
            if (e.kind == Kind::None || e.kind == Kind::CollisionExit || e.kind == Kind::TriggerExit)
            {
                auto it = w.pairs.find(e.pair);
                // Once its exit is delivered, a pair is erased only if its count is still 0. A
                // pair that touched again in the meantime keeps its entry, or its next end would
                // go unnoticed.
                if (it != w.pairs.end() && it->second.touching == 0) w.pairs.erase(it);
            }
        }
        if (m_world) w.delivering.clear();
    }
    m_delivering = false;
}

} // namespace platform
