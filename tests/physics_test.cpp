// 2D physics on Box2D: resting, contacts, filtering, queries, stepping switch, changes made from
// callbacks, transform sync, mass, resizing, triggers, activation and teardown.
#include "platform/core/Engine.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace
{

// Builds small worlds of floors, balls, boxes and canvas pieces, steps them through the harness,
// and checks positions, velocities, query results and the callbacks that objects receive. The Make
// helpers give their objects a ContactRecorder, which copies each collision into a ContactRecord
// that the tests read back through Log once the steps are done. A record holds plain values, so it
// stays readable after the other object has moved or been destroyed. A Harness has to exist before
// any object is made, and where table cases must not affect one another, each builds its own. The
// last test needs no world and looks at how the program's symbols are bound.
struct ContactRecord
{
    std::string otherTag;
    int contactCount = 0;
    Vec2 point;
    Vec2 normal;
    Vec2 relativeVelocity;
    Vec2 selfPosition;
    Vec2 otherPosition;
};

// Records what the physics layer tells its object; optional hooks act from inside the callback.
class ContactRecorder : public Component
{
public:
    std::vector<ContactRecord> enters;
    int exits = 0;
    int triggerEnters = 0;
    int triggerExits = 0;
    // Set by both the enter and the exit callback with |=, so it stays true after a single call
    // that reached an object already marked for destruction.
    bool calledWhileDestroyPending = false;
    std::function<void(const Collision2D&)> onEnter;

protected:
    void OnCollisionEnter(const Collision2D& c) override
    {
        calledWhileDestroyPending |= Owner()->IsDestroyPending();
        ContactRecord r;
        r.otherTag = c.gameObject->tag;
        r.contactCount = c.contactCount;
        // A collision may come without contact points, and the record then keeps (0, 0). Check
        // contactCount before using the point.
        r.point = c.contactCount > 0 ? c.GetContact(0).point : Vec2{};
        r.normal = c.normal;
        r.relativeVelocity = c.relativeVelocity;
        // Both positions are taken inside the callback, because the test reads the record only
        // after later steps have moved the objects on.
        r.selfPosition = Owner()->Position().XY();
        r.otherPosition = c.gameObject->Position().XY();
        enters.push_back(r);
        // Runs last, so a hook that destroys, moves or disables something cannot change what has
        // just been recorded.
        if (onEnter) onEnter(c);
    }
    void OnCollisionExit(const Collision2D&) override
    {
        calledWhileDestroyPending |= Owner()->IsDestroyPending();
        ++exits;
    }
    // Counted apart from collisions, which lets a test show that a trigger is reported without any
    // collision.
    void OnTriggerEnter(Collider2D&) override { ++triggerEnters; }
    void OnTriggerExit(Collider2D&) override { ++triggerExits; }
};

// A static floor whose top is at y, 20 m wide.
GameObject* MakeFloor(float y = 0.0f)
{
    GameObject* floor = GameObject::Create("Floor");
    floor->tag = "Floor";
    // The box is 1 m tall and centred on its object, so the centre goes half a metre under the
    // wanted top: for y = 0 it sits at -0.5.
    floor->SetPosition({0.0f, y - 0.5f, 0.0f});
    // No Rigidbody2D is added, and that is what makes the floor static.
    floor->AddComponent<BoxCollider2D>()->SetSize({20.0f, 1.0f});
    floor->AddComponent<ContactRecorder>();
    return floor;
}

// Makes a dynamic ball whose tag equals its name, so contact records can tell balls apart. The
// position is in world space even when a parent is given.
GameObject* MakeBall(const char* name, Vec2 position, float radius = 0.5f, GameObject* parent = nullptr)
{
    GameObject* ball = GameObject::Create(name, parent);
    ball->tag = name;
    ball->SetPosition({position.x, position.y, 0.0f});
    ball->AddComponent<Rigidbody2D>();
    ball->AddComponent<CircleCollider2D>()->SetRadius(radius);
    ball->AddComponent<ContactRecorder>();
    return ball;
}

// The object must still exist and carry a ContactRecorder. The reference points into the object
// and must not be kept after it is destroyed.
ContactRecorder& Log(GameObject* o)
{
    return *o->GetComponent<ContactRecorder>();
}
Rigidbody2D& Body(GameObject* o)
{
    return *o->GetComponent<Rigidbody2D>();
}
// Static bodies count too: a floor without a Rigidbody2D adds one.
int BodyCount()
{
    return PhysicsSystem::Current()->BodyCount();
}

// A piece under a root canvas: canvas units, scale 0.01.
GameObject* MakeCanvasPiece(GameObject* canvas, Vec2 world, float radiusCanvasUnits)
{
    GameObject* piece = GameObject::Create("Piece", canvas);
    piece->tag = "Emoji";
    // The size and the radius are in canvas units, while the position is in world metres. Under a
    // canvas scale of 0.01, a radius of 50 units becomes 0.5 m.
    piece->AddComponent<RectTransform>()->SetSize({2 * radiusCanvasUnits, 2 * radiusCanvasUnits});
    piece->SetPosition({world.x, world.y, 0.0f});
    piece->AddComponent<Rigidbody2D>();
    piece->AddComponent<CircleCollider2D>()->SetRadius(radiusCanvasUnits);
    piece->AddComponent<ContactRecorder>();
    return piece;
}

} // namespace

TEST(Physics, FallingBallComesToRestOnTheFloor)
{
    struct Case
    {
        const char* name;
        bool underCanvas;
    };
    for (const Case& c :
         {Case{"plain object, radius 0.5 m", false}, Case{"canvas piece, radius 50 units", true}})
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        GameObject* floor = MakeFloor();
        GameObject* ball = nullptr;
        if (c.underCanvas)
        {
            GameObject* canvas = GameObject::Create("Canvas");
            canvas->AddComponent<Canvas>();
            // Checked first, because 50 units match the plain ball's 0.5 m only at this scale, and
            // both cases share the checks below.
            ASSERT_FLOAT_EQ(canvas->LossyScale().x, 0.01f);
            ball = MakeCanvasPiece(canvas, {1.0f, 4.0f}, 50.0f);
        }
        else
            ball = MakeBall("Ball", {1.0f, 4.0f});

        h.RunSeconds(3.0);
        Vec3 p = ball->Position();
        EXPECT_NEAR(p.x, 1.0f, 1e-3f);
        EXPECT_NEAR(p.y, 0.5f, 0.02f); // resting on the floor's top at 0, within Box2D's slop
        EXPECT_NEAR(Body(ball).Velocity().Length(), 0.0f, 0.01f);
        // A single enter for the whole landing: a contact lost and found again while settling
        // would add a second one.
        EXPECT_EQ(Log(ball).enters.size(), 1u);
        EXPECT_EQ(Log(floor).enters.size(), 1u);
        // The fixture is half a metre wide in the world, whatever the units it was given in.
        EXPECT_EQ(Physics2D::OverlapPoint({1.0f, p.y + 0.45f}), ball->GetComponent<Collider2D>());
        // The two probes bracket the edge of a 0.5 m circle: 0.45 above the centre is inside, 0.55
        // is outside.
        EXPECT_EQ(Physics2D::OverlapPoint({1.0f, p.y + 0.55f}), nullptr);
    }
}

