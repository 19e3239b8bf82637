// Objects and components: activation callbacks, destroy, handles, Instantiate, Singleton.
#include "platform/core/CountedInstances.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace platform;

namespace
{

// Shared by every Recorder and not reset between tests. Setup leaves entries in it, so each test
// that compares it clears it just before the part it examines.
std::vector<std::string> g_calls;

// Records every callback as "<object>:<callback>".
class Recorder : public Component
{
public:
    std::string label;

protected:
    void OnCreated() override { Log("created"); }
    void OnEnabled() override { Log("enabled"); }
    void OnStarted() override { Log("started"); }
    // Frames are counted rather than logged, so the expected sequences don't depend on how many
    // frames a case runs.
    void OnFrame() override { ++frames; }
    void OnDisabled() override { Log("disabled"); }
    void OnDestroyed() override { Log("destroyed"); }

public:
    int frames = 0;

private:
    void Log(const char* what) { g_calls.push_back(label + ":" + what); }
};

// The label is set only after AddComponent returns. A callback that runs inside AddComponent on an
// active object is logged with an empty label, which is why callers clear g_calls afterwards.
Recorder* AddRecorder(GameObject* o)
{
    auto* r = o->AddComponent<Recorder>();
    r->label = o->name;
    return r;
}

// act works on a fresh tree: an active parent and an inactive child, each with a Recorder.
// expected is the whole log in exact order, so an extra callback fails the case as well.
struct ActivationCase
{
    const char* name;
    std::function<void(test::Harness&, GameObject* parent, GameObject* child)> act;
    std::vector<std::string> expected;
};

} // namespace

TEST(GameObject, ActivationSequences)
{
    const std::vector<ActivationCase> cases = {
        {"first activation of an inactive child",
         [](test::Harness& h, GameObject*, GameObject* child)
         {
             // Created and enabled come from the activation itself; started waits for the next
             // frame, hence the RunFrames.
             child->SetActive(true);
             h.RunFrames(1);
         },
         {"child:created", "child:enabled", "child:started"}},
        {"parent toggled off and on",
         [](test::Harness& h, GameObject* parent, GameObject* child)
         {
             child->SetActive(true);
             h.RunFrames(1);
             // Drops the startup callbacks. What remains shows that a toggle repeats neither
             // created nor started, and that the parent comes before the child in both directions.
             g_calls.clear();
             parent->SetActive(false);
             parent->SetActive(true);
             h.RunFrames(1);
         },
         {"parent:disabled", "child:disabled", "parent:enabled", "child:enabled"}},
        {"child stays inactive while parent toggles",
         [](test::Harness& h, GameObject* parent, GameObject*)
         {
             h.RunFrames(1);
             g_calls.clear();
             // The child's own flag is off, so switching the parent does not change whether the
             // child is active, and it gets no callbacks.
             parent->SetActive(false);
             parent->SetActive(true);
             h.RunFrames(1);
         },
         {"parent:disabled", "parent:enabled"}},
        {"destroy while active",
         [](test::Harness& h, GameObject* parent, GameObject* child)
         {
             child->SetActive(true);
             h.RunFrames(1);
             g_calls.clear();
             // Destruction finishes with the frame, so one has to run. The whole tree is disabled
             // first and destroyed after that, parent before child in both passes.
             Destroy(parent);
             h.RunFrames(1);
         },
         {"parent:disabled", "child:disabled", "parent:destroyed", "child:destroyed"}},
        {"destroy a never-activated child: no callbacks",
         [](test::Harness& h, GameObject*, GameObject* child)
         {
             h.RunFrames(1);
             g_calls.clear();
             // The child was never created in the callback sense, so neither disabled nor
             // destroyed is owed to it.
             Destroy(child);
             h.RunFrames(1);
         },
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        GameObject* parent = GameObject::Create("parent");
        AddRecorder(parent);
        GameObject* child = GameObject::Create("child", parent);
        // Must come before AddRecorder(child): on an active child the Recorder would receive its
        // first callbacks during setup.
        child->SetActive(false);
        AddRecorder(child);
        g_calls.clear();
        // True for a case whose name begins with "first", so renaming that case changes its setup.
        // Without the extra frame, "parent:started" would appear in its log.
        if (std::string(c.name).rfind("first", 0) == 0)
        {
            // the parent's own start is not part of this case
            h.RunFrames(1);
            g_calls.clear();
        }
        c.act(h, parent, child);
        EXPECT_EQ(g_calls, c.expected);
    }
}

TEST(GameObject, StartRunsBeforeFirstFrameAndOnce)
{
    test::Harness h;
    GameObject* o = GameObject::Create("o");
    auto* r = AddRecorder(o);
    g_calls.clear();
    h.RunFrames(3);
    o->SetActive(false);
    o->SetActive(true);
    h.RunFrames(2);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "o:started"), 1);
    // 3 frames before the toggle and 2 after it. Switching off and on between frames costs no
    // frame.
    EXPECT_EQ(r->frames, 5);
}

