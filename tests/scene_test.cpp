// Scenes: registered builders, asynchronous loads, surviving objects, callbacks after build.
#include "platform/core/Engine.h"
#include "platform/object/GameObject.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

using namespace platform;

namespace
{
// OnCreated copies value at the moment it runs. -1 means it never ran, 0 that it ran before the
// builder set the field.
struct Probe : Component
{
    int valueAtCreate = -1;
    int value = 0;
    int destroyed = 0;
    void OnCreated() override { valueAtCreate = value; }
};
} // namespace

TEST(Scene, AsyncLoadReportsProgressAndSwitchesAtFrameEnd)
{
    test::Harness h;
    h.Engine().RegisterScene(1, "Home", [](Scene&) { GameObject::Create("home root"); });
    h.Engine().RegisterScene(2, "Game", [](Scene&) { GameObject::Create("game root"); });
    ASSERT_TRUE(h.Engine().LoadSceneNow(1));
    GameObject* keeper = GameObject::Create("keeper");
    DontDestroyOnLoad(keeper);
    // A handle turns false once its object is destroyed, where a raw pointer would dangle. That is
    // how the test sees the old scene stay through the first frame and go in the second.
    Handle<GameObject> homeRoot(h.Find("home root"));
    ASSERT_TRUE(homeRoot);

    auto load = h.Engine().LoadSceneAsync(2);
    EXPECT_FALSE(load->isDone);
    h.RunFrames(1);
    EXPECT_FALSE(load->isDone);
    EXPECT_GT(load->progress, 0.0f);
    EXPECT_TRUE(homeRoot);
    h.RunFrames(1);
    EXPECT_TRUE(load->isDone);
    EXPECT_FLOAT_EQ(load->progress, 1.0f);
    EXPECT_FALSE(homeRoot);
    EXPECT_NE(h.Find("game root"), nullptr);
    EXPECT_EQ(h.Engine().ActiveScene().BuildIndex(), 2);
    EXPECT_EQ(h.Find("keeper"), keeper);

    // Loading by name takes the same two frames, and the kept object survives a second switch.
    auto byName = h.Engine().LoadSceneAsync("Home");
    h.RunFrames(2);
    EXPECT_TRUE(byName->isDone);
    EXPECT_EQ(h.Engine().ActiveScene().Name(), "Home");
    EXPECT_EQ(h.Find("keeper"), keeper);
}

TEST(Scene, BuilderFieldsAreSetBeforeCreatedRuns)
{
    test::Harness h;
    h.Engine().RegisterScene(1, "One",
                             [](Scene&)
                             {
                                 auto* probe = GameObject::Create("probe")->AddComponent<Probe>();
                                 // AddComponent returns before OnCreated has run. The callback
                                 // waits until the builder is done, so fields set here are visible
                                 // to it.
                                 probe->value =
                                     42; // designer data set after AddComponent, as a scene file would
                             });
    h.Engine().LoadSceneNow(1);
    auto* probe = h.Get<Probe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->valueAtCreate, 42);
}

TEST(Scene, UnknownSceneIsAnErrorNotACrash)
{
    test::Harness h;
    // An unregistered index makes the immediate load return false. The asynchronous one still
    // returns an object that can be read, and its isDone stays false.
    EXPECT_FALSE(h.Engine().LoadSceneNow(9));
    auto load = h.Engine().LoadSceneAsync(9);
    h.RunFrames(2);
    EXPECT_FALSE(load->isDone);
}