TEST(Physics, TouchingBallsGetOneEnterEachWithTheContactBetweenThem)
{
    test::Harness h;
    Physics2D::SetGravity({0.0f, 0.0f});
    GameObject* left = MakeBall("Red", {-1.5f, 0.0f});
    GameObject* right = MakeBall("Blue", {1.5f, 0.0f});
    // The centres are 3 m apart and the radii add up to 1 m, which leaves a gap of 2 m closing at
    // 6 m/s, so the balls meet after 0.33 s.
    Body(left).SetVelocity({3.0f, 0.0f});
    Body(right).SetVelocity({-3.0f, 0.0f});
    h.RunSeconds(1.0); // they meet after about a third of a second and stay together

    ASSERT_EQ(Log(left).enters.size(), 1u);
    ASSERT_EQ(Log(right).enters.size(), 1u);
    EXPECT_EQ(Log(left).exits, 0);
    EXPECT_EQ(Log(left).enters[0].otherTag, "Blue");
    EXPECT_EQ(Log(right).enters[0].otherTag, "Red");
    for (GameObject* self : {left, right})
    {
        const ContactRecord& r = Log(self).enters[0];
        SCOPED_TRACE(self->tag);
        ASSERT_GE(r.contactCount, 1);
        // Each ball takes its turn as self, so the two centres are sorted before they serve as
        // bounds for the contact point.
        float lo = std::min(r.selfPosition.x, r.otherPosition.x),
              hi = std::max(r.selfPosition.x, r.otherPosition.x);
        EXPECT_GT(r.point.x, lo);
        EXPECT_LT(r.point.x, hi);
        EXPECT_NEAR(r.point.y, 0.0f, 1e-3f);
        // The normal points from the other ball at the receiver; the other closes in on it.
        float towardSelf = r.selfPosition.x > r.otherPosition.x ? 1.0f : -1.0f;
        EXPECT_NEAR(r.normal.x, towardSelf, 1e-3f);
        // This is the other's velocity minus the receiver's, as it was before the impact: for Red
        // -3 - 3 = -6, for Blue 3 - (-3) = 6. After the impact the balls stay together, and the
        // difference would be close to 0.
        EXPECT_NEAR(r.relativeVelocity.x, 6.0f * towardSelf, 0.2f);
    }
    EXPECT_TRUE(left->GetComponent<Collider2D>()->IsTouching(*right->GetComponent<Collider2D>()));
}