TEST(GameObject, DisabledComponentGetsNoFramesButIsCreated)
{
    test::Harness h;
    GameObject* o = GameObject::Create("o");
    o->SetActive(false);
    auto* r = AddRecorder(o);
    // Disabled before the object is first activated, so activation brings created alone; enabled
    // and started stay outstanding until the component is switched on.
    r->SetEnabled(false);
    g_calls.clear();
    o->SetActive(true);
    h.RunFrames(2);
    EXPECT_EQ(g_calls, std::vector<std::string>{"o:created"});
    EXPECT_EQ(r->frames, 0);
    // Enabled is reported now and started with the next frame, without a second created.
    r->SetEnabled(true);
    h.RunFrames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"o:created", "o:enabled", "o:started"}));
}

TEST(GameObject, HandlesReadNoneOnlyAfterTheFrameEnds)
{
    test::Harness h;
    GameObject* o = GameObject::Create("o");
    auto* r = AddRecorder(o);
    // One handle to the object and one to its component, as both must read none once the object is
    // gone.
    Handle<GameObject> ho(o);
    Handle<Recorder> hr(r);
    h.RunFrames(1);

    // Destroy inside a frame is deferred: the handle still reads the object until the end.
    struct Killer : Component
    {
        GameObject* target = nullptr;
        bool sawAlive = false;
        void OnFrame() override
        {
            if (!target) return;
            // Taken before Destroy and read right after it in the same callback, which shows that
            // the object outlives the call.
            Handle<GameObject> t(target);
            Destroy(target);
            sawAlive = static_cast<bool>(t);
            // The test runs two frames. Without the reset the second would pass a pointer to an
            // already destroyed object to Destroy.
            target = nullptr;
        }
    };
    auto* killer = GameObject::Create("killer")->AddComponent<Killer>();
    killer->target = o;
    h.RunFrames(2);
    EXPECT_TRUE(killer->sawAlive);
    EXPECT_FALSE(ho);
    EXPECT_FALSE(hr);
    EXPECT_EQ(h.Find("o"), nullptr);
}

TEST(GameObject, WorldAndLocalTransforms)
{
    test::Harness h;
    GameObject* parent = GameObject::Create("parent");
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalEuler({0, 0, 90});
    parent->SetLocalScale({2, 2, 1});
    GameObject* child = GameObject::Create("child", parent);
    child->SetLocalPosition({1, 0, 0});
    // Scale, then turn, then offset: (1, 0) scaled by 2 is (2, 0), turned by 90 degrees (0, 2),
    // and moved by the parent's 10 gives (10, 2).
    Vec3 p = child->Position();
    EXPECT_NEAR(p.x, 10.0f, 1e-4f);
    EXPECT_NEAR(p.y, 2.0f, 1e-4f);
    // The same steps backwards: (10, -4) minus (10, 0) is (0, -4), turned by -90 degrees (-4, 0),
    // and divided by 2 gives the local (-2, 0).
    child->SetPosition({10, -4, 0});
    EXPECT_NEAR(child->LocalPosition().x, -2.0f, 1e-4f);
    EXPECT_NEAR(child->LocalPosition().y, 0.0f, 1e-4f);

    // Re-parenting keeps the world position unless asked otherwise.
    GameObject* other = GameObject::Create("other");
    other->SetLocalPosition({-5, 5, 0});
    child->SetParent(other);
    EXPECT_NEAR(child->Position().x, 10.0f, 1e-4f);
    EXPECT_NEAR(child->Position().y, -4.0f, 1e-4f);
    EXPECT_NEAR(child->RotationZ(), 90.0f, 1e-3f); // it inherited the old parent's turn
    // With false the local position is kept instead. Under other, world (10, -4) was local (15,
    // -9), so x stays 15 under the new parent.
    child->SetParent(parent, false);
    EXPECT_NEAR(child->LocalPosition().x, 15.0f, 1e-4f);

    // Position and turn at once (as physics writes a body back) are the two one after the
    // other, to the bit, and the subtree is marked moved.
    GameObject* one = GameObject::Create("one", parent);
    // A sibling of one, so both convert the same world values through the same parent and their
    // local results can be compared exactly.
    GameObject* both = GameObject::Create("both", parent);
    GameObject* grandchild = GameObject::Create("grandchild", both);
    const unsigned before = grandchild->TransformVersion();
    one->SetPosition({3.3f, -1.7f, 0.5f});
    one->SetRotationZ(37.0f);
    both->SetPositionAndRotationZ({3.3f, -1.7f, 0.5f}, 37.0f);
    // Compares raw bits because float equality treats 0.0 and -0.0 as the same, and a tolerance
    // would hide a rounding difference.
    auto bits = [](Vec3 v)
    {
        return std::array{std::bit_cast<std::uint32_t>(v.x), std::bit_cast<std::uint32_t>(v.y),
                          std::bit_cast<std::uint32_t>(v.z)};
    };
    EXPECT_EQ(bits(one->LocalPosition()), bits(both->LocalPosition()));
    EXPECT_EQ(bits(one->LocalEuler()), bits(both->LocalEuler()));
    // Only the parent was moved, so a changed version on the grandchild shows that the mark
    // reached the subtree.
    EXPECT_NE(grandchild->TransformVersion(), before);
}

