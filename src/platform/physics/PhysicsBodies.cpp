// The Box2D side of Rigidbody2D and Collider2D: bodies, fixtures, attachment, shapes and mass.
#include "platform/object/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace platform
{

using detail::PhysicsBody;
using detail::PhysicsShape;
using detail::SafeLayer;
using detail::ShapeGeometry;
using detail::ToB2;
using detail::WorldPose;

namespace
{
// A shape takes its serial at the first enable and keeps it through disabling, until
// ReleaseCollider frees the state. IsTouching builds its pair key from two of these.
std::uint32_t g_nextShapeSerial = 1;

// Smallest radius or half extent handed to Box2D: polygons of zero area abort its mass code,
// and pieces grow in from size zero.
constexpr float kMinExtent = 0.001f;
// Absolute tolerance, applied to metres and to radians alike; smaller differences count as no
// change and leave the fixtures alone.
constexpr float kGeometryTolerance = 1e-6f;

b2BodyType ToB2(BodyType type)
{
    switch (type)
    {
    case BodyType::Static:
        return b2_staticBody;
    case BodyType::Kinematic:
        return b2_kinematicBody;
    default:
        return b2_dynamicBody;
    }
}

bool Near(float a, float b)
{
    return std::fabs(a - b) <= kGeometryTolerance;
}
bool Near(const b2Vec2& a, const b2Vec2& b)
{
    return Near(a.x, b.x) && Near(a.y, b.y);
}

// Compares only the fields ComputeGeometry fills for that kind. Edge points must match in number
// and order.
bool SameGeometry(Collider2D::Shape kind, const ShapeGeometry& a, const ShapeGeometry& b)
{
    switch (kind)
    {
    case Collider2D::Shape::Circle:
        return Near(a.center, b.center) && Near(a.radius, b.radius);
    case Collider2D::Shape::Box:
        return Near(a.center, b.center) && Near(a.half, b.half) && Near(a.angle, b.angle);
    case Collider2D::Shape::Edge:
        if (a.points.size() != b.points.size()) return false;
        for (size_t i = 0; i < a.points.size(); ++i)
            if (!Near(a.points[i], b.points[i])) return false;
        return true;
    }
    return false;
}

// Wakes what touches the fixture. Box2D wakes both sides when it destroys a touching contact,
// and islands wake what touches an awake body, but a static shape that grows under sleeping
// bodies wakes nothing.
void WakeTouching(b2Body* body, const b2Fixture* fixture)
{
    for (b2ContactEdge* ce = body->GetContactList(); ce; ce = ce->next)
        if (ce->contact->GetFixtureA() == fixture || ce->contact->GetFixtureB() == fixture)
            ce->other->SetAwake(true);
}

// The item remembers its slot, which lets Unregister remove it without a search.
template <class T> void Register(std::vector<T*>& list, T* item)
{
    item->index = list.size();
    list.push_back(item);
}

// Fills the gap with the last item, so order is not kept: removing B from [A, B, C, D] gives [A,
// D, C] and D's index becomes 1. An item that is not in the list fails the first check and changes
// nothing.
template <class T> void Unregister(std::vector<T*>& list, T* item)
{
    if (item->index >= list.size() || list[item->index] != item) return;
    list[item->index] = list.back();
    list[item->index]->index = item->index;
    list.pop_back();
}

// A collider about to be destroyed is left out, so that DestroyBody does not attach it again on
// its way out.
bool WantsShape(const Collider2D& c)
{
    return c.IsActiveAndEnabled() && !c.IsDestroyPending();
}
} // namespace

// The first call creates the Box2D body from the component's settings; later calls find it still
// there, disabled, and only move it and switch it on.
void PhysicsSystem::EnableBody(Rigidbody2D& rb)
{
    if (!m_world) return;
    if (!rb.m_body)
    {
        rb.m_body = std::make_unique<PhysicsBody>();
        rb.m_body->owner = rb.Owner();
        rb.m_body->rigidbody = &rb;
    }
    PhysicsBody& pb = *rb.m_body;
    // Must be set before ApplyBodyEnabled, which reads it.
    pb.live = true;
    if (pb.body)
    {
        // Back in the world where the object is now; velocities were cleared on the way out.
        TeleportBody(pb);
        ApplyBodyEnabled(rb);
        return;
    }
    b2BodyDef def;
    def.type = ToB2(rb.m_type);
    WorldPose(*pb.owner, def.position, def.angle, pb.worldZ);
    def.linearVelocity = ToB2(rb.m_velocity);
    def.angularVelocity = rb.m_angularVelocity * kDeg2Rad;
    def.linearDamping = rb.m_linearDamping;
    def.angularDamping = rb.m_angularDamping;
    def.gravityScale = rb.m_gravityScale;
    def.fixedRotation = rb.m_freezeRotation;
    def.bullet = rb.m_bullet;
    def.allowSleep = rb.m_sleepingAllowed;
    def.enabled = rb.m_simulated;
    // Box2D keeps this raw pointer. The PhysicsBody sits behind a unique_ptr, so its address holds
    // until DestroyBody.
    def.userData.pointer = reinterpret_cast<uintptr_t>(&pb);
    pb.body = m_world->world.CreateBody(&def);
    pb.writtenPosition = pb.body->GetPosition();
    pb.writtenAngle = pb.body->GetAngle();
    pb.syncedVersion = pb.owner->TransformVersion();
    Register(m_bodies, &pb);
    // Colliders below waited for this body, or sat on static bodies of their own.
    ReattachSubtree(*rb.Owner());
    // Attached shapes have already updated the mass. This call covers a body with no colliders,
    // whose hand-set mass would otherwise not reach Box2D.
    UpdateMass(pb);
}

// Keeps the Box2D body and its fixtures and only disables them, so enabling again is cheap.
// Clearing live makes ApplyBodyEnabled disable the body whatever m_simulated says.
void PhysicsSystem::DisableBody(Rigidbody2D& rb)
{
    if (!m_world || !rb.m_body) return;
    PhysicsBody& pb = *rb.m_body;
    pb.live = false;
    // Drops a pending move, which would otherwise still be waiting when the body is enabled again.
    pb.moveToPosition = pb.moveToAngle = false;
    if (!pb.body) return;
    // A pooled object comes back at rest.
    pb.body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
    pb.body->SetAngularVelocity(0.0f);
    ApplyBodyEnabled(rb);
}

// The order matters: the shapes let go of the body first, then Box2D frees it, then the
// PhysicsBody goes, and only then are the shapes attached elsewhere. Attach returns at once for a
// shape whose body is still set.
void PhysicsSystem::DestroyBody(Rigidbody2D& rb)
{
    if (!rb.m_body) return;
    PhysicsBody& pb = *rb.m_body;
    std::vector<PhysicsShape*> orphans = std::move(pb.shapes);
    pb.shapes.clear();
    for (PhysicsShape* shape : orphans)
    {
        shape->fixtures.clear(); // Box2D frees them with the body
        shape->body = nullptr;
    }
    if (m_world && pb.body)
    {
        Unregister(m_bodies, &pb);
        // Ends the body's contacts, which reports them to the contact listener, so the PhysicsBody
        // and its shapes must still exist here.
        m_world->world.DestroyBody(pb.body);
    }
    pb.body = nullptr;
    // Reset before the loop below: if Attach still finds this Rigidbody2D, it sees no body and
    // leaves the shape waiting instead of using freed memory.
    rb.m_body.reset();
    // Colliders still in play move to the next body up, or to static bodies of their own.
    if (m_world)
        for (PhysicsShape* shape : orphans)
            if (shape->registered && WantsShape(*shape->collider)) Attach(*shape);
}

// UpdateMass skips static and kinematic bodies, so a mass set by hand is applied when the body
// becomes dynamic.
void PhysicsSystem::ApplyBodyType(Rigidbody2D& rb)
{
    if (!m_world || !rb.m_body || !rb.m_body->body) return;
    b2Body* b = rb.m_body->body;
    b2BodyType type = ToB2(rb.m_type);
    if (b->GetType() == type) return;
    b->SetType(type); // resets the mass data
    UpdateMass(*rb.m_body);
}

// The body is enabled only when the component is live and simulated; either switch alone turns it
// off. Enabling does not wake a Box2D body, so one that was asleep is woken here.
void PhysicsSystem::ApplyBodyEnabled(Rigidbody2D& rb)
{
    if (!m_world || !rb.m_body || !rb.m_body->body) return;
    b2Body* b = rb.m_body->body;
    bool enabled = rb.m_body->live && rb.m_simulated;
    if (b->IsEnabled() == enabled) return;
    b->SetEnabled(enabled);
    if (enabled) b->SetAwake(true);
}

// Box2D does not wake a sleeping body for new damping or gravity scale, hence the wake at the end.
void PhysicsSystem::ApplyBodySettings(Rigidbody2D& rb)
{
    if (!m_world || !rb.m_body || !rb.m_body->body) return;
    b2Body* b = rb.m_body->body;
    b->SetLinearDamping(rb.m_linearDamping);
    b->SetAngularDamping(rb.m_angularDamping);
    b->SetGravityScale(rb.m_gravityScale);
    b->SetBullet(rb.m_bullet);
    b->SetSleepingAllowed(rb.m_sleepingAllowed);
    if (b->IsFixedRotation() != rb.m_freezeRotation)
    {
        b->SetFixedRotation(rb.m_freezeRotation); // resets the mass data
        UpdateMass(*rb.m_body);
    }
    if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
}

// Box2D derives mass from densities; a Rigidbody2D with auto mass off weighs what it says,
// spread as its shapes are, and an inertia set by hand replaces the computed one.
void PhysicsSystem::UpdateMass(PhysicsBody& pb)
{
    b2Body* b = pb.body;
    Rigidbody2D* rb = pb.rigidbody;
    if (!b || !rb || b->GetType() != b2_dynamicBody) return;
    // Starts again from the fixtures' densities, so a mass set by an earlier call does not feed
    // into this one.
    b->ResetMassData();
    if (rb->m_useAutoMass && rb->m_inertia <= 0.0f) return;
    b2MassData md;
    b->GetMassData(&md);
    float c2 = b2Dot(md.center, md.center);
    float computedMass = md.mass;
    // Box2D gives the inertia about the body's origin; taking off mass * c2 moves it to the centre
    // of mass. For mass 2, I 2.5 and a centre 1 m away, the central inertia is 0.5.
    float centralInertia = md.I - computedMass * c2;
    float mass = rb->m_useAutoMass ? computedMass : rb->m_mass;
    // The inertia grows with the mass: a set mass of 6 over a computed 2 turns 0.5 into 1.5, and
    // md.I below becomes 1.5 + 6 * 1 = 7.5. With no computed mass there is nothing to scale, so it
    // is 0 unless m_inertia gives a value.
    if (!rb->m_useAutoMass)
        centralInertia = computedMass > 0.0f ? centralInertia * (mass / computedMass) : 0.0f;
    if (rb->m_inertia > 0.0f) centralInertia = rb->m_inertia;
    md.mass = mass;
    // Box2D asserts that the inertia it derives back about the centre stays positive.
    md.I = centralInertia > 1e-6f * std::max(1.0f, mass * c2) ? centralInertia + mass * c2 : 0.0f;
    b->SetMassData(&md);
}

// ---------------------------------------------------------------------------------------------
// Colliders

void PhysicsSystem::EnableCollider(Collider2D& c)
{
    // Safe to call again: the state, its serial and the registration are each made once. If Attach
    // finds a Rigidbody2D whose body does not exist yet, the shape stays registered and dirty
    // without fixtures until EnableBody reattaches it.
    if (!m_world) return;
    if (!c.m_state)
    {
        c.m_state = std::make_unique<PhysicsShape>();
        c.m_state->collider = &c;
        c.m_state->serial = g_nextShapeSerial++;
    }
    PhysicsShape& shape = *c.m_state;
    if (!shape.registered)
    {
        shape.registered = true;
        Register(m_shapes, &shape);
    }
    shape.layer = SafeLayer(c.Owner()->layer);
    shape.seenVersion = c.Owner()->TransformVersion();
    shape.dirty = true;
    Attach(shape);
}

// Removes the fixtures and the registration but keeps m_state, so the same serial serves the next
// enable.
void PhysicsSystem::DisableCollider(Collider2D& c)
{
    if (!c.m_state) return;
    PhysicsShape& shape = *c.m_state;
    if (m_world) Detach(shape);
    if (shape.registered)
    {
        shape.registered = false;
        Unregister(m_shapes, &shape);
    }
}

void PhysicsSystem::ReleaseCollider(Collider2D& c)
{
    // m_shapes and the body's shape list hold raw pointers to the state, so it has to leave both
    // before it is freed.
    DisableCollider(c);
    c.m_state.reset();
}

// Ends in one of three ways: on the nearest Rigidbody2D's body, waiting without a body, or on a
// new static body at the object's pose. Fixtures are built only once a body is there.
void PhysicsSystem::Attach(PhysicsShape& shape)
{
    if (shape.body) return;
    Collider2D& c = *shape.collider;
    if (Rigidbody2D* rb = c.Owner()->GetComponentInParent<Rigidbody2D>())
    {
        // The body appears at the Rigidbody2D's first activation, which then attaches us.
        if (!rb->m_body || !rb->m_body->body) return;
        shape.body = rb->m_body.get();
    }
    else
    {
        if (!shape.ownBody)
        {
            shape.ownBody = std::make_unique<PhysicsBody>();
            shape.ownBody->owner = c.Owner();
        }
        PhysicsBody& pb = *shape.ownBody;
        b2BodyDef def;
        def.type = b2_staticBody;
        WorldPose(*pb.owner, def.position, def.angle, pb.worldZ);
        def.userData.pointer = reinterpret_cast<uintptr_t>(&pb);
        pb.body = m_world->world.CreateBody(&def);
        pb.writtenPosition = pb.body->GetPosition();
        pb.writtenAngle = pb.body->GetAngle();
        pb.syncedVersion = pb.owner->TransformVersion();
        Register(m_bodies, &pb);
        shape.body = &pb;
    }
    shape.body->shapes.push_back(&shape);
    RebuildFixtures(shape);
}

// Undoes Attach. A static body made for this shape alone goes with it, while a Rigidbody2D's body
// stays and has its mass worked out again.
void PhysicsSystem::Detach(PhysicsShape& shape)
{
    PhysicsBody* pb = shape.body;
    if (!pb) return;
    if (pb->body)
        for (b2Fixture* f : shape.fixtures)
            pb->body->DestroyFixture(f); // ends its contacts: exits are recorded
    shape.fixtures.clear();
    auto it = std::find(pb->shapes.begin(), pb->shapes.end(), &shape);
    if (it != pb->shapes.end()) pb->shapes.erase(it);
    shape.body = nullptr;
    if (pb == shape.ownBody.get())
    {
        if (pb->body)
        {
            // The list holds a raw pointer to ownBody, so it leaves the list before the reset
            // below.
            Unregister(m_bodies, pb);
            m_world->world.DestroyBody(pb->body);
        }
        shape.ownBody.reset();
    }
    else
        UpdateMass(*pb);
}

// Moves the shape only if its present body is not the one Attach would choose. A shape on its own
// static body with a new, still bodiless Rigidbody2D above it is detached and then waits.
void PhysicsSystem::RefreshAttachment(PhysicsShape& shape)
{
    if (Rigidbody2D* rb = shape.collider->Owner()->GetComponentInParent<Rigidbody2D>())
    {
        PhysicsBody* wanted = rb->m_body && rb->m_body->body ? rb->m_body.get() : nullptr;
        if (shape.body == wanted) return; // on its body, or waiting for it as it should
    }
    else if (shape.body && shape.body == shape.ownBody.get())
        return;
    Detach(shape);
    Attach(shape);
}

void PhysicsSystem::ReattachSubtree(GameObject& root)
{
    // Detaching and attaching change m_bodies and the bodies' shape lists but not m_shapes, so the
    // index loop misses nothing. It visits every registered shape, not just those under root.
    for (size_t i = 0; i < m_shapes.size(); ++i)
    {
        PhysicsShape* shape = m_shapes[i];
        if (shape->collider->Owner()->IsChildOf(&root)) RefreshAttachment(*shape);
    }
}

namespace
{

// The collider's shape in its body's frame, from the transforms as they are now.
ShapeGeometry ComputeGeometry(const Collider2D& c, const GameObject& bodyOwner)
{
    const GameObject& o = *c.Owner();
    b2Vec2 p(0.0f, 0.0f);
    float angle = 0.0f;
    // A collider on the body's own object keeps p and angle at 0. Otherwise the world offset is
    // turned back by the body's rotation: a body at (10, 0) turned 90 degrees and a collider at
    // (10, 2) give d = (2, 0).
    if (&o != &bodyOwner)
    {
        float bodyRotation = bodyOwner.RotationZ();
        Vec2 d = (o.Position().XY() - bodyOwner.Position().XY()).Rotated(-bodyRotation);
        p.Set(d.x, d.y);
        angle = (o.RotationZ() - bodyRotation) * kDeg2Rad;
    }
    Vec3 lossy = o.LossyScale();
    // The sign of the scale is dropped, so a mirrored object still gives positive extents.
    float sx = std::fabs(lossy.x), sy = std::fabs(lossy.y);
    b2Rot rot(angle);
    // Scales first, then rotates, then moves. The scale is in the collider's own axes, so the
    // order cannot change.
    auto toBody = [&](Vec2 local) { return p + b2Mul(rot, b2Vec2(local.x * sx, local.y * sy)); };

    Vec2 offset = c.Offset();
    // Without a RectTransform, fitting is ignored and the collider's own size applies.
    bool fit = c.FitsRect() && o.Rect();
    Rect rect = fit ? o.Rect()->LocalRect() : Rect{};
    if (fit) offset += rect.Center();

    ShapeGeometry g;
    switch (c.GetShape())
    {
    case Collider2D::Shape::Circle:
    {
        // A circle cannot be stretched, so the larger scale wins. A fitted 80 by 50 rectangle at
        // scale 0.01 gives 0.5 * 50 * 0.01 = 0.25.
        float r =
            fit ? 0.5f * std::min(rect.width, rect.height) : static_cast<const CircleCollider2D&>(c).Radius();
        g.center = toBody(offset);
        g.radius = std::max(std::fabs(r) * std::max(sx, sy), kMinExtent);
        break;
    }
    case Collider2D::Shape::Box:
    {
        Vec2 size = fit ? Vec2{rect.width, rect.height} : static_cast<const BoxCollider2D&>(c).Size();
        g.center = toBody(offset);
        // Box2D takes half extents: size (2, 1) at scale (3, 1) gives (3, 0.5).
        g.half.Set(std::max(0.5f * std::fabs(size.x) * sx, kMinExtent),
                   std::max(0.5f * std::fabs(size.y) * sy, kMinExtent));
        g.angle = angle;
        break;
    }
    case Collider2D::Shape::Edge:
    {
        const auto& points = static_cast<const EdgeCollider2D&>(c).Points();
        g.points.reserve(points.size());
        // The offset is added before scaling, as it is in local units. The rotation goes into the
        // points, so g.angle stays unused for edges.
        for (Vec2 point : points)
            g.points.push_back(toBody(point + offset));
        break;
    }
    }
    return g;
}

} // namespace

// Builds the fixtures afresh from the current settings and transforms. Destroying the old ones
// ends their contacts, so callers that must keep contacts use RefreshGeometry.
void PhysicsSystem::RebuildFixtures(PhysicsShape& shape)
{
    PhysicsBody* pb = shape.body;
    if (!pb || !pb->body) return;
    b2Body* b = pb->body;
    for (b2Fixture* f : shape.fixtures)
        b->DestroyFixture(f);
    shape.fixtures.clear();

    Collider2D& c = *shape.collider;
    GameObject* o = c.Owner();
    // Kept so that RefreshGeometry can tell whether anything changed.
    shape.geometry = ComputeGeometry(c, *pb->owner);
    shape.seenVersion = o->TransformVersion();
    shape.rectSize = o->Rect() ? o->Rect()->Size() : Vec2{};
    shape.dirty = false;

    b2FixtureDef def;
    def.density = c.m_density;
    def.friction = c.m_material.friction;
    def.restitution = c.m_material.bounciness;
    def.isSensor = c.m_trigger;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&shape);
    const ShapeGeometry& g = shape.geometry;
    switch (c.GetShape())
    {
    case Collider2D::Shape::Circle:
    {
        b2CircleShape circle;
        circle.m_p = g.center;
        circle.m_radius = g.radius;
        // CreateFixture copies the shape, so a pointer to a local one is enough here and in the
        // cases below.
        def.shape = &circle;
        shape.fixtures.push_back(b->CreateFixture(&def));
        break;
    }
    case Collider2D::Shape::Box:
    {
        b2PolygonShape box;
        box.SetAsBox(g.half.x, g.half.y, g.center, g.angle);
        def.shape = &box;
        shape.fixtures.push_back(b->CreateFixture(&def));
        break;
    }
    case Collider2D::Shape::Edge:
        // Written as i + 1 < size so that an empty list does not wrap around. None or one point
        // gives no fixture, and four points give at most three.
        for (size_t i = 0; i + 1 < g.points.size(); ++i)
        {
            if (b2DistanceSquared(g.points[i], g.points[i + 1]) < b2_linearSlop * b2_linearSlop)
                continue; // Box2D rejects degenerate edges
            b2EdgeShape edge;
            edge.SetTwoSided(g.points[i], g.points[i + 1]);
            def.shape = &edge;
            shape.fixtures.push_back(b->CreateFixture(&def));
        }
        break;
    }
    // Adding or removing fixtures makes Box2D derive the mass from densities again, which would
    // lose a mass or inertia set by hand.
    UpdateMass(*pb);
    if (b->GetType() != b2_staticBody) b->SetAwake(true);
}