TEST(Physics, BallPassesThroughWhatItMustNotTouch)
{
    struct Case
    {
        const char* name;
        std::function<void(GameObject* ball, GameObject* floor)> before; // at build time
        std::function<void(GameObject* ball, GameObject* floor)> landed; // after resting
        bool passesThrough;
        // Totals for the ball over the whole run. A resting contact that gets ended shows as one
        // enter and one exit, and a ball that never touched the floor shows neither.
        size_t enters;
        int exits;
    };
    const std::vector<Case> cases = {
        {"nothing in the way", nullptr, nullptr, false, 1, 0},
        {"floor collider disabled",
         [](GameObject*, GameObject* f) { f->GetComponent<Collider2D>()->SetEnabled(false); }, nullptr, true,
         0, 0},
        {"ball collider disabled",
         [](GameObject* b, GameObject*) { b->GetComponent<Collider2D>()->SetEnabled(false); }, nullptr, true,
         0, 0},
        {"layer pair ignored",
         [](GameObject* b, GameObject* f)
         {
             b->layer = 7;
             f->layer = 8;
             Physics2D::IgnoreLayerCollision(7, 8);
         },
         nullptr, true, 0, 0},
        {"layer pair ignored after landing",
         [](GameObject* b, GameObject* f)
         {
             b->layer = 7;
             f->layer = 8;
         },
         [](GameObject*, GameObject*) { Physics2D::IgnoreLayerCollision(7, 8); }, true, 1, 1},
        {"floor moved to an ignored layer after landing",
         [](GameObject* b, GameObject*)
         {
             b->layer = 7;
             // Has no effect at first, as the floor is not on layer 9 yet. The ball lands normally
             // and loses its support only when the floor changes layer.
             Physics2D::IgnoreLayerCollision(7, 9);
         },
         [](GameObject*, GameObject* f) { f->layer = 9; }, true, 1, 1},
        {"floor collider disabled under the sleeping ball", nullptr,
         [](GameObject*, GameObject* f) { f->GetComponent<Collider2D>()->SetEnabled(false); }, true, 1, 1},
        // The contact ended by code is reported even though the pair touches again at once.
        {"floor collider switched off and on again", nullptr,
         [](GameObject*, GameObject* f)
         {
             // Both calls come between two steps, so the ball has no time to fall and stays on the
             // floor. The counts still show landing, forced end and new contact: two enters, one
             // exit.
             f->GetComponent<Collider2D>()->SetEnabled(false);
             f->GetComponent<Collider2D>()->SetEnabled(true);
         },
         false, 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Ignored layer pairs are set through static calls and not on the objects, so each case
        // starts with a harness of its own.
        test::Harness h;
        GameObject* floor = MakeFloor();
        GameObject* ball = MakeBall("Ball", {0.0f, 3.0f});
        // Applied before the first step, so the ball cannot meet the floor under the old settings.
        if (c.before) c.before(ball, floor);
        h.RunSeconds(4.0);
        if (c.landed)
        {
            ASSERT_NEAR(ball->Position().y, 0.5f, 0.02f);
            // Box2D does not move a sleeping body. A change that failed to wake the ball would
            // leave it hanging in the air, and the case tests this only if the ball really is
            // asleep.
            ASSERT_TRUE(Body(ball).IsSleeping());
            c.landed(ball, floor);
            h.RunSeconds(2.0);
        }
        // The floor's underside is at -1, so a centre below -2 means the ball is wholly past it.
        if (c.passesThrough)
            EXPECT_LT(ball->Position().y, -2.0f);
        else
            EXPECT_NEAR(ball->Position().y, 0.5f, 0.02f);
        EXPECT_EQ(Log(ball).enters.size(), c.enters);
        EXPECT_EQ(Log(ball).exits, c.exits);
    }
}

TEST(Physics, RaycastFindsTheFirstColliderOnTheMaskedLayers)
{
    test::Harness h;
    // Boxes 1 m wide along +x, faces at x = 1.5, 3.5, 5.5 and a trigger at 7.5.
    struct Box
    {
        const char* tag;
        float x;
        int layer;
        bool trigger;
    };
    for (const Box& b : {Box{"A", 2.0f, 0, false}, Box{"B", 4.0f, Physics2D::kIgnoreRaycastLayer, false},
                         Box{"C", 6.0f, 7, false}, Box{"T", 8.0f, 0, true}})
    {
        GameObject* o = GameObject::Create(b.tag);
        o->tag = b.tag;
        o->layer = b.layer;
        o->SetPosition({b.x, 0.0f, 0.0f});
        o->AddComponent<BoxCollider2D>()->SetTrigger(b.trigger);
    }
    struct Case
    {
        const char* name;
        float fromX;
        float distance;
        std::uint32_t mask;
        const char* expectTag; // null: no hit
        float expectDistance;
    };
    const std::vector<Case> cases = {
        {"default layers: the first collider", 0.0f, 100.0f, Physics2D::kDefaultRaycastLayers, "A", 1.5f},
        {"default layers skip Ignore Raycast", 3.0f, 100.0f, Physics2D::kDefaultRaycastLayers, "C", 2.5f},
        {"infinite length", 3.0f, Physics2D::kInfinity, Physics2D::kDefaultRaycastLayers, "C", 2.5f},
        {"mask of layer 7 only", 0.0f, 100.0f, LayerBit(7), "C", 5.5f},
        {"explicit mask may hold Ignore Raycast", 0.0f, 100.0f, LayerBit(2), "B", 3.5f},
        {"empty mask", 0.0f, 100.0f, 0u, nullptr, 0.0f},
        {"too short", 0.0f, 1.0f, Physics2D::kDefaultRaycastLayers, nullptr, 0.0f},
        {"starting inside a collider", 2.0f, 100.0f, Physics2D::kDefaultRaycastLayers, "A", 0.0f},
        {"triggers are hit", 6.8f, 100.0f, Physics2D::kDefaultRaycastLayers, "T", 0.7f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The direction is 2000 long, and that length must not scale the result: from x = 0, the
        // face of A at 1.5 is still reported at distance 1.5. The ray runs at height 0.2, inside
        // the boxes, which reach up to 0.5.
        RaycastHit2D hit = Physics2D::Raycast({c.fromX, 0.2f}, {2000.0f, 0.0f}, c.distance, c.mask);
        if (!c.expectTag)
        {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit.Object()->tag, c.expectTag);
        EXPECT_NEAR(hit.distance, c.expectDistance, 0.02f);
        // A ray that starts inside a collider reports distance 0 and has crossed no face, so its
        // point and normal are left unchecked.
        if (c.expectDistance > 0.0f)
        {
            EXPECT_NEAR(hit.point.x, c.fromX + c.expectDistance, 0.02f);
            EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
        }
    }

    std::vector<std::string> order;
    for (const RaycastHit2D& hit : Physics2D::RaycastAll({0.0f, 0.2f}, {1.0f, 0.0f}, 100.0f))
        order.push_back(hit.Object()->tag);
    // The hits come nearest first. B is absent because no mask is passed and B is on the Ignore
    // Raycast layer, while the trigger T is included.
    EXPECT_EQ(order, (std::vector<std::string>{"A", "C", "T"}));

    // C ends at x = 6.5, so from 6.8 only T lies ahead, and without triggers nothing is left to
    // hit.
    Physics2D::SetQueriesHitTriggers(false);
    EXPECT_FALSE(Physics2D::Raycast({6.8f, 0.2f}, {1.0f, 0.0f}, 100.0f));
}

// Queries made one after another between steps skip the sync when nothing moved: every change
// made between two of them must still be seen by the second.
TEST(Physics, EachQuerySeesWhatChangedSinceTheLastOne)
{
    test::Harness h;
    GameObject* a = GameObject::Create("A");
    a->tag = "A";
    a->SetPosition({2.0f, 0.0f, 0.0f});
    a->AddComponent<BoxCollider2D>();
    GameObject* holder = GameObject::Create("Holder");
    GameObject* b = GameObject::Create("B", holder);
    b->tag = "B";
    b->SetPosition({6.0f, 0.0f, 0.0f});
    BoxCollider2D* bBox = b->AddComponent<BoxCollider2D>();
    GameObject* ball = MakeBall("Ball", {20.0f, 0.0f});
    // Keeps the ball at height 0, on the line of the ray, during the frame that follows.
    Body(ball).SetGravityScale(0.0f);
    // One step finishes the setup. From here on no frame runs, so all the queries below fall
    // between two steps.
    h.RunFrames(1);

    struct Step
    {
        const char* change;
        std::function<void()> apply;
        const char* tag;
        float x; // where the ray from x = 0 meets it
    };
    // The changes add up, as each one stays in place for the rows after it. With A moved to x =
    // 10, B at 6 comes first and is met at 5.5. Its parent shifts it to 5, giving 4.5, and a width
    // of 3 brings its near face to 5 - 1.5 = 3.5. With B hidden from the ray, A is met at 9.5.
    const std::vector<Step> steps = {
        {"nothing yet", [] {}, "A", 1.5f},
        {"nothing again", [] {}, "A", 1.5f},
        {"A moved by code",
         [&] {
             a->SetPosition({10.0f, 0.0f, 0.0f});
         },
         "B", 5.5f},
        {"B's parent moved",
         [&] {
             holder->SetPosition({-1.0f, 0.0f, 0.0f});
         },
         "B", 4.5f},
        {"B's box grown",
         [&] {
             bBox->SetSize({3.0f, 1.0f});
         },
         "B", 3.5f},
        {"B on Ignore Raycast", [&] { b->layer = Physics2D::kIgnoreRaycastLayer; }, "A", 9.5f},
        {"A gone", [&] { a->SetActive(false); }, "Ball", 19.5f},
        {"the ball's body moved",
         [&] {
             ball->SetPosition({15.0f, 0.0f, 0.0f});
         },
         "Ball", 14.5f},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.change);
        step.apply();
        // The query itself has to pick up the change, since no step runs between applying it and
        // casting the ray.
        RaycastHit2D hit = Physics2D::Raycast({0.0f, 0.0f}, {1.0f, 0.0f}, 100.0f);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit.Object()->tag, step.tag);
        EXPECT_NEAR(hit.point.x, step.x, 0.02f);
    }
}

