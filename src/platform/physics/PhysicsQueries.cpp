// Ray, circle and overlap queries, and the Physics2D facade over the running PhysicsSystem.
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody2D.h"

#include <algorithm>
#include <cmath>

namespace platform
{

using detail::FromB2;
using detail::PhysicsShape;
using detail::ShapeOf;
using detail::ToB2;

namespace
{

// Box2D's category bits filter contacts only; queries filter here, in their callbacks.
struct QueryFilter
{
    // Tested against LayerBit of the shape's own layer, so a mask of 0 accepts nothing. The layer
    // is the copy kept in the PhysicsShape, which SyncBodiesFromTransforms refreshes; that is one
    // reason each query syncs before it builds a filter.
    std::uint32_t mask;
    bool hitTriggers;

    // Returns the shape behind a fixture when the query may see it, and null otherwise. Callers
    // use the returned shape straight away, so a fixture without a shape, or a shape without a
    // collider, has to be turned down here.
    PhysicsShape* Accept(const b2Fixture* f) const
    {
        PhysicsShape* s = ShapeOf(f);
        if (!s || !s->collider || (mask & LayerBit(s->layer)) == 0) return nullptr;
        if (f->IsSensor() && !hitTriggers) return nullptr;
        return s;
    }
};

// A ray or sweep in the form Box2D wants. The end point is origin + length * direction, so a hit
// fraction times length is a distance in world units.
struct Cast
{
    b2Vec2 origin;
    b2Vec2 direction; // unit, or zero
    float length;     // 0: the start only
};

// Normalises the direction, so its length never scales the distance: direction (3, 4) has length 5
// and becomes (0.6, 0.8). The negated comparison also catches a NaN length, which a plain "len <=
// 1e-9f" would let through. A zero, NaN or infinite direction leaves direction and length at zero,
// and the query then tests its start point only. An infinite distance is cut to kMaxCastDistance.
Cast MakeCast(Vec2 origin, Vec2 direction, float distance)
{
    Cast cast{ToB2(origin), b2Vec2(0.0f, 0.0f), 0.0f};
    float len = direction.Length();
    if (!(len > 1e-9f) || !std::isfinite(len)) return cast;
    cast.direction.Set(direction.x / len, direction.y / len);
    // NaN and negative distances test the start only; Box2D asserts on an empty segment.
    cast.length = distance > 1e-6f ? std::min(distance, Physics2D::kMaxCastDistance) : 0.0f;
    return cast;
}

// Converts a Box2D result into the public hit. The distance follows from the fraction: 0.25 along
// a cast of length 8 gives 2. For a ray the centroid equals the point; for a circle it is where
// the circle's centre stood on contact.
RaycastHit2D MakeHit(Collider2D* collider, const b2Vec2& point, const b2Vec2& normal, float fraction,
                     const Cast& cast, const b2Vec2& centroid)
{
    RaycastHit2D hit;
    hit.collider = collider;
    hit.point = FromB2(point);
    hit.normal = FromB2(normal);
    hit.centroid = FromB2(centroid);
    hit.fraction = fraction;
    hit.distance = fraction * cast.length;
    return hit;
}

// The hit for a cast that begins inside a collider. There is no surface point to report, so the
// point is the origin and the normal faces back along the cast; with a zero direction the normal
// is zero as well.
RaycastHit2D StartHit(Collider2D* collider, const Cast& cast)
{
    return MakeHit(collider, cast.origin, -cast.direction, 0.0f, cast, cast.origin);
}

// Calls fn(fixture, shape) for every accepted fixture whose shape holds the point, until fn
// returns false.
template <class Fn>
void ForEachFixtureAt(const b2World& world, const b2Vec2& p, const QueryFilter& filter, Fn&& fn)
{
    // QueryAABB reports fixtures by their enlarged broad-phase boxes, so TestPoint makes the real
    // decision. Edge and chain shapes have no inside and Box2D answers false for them, so a point
    // query never finds them. Returning true means continue, also for a fixture that was turned
    // down.
    struct Callback : b2QueryCallback
    {
        const QueryFilter& filter;
        b2Vec2 point;
        Fn& fn;
        Callback(const QueryFilter& f, const b2Vec2& at, Fn& call) : filter(f), point(at), fn(call) {}
        bool ReportFixture(b2Fixture* fixture) override
        {
            PhysicsShape* s = filter.Accept(fixture);
            if (!s || !fixture->TestPoint(point)) return true;
            return fn(fixture, s);
        }
    } callback(filter, p, fn);
    // A tiny box around the point, 0.0002 wide, is enough to collect the candidates.
    b2AABB box;
    box.lowerBound = p - b2Vec2(1e-4f, 1e-4f);
    box.upperBound = p + b2Vec2(1e-4f, 1e-4f);
    world.QueryAABB(&callback, box);
}

// Accepted fixtures whose fat boxes overlap the box.
void FixturesIn(const b2World& world, const b2AABB& box, const QueryFilter& filter,
                std::vector<b2Fixture*>& out)
{
    // Collects without testing the shapes; callers must do that themselves. Box2D keeps one
    // broad-phase entry per child of a chain, so the same fixture can be added more than once.
    struct Callback : b2QueryCallback
    {
        const QueryFilter& filter;
        std::vector<b2Fixture*>& out;
        Callback(const QueryFilter& f, std::vector<b2Fixture*>& o) : filter(f), out(o) {}
        bool ReportFixture(b2Fixture* fixture) override
        {
            if (filter.Accept(fixture)) out.push_back(fixture);
            return true;
        }
    } callback(filter, out);
    world.QueryAABB(&callback, box);
}

// Linear search by collider. The pointer goes into the vector and is only good until the next
// push_back, so use it at once.
RaycastHit2D* FindHit(std::vector<RaycastHit2D>& hits, const Collider2D* collider)
{
    for (RaycastHit2D& h : hits)
        if (h.collider.Get() == collider) return &h;
    return nullptr;
}

} // namespace

// Returns the nearest hit, or an empty one. A start inside a collider is looked for first and wins
// outright, because Box2D's ray cast does not report a circle or polygon that the ray starts in.
RaycastHit2D PhysicsSystem::Raycast(Vec2 origin, Vec2 direction, float distance, std::uint32_t layerMask)
{
    if (!m_world) return {};
    // Objects moved by code since the last step are still at their old place in Box2D; without
    // this the ray would test stale poses.
    SyncBodiesFromTransforms();
    Cast cast = MakeCast(origin, direction, distance);
    QueryFilter filter{layerMask, m_queriesHitTriggers};
    if (m_queriesStartInColliders)
    {
        // The first accepted fixture ends the search, so among overlapping colliders Box2D's query
        // order decides.
        Collider2D* inside = nullptr;
        ForEachFixtureAt(m_world->world, cast.origin, filter,
                         [&](b2Fixture*, PhysicsShape* s)
                         {
                             inside = s->collider;
                             return false;
                         });
        if (inside) return StartHit(inside, cast);
    }
    if (cast.length <= 0.0f) return {};

    // Every accepted report is nearer than the last one, since the returned fraction shortens the
    // ray. After reports at 0.8 and then 0.3 the ray ends at 0.3, so the last one stored is the
    // closest.
    struct Closest : b2RayCastCallback
    {
        const QueryFilter& filter;
        explicit Closest(const QueryFilter& f) : filter(f) {}
        PhysicsShape* best = nullptr;
        b2Vec2 point{0.0f, 0.0f};
        b2Vec2 normal{0.0f, 0.0f};
        float fraction = 1.0f;
        float ReportFixture(b2Fixture* fixture, const b2Vec2& p, const b2Vec2& n, float f) override
        {
            PhysicsShape* s = filter.Accept(fixture);
            if (!s) return -1.0f; // not this one: go on as if it were not there
            best = s;
            point = p;
            normal = n;
            fraction = f;
            return f; // clip the ray: only nearer fixtures are reported from now on
        }
    } callback(filter);
    m_world->world.RayCast(&callback, cast.origin, cast.origin + cast.length * cast.direction);
    if (!callback.best) return {};
    return MakeHit(callback.best->collider, callback.point, callback.normal, callback.fraction, cast,
                   callback.point);
}

// Returns at most one hit per collider, nearest first. Hits at the start are added before the ray
// runs, with fraction 0, so no later report for the same collider can replace them.
std::vector<RaycastHit2D> PhysicsSystem::RaycastAll(Vec2 origin, Vec2 direction, float distance,
                                                    std::uint32_t layerMask)
{
    std::vector<RaycastHit2D> hits;
    if (!m_world) return hits;
    SyncBodiesFromTransforms();
    Cast cast = MakeCast(origin, direction, distance);
    QueryFilter filter{layerMask, m_queriesHitTriggers};
    if (m_queriesStartInColliders)
        ForEachFixtureAt(m_world->world, cast.origin, filter,
                         [&](b2Fixture*, PhysicsShape* s)
                         {
                             // A collider may have several fixtures around the point; only the
                             // first adds a hit.
                             if (!FindHit(hits, s->collider)) hits.push_back(StartHit(s->collider, cast));
                             return true;
                         });
    if (cast.length > 0.0f)
    {
        struct All : b2RayCastCallback
        {
            const QueryFilter& filter;
            const Cast& cast;
            std::vector<RaycastHit2D>& hits;
            All(const QueryFilter& f, const Cast& c, std::vector<RaycastHit2D>& h)
                : filter(f), cast(c), hits(h)
            {
            }
            float ReportFixture(b2Fixture* fixture, const b2Vec2& p, const b2Vec2& n, float f) override
            {
                PhysicsShape* s = filter.Accept(fixture);
                if (!s) return -1.0f;
                // An edge chain reports each segment: keep the nearest per collider.
                if (RaycastHit2D* known = FindHit(hits, s->collider))
                {
                    if (f < known->fraction) *known = MakeHit(s->collider, p, n, f, cast, p);
                }
                else
                    hits.push_back(MakeHit(s->collider, p, n, f, cast, p));
                return 1.0f; // the whole length
            }
        } callback(filter, cast, hits);
        m_world->world.RayCast(&callback, cast.origin, cast.origin + cast.length * cast.direction);
    }
    // Box2D reports in tree order, not by distance. The stable sort keeps equal fractions, such as
    // several colliders around the start, in the order they were found.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    return hits;
}

// Sweeps a circle in two stages: the broad phase lists fixtures near the whole path, then each
// child shape is tested for overlap at the start and, failing that, swept. The smallest fraction
// wins.
RaycastHit2D PhysicsSystem::CircleCast(Vec2 origin, float radius, Vec2 direction, float distance,
                                       std::uint32_t layerMask)
{
    if (!m_world) return {};
    SyncBodiesFromTransforms();
    Cast cast = MakeCast(origin, direction, distance);
    QueryFilter filter{layerMask, m_queriesHitTriggers};
    b2CircleShape circle;
    // A negative, NaN or infinite radius becomes 0, which makes the circle a point.
    circle.m_radius = std::isfinite(radius) ? std::max(radius, 0.0f) : 0.0f;
    b2Transform start(cast.origin, b2Rot(0.0f));
    b2Vec2 travel = cast.length * cast.direction;

    // The box encloses the circle at both ends of the path. Radius 0.5 at (0, 0) travelling (3, 0)
    // gives (-0.5, -0.5) to (3.5, 0.5). Min and max are needed because the travel may be negative
    // on either axis.
    b2AABB box;
    b2Vec2 r(circle.m_radius, circle.m_radius);
    box.lowerBound = b2Min(cast.origin, cast.origin + travel) - r;
    box.upperBound = b2Max(cast.origin, cast.origin + travel) + r;
    std::vector<b2Fixture*> candidates;
    FixturesIn(m_world->world, box, filter, candidates);

    PhysicsShape* best = nullptr;
    // Real fractions lie in 0..1, so starting above 1 lets the first hit in, even one at the very
    // end of the path.
    float bestLambda = 2.0f;
    b2Vec2 bestPoint(0.0f, 0.0f), bestNormal(0.0f, 0.0f);
    for (b2Fixture* f : candidates)
    {
        const b2Shape* shape = f->GetShape();
        const b2Transform& xf = f->GetBody()->GetTransform();
        for (int32 child = 0; child < shape->GetChildCount(); ++child)
        {
            // AABB hits are candidates only; the shapes decide.
            if (b2TestOverlap(&circle, 0, shape, child, start, xf))
            {
                // Nothing can beat fraction 0, so the first overlap found stays and later ones
                // leave it alone.
                if (m_queriesStartInColliders && bestLambda > 0.0f)
                {
                    best = ShapeOf(f);
                    bestLambda = 0.0f;
                    bestPoint = cast.origin;
                    bestNormal = -cast.direction;
                }
                // An overlapping child is not swept, as b2ShapeCast gives no hit for shapes that
                // overlap at the start. With start hits turned off it is passed over, while other
                // children and fixtures can still be hit.
                continue;
            }
            if (cast.length <= 0.0f) continue;
            b2ShapeCastInput input;
            // The fixture is A and stands still; the circle is B and carries the whole movement.
            // Lambda is therefore a fraction of travel, the same measure that MakeHit expects.
            input.proxyA.Set(shape, child);
            input.proxyB.Set(&circle, 0);
            input.transformA = xf;
            input.transformB = start;
            input.translationB = travel;
            b2ShapeCastOutput output;
            if (b2ShapeCast(&output, &input) && output.lambda < bestLambda)
            {
                best = ShapeOf(f);
                bestLambda = output.lambda;
                bestPoint = output.point;
                bestNormal = output.normal;
            }
        }
    }
    if (!best) return {};
    // The centroid is the circle's centre at contact: travel (10, 0) with lambda 0.25 puts it 2.5
    // to the right of the origin, and the distance is 2.5 too.
    return MakeHit(best->collider, bestPoint, bestNormal, bestLambda, cast,
                   cast.origin + bestLambda * travel);
}

// When several colliders hold the point, the first that Box2D reports is returned; neither depth
// nor layer ranks them.
Collider2D* PhysicsSystem::OverlapPoint(Vec2 point, std::uint32_t layerMask)
{
    if (!m_world) return nullptr;
    SyncBodiesFromTransforms();
    Collider2D* found = nullptr;
    ForEachFixtureAt(m_world->world, ToB2(point), QueryFilter{layerMask, m_queriesHitTriggers},
                     [&](b2Fixture*, PhysicsShape* s)
                     {
                         found = s->collider;
                         return false;
                     });
    return found;
}

// Lists each touched collider once, in broad-phase order rather than by distance. With firstOnly
// the search ends at the first match, so the result has at most one entry.
std::vector<Collider2D*> PhysicsSystem::OverlapCircle(Vec2 point, float radius, std::uint32_t layerMask,
                                                      bool firstOnly)
{
    std::vector<Collider2D*> out;
    if (!m_world) return out;
    SyncBodiesFromTransforms();
    b2CircleShape circle;
    circle.m_radius = std::isfinite(radius) ? std::max(radius, 0.0f) : 0.0f;
    b2Transform at(ToB2(point), b2Rot(0.0f));
    b2AABB box;
    box.lowerBound = at.p - b2Vec2(circle.m_radius, circle.m_radius);
    box.upperBound = at.p + b2Vec2(circle.m_radius, circle.m_radius);
    std::vector<b2Fixture*> candidates;
    FixturesIn(m_world->world, box, QueryFilter{layerMask, m_queriesHitTriggers}, candidates);
    for (b2Fixture* f : candidates)
    {
        Collider2D* c = ShapeOf(f)->collider;
        // Skips a collider that is already listed, whether through another of its fixtures or
        // through a chain reported more than once.
        if (std::find(out.begin(), out.end(), c) != out.end()) continue;
        const b2Shape* shape = f->GetShape();
        // One touching child is enough, so the rest of the fixture is left untested.
        for (int32 child = 0; child < shape->GetChildCount(); ++child)
            if (b2TestOverlap(&circle, 0, shape, child, at, f->GetBody()->GetTransform()))
            {
                out.push_back(c);
                break;
            }
        if (firstOnly && !out.empty()) break;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// RaycastHit2D and the facade

Rigidbody2D* RaycastHit2D::Rigidbody() const
{
    // The hit keeps a handle, so a result stored past the collider's life gives null here. Null is
    // also the answer for a hit that found nothing.
    Collider2D* c = collider.Get();
    return c ? c->AttachedRigidbody() : nullptr;
}

GameObject* RaycastHit2D::Object() const
{
    Collider2D* c = collider.Get();
    return c ? c->Owner() : nullptr;
}

namespace
{
// Null while no PhysicsSystem exists. The facade then ignores setters and returns a fixed fallback
// from getters and queries, so callers need no check of their own.
PhysicsSystem* Sys()
{
    return PhysicsSystem::Current();
}
} // namespace

void Physics2D::SetAutoSimulation(bool on)
{
    if (PhysicsSystem* s = Sys()) s->SetAutoSimulation(on);
}

bool Physics2D::AutoSimulation()
{
    PhysicsSystem* s = Sys();
    return s && s->AutoSimulation();
}

void Physics2D::Simulate(float dt)
{
    if (PhysicsSystem* s = Sys()) s->Simulate(dt);
}

Vec2 Physics2D::Gravity()
{
    PhysicsSystem* s = Sys();
    // Without a system there is no gravity to report, so the answer is zero.
    return s ? s->Gravity() : Vec2{};
}

void Physics2D::SetGravity(Vec2 gravity)
{
    if (PhysicsSystem* s = Sys()) s->SetGravity(gravity);
}

void Physics2D::SetIterations(int velocityIterations, int positionIterations)
{
    if (PhysicsSystem* s = Sys()) s->SetIterations(velocityIterations, positionIterations);
}

void Physics2D::IgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    if (PhysicsSystem* s = Sys()) s->IgnoreLayerCollision(layerA, layerB, ignore);
}

bool Physics2D::GetIgnoreLayerCollision(int layerA, int layerB)
{
    PhysicsSystem* s = Sys();
    return s && s->GetIgnoreLayerCollision(layerA, layerB);
}

std::uint32_t Physics2D::GetLayerCollisionMask(int layer)
{
    PhysicsSystem* s = Sys();
    // With no system every layer counts as colliding, which agrees with GetIgnoreLayerCollision
    // returning false.
    return s ? s->GetLayerCollisionMask(layer) : kAllLayers;
}

void Physics2D::SetQueriesHitTriggers(bool on)
{
    if (PhysicsSystem* s = Sys()) s->SetQueriesHitTriggers(on);
}

bool Physics2D::QueriesHitTriggers()
{
    PhysicsSystem* s = Sys();
    // True without a system, unlike AutoSimulation, which is false then. QueriesStartInColliders
    // follows the same pattern.
    return !s || s->QueriesHitTriggers();
}

void Physics2D::SetQueriesStartInColliders(bool on)
{
    if (PhysicsSystem* s = Sys()) s->SetQueriesStartInColliders(on);
}

bool Physics2D::QueriesStartInColliders()
{
    PhysicsSystem* s = Sys();
    return !s || s->QueriesStartInColliders();
}

RaycastHit2D Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, std::uint32_t layerMask)
{
    PhysicsSystem* s = Sys();
    return s ? s->Raycast(origin, direction, distance, layerMask) : RaycastHit2D{};
}

std::vector<RaycastHit2D> Physics2D::RaycastAll(Vec2 origin, Vec2 direction, float distance,
                                                std::uint32_t layerMask)
{
    PhysicsSystem* s = Sys();
    return s ? s->RaycastAll(origin, direction, distance, layerMask) : std::vector<RaycastHit2D>{};
}

RaycastHit2D Physics2D::CircleCast(Vec2 origin, float radius, Vec2 direction, float distance,
                                   std::uint32_t layerMask)
{
    PhysicsSystem* s = Sys();
    return s ? s->CircleCast(origin, radius, direction, distance, layerMask) : RaycastHit2D{};
}

Collider2D* Physics2D::OverlapPoint(Vec2 point, std::uint32_t layerMask)
{
    PhysicsSystem* s = Sys();
    return s ? s->OverlapPoint(point, layerMask) : nullptr;
}

Collider2D* Physics2D::OverlapCircle(Vec2 point, float radius, std::uint32_t layerMask)
{
    PhysicsSystem* s = Sys();
    if (!s) return nullptr;
    // Passing true for firstOnly stops the search after one match, so the vector is empty or holds
    // a single collider.
    std::vector<Collider2D*> found = s->OverlapCircle(point, radius, layerMask, true);
    return found.empty() ? nullptr : found.front();
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vec2 point, float radius, std::uint32_t layerMask)
{
    PhysicsSystem* s = Sys();
    return s ? s->OverlapCircle(point, radius, layerMask, false) : std::vector<Collider2D*>{};
}

} // namespace platform