// Resizes keep the fixtures, so the contacts they have go on (no exit and enter again).
void PhysicsSystem::RefreshGeometry(PhysicsShape& shape)
{
    PhysicsBody* pb = shape.body;
    if (!pb || !pb->body) return;
    Collider2D& c = *shape.collider;
    GameObject* o = c.Owner();
    ShapeGeometry g = ComputeGeometry(c, *pb->owner);
    // Recorded even if the geometry turns out the same, so the same change is not taken up again.
    shape.seenVersion = o->TransformVersion();
    if (c.m_fitRect && o->Rect()) shape.rectSize = o->Rect()->Size();
    shape.dirty = false;
    if (SameGeometry(c.GetShape(), g, shape.geometry)) return;
    // A chain's number of fixtures can change with its points, so edges are rebuilt and only a
    // single circle or box is edited in place.
    bool inPlace = c.GetShape() != Collider2D::Shape::Edge && shape.fixtures.size() == 1;
    if (!inPlace)
    {
        RebuildFixtures(shape);
        return;
    }
    b2Shape* s = shape.fixtures.front()->GetShape();
    if (c.GetShape() == Collider2D::Shape::Circle)
    {
        auto* circle = static_cast<b2CircleShape*>(s);
        circle->m_p = g.center;
        circle->m_radius = g.radius;
    }
    else
        static_cast<b2PolygonShape*>(s)->SetAsBox(g.half.x, g.half.y, g.center, g.angle);
    shape.geometry = std::move(g);
    b2Body* b = pb->body;
    // Box2D does not notice an edit made directly to a shape, so the mass is brought up to date
    // here.
    UpdateMass(*pb);
    // Moves the broad-phase boxes to the new size; new overlaps are found at the next step.
    b->SetTransform(b->GetPosition(), b->GetAngle());
    WakeTouching(b, shape.fixtures.front());
    if (b->GetType() != b2_staticBody) b->SetAwake(true);
}