TEST(Physics, OverlapAndCircleCastQueries)
{
    test::Harness h;
    Physics2D::SetGravity({0.0f, 0.0f});
    GameObject* box = GameObject::Create("Box");
    box->tag = "Box";
    box->AddComponent<BoxCollider2D>()->SetSize({2.0f, 2.0f});
    GameObject* ball = MakeBall("Ball", {5.0f, 0.0f});
    ball->layer = 7;
    // Clears just bit 7, so the ball is filtered out while the other layers stay visible.
    const std::uint32_t noLayer7 = Physics2D::kAllLayers & ~LayerBit(7);

    struct PointCase
    {
        const char* name;
        Vec2 at;
        float radius; // 0: a point
        std::uint32_t mask;
        GameObject* expect;
    };
    // The box reaches from -1 to 1. A circle of radius 0.5 at height 1.4 comes down to 0.9 and
    // touches it, while at 1.6 it comes down only to 1.1. In the last row the circle's centre is
    // about 0.64 from the ball's centre, more than 0.5 + 0.05, so it misses the ball although it
    // lies within the ball's bounding square.
    const std::vector<PointCase> cases = {
        {"point in the box", {0.0f, 0.0f}, 0.0f, Physics2D::kDefaultRaycastLayers, box},
        {"point above the box", {0.0f, 1.2f}, 0.0f, Physics2D::kDefaultRaycastLayers, nullptr},
        {"point in the ball", {5.3f, 0.0f}, 0.0f, Physics2D::kDefaultRaycastLayers, ball},
        {"point in the ball, its layer masked out", {5.3f, 0.0f}, 0.0f, noLayer7, nullptr},
        {"circle reaching into the box", {0.0f, 1.4f}, 0.5f, Physics2D::kDefaultRaycastLayers, box},
        {"circle just clear of the box", {0.0f, 1.6f}, 0.5f, Physics2D::kDefaultRaycastLayers, nullptr},
        {"circle whose box corners the ball's box only",
         {5.45f, 0.45f},
         0.05f,
         Physics2D::kDefaultRaycastLayers,
         nullptr},
    };
    for (const PointCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A radius of 0 selects the point query, so one table serves both calls.
        Collider2D* found = c.radius > 0.0f ? Physics2D::OverlapCircle(c.at, c.radius, c.mask)
                                            : Physics2D::OverlapPoint(c.at, c.mask);
        EXPECT_EQ(found ? found->Owner() : nullptr, c.expect);
    }
    // The circle spans x from -0.5 to 5.5, which takes in part of the box and part of the ball.
    EXPECT_EQ(Physics2D::OverlapCircleAll({2.5f, 0.0f}, 3.0f).size(), 2u);

    // The dropper's tap test: a tiny circle, no direction, no distance.
    RaycastHit2D tap = Physics2D::CircleCast({5.2f, 0.1f}, 0.01f, {}, 0.0f, LayerBit(7));
    ASSERT_TRUE(tap);
    EXPECT_EQ(tap.Object(), ball);
    // The same circle in the same place: only the mask differs, so the mask alone causes the miss.
    EXPECT_FALSE(Physics2D::CircleCast({5.2f, 0.1f}, 0.01f, {}, 0.0f, LayerBit(3)));

    RaycastHit2D sweep = Physics2D::CircleCast({0.0f, 5.0f}, 0.5f, {0.0f, -1.0f}, 10.0f);
    ASSERT_TRUE(sweep);
    EXPECT_EQ(sweep.Object(), box);
    // The centroid is the circle's centre when it touches. The box's top is at 1 and the radius is
    // 0.5, so the centre stops at 1.5 after travelling 5 - 1.5 = 3.5.
    EXPECT_NEAR(sweep.centroid.y, 1.5f, 0.02f);
    EXPECT_NEAR(sweep.distance, 3.5f, 0.02f);
    EXPECT_NEAR(sweep.normal.y, 1.0f, 1e-3f);
    EXPECT_FALSE(Physics2D::CircleCast({0.0f, 5.0f}, 0.5f, {0.0f, 1.0f}, 10.0f));
}

TEST(Physics, AutoSimulationOffFreezesBodiesAndHoldsContacts)
{
    test::Harness h;
    GameObject* floor = MakeFloor();
    GameObject* ball = MakeBall("Ball", {0.0f, 3.0f});
    h.RunSeconds(0.25);
    // Switched off in mid-fall, so there is a real velocity that has to survive the pause.
    Physics2D::SetAutoSimulation(false);
    EXPECT_FALSE(Physics2D::AutoSimulation());
    Vec3 frozenAt = ball->Position();
    Vec2 velocity = Body(ball).Velocity();
    h.RunSeconds(1.0);
    // Compared exactly, without a tolerance: even one step under gravity would change the position
    // and the velocity.
    EXPECT_EQ(ball->Position(), frozenAt);
    EXPECT_EQ(Body(ball).Velocity(), velocity);

    // Moved by hand into the floor while paused: queries see it, no callback runs.
    ball->SetPosition({2.0f, 0.45f, 0.0f});
    // The floor's top is at 0 and the ball now reaches from -0.05 to 0.95, so at height 0.6 only
    // the ball can be found. The query sees the new position although no step has run.
    EXPECT_EQ(Physics2D::OverlapPoint({2.0f, 0.6f}), ball->GetComponent<Collider2D>());
    h.RunSeconds(1.0);
    EXPECT_TRUE(Log(ball).enters.empty());
    EXPECT_TRUE(Log(floor).enters.empty());

    Physics2D::SetAutoSimulation(true);
    h.RunFrames(1);
    // The overlap made during the pause is reported by the first frame after it, once to each
    // side.
    EXPECT_EQ(Log(ball).enters.size(), 1u);
    EXPECT_EQ(Log(floor).enters.size(), 1u);
    h.RunSeconds(2.0);
    EXPECT_NEAR(ball->Position().x, 2.0f, 0.05f);
    EXPECT_NEAR(ball->Position().y, 0.5f, 0.02f);
}