// A turn by zero skips the sine; its results must still be the general formula's, bit for bit.
TEST(Vec2, RotatedByZeroIsTheGeneralFormulaToTheBit)
{
    // The signed zeros are the hard inputs. For (3, -0) turned by +0, the general y is 3 * 0 + -0
    // * 1, which is +0, so handing the vector back unchanged would get the sign wrong.
    const std::vector<Vec2> points = {{1.5f, -2.25f}, {-0.0f, 3.0f}, {3.0f, -0.0f},   {-0.0f, -0.0f},
                                      {0.0f, -4.0f},  {-7.0f, 0.0f}, {1e30f, -1e-30f}};
    // Both zeros are needed because the sine keeps the sign. Turned by -0, the same (3, -0) gives
    // y = -0 + -0, which is -0.
    for (float degrees : {0.0f, -0.0f})
        for (Vec2 v : points)
        {
            const float c = std::cos(degrees * kDeg2Rad), s = std::sin(degrees * kDeg2Rad);
            const Vec2 general{v.x * c - v.y * s, v.x * s + v.y * c};
            const Vec2 fast = v.Rotated(degrees);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(fast.x), std::bit_cast<std::uint32_t>(general.x))
                << v.x << "," << v.y << " by " << degrees;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(fast.y), std::bit_cast<std::uint32_t>(general.y))
                << v.x << "," << v.y << " by " << degrees;
        }
}

namespace
{
// Covers the kinds of field a copy must treat differently: a reference into the copied tree, one
// leaving it, a list of component references and a plain value.
struct Linker : Component
{
    Handle<GameObject> inside;
    Handle<GameObject> outside;
    std::vector<Handle<Linker>> peers;
    int value = 0;
};
} // namespace

TEST(Instantiate, RemapsReferencesInsideTheCopiedTree)
{
    test::Harness h;
    GameObject* outsider = GameObject::Create("outsider");
    // Placed in the prefab scene, which keeps the template out of the live hierarchy although it
    // is not switched off itself.
    GameObject* templ = GameObject::CreateIn(h.Engine().PrefabScene(), "piece");
    GameObject* glow = GameObject::Create("glow", templ);
    auto* link = templ->AddComponent<Linker>();
    auto* glowLink = glow->AddComponent<Linker>();
    link->inside = glow;
    link->outside = outsider;
    // Refers to the child's component first and to its own component second, so both the remapping
    // and the order of the list can be checked.
    link->peers = {glowLink, link};
    link->value = 7;

    GameObject* copy = Instantiate(*templ);
    auto* copyLink = copy->GetComponent<Linker>();
    ASSERT_NE(copyLink, nullptr);
    GameObject* copyGlow = copy->FindChild("glow");
    ASSERT_NE(copyGlow, nullptr);
    EXPECT_NE(copyGlow, glow);
    // A reference into the template now leads to the matching object of the copy, while the one to
    // outsider, which was not copied, stays as it was.
    EXPECT_EQ(copyLink->inside.Get(), copyGlow);
    EXPECT_EQ(copyLink->outside.Get(), outsider);
    ASSERT_EQ(copyLink->peers.size(), 2u);
    EXPECT_EQ(copyLink->peers[0].Get(), copyGlow->GetComponent<Linker>());
    EXPECT_EQ(copyLink->peers[1].Get(), copyLink);
    EXPECT_EQ(copyLink->value, 7);
    // The template stays a template: never live, untouched.
    EXPECT_FALSE(templ->ActiveInHierarchy());
    EXPECT_TRUE(copy->ActiveInHierarchy());
    // Remapping must write to the copy alone; the template's own link still leads to its own
    // child.
    EXPECT_EQ(link->inside.Get(), glow);
}

