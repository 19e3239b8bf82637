// The engine system that owns the Box2D world: stepping, transform sync, contacts and queries.
#pragma once

#include "platform/core/EngineSystem.h"
#include "platform/physics/Physics.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform
{

class Collider2D;
class Rigidbody2D;

namespace detail
{
struct PhysicsBody;
struct PhysicsShape;
struct PhysicsWorld;
} // namespace detail

// One per engine, registered in AddEngineSystems. Each fixed step, when automatic stepping is
// on, it:
//   1. moves bodies whose object transforms were changed by code to those transforms, and
//      applies pending collider resizes, layer changes and MovePosition targets;
//   2. steps Box2D (8 velocity and 3 position iterations) while its listener only records
//      contact begins and ends;
//   3. writes the moved bodies' poses back to their objects;
//   4. delivers the recorded contacts, in the order Box2D reported them: for each contact the
//      components of A's collider object (then of A's body object when that is another
//      object), then B's. A component gets a call only while it is enabled on an active object
//      that is not being destroyed, re-checked before every call, so a callback may
//      deactivate, destroy, retype or resize anything. Those changes are made outside the
//      Box2D step; contacts ended by them are delivered in the same pass.
// One collider pair gets one enter per touching episode: begins of its other Box2D contacts
// (the segments of an edge chain) and a begin-end-begin inside one step are merged. A contact
// ended by code (a collider disabled, a body taken out) is reported even if the pair touches
// again before the next step. An end whose other collider has been freed by then is dropped.
class PhysicsSystem : public EngineSystem
{
public:
    PhysicsSystem();
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    // The running engine's physics; null when none is registered.
    static PhysicsSystem* Current();

    void OnFixedStep(float dt) override;
    void OnShutdown() override;

    // --- settings (Physics2D forwards here)
    void SetAutoSimulation(bool on) { m_autoSimulation = on; }
    bool AutoSimulation() const { return m_autoSimulation; }
    void Simulate(float dt);
    // Wall seconds spent inside Box2D's own step, summed over every step so far (benchmarks
    // compare a frame with the bare step of the same world).
    double StepSeconds() const { return m_stepSeconds; }
    Vec2 Gravity() const;
    void SetGravity(Vec2 gravity);
    void SetIterations(int velocityIterations, int positionIterations);
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    std::uint32_t GetLayerCollisionMask(int layer) const;
    bool LayersCollide(int layerA, int layerB) const;
    void SetQueriesHitTriggers(bool on) { m_queriesHitTriggers = on; }
    bool QueriesHitTriggers() const { return m_queriesHitTriggers; }
    void SetQueriesStartInColliders(bool on) { m_queriesStartInColliders = on; }
    bool QueriesStartInColliders() const { return m_queriesStartInColliders; }

    // --- queries (see Physics2D)
    RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance, std::uint32_t layerMask);
    std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction, float distance,
                                         std::uint32_t layerMask);
    RaycastHit2D CircleCast(Vec2 origin, float radius, Vec2 direction, float distance,
                            std::uint32_t layerMask);
    Collider2D* OverlapPoint(Vec2 point, std::uint32_t layerMask);
    std::vector<Collider2D*> OverlapCircle(Vec2 point, float radius, std::uint32_t layerMask, bool firstOnly);

    // Box2D bodies in the world (rigid bodies and the static bodies of lone colliders).
    int BodyCount() const;

private:
    friend class Rigidbody2D;
    friend class Collider2D;
    friend struct detail::PhysicsWorld;

    // Rigidbody2D lifecycle
    void EnableBody(Rigidbody2D& rb);
    void DisableBody(Rigidbody2D& rb);
    void DestroyBody(Rigidbody2D& rb);
    void ApplyBodySettings(Rigidbody2D& rb);
    void ApplyBodyType(Rigidbody2D& rb);
    void ApplyBodyEnabled(Rigidbody2D& rb);
    void UpdateMass(detail::PhysicsBody& body);
    void TeleportBody(detail::PhysicsBody& body);

    // Collider2D lifecycle
    void EnableCollider(Collider2D& c);
    void DisableCollider(Collider2D& c);
    void ReleaseCollider(Collider2D& c);
    void Attach(detail::PhysicsShape& shape);
    void Detach(detail::PhysicsShape& shape);
    void RefreshAttachment(detail::PhysicsShape& shape);
    void RebuildFixtures(detail::PhysicsShape& shape);
    void RefreshGeometry(detail::PhysicsShape& shape);
    void ApplyMaterial(detail::PhysicsShape& shape);
    void Refilter(detail::PhysicsShape& shape);
    void ReattachSubtree(GameObject& root);

    void SyncBodiesFromTransforms();
    void SyncTransformsFromBodies();
    void PrepareMoves(float dt);
    void FinishMoves();
    void DeliverContacts();
    void DetachAll();

    std::unique_ptr<detail::PhysicsWorld> m_world;
    std::vector<detail::PhysicsBody*> m_bodies;  // every body in m_world
    std::vector<detail::PhysicsShape*> m_shapes; // every enabled collider, attached or waiting
    std::uint32_t m_layerMasks[Physics2D::kLayerCount];
    int m_velocityIterations = 8;
    int m_positionIterations = 3;
    bool m_autoSimulation = true;
    double m_stepSeconds = 0.0;
    std::uint64_t m_syncedLayout = ~std::uint64_t{0}; // RectTransform::LayoutGeneration() at the last sync
    std::uint64_t m_syncedEpoch = ~std::uint64_t{0};  // GameObject::TransformEpoch() at the last sync
    bool m_queriesHitTriggers = true;
    bool m_queriesStartInColliders = true;
    bool m_delivering = false;
};

} // namespace platform