TEST(Physics, DestroyingTheOtherInsideEnterIsSafe)
{
    struct Case
    {
        const char* name;
        bool stepOutsideFrame; // Destroy frees at once outside a frame
    };
    for (const Case& c :
         {Case{"inside a frame: freed at its end", false}, Case{"outside a frame: freed at once", true}})
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        Physics2D::SetGravity({0.0f, 0.0f});
        // Overlapping from the start; whichever hears of the contact first destroys the other.
        GameObject* left = MakeBall("Left", {-0.45f, 0.0f});
        // The centres are 0.9 m apart and the radii add up to 1 m, an overlap of 0.1 m. Left and
        // Witness are 1.8 m apart and do not touch.
        GameObject* right = MakeBall("Right", {0.45f, 0.0f});
        GameObject* witness = MakeBall("Witness", {1.35f, 0.0f}); // touches Right only
        std::vector<std::string> heard;
        // The ball pointer is captured by value, so each hook keeps its own ball after the loop
        // has moved on. The list is captured by reference and shared by both hooks.
        for (GameObject* duelist : {left, right})
            Log(duelist).onEnter = [&heard, duelist](const Collision2D& col)
            {
                // Without this, Right could destroy the witness too, and the checks on it would
                // have no object to read.
                if (col.gameObject->tag == "Witness") return;
                heard.push_back(duelist->tag + " saw " + col.gameObject->tag);
                Destroy(col.gameObject);
            };
        // A handle turns false once its object is freed, while the raw pointers would be left
        // dangling.
        Handle<GameObject> leftHandle(left), rightHandle(right);
        int bodiesBefore = BodyCount();

        if (c.stepOutsideFrame)
        {
            // Stops the frames from stepping the world, so the Simulate calls below are the only
            // steps and run with no frame in progress.
            Physics2D::SetAutoSimulation(false);
            Physics2D::Simulate(1.0f / 60.0f);
            // The two values must differ, which means exactly one ball is gone. This holds after
            // the very first step, because outside a frame the destroyed ball is freed at once.
            EXPECT_NE(static_cast<bool>(leftHandle), static_cast<bool>(rightHandle));
            Physics2D::Simulate(1.0f / 60.0f);
        }
        else
            h.RunFrames(2);

        ASSERT_EQ(heard.size(), 1u); // the destroyed one heard nothing
        EXPECT_NE(static_cast<bool>(leftHandle), static_cast<bool>(rightHandle));
        EXPECT_EQ(BodyCount(), bodiesBefore - 1);
        EXPECT_FALSE(Log(witness).calledWhileDestroyPending);
        // Ending the witness's contact with a freed ball reports nothing: nobody is left to name.
        EXPECT_EQ(Log(witness).exits, 0);
        // Leaves room for a late callback to arrive. The survivor must hear nothing more.
        h.RunFrames(5);
        EXPECT_EQ(heard.size(), 1u);
    }
}

TEST(Physics, EdgeChainIsOneColliderForContactsAndQueries)
{
    test::Harness h;
    GameObject* vee = GameObject::Create("Vee");
    vee->tag = "Vee";
    vee->AddComponent<EdgeCollider2D>()->SetPoints({{-2.0f, 2.0f}, {0.0f, 0.0f}, {2.0f, 2.0f}});
    GameObject* ball = MakeBall("Ball", {0.0f, 3.0f});
    h.RunSeconds(3.0);
    // Resting in the notch on both segments: 0.5 / sin 45° above the vertex.
    EXPECT_NEAR(ball->Position().x, 0.0f, 0.01f);
    EXPECT_NEAR(ball->Position().y, 0.5f * std::sqrt(2.0f), 0.02f);
    // The ball rests on two segments, but they belong to one collider, so it gets one enter and
    // not two.
    EXPECT_EQ(Log(ball).enters.size(), 1u);
    EXPECT_EQ(Log(ball).exits, 0);

    // At height 1.9 the ray crosses both arms of the V, at x = -1.9 and x = 1.9. If segments were
    // reported one by one there would be two hits.
    std::vector<RaycastHit2D> hits = Physics2D::RaycastAll({-3.0f, 1.9f}, {1.0f, 0.0f}, 6.0f, LayerBit(0));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].Object(), vee);
    EXPECT_NEAR(hits[0].point.x, -1.9f, 1e-3f); // the nearer segment
}

