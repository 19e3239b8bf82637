// Internal to src/platform/physics: the Box2D side of bodies, shapes and the world. Included
// only by the physics sources; no public header may include it.
#pragma once

#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/physics/Physics.h"

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform
{

class Collider2D;
class GameObject;
class PhysicsSystem;
class Rigidbody2D;

namespace detail
{

inline b2Vec2 ToB2(Vec2 v)
{
    return {v.x, v.y};
}
inline Vec2 FromB2(const b2Vec2& v)
{
    return {v.x, v.y};
}

inline int SafeLayer(int layer)
{
    return std::clamp(layer, 0, Physics2D::kLayerCount - 1);
}

// The object's world pose as Box2D takes it (radians), and its z, which Box2D has not.
void WorldPose(const GameObject& o, b2Vec2& position, float& angle, float& z);

struct PhysicsShape;

// One Box2D body and the object whose world transform it follows.
struct PhysicsBody
{
    b2Body* body = nullptr;
    GameObject* owner = nullptr;
    Rigidbody2D* rigidbody = nullptr;  // null: the static body of a collider with no Rigidbody2D
    std::vector<PhysicsShape*> shapes; // attached colliders
    // The owner's TransformVersion when body and transform last agreed; any other value means
    // code moved the object and the body must follow.
    unsigned syncedVersion = 0;
    b2Vec2 writtenPosition{0.0f, 0.0f};
    float writtenAngle = 0.0f;
    float worldZ = 0.0f; // kept through write-backs; Box2D has no z
    bool live = false;   // the Rigidbody2D is enabled on an active object
    bool moveToPosition = false;
    bool moveToAngle = false;
    b2Vec2 moveTarget{0.0f, 0.0f};
    float moveAngle = 0.0f;
    b2Vec2 savedVelocity{0.0f, 0.0f};
    float savedAngularVelocity = 0.0f;
    bool restoreVelocity = false;
    size_t index = 0; // in PhysicsSystem::m_bodies
};

// A collider's shape in its body's frame.
struct ShapeGeometry
{
    b2Vec2 center{0.0f, 0.0f};
    float radius = 0.0f;        // circle
    b2Vec2 half{0.0f, 0.0f};    // box half extents
    float angle = 0.0f;         // box, radians in the body's frame
    std::vector<b2Vec2> points; // edge
};

// One enabled collider: the fixtures it has on its body, or none while it waits for its
// Rigidbody2D's first activation.
struct PhysicsShape
{
    Collider2D* collider = nullptr;
    std::uint32_t serial = 0;             // identifies the collider in contact pairs
    PhysicsBody* body = nullptr;          // attached to, or null
    std::unique_ptr<PhysicsBody> ownBody; // the static body when no Rigidbody2D is above
    std::vector<b2Fixture*> fixtures;
    ShapeGeometry geometry;
    unsigned seenVersion = ~0u; // collider object's TransformVersion the geometry was made for
    int layer = 0;
    Vec2 rectSize;     // last fitted rectangle size
    bool dirty = true; // size, offset or fit changed since the geometry was made
    bool registered = false;
    size_t index = 0; // in PhysicsSystem::m_shapes
};

// A contact begin or end recorded during the step, delivered after it.
struct ContactEvent
{
    enum class Kind : std::uint8_t
    {
        None, // cancelled: the pair touched again before delivery
        CollisionEnter,
        CollisionExit,
        TriggerEnter,
        TriggerExit,
    };
    Kind kind = Kind::None;
    Handle<Collider2D> a;
    Handle<Collider2D> b;
    std::uint64_t pair = 0;
    int pointCount = 0;
    b2Vec2 points[b2_maxManifoldPoints];
    float separations[b2_maxManifoldPoints] = {};
    b2Vec2 normal{0.0f, 0.0f};           // from A to B
    b2Vec2 relativeVelocity{0.0f, 0.0f}; // B's velocity minus A's
};

struct PairState
{
    int touching = 0;   // touching Box2D contacts between the two colliders
    int exitIndex = -1; // exit recorded in the running step (generation), into PhysicsWorld::events
    std::uint32_t exitGeneration = 0;
};

// The Box2D world with our listener and layer filter. The listener only records: nothing here
// may call game code or change the world.
struct PhysicsWorld : b2ContactListener, b2ContactFilter
{
    explicit PhysicsWorld(PhysicsSystem& owner);
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;

    static std::uint64_t PairKey(std::uint32_t a, std::uint32_t b)
    {
        return a < b ? (std::uint64_t{a} << 32) | b : (std::uint64_t{b} << 32) | a;
    }

    PhysicsSystem& system;
    b2World world;
    std::vector<ContactEvent> events;     // recorded since the last delivery began
    std::vector<ContactEvent> delivering; // the batch being delivered
    std::unordered_map<std::uint64_t, PairState> pairs;
    std::uint32_t generation = 1; // bumped at every step
    bool inStep = false;
};

inline PhysicsShape* ShapeOf(const b2Fixture* fixture)
{
    return reinterpret_cast<PhysicsShape*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

} // namespace detail
} // namespace platform
