// 2D physics on Box2D: the shared value types, contact reports, and the Physics2D settings and queries.
#pragma once

#include "platform/core/Object.h"
#include "platform/math/Math.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace platform
{

class Collider2D;
class GameObject;
class Rigidbody2D;

// Units everywhere in physics: world units (metres), seconds, kilograms, degrees for angles.
// One world unit is 100 canvas units; collider sizes are in the owner's local units and are
// scaled by its lossy scale, so a UI piece under a root canvas gives its size in canvas units.

enum class BodyType
{
    Static,    // never moves by itself; collides with dynamic bodies
    Kinematic, // moved by its velocity only; pushes dynamic bodies, ignores forces
    Dynamic,   // moved by forces, gravity and contacts
};

enum class ForceMode
{
    Force,   // N, integrated over the next step (cleared after it)
    Impulse, // N·s, an immediate change of momentum
};

// Surface response of a collider. Box2D mixes a pair as sqrt(f1 * f2) for friction and the
// larger of the two bounces.
struct PhysicsMaterial2D
{
    float friction = 0.4f;
    float bounciness = 0.0f; // restitution 0..1
};

struct ContactPoint2D
{
    Vec2 point;              // world
    Vec2 normal;             // unit, from the other collider towards the receiving one
    float separation = 0.0f; // negative when penetrating, metres
};

// What a component receives in OnCollisionEnter/Exit. Valid for the duration of the call only;
// keep a Handle to anything needed later.
struct Collision2D
{
    Collider2D* collider = nullptr;     // the other collider
    Rigidbody2D* rigidbody = nullptr;   // the other collider's body; null for a static collider
    GameObject* gameObject = nullptr;   // the other collider's object
    Collider2D* thisCollider = nullptr; // the receiving side's collider
    Rigidbody2D* thisRigidbody = nullptr;
    int contactCount = 0; // 0..2; 0 on exit and for touching without a manifold
    std::array<ContactPoint2D, 2> contacts{};
    Vec2 normal;           // contacts' normal: from the other towards the receiver
    Vec2 relativeVelocity; // the other's velocity minus the receiver's, at first contact

    const ContactPoint2D& GetContact(int index) const { return contacts[static_cast<size_t>(index)]; }
};

// Result of a ray or circle cast. Reads as false when nothing was hit. The collider is a weak
// handle, so a hit kept across frames reads as none once its collider is freed.
struct RaycastHit2D
{
    Handle<Collider2D> collider;
    Vec2 point;            // world point on the collider's surface
    Vec2 normal;           // surface normal at the point, facing the caster
    Vec2 centroid;         // ray: the point; circle cast: the circle's centre at the hit
    float distance = 0.0f; // along the normalised direction, metres
    float fraction = 0.0f; // distance / cast length

    explicit operator bool() const { return static_cast<bool>(collider); }
    Rigidbody2D* Rigidbody() const;
    GameObject* Object() const;
};

constexpr std::uint32_t LayerBit(int layer)
{
    return 1u << static_cast<unsigned>(layer);
}

// Global physics settings and queries. Every call goes to the running engine's PhysicsSystem;
// with none registered, setters do nothing and queries hit nothing.
class Physics2D
{
public:
    static constexpr int kLayerCount = 32;
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
    // What queries test when no mask is given: every layer except "Ignore Raycast".
    static constexpr std::uint32_t kDefaultRaycastLayers = ~LayerBit(kIgnoreRaycastLayer);
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Longer casts (the infinite default included) are cut to this length.
    static constexpr float kMaxCastDistance = 100000.0f;

    // --- stepping. Off: no body moves and no contact callback runs; bodies keep their
    // velocities and pending callbacks until it is switched on again.
    static void SetAutoSimulation(bool on);
    static bool AutoSimulation();
    // Runs one step now, whatever the automatic setting (tools and tests).
    static void Simulate(float dt);

    static Vec2 Gravity();
    static void SetGravity(Vec2 gravity);                                      // m/s², default (0, -9.81)
    static void SetIterations(int velocityIterations, int positionIterations); // default 8, 3

    // --- layer-pair collision switch (symmetric; all pairs collide by default). Applies to
    // existing contacts at the next step.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    // Bit n set: the layer collides with layer n.
    static std::uint32_t GetLayerCollisionMask(int layer);

    // --- query options. Queries hit triggers by default; a ray or circle that starts inside a
    // collider hits it at distance 0 (point = origin, normal = -direction) by default.
    static void SetQueriesHitTriggers(bool on);
    static bool QueriesHitTriggers();
    static void SetQueriesStartInColliders(bool on);
    static bool QueriesStartInColliders();

    // --- queries. Directions need not be normalised; a zero direction or distance tests the
    // start only. Transforms moved by code since the last step are taken into account.
    static RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance = kInfinity,
                                std::uint32_t layerMask = kDefaultRaycastLayers);
    // Every collider along the ray, nearest first, each once.
    static std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction, float distance = kInfinity,
                                                std::uint32_t layerMask = kDefaultRaycastLayers);
    // Sweeps a circle; the hit is accurate to about Box2D's linear slop (5 mm).
    static RaycastHit2D CircleCast(Vec2 origin, float radius, Vec2 direction, float distance = kInfinity,
                                   std::uint32_t layerMask = kDefaultRaycastLayers);
    // Borrowed pointers, valid until the end of the frame.
    static Collider2D* OverlapPoint(Vec2 point, std::uint32_t layerMask = kDefaultRaycastLayers);
    static Collider2D* OverlapCircle(Vec2 point, float radius,
                                     std::uint32_t layerMask = kDefaultRaycastLayers);
    static std::vector<Collider2D*> OverlapCircleAll(Vec2 point, float radius,
                                                     std::uint32_t layerMask = kDefaultRaycastLayers);
};

} // namespace platform