TEST(Physics, ChangesMadeInsideCallbacksApplyAfterTheStep)
{
    struct Case
    {
        const char* name;
        // Runs inside the ball's first enter callback, with self being the ball.
        std::function<void(const Collision2D&, GameObject* self)> act;
        std::function<void(GameObject* ball, GameObject* floor)> check;
    };
    const std::vector<Case> cases = {
        {"body made static",
         [](const Collision2D& c, GameObject*) { c.thisRigidbody->SetType(BodyType::Static); },
         [](GameObject* ball, GameObject*)
         {
             EXPECT_EQ(Body(ball).Type(), BodyType::Static);
             EXPECT_NEAR(ball->Position().y, 0.5f, 0.03f); // held where it first touched
             EXPECT_EQ(Body(ball).Velocity(), Vec2(0.0f, 0.0f));
         }},
        {"floor collider disabled", [](const Collision2D& c, GameObject*) { c.collider->SetEnabled(false); },
         [](GameObject* ball, GameObject*) { EXPECT_LT(ball->Position().y, -2.0f); }},
        {"own collider disabled",
         [](const Collision2D& c, GameObject*) { c.thisCollider->SetEnabled(false); },
         [](GameObject* ball, GameObject*) { EXPECT_LT(ball->Position().y, -2.0f); }},
        {"object deactivated and moved",
         [](const Collision2D&, GameObject* self)
         {
             self->SetActive(false);
             // Moved while inactive. The body must come back at this place and not where it left,
             // so the ball then falls at x = 3.
             self->SetPosition({3.0f, 2.0f, 0.0f});
             self->SetActive(true);
         },
         [](GameObject* ball, GameObject*)
         {
             EXPECT_NEAR(ball->Position().x, 3.0f, 1e-3f);
             EXPECT_NEAR(ball->Position().y, 0.5f, 0.02f);
         }},
        {"new body created",
         [](const Collision2D&, GameObject*)
         {
             GameObject* made = GameObject::Create("Made");
             // Three metres to the side of the ball, so the new object lands on the bare floor and
             // rests at its own radius, 0.25.
             made->SetPosition({-3.0f, 2.0f, 0.0f});
             made->AddComponent<Rigidbody2D>();
             made->AddComponent<CircleCollider2D>()->SetRadius(0.25f);
         },
         [](GameObject*, GameObject*)
         {
             // Looked up by name, because the object was created inside the callback and no
             // pointer to it was kept.
             GameObject* made = Engine::Current().FindObject("Made");
             ASSERT_NE(made, nullptr);
             EXPECT_NEAR(made->Position().y, 0.25f, 0.02f);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        GameObject* floor = MakeFloor();
        GameObject* ball = MakeBall("Ball", {0.0f, 2.0f});
        bool acted = false;
        Log(ball).onEnter = [&](const Collision2D& col)
        {
            // Only the first contact acts. The ball that is moved away lands a second time, and
            // acting again would lift it off the floor once more.
            if (!acted) c.act(col, ball);
            acted = true;
        };
        h.RunSeconds(3.0);
        ASSERT_TRUE(acted);
        c.check(ball, floor);
    }
}

TEST(Physics, BodyFollowsItsTransformWhenCodeMovesIt)
{
    struct Case
    {
        const char* name;
        std::function<void(GameObject* ball, GameObject* holder, GameObject* shelf)> move;
    };
    // Each row has to bring the ball to about (5, 3), which lets all of them share the checks
    // below. In the last row the ball rests 0.5 above the holder, so raising the holder to 2.5
    // puts it at 3.
    const std::vector<Case> cases = {
        {"position set",
         [](GameObject* b, GameObject*, GameObject*) {
             b->SetPosition({5.0f, 3.0f, 0.0f});
         }},
        {"reparented keeping its local position",
         [](GameObject* b, GameObject*, GameObject* shelf)
         {
             // With false the ball keeps its local numbers, not its place in the world. Setting
             // them to zero then puts it exactly on the shelf at (5, 3).
             b->SetParent(shelf, false);
             b->SetLocalPosition({0.0f, 0.0f, 0.0f});
         }},
        {"parent moved",
         [](GameObject*, GameObject* holder, GameObject*) {
             holder->SetPosition({5.0f, 2.5f, 0.0f});
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        MakeFloor();
        GameObject* holder = GameObject::Create("Holder");
        GameObject* shelf = GameObject::Create("Shelf");
        shelf->SetPosition({5.0f, 3.0f, 0.0f});
        GameObject* ball = MakeBall("Ball", {0.0f, 0.5f}, 0.5f, holder);
        h.RunSeconds(1.0);
        ASSERT_NEAR(ball->LocalPosition().y, 0.5f, 0.02f);
        c.move(ball, holder, shelf);
        h.RunFrames(1);
        // Reads the body and not the object: the object was moved by code, and the question is
        // whether the body has followed by the end of one frame.
        EXPECT_NEAR(Body(ball).Position().x, 5.0f, 1e-3f);
        EXPECT_NEAR(Body(ball).Position().y, 3.0f, 0.02f); // one step of fall
        h.RunSeconds(2.0);
        EXPECT_NEAR(ball->Position().x, 5.0f, 1e-3f);
        EXPECT_NEAR(ball->Position().y, 0.5f, 0.02f);
    }
}

TEST(Physics, MassInertiaAndImpulses)
{
    struct Case
    {
        const char* name;
        std::function<void(Rigidbody2D&, CircleCollider2D&)> setup;
        float mass;
        float inertia; // about the centre
    };
    // A disc has I = m r² / 2, so I / m is 0.5 * 0.25 = 0.125, and a mass of 2 gives an inertia of
    // 0.25.
    const float disc = 0.5f * 0.25f; // I / m of a disc of radius 0.5
    // Density times area: 3 * π * 0.5², about 2.36.
    const float autoMass = 3.0f * kPi * 0.25f;
    const std::vector<Case> cases = {
        {"mass set", [](Rigidbody2D& b, CircleCollider2D&) { b.SetMass(2.0f); }, 2.0f, 2.0f * disc},
        {"mass set, then static and dynamic again",
         [](Rigidbody2D& b, CircleCollider2D&)
         {
             b.SetMass(2.0f);
             // A static body has no mass in Box2D, so the change back to dynamic has to restore
             // the 2 that was set by hand.
             b.SetType(BodyType::Static);
             b.SetType(BodyType::Dynamic);
         },
         2.0f, 2.0f * disc},
        {"mass set, rotation frozen and freed",
         [](Rigidbody2D& b, CircleCollider2D&)
         {
             b.SetMass(2.0f);
             // Box2D gives a body with fixed rotation no rotational inertia. Freeing it has to
             // bring back the disc's 0.25.
             b.SetFreezeRotation(true);
             b.SetFreezeRotation(false);
         },
         2.0f, 2.0f * disc},
        {"mass from density",
         [](Rigidbody2D& b, CircleCollider2D& c)
         {
             b.SetUseAutoMass(true);
             // Set after automatic mass is switched on, so the mass has to follow a later change
             // of density.
             c.SetDensity(3.0f);
         },
         autoMass, autoMass * disc},
        {"inertia set by hand",
         [](Rigidbody2D& b, CircleCollider2D&)
         {
             b.SetMass(2.0f);
             // The disc alone would give 0.25, so a value worked out from the shape again would
             // show up at once.
             b.SetInertia(3.0f);
         },
         2.0f, 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        Physics2D::SetGravity({0.0f, 0.0f});
        GameObject* o = MakeBall("Ball", {0.0f, 0.0f});
        Rigidbody2D& body = Body(o);
        // With damping the spin would slow down, and the ball would not reach 90 degrees after one
        // second.
        body.SetAngularDamping(0.0f);
        c.setup(body, *o->GetComponent<CircleCollider2D>());
        EXPECT_NEAR(body.Mass(), c.mass, 1e-3f);
        EXPECT_NEAR(body.Inertia(), c.inertia, 1e-3f);

        body.AddForce({2.0f, 0.0f}, ForceMode::Impulse);
        // An impulse changes the speed by impulse / mass, here 2 / 2 = 1 m/s for the rows with
        // mass 2. It is readable at once, before any step.
        EXPECT_NEAR(body.Velocity().x, 2.0f / c.mass, 1e-4f);
        // A torque impulse of degrees × π/180 × inertia turns it at that many degrees per second.
        body.AddTorque(90.0f * kDeg2Rad * body.Inertia(), ForceMode::Impulse);
        EXPECT_NEAR(body.AngularVelocity(), 90.0f, 1e-2f);
        h.RunSeconds(1.0);
        EXPECT_NEAR(o->Position().x, 2.0f / c.mass, 0.02f);
        EXPECT_NEAR(o->RotationZ(), 90.0f, 1.0f);
    }
}

TEST(Physics, GrowingColliderKeepsItsContact)
{
    struct Case
    {
        const char* name;
        bool fitRect;
    };
    for (const Case& c : {Case{"radius set", false}, Case{"fitted to a resizing rect", true}})
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        MakeFloor();
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        GameObject* piece = MakeCanvasPiece(canvas, {0.0f, 1.0f}, 25.0f);
        auto* circle = piece->GetComponent<CircleCollider2D>();
        circle->SetFitRect(c.fitRect);
        h.RunSeconds(2.0);
        // The starting radius of 25 canvas units is 0.25 m, so the piece first rests at 0.25.
        ASSERT_NEAR(piece->Position().y, 0.25f, 0.02f);
        ASSERT_EQ(Log(piece).enters.size(), 1u);

        for (int i = 1; i <= 30; ++i)
        {
            // Grows from 25 to 50 units over 30 frames, with 37.5 at i = 15. The contact must
            // survive all these changes: one that was dropped and made again would show as an exit
            // and a second enter.
            float radius = 25.0f + 25.0f * static_cast<float>(i) / 30.0f;
            // In the fitted case only the rect changes, and the circle has to take its radius from
            // it.
            if (c.fitRect)
                piece->Rect()->SetSize({2 * radius, 2 * radius});
            else
                circle->SetRadius(radius);
            h.RunFrames(1);
        }
        h.RunSeconds(2.0);
        EXPECT_NEAR(piece->Position().y, 0.5f, 0.02f);
        EXPECT_EQ(Log(piece).enters.size(), 1u);
        EXPECT_EQ(Log(piece).exits, 0);
    }
}

TEST(Physics, StaticShapeGrowingUnderASleepingBallLiftsIt)
{
    test::Harness h;
    GameObject* floor = MakeFloor();
    GameObject* ball = MakeBall("Ball", {0.0f, 0.5f});
    h.RunSeconds(2.0);
    // The ball must be asleep, because the point is that a change to the static floor wakes it.
    ASSERT_TRUE(Body(ball).IsSleeping());
    auto* box = floor->GetComponent<BoxCollider2D>();
    box->SetSize({20.0f, 2.0f});  // twice as tall: its top rises from 0 to 0.5...
    // The floor's object is at -0.5, so the offset puts the box's centre at 0. Half its height of
    // 2 is 1, which sets the top at 1 and the resting ball at 1.5.
    box->SetOffset({0.0f, 0.5f}); // ...and half a metre more, to 1
    h.RunSeconds(2.0);
    EXPECT_NEAR(ball->Position().y, 1.5f, 0.02f);
    EXPECT_EQ(Log(ball).enters.size(), 1u);
}

TEST(Physics, CollidersOnChildrenShapeTheirParentsBody)
{
    test::Harness h;
    GameObject* floor = MakeFloor();
    GameObject* dumbbell = GameObject::Create("Dumbbell");
    dumbbell->tag = "Dumbbell";
    dumbbell->SetPosition({0.0f, 3.0f, 0.0f});
    dumbbell->AddComponent<ContactRecorder>();
    std::vector<GameObject*> ends;
    for (float x : {-1.0f, 1.0f})
    {
        GameObject* end = GameObject::Create("End", dumbbell);
        end->SetLocalPosition({x, 0.0f, 0.0f});
        end->AddComponent<CircleCollider2D>()->SetRadius(0.5f);
        end->AddComponent<ContactRecorder>();
        ends.push_back(end);
    }
    h.RunSeconds(1.0); // no Rigidbody2D yet: two static circles
    EXPECT_NEAR(dumbbell->Position().y, 3.0f, 1e-4f);
    // One body for the floor and one for each circle, as no Rigidbody2D sits above the circles
    // yet.
    EXPECT_EQ(BodyCount(), 3);

    auto* body = dumbbell->AddComponent<Rigidbody2D>();
    body->SetMass(2.0f);
    // Adding the body takes both circles in at once, without a step: the floor's body and the
    // dumbbell's are left.
    EXPECT_EQ(BodyCount(), 2);
    EXPECT_EQ(body->AttachedColliders().size(), 2u);
    h.RunSeconds(3.0);
    EXPECT_NEAR(dumbbell->Position().y, 0.5f, 0.02f);
    // Both ends land together on the flat floor, so the dumbbell must not tip.
    EXPECT_NEAR(dumbbell->RotationZ(), 0.0f, 0.5f);
    EXPECT_NEAR(ends[0]->Position().x, -1.0f, 0.01f);
    // A shape's contacts reach its own object and the body's object.
    EXPECT_EQ(Log(ends[0]).enters.size(), 1u);
    EXPECT_EQ(Log(ends[1]).enters.size(), 1u);
    // Each circle makes its own contact with the floor, so the object holding the body hears of
    // two.
    EXPECT_EQ(Log(dumbbell).enters.size(), 2u);
    EXPECT_EQ(Log(floor).enters.size(), 2u);
    // The floor is given the circle's own object, which has no tag set, and not the parent that
    // carries the body and the "Dumbbell" tag.
    EXPECT_EQ(Log(floor).enters[0].otherTag, "Untagged");

    Destroy(body);
    h.RunFrames(1);
    EXPECT_EQ(ends[0]->GetComponent<Collider2D>()->AttachedRigidbody(), nullptr);
    EXPECT_EQ(BodyCount(), 3); // back on static bodies of their own
    // The circle can still be found at its place, so the shape went back into the world along with
    // its new static body.
    EXPECT_EQ(Physics2D::OverlapPoint(ends[1]->Position().XY()), ends[1]->GetComponent<Collider2D>());
}

TEST(Physics, KinematicMovePositionPushesDynamicBodies)
{
    test::Harness h;
    Physics2D::SetGravity({0.0f, 0.0f});
    GameObject* paddle = GameObject::Create("Paddle");
    paddle->SetPosition({-3.0f, 0.0f, 0.0f});
    auto* body = paddle->AddComponent<Rigidbody2D>();
    body->SetType(BodyType::Kinematic);
    paddle->AddComponent<BoxCollider2D>()->SetSize({1.0f, 2.0f});
    GameObject* ball = MakeBall("Ball", {0.0f, 0.0f});
    for (int i = 1; i <= 60; ++i)
    {
        // The paddle ends at -3 + 60 * 0.05 = 0. Its face is 0.5 ahead of its centre, so it
        // reaches the ball's near side at x = -0.5 when the centre is at -1, at i = 40.
        Vec2 target{-3.0f + 0.05f * static_cast<float>(i), 0.0f};
        body->MovePosition(target);
        h.RunFrames(1);
        ASSERT_NEAR(paddle->Position().x, target.x, 1e-4f);
        ASSERT_EQ(body->Velocity(), Vec2(0.0f, 0.0f)); // only the step moved it
    }
    // Half the paddle's width plus the ball's radius is 1, and 0.95 leaves a little room for
    // overlap. The ball must have been pushed ahead and not passed over.
    EXPECT_GT(ball->Position().x, paddle->Position().x + 0.95f);
    EXPECT_GT(Body(ball).Velocity().x, 2.0f);
}

TEST(Physics, InstantiatedCopiesGetBodiesOfTheirOwn)
{
    test::Harness h;
    MakeFloor();
    // The template lives in the prefab scene, where its components get no body, so the count below
    // is the floor's alone.
    GameObject* prefab = GameObject::CreateIn(h.Engine().PrefabScene(), "Prefab");
    prefab->layer = 7;
    auto* body = prefab->AddComponent<Rigidbody2D>();
    body->SetMass(3.0f);
    body->SetBullet(true);
    prefab->AddComponent<CircleCollider2D>()->SetRadius(0.25f);
    EXPECT_EQ(BodyCount(), 1); // templates never go live

    GameObject* a = Instantiate(*prefab, {-2.0f, 3.0f, 0.0f}, nullptr);
    GameObject* b = Instantiate(*prefab, {2.0f, 5.0f, 0.0f}, nullptr);
    EXPECT_EQ(BodyCount(), 3);
    h.RunSeconds(3.0);
    for (GameObject* copy : {a, b})
    {
        EXPECT_NEAR(copy->Position().y, 0.25f, 0.02f);
        EXPECT_FLOAT_EQ(copy->GetComponent<Rigidbody2D>()->Mass(), 3.0f);
        EXPECT_TRUE(copy->GetComponent<Rigidbody2D>()->IsBullet());
    }
    // The query is limited to layer 7, so it also shows that the copy took over the template's
    // layer.
    EXPECT_EQ(Physics2D::OverlapPoint(a->Position().XY(), LayerBit(7)), a->GetComponent<Collider2D>());
}

TEST(Physics, TriggersReportEnterAndExitWithoutColliding)
{
    test::Harness h;
    GameObject* floor = MakeFloor();
    GameObject* zone = GameObject::Create("Zone");
    zone->SetPosition({0.0f, 3.0f, 0.0f});
    auto* box = zone->AddComponent<BoxCollider2D>();
    // The zone covers heights 2.5 to 3.5. The ball starts at 6 and comes to rest with its top at
    // 1, so it goes in from above and leaves completely below.
    box->SetSize({4.0f, 1.0f});
    box->SetTrigger(true);
    zone->AddComponent<ContactRecorder>();
    GameObject* ball = MakeBall("Ball", {0.0f, 6.0f});

    h.RunSeconds(4.0);
    EXPECT_NEAR(ball->Position().y, 0.5f, 0.02f); // fell through the zone onto the floor
    EXPECT_EQ(Log(ball).triggerEnters, 1);
    EXPECT_EQ(Log(ball).triggerExits, 1);
    EXPECT_EQ(Log(zone).triggerEnters, 1);
    EXPECT_EQ(Log(zone).triggerExits, 1);
    // The ball passed right through the zone, yet the zone heard of it only as a trigger and not
    // as a collision.
    EXPECT_TRUE(Log(zone).enters.empty());
    ASSERT_EQ(Log(ball).enters.size(), 1u);
    EXPECT_EQ(Log(ball).enters[0].otherTag, "Floor");
    EXPECT_EQ(Log(floor).enters.size(), 1u);
}

TEST(Physics, DeactivatedBodyLeavesTheWorldAndComesBackAtRest)
{
    test::Harness h;
    GameObject* floor = MakeFloor();
    GameObject* ball = MakeBall("Ball", {0.0f, 0.5f});
    h.RunSeconds(1.0);
    ASSERT_EQ(Log(floor).enters.size(), 1u);
    // A speed that must be gone when the ball comes back. If it survived, the ball would drift
    // away from x = -4 after landing.
    Body(ball).SetVelocity({4.0f, 0.0f});

    ball->SetActive(false);
    h.RunFrames(1);
    // Taking the ball out of the world ends the contact, and the floor is told about it.
    EXPECT_EQ(Log(floor).exits, 1);
    EXPECT_EQ(Physics2D::OverlapPoint({0.0f, 0.5f}), nullptr);
    EXPECT_FALSE(Body(ball).IsInWorld());
    ball->SetPosition({-4.0f, 2.0f, 0.0f});
    h.RunSeconds(1.0);
    EXPECT_EQ(ball->Position(), Vec3(-4.0f, 2.0f, 0.0f)); // nothing moves it while away

    ball->SetActive(true);
    // The body is back as soon as the object is active, before any frame runs.
    EXPECT_TRUE(Body(ball).IsInWorld());
    EXPECT_EQ(Body(ball).Velocity(), Vec2(0.0f, 0.0f));
    h.RunSeconds(2.0);
    EXPECT_NEAR(ball->Position().x, -4.0f, 1e-3f);
    EXPECT_NEAR(ball->Position().y, 0.5f, 0.02f);
    // The first enter came from the start of the test and the second from landing again after the
    // return.
    EXPECT_EQ(Log(floor).enters.size(), 2u);
}

TEST(Physics, SceneUnloadAndShutdownReleaseBodies)
{
    test::Harness h;
    // The function builds the scene's objects anew on each load, which lets scene 1 be loaded a
    // second time further down.
    h.Engine().RegisterScene(1, "Jar",
                             [this](Scene&)
                             {
                                 MakeFloor();
                                 MakeBall("Ball", {0.0f, 2.0f});
                             });
    h.Engine().RegisterScene(2, "Empty", [](Scene&) {});
    ASSERT_TRUE(h.Engine().LoadSceneNow(1));
    EXPECT_EQ(BodyCount(), 2);
    h.RunSeconds(1.0);
    ASSERT_TRUE(h.Engine().LoadSceneNow(2));
    // Leaving the scene must remove the floor's static body as well as the ball's.
    EXPECT_EQ(BodyCount(), 0);

    h.Engine().LoadSceneNow(1);
    h.RunFrames(10);
    h.Quit(); // the world goes with everything still in it
    // Current() still has to answer after Quit, now with no bodies left.
    EXPECT_EQ(BodyCount(), 0);
}

// Its address is certain to lie inside this program, which gives the test something to compare the
// timer's addresses with.
static void ProgramAnchor() {}

// Box2D's profile timer is ours (it reads no clock: nothing reads the profile): the library must
// bind to the program's copy, or every step pays for a few dozen clock reads again.
TEST(Physics, Box2DProfileTimerIsTheProgramsOwn)
{
    // These are the mangled names of b2Timer::Reset() and b2Timer::GetMilliseconds() const.
    // RTLD_DEFAULT searches the loaded modules in the dynamic linker's default order, so it
    // returns the first copy in that order.
    void* reset = ::dlsym(RTLD_DEFAULT, "_ZN7b2Timer5ResetEv");
    void* elapsed = ::dlsym(RTLD_DEFAULT, "_ZNK7b2Timer15GetMillisecondsEv");
    ASSERT_TRUE(reset && elapsed) << "b2Timer is not exported by the program";
    Dl_info where{}, program{};
    // dladdr tells which loaded file an address belongs to. Equal file names mean that the timer
    // and this program are the same module.
    ASSERT_TRUE(::dladdr(reset, &where) && ::dladdr(reinterpret_cast<void*>(&ProgramAnchor), &program));
    EXPECT_STREQ(where.dli_fname, program.dli_fname) << "Box2D would use its own timer";
    // Checked separately, because one of the two functions could come from the program while the
    // other came from the library.
    ASSERT_TRUE(::dladdr(elapsed, &where));
    EXPECT_STREQ(where.dli_fname, program.dli_fname);
}