TEST(Instantiate, CopyOfInactiveTemplateStaysInactiveUntilActivated)
{
    test::Harness h;
    GameObject* templ = GameObject::Create("templ");
    templ->SetActive(false);
    AddRecorder(templ);
    g_calls.clear();
    // The copy takes over the inactive flag, so nothing is logged yet. It also takes over the
    // label, which is why its callbacks read "templ".
    GameObject* copy = Instantiate(*templ);
    EXPECT_TRUE(g_calls.empty());
    copy->SetActive(true);
    // No frame has run since the activation, so started is not in the list.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"templ:created", "templ:enabled"}));
}

namespace
{
struct Service : Component
{
    int created = 0;
    void OnCreated() override { ++created; }
};
} // namespace

TEST(Singleton, RegisteredElseFoundElseCreated)
{
    {
        test::Harness h;
        GameObject* o = GameObject::Create("holder");
        auto* s = o->AddComponent<Service>();
        EXPECT_EQ(Singleton<Service>::Ins(), s); // found in the scene
        EXPECT_EQ(Singleton<Service>::Ins(), s);
    }
    {
        test::Harness h;
        // The new Harness starts without a Service from the block above, so Ins has to make one
        // and place it on an object named after the type.
        Service* made = Singleton<Service>::Ins(); // nothing there: made
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->Owner()->name, "Service (Singleton)");
        EXPECT_EQ(made->created, 1);
        EXPECT_EQ(Singleton<Service>::Ins(), made);

        GameObject* other = GameObject::Create("other");
        auto* registered = other->AddComponent<Service>();
        // Two instances exist from here on; registering decides that Ins returns this one rather
        // than the one it made earlier.
        Singleton<Service>::Register(registered);
        EXPECT_EQ(Singleton<Service>::Ins(), registered);
        Destroy(other);
        h.RunFrames(1);
        EXPECT_EQ(Singleton<Service>::Ins(), made); // registered one gone: found again
    }
}

TEST(GameObject, QuitIsDeliveredOnceBeforeObjectsGo)
{
    // Declared before the Harness because OnDestroyed still writes to it while the Harness is torn
    // down. For the same reason it is compared after the block.
    std::vector<std::string> seen;
    struct Quitter : Component
    {
        // The callbacks use this pointer unchecked, so it has to be set before the first pause,
        // quit or destroy.
        std::vector<std::string>* out = nullptr;
        void OnAppPause(bool paused) override { out->push_back(paused ? "pause" : "resume"); }
        void OnAppQuit() override { out->push_back("quit"); }
        void OnDestroyed() override { out->push_back("destroyed"); }
    };
    {
        test::Harness h;
        auto* q = GameObject::Create("q")->AddComponent<Quitter>();
        q->out = &seen;
        h.RunFrames(1);
        h.Pause();
        // The repeated pause and the repeated quit below must add nothing: five calls to the
        // harness yield three entries, and "destroyed" follows from teardown.
        h.Pause();
        h.Resume();
        h.Quit();
        h.Quit();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"pause", "resume", "quit", "destroyed"}));
}

namespace
{
// Logs its per-frame callbacks as "<label>:frame", ":late", ":step".
struct Ticker : Component
{
    std::string label;
    std::vector<std::string>* out = nullptr;
    void OnFrame() override { out->push_back(label + ":frame"); }
    void OnLateFrame() override { out->push_back(label + ":late"); }
    void OnStep() override { out->push_back(label + ":step"); }
};
struct Quiet : Component
{
};
// Inherits its callbacks from a base that is itself a component.
struct SubTicker : Ticker
{
};
// Only OnLateFrame.
struct LateOnly : Component
{
    std::vector<std::string>* out = nullptr;
    void OnLateFrame() override { out->push_back("late-only:late"); }
};
} // namespace