void PhysicsSystem::ApplyMaterial(PhysicsShape& shape)
{
    const PhysicsMaterial2D& m = shape.collider->m_material;
    // The fixtures must have the new values first, because the contact resets below mix from them.
    // Frictions 0.4 and 0.9 give sqrt(0.36) = 0.6, and bounces 0.2 and 0.5 give 0.5.
    for (b2Fixture* f : shape.fixtures)
    {
        f->SetFriction(m.friction);
        f->SetRestitution(m.bounciness);
    }
    // Contacts mix the pair's values when they start; refresh the running ones.
    if (!shape.body || !shape.body->body) return;
    for (b2ContactEdge* ce = shape.body->body->GetContactList(); ce; ce = ce->next)
    {
        b2Contact* contact = ce->contact;
        const PhysicsShape* a = detail::ShapeOf(contact->GetFixtureA());
        const PhysicsShape* b = detail::ShapeOf(contact->GetFixtureB());
        // The list covers the whole body, so contacts of its other colliders are passed over.
        if (a == &shape || b == &shape)
        {
            contact->ResetFriction();
            contact->ResetRestitution();
        }
    }
}

// Has Box2D check the shape's contacts against the filter again and look for pairs that are now
// allowed, without rebuilding the fixtures.
void PhysicsSystem::Refilter(PhysicsShape& shape)
{
    if (!shape.body || !shape.body->body) return;
    for (b2Fixture* f : shape.fixtures)
        f->Refilter(); // filtered at the next step; ended contacts wake their bodies
    if (shape.body->body->GetType() != b2_staticBody) shape.body->body->SetAwake(true);
}

} // namespace platform