TEST(GameObject, PerFrameCallbacksKeepRegistrationOrderAsComponentsWithoutThemComeAndGo)
{
    test::Harness h;
    std::vector<std::string> seen;
    auto ticker = [&](const char* label) -> Ticker*
    {
        auto* t = GameObject::Create(label)->AddComponent<Ticker>();
        t->label = label;
        t->out = &seen;
        return t;
    };
    // Quiet objects are placed before a and between a and sub, so the lists have a gap at the
    // front and one in the middle to close.
    GameObject* quiet1 = GameObject::Create("quiet1");
    quiet1->AddComponent<Quiet>();
    ticker("a");
    GameObject* quiet2 = GameObject::Create("quiet2");
    quiet2->AddComponent<Quiet>();
    auto* sub = GameObject::Create("sub")->AddComponent<SubTicker>();
    sub->label = "sub";
    sub->out = &seen;
    GameObject::Create("late")->AddComponent<LateOnly>()->out = &seen;
    ticker("b");
    // The quiet components drop out of the lists in the first frames and the lists close up.
    h.RunFrames(3);

    // Their slots are gone: destroying them must not take the slot of a component that has callbacks.
    Destroy(quiet1);
    Destroy(quiet2);
    h.RunFrames(1);
    // Leaves out the frame in which the quiet objects went away; the next full frame is the one
    // compared.
    seen.clear();
    h.RunFrames(1);
    // Callbacks go phase by phase: step for all components, then frame, then late. Within a phase
    // the order of adding holds, so late-only comes between sub and b although it is missing from
    // the first two phases.
    const std::vector<std::string> oneFrame = {"a:step",         "sub:step", "b:step", "a:frame",
                                               "sub:frame",      "b:frame",  "a:late", "sub:late",
                                               "late-only:late", "b:late"};
    EXPECT_EQ(seen, oneFrame);

    // A component added later comes last; one destroyed later leaves the others in place.
    ticker("c");
    h.RunFrames(1);
    // Removes an entry from the middle of the lists. sub dangles once the next frame has run and
    // must not be used after it.
    Destroy(sub->Owner());
    h.RunFrames(1);
    seen.clear();
    h.RunFrames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"a:step", "b:step", "c:step", "a:frame", "b:frame", "c:frame",
                                              "a:late", "late-only:late", "b:late", "c:late"}));
}

namespace
{
struct Counted : Component, CountedInstances<Counted>
{
};
// Registers when its object is first activated, not when the component is added, and leaves the
// registry on destruction.
struct SelfRegistered : Component
{
    void OnCreated() override { Singleton<SelfRegistered>::Register(this); }
    void OnDestroyed() override { Singleton<SelfRegistered>::Unregister(this); }
};
} // namespace

TEST(Singleton, CountedTypesAndRegisteredLookups)
{
    test::Harness h;
    // Unlike Ins, Find creates nothing when there is no instance, so a lookup leaves the scene as
    // it was.
    EXPECT_EQ(Singleton<Counted>::Find(), nullptr);
    GameObject* holder = GameObject::Create("holder");
    auto* counted = holder->AddComponent<Counted>();
    EXPECT_EQ(CountedInstances<Counted>::Live(), 1);
    EXPECT_EQ(Singleton<Counted>::Find(), counted); // there is one: the scene is searched
    Destroy(holder);
    h.RunFrames(1);
    // The count falls when the component is really gone, so the frame after Destroy has to run
    // first.
    EXPECT_EQ(CountedInstances<Counted>::Live(), 0);
    EXPECT_EQ(Singleton<Counted>::Find(), nullptr);

    // Registered() never searches: an inactive object's component is not there until it is created.
    GameObject* hidden = GameObject::Create("hidden");
    hidden->SetActive(false);
    hidden->AddComponent<SelfRegistered>();
    EXPECT_EQ(Singleton<SelfRegistered>::Registered(), nullptr);
    hidden->SetActive(true);
    // Read without running a frame, since SetActive calls OnCreated, and with it Register, before
    // it returns.
    SelfRegistered* self = Singleton<SelfRegistered>::Registered();
    ASSERT_NE(self, nullptr);
    Destroy(hidden);
    // Already null before a frame has run, so callers don't get a component whose object is on its
    // way out.
    EXPECT_EQ(Singleton<SelfRegistered>::Registered(), nullptr) << "destroy pending";
    h.RunFrames(1);
    EXPECT_EQ(Singleton<SelfRegistered>::Registered(), nullptr);
}
