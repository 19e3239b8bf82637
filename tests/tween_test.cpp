// Tweens: timing and start capture, eases, time scale, delays, loops, sequences, kill rules,
// freed targets, shakes, value tweens, delayed calls and stale handles.
#include "platform/core/Engine.h"
#include "platform/object/GameObject.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace
{

constexpr float kFrame = 1.0f / 60.0f;

// With no parent given, the object's local position is also its world position. That is why a test
// can place it here and then read either Position() or LocalPosition(). The returned pointer
// dangles once the object has been destroyed.
GameObject* MakeAt(const char* name, Vec3 position = {})
{
    GameObject* o = GameObject::Create(name);
    o->SetLocalPosition(position);
    return o;
}

// Makes a tween from inside OnFrame, the way game code does.
class Maker : public Component
{
public:
    // Empty while nothing is waiting. A test assigns it between frames and then runs one frame so
    // that OnFrame picks it up.
    std::function<void()> make;

protected:
    void OnFrame() override
    {
        if (make)
        {
            // The callable is dropped right after its run. Without that, the next frame would make
            // the same tween again on top of the first.
            make();
            make = nullptr;
        }
    }
};

} // namespace

// --- timing ---------------------------------------------------------------------------------

TEST(Tween, LinearMoveHitsHalfwayAndEndsExactlyOnItsFrame)
{
    struct Case
    {
        const char* name;
        bool fromOnFrame; // else between frames
    };
    // Both cases must give the same frame counts. The frame in which OnFrame makes the tween must
    // not count as played time: at 60 frames a second, 15 frames after the creating frame is 0.25
    // s either way.
    const Case cases[] = {{"made between frames", false}, {"made in OnFrame", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        GameObject* o = MakeAt("o", {0.1f, 0.0f, 0.0f});
        // Zero in completedAt means that the completion has not happened yet, which the check on
        // the last frame but one relies on.
        std::uint64_t madeAt = 0, completedAt = 0;
        Tween t;
        auto make = [&]
        {
            // Read inside the lambda because in the OnFrame case the creation happens during a
            // later RunFrames call, not where the lambda is written.
            madeAt = Time::FrameCount();
            t = DoMove(o, {0.7f, 2.0f, 0.0f}, 0.5f)
                    .SetEase(Ease::Linear)
                    .OnComplete([&] { completedAt = Time::FrameCount(); });
        };
        if (c.fromOnFrame)
        {
            // The component stores a copy of the lambda, but the captures are references, so
            // madeAt, completedAt and t are still filled in here. One frame is enough for OnFrame
            // to run it.
            o->AddComponent<Maker>()->make = make;
            h.RunFrames(1);
        }
        else
            make();
        // The tween's clock starts at its creation: the time since then is what it has played.
        while (Time::FrameCount() < madeAt + 15)
            h.RunFrames(1);
        // Half of the 0.5 s has passed on a linear ease: 0.1 + (0.7 - 0.1) * 0.5 = 0.4.
        EXPECT_NEAR(o->Position().x, 0.4f, 1e-4f);
        EXPECT_NEAR(t.Elapsed(), 0.25f, 1e-4f);
        // This makes 29 frames of the 30 that 0.5 s takes. The tween must still be alive and its
        // callback unused, so that an end one frame early shows.
        h.RunFrames(14);
        EXPECT_TRUE(t.IsActive());
        EXPECT_EQ(completedAt, 0u);
        h.RunFrames(1);
        EXPECT_EQ(completedAt, madeAt + 30);
        EXPECT_EQ(o->Position().x, 0.7f); // exact, not nearly
        EXPECT_EQ(o->Position().y, 2.0f);
        EXPECT_FALSE(t.IsActive());
    }
}

// Half way through, OutQuad gives 1 - (1 - 0.5)^2 = 0.75, while a linear ease would give 0.5, so
// one sample tells the default apart from the plain one.
TEST(Tween, DefaultEaseIsOutQuad)
{
    test::Harness h;
    GameObject* o = MakeAt("o");
    DoLocalMoveX(o, 1.0f, 1.0f);
    h.RunFrames(30);
    EXPECT_NEAR(o->LocalPosition().x, 0.75f, 1e-4f);
}

// Three kinds of check: known points on the simple curves, exact ends for the whole range of enum
// values up to Flash, and the shape of the two curves that do not simply climb from 0 to 1.
TEST(Ease, EndsAreExactAndCurvesHaveTheirShape)
{
    struct Case
    {
        Ease ease;
        float t;
        float expected;
    };
    // InOutQuad is sampled on both sides of the middle because its two halves follow different
    // formulas: 2 * 0.25^2 = 0.125 in the first, and 1 - 2 * 0.25^2 = 0.875 in the second.
    const Case samples[] = {
        {Ease::Linear, 0.3f, 0.3f},       {Ease::InQuad, 0.5f, 0.25f},      {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InOutQuad, 0.75f, 0.875f}, {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},   {Ease::InOutSine, 0.5f, 0.5f},
    };
    for (const Case& c : samples)
    {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-6f);
    }
    // Walks the enum by number, so it covers every ease only while the values run from 0 without
    // gaps and Flash stays the last one. An ease added after Flash would go unchecked. The ends
    // are compared exactly, since tweens have to land on their target value and not close to it.
    for (int e = 0; e <= static_cast<int>(Ease::Flash); ++e)
    {
        SCOPED_TRACE(e);
        EXPECT_EQ(EaseValue(static_cast<Ease>(e), 0.0f), 0.0f);
        EXPECT_EQ(EaseValue(static_cast<Ease>(e), 1.0f), 1.0f);
    }
    EXPECT_GT(EaseValue(Ease::OutBack, 0.7f), 1.0f); // overshoots
    // Flash blinks: it falls back towards the start several times before landing on 1.
    int falls = 0;
    float last = 0.0f;
    for (int i = 1; i <= 100; ++i)
    {
        float v = EaseValue(Ease::Flash, i / 100.0f);
        // Compares each sample with the one before it. The margin of 1e-4 keeps rounding noise on
        // a flat stretch from counting as a fall.
        if (v < last - 1e-4f) ++falls;
        last = v;
    }
    EXPECT_GE(falls, 2);
}

// Two equal tweens run under a stopped clock, and only the one switched to unscaled time by
// SetUpdate(true) may move. The other has to wait without losing any of its duration.
TEST(Tween, UnscaledRunsAtTimeScaleZeroWhileScaledWaits)
{
    test::Harness h;
    GameObject* scaled = MakeAt("scaled");
    GameObject* real = MakeAt("real");
    bool realDone = false;
    Time::SetScale(0.0f);
    Tween s = DoScale(scaled, 2.0f, 0.3f);
    DoScale(real, 2.0f, 0.3f).SetUpdate(true).OnComplete([&] { realDone = true; });
    // 0.3 s is 18 frames, so 20 frames are enough for the unscaled tween to finish while the
    // scaled one has played nothing.
    h.RunFrames(20);
    EXPECT_TRUE(realDone);
    EXPECT_EQ(real->LocalScale(), Vec3(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(scaled->LocalScale(), Vec3::One());
    EXPECT_TRUE(s.IsActive());
    Time::SetScale(1.0f);
    // Exactly the 18 frames of the full duration. The tween was seen alive at its start value
    // before, so all of its movement falls in this stretch.
    h.RunFrames(18);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(scaled->LocalScale(), Vec3(2.0f, 2.0f, 2.0f));
}

TEST(Tween, DelayWaitsThenCapturesTheStartValueWhenItStarts)
{
    test::Harness h;
    GameObject* o = MakeAt("o");
    int starts = 0;
    // The delay takes 30 frames and the move another 30, so the whole tween ends on frame 60.
    Tween t = DoLocalMoveX(o, 3.0f, 0.5f).SetEase(Ease::Linear).SetDelay(0.5f).OnStart([&] { ++starts; });
    h.RunFrames(15);
    EXPECT_FALSE(t.IsStarted());
    EXPECT_EQ(o->LocalPosition().x, 0.0f);
    // Moved while the tween waits: the tween starts from here.
    o->SetLocalPosition({1.0f, 0.0f, 0.0f});
    h.RunFrames(30); // 0.25 s past the delay
    EXPECT_EQ(starts, 1);
    // Half of the move from 1 to 3. Had the start been captured at creation, when x was 0, this
    // would read 1.5.
    EXPECT_NEAR(o->LocalPosition().x, 2.0f, 1e-4f);
    h.RunFrames(15);
    EXPECT_EQ(o->LocalPosition().x, 3.0f);
    EXPECT_FALSE(t.IsActive());
}

// Covers the four ways to read the given value: as an absolute or a relative end, and as an
// absolute or a relative start.
TEST(Tween, FromAndRelative)
{
    struct Case
    {
        const char* name;
        std::function<Tween(GameObject*)> make;
        float atOnce; // x right after the call
        float end;
    };
    // The object starts at x = 1. Relative adds to that, 1 + 2 = 3. From swaps the roles: the
    // given value becomes the start and the object's own 1 becomes the end, so "from relative"
    // runs from 3 back to 1.
    const Case cases[] = {
        {"to", [](GameObject* o) { return DoLocalMoveX(o, 5.0f, 0.5f); }, 1.0f, 5.0f},
        {"relative", [](GameObject* o) { return DoLocalMoveX(o, 2.0f, 0.5f).SetRelative(); }, 1.0f, 3.0f},
        {"from", [](GameObject* o) { return DoLocalMoveX(o, 5.0f, 0.5f).From(); }, 5.0f, 1.0f},
        {"from relative", [](GameObject* o) { return DoLocalMoveX(o, 2.0f, 0.5f).From(true); }, 3.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        GameObject* o = MakeAt("o", {1.0f, 0.0f, 0.0f});
        c.make(o);
        // Checked before any frame has run. From has to put the object on its start value during
        // the call itself, or the object would be seen at its old place first, while the two plain
        // forms leave it alone until the tween is updated.
        EXPECT_EQ(o->LocalPosition().x, c.atOnce);
        h.RunSeconds(0.5);
        EXPECT_EQ(o->LocalPosition().x, c.end);
    }
}

// The three entries end together on frame 30 in different ways, so their order can come only from
// the order in which they were made. Object a was created before b but its tween after b's, which
// rules out ordering by object.
TEST(Tween, SameFrameCompletionsRunInCreationOrder)
{
    test::Harness h;
    std::vector<std::string> order;
    GameObject* a = MakeAt("a");
    GameObject* b = MakeAt("b");
    // Different shapes, one end frame.
    DoLocalMoveX(b, 1.0f, 0.5f).OnComplete([&] { order.push_back("b"); });
    // 0.25 s of delay plus 0.25 s of movement ends at the same 0.5 s as the plain move and the
    // delayed call.
    DoLocalMoveX(a, 1.0f, 0.25f).SetDelay(0.25f).OnComplete([&] { order.push_back("a"); });
    Tweens::DelayedCall(0.5f, [&] { order.push_back("call"); });
    // One frame short of the shared end: nothing may have fired yet, so all three callbacks must
    // come from the next frame.
    h.RunFrames(29);
    EXPECT_TRUE(order.empty());
    h.RunFrames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "call"}));
}

// The second tween is made inside the first one's completion callback. This works only if the
// target already has its end value when OnComplete runs, since that is the value from which the
// second tween starts.
TEST(Tween, ChainFromOnCompleteStartsWhereTheFirstEnded)
{
    test::Harness h;
    GameObject* o = MakeAt("o");
    o->SetLocalScale({0.0f, 0.0f, 0.0f});
    bool hidden = false;
    DoScale(o, 1.5f, 0.5f)
        .OnComplete([&] { DoScale(o, 0.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { hidden = true; }); });
    h.RunSeconds(0.5);
    EXPECT_EQ(o->LocalScale().x, 1.5f);
    h.RunSeconds(0.5);
    // Half of the 1 s linear shrink from 1.5 to 0. It also shows that the second tween's clock
    // starts on the frame on which the first one ended.
    EXPECT_NEAR(o->LocalScale().x, 0.75f, 1e-4f);
    h.RunSeconds(0.5);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(o->LocalScale().x, 0.0f);
}

// A linear move over 1 s makes x equal to the seconds played, so each check reads the tween's
// clock directly.
TEST(Tween, PauseHoldsAndRestartGoesBackToTheStart)
{
    test::Harness h;
    GameObject* o = MakeAt("o");
    Tween t = DoLocalMoveX(o, 1.0f, 1.0f).SetEase(Ease::Linear);
    h.RunFrames(30);
    t.Pause();
    float held = o->LocalPosition().x;
    // Half a second passes under the pause. If it counted, the 15 frames after Play would carry
    // the tween past its end instead of to 0.75.
    h.RunFrames(30);
    EXPECT_EQ(o->LocalPosition().x, held);
    EXPECT_FALSE(t.IsPlaying());
    t.Play();
    h.RunFrames(15);
    EXPECT_NEAR(o->LocalPosition().x, 0.75f, 1e-4f);
    t.Restart();
    // Restart has to write the start value at once, without waiting for a frame. The tween then
    // keeps playing by itself, as the 0.5 after another 30 frames shows.
    EXPECT_EQ(o->LocalPosition().x, 0.0f);
    h.RunFrames(30);
    EXPECT_NEAR(o->LocalPosition().x, 0.5f, 1e-4f);
}

// --- loops ----------------------------------------------------------------------------------

TEST(Tween, LoopsRestartAndYoyo)
{
    struct Case
    {
        const char* name;
        LoopType type;
        int loops;
        float at0_75; // x at 0.75 s (second cycle, half way)
        float end;
    };
    // With Yoyo the end depends on whether the loop count is even or odd: two cycles finish back
    // at 0, three at 1. With Restart each cycle runs forwards, so the end is 1 for any count.
    const Case cases[] = {
        {"yoyo twice ends at the start", LoopType::Yoyo, 2, 0.5f, 0.0f},
        {"yoyo three times ends at the end", LoopType::Yoyo, 3, 0.5f, 1.0f},
        {"restart twice", LoopType::Restart, 2, 0.5f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        GameObject* o = MakeAt("o");
        int steps = 0, completes = 0;
        Tween t = DoLocalMoveX(o, 1.0f, 0.5f)
                      .SetEase(Ease::Linear)
                      .SetLoops(c.loops, c.type)
                      .OnStepComplete([&] { ++steps; })
                      .OnComplete([&] { ++completes; });
        // Duration covers all the loops and not one cycle: three cycles of 0.5 s report 1.5.
        EXPECT_EQ(t.Duration(), 0.5f * c.loops);
        h.RunFrames(15);
        EXPECT_NEAR(o->LocalPosition().x, 0.5f, 1e-4f);
        h.RunFrames(15);
        // The end of the first cycle is where the two types differ. Yoyo stands at 1, about to
        // turn back, while Restart already shows the start of its second cycle.
        EXPECT_NEAR(o->LocalPosition().x, c.type == LoopType::Yoyo ? 1.0f : 0.0f, 1e-4f);
        h.RunFrames(15);
        EXPECT_NEAR(o->LocalPosition().x, c.at0_75, 1e-4f);
        // What is left after the 45 frames already run: 0.25 s for two loops and 0.75 s for three.
        h.RunSeconds(0.5 * c.loops - 0.75);
        EXPECT_EQ(completes, 1);
        // The last cycle counts as a step as well, so the number of step callbacks equals the
        // number of loops, while OnComplete runs once for the whole tween.
        EXPECT_EQ(steps, c.loops);
        EXPECT_EQ(o->LocalPosition().x, c.end);
        EXPECT_FALSE(t.IsActive());
    }
}

// A loop count of -1 has no end, so such a tween goes away only by being killed.
TEST(Tween, InfiniteYoyoKeepsGoingUntilKilled)
{
    test::Harness h;
    GameObject* o = MakeAt("o");
    bool completed = false, killed = false;
    Tween t = DoScale(o, Vec3(1.1f, 1.1f, 1.0f), 0.6f)
                  .SetEase(Ease::Linear)
                  .SetLoops(-1, LoopType::Yoyo)
                  .OnComplete([&] { completed = true; })
                  .OnKill([&] { killed = true; });
    // An endless tween has no total length and reports -1 instead.
    EXPECT_EQ(t.Duration(), -1.0f);
    h.RunSeconds(60.3); // 100.5 cycles: half way back down
    EXPECT_TRUE(t.IsActive());
    EXPECT_EQ(t.CompletedLoops(), 100);
    EXPECT_NEAR(o->LocalScale().x, 1.05f, 1e-3f);
    t.Kill();
    // OnKill runs inside Kill itself, as no frame passes between the call and this check.
    // OnComplete must stay silent, because being killed is not finishing.
    EXPECT_TRUE(killed);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(t.IsActive());
}

// --- ending ---------------------------------------------------------------------------------

TEST(Tween, KillAndCompleteCallbacks)
{
    struct Case
    {
        const char* name;
        // Ends the tween half way. Some entries ignore the handle and reach the tween through its
        // target, its id or the list of all tweens.
        std::function<void(Tween&)> end;
        float x; // where the target is left
        bool completeCalled;
    };
    // At the moment of the call x is 0.5. Endings that complete jump to the end value 1, the
    // others leave the target where it is. The object is looked up by name since the table is
    // built before any object exists.
    const Case cases[] = {
        {"kill", [](Tween& t) { t.Kill(); }, 0.5f, false},
        {"kill completing", [](Tween& t) { t.Kill(true); }, 1.0f, true},
        {"complete", [](Tween& t) { t.Complete(); }, 1.0f, true},
        {"complete silently", [](Tween& t) { t.Complete(false); }, 1.0f, false},
        {"kill by target", [](Tween&) { Tweens::Kill(Engine::Current().FindObject("o")); }, 0.5f, false},
        {"kill by id", [](Tween&) { Tweens::KillById("move"); }, 0.5f, false},
        {"kill all completing", [](Tween&) { Tweens::KillAll(true); }, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        GameObject* o = MakeAt("o");
        int completes = 0, kills = 0, updates = 0;
        Tween t = DoLocalMoveX(o, 1.0f, 1.0f)
                      .SetEase(Ease::Linear)
                      .SetId("move")
                      .OnUpdate([&] { ++updates; })
                      .OnComplete([&] { ++completes; })
                      .OnKill([&] { ++kills; });
        h.RunFrames(30);
        c.end(t);
        EXPECT_FALSE(t.IsActive());
        // OnKill marks the end of a tween however it comes about, so it runs once for completions
        // too, not only for plain kills.
        EXPECT_EQ(kills, 1);
        EXPECT_EQ(completes, c.completeCalled ? 1 : 0);
        EXPECT_NEAR(o->LocalPosition().x, c.x, 1e-4f);
        // Taken after the ending call, so an update made by that call itself is allowed and only
        // later ones fail.
        const int updatesAtEnd = updates;
        // Twice the 0.5 s that was left to play. A tween that had survived would show up as extra
        // callbacks or as a changed position.
        h.RunFrames(60);
        EXPECT_EQ(updates, updatesAtEnd);
        EXPECT_EQ(completes, c.completeCalled ? 1 : 0);
        EXPECT_EQ(kills, 1);
        EXPECT_NEAR(o->LocalPosition().x, c.x, 1e-4f);
    }
}

// Puts eight tweens on one object, its components, its child and an unrelated object, then kills
// by one target and compares the names of those left alive.
TEST(Tween, KillByTargetFollowsTheObjectRules)
{
    // The values index the targets array below, so both lists must keep the same order.
    enum Target
    {
        TheObject,
        TheRect,
        TheImage,
        Stranger,
        ValueTarget,
    };
    struct Case
    {
        const char* name;
        Target target;
        // In the order in which the tweens are made, because the list of the living is gathered in
        // that order and compared as a whole.
        std::vector<std::string> survivors;
    };
    // Tweens on an object's components belong to the object, but those on its children do not.
    // Position, scale, size and anchored moves go with the rect, while fade and colour go with the
    // image.
    const Case cases[] = {
        {"the object kills everything on it, not on its children", TheObject, {"child", "value"}},
        {"the rect kills the layout", TheRect, {"fade", "color", "child", "value"}},
        {"the image kills its own", TheImage, {"move", "scale", "size", "sequence", "child", "value"}},
        {"an unrelated object kills nothing",
         Stranger,
         {"move", "scale", "size", "fade", "color", "sequence", "child", "value"}},
        {"a SetTarget object kills its value tween",
         ValueTarget,
         {"move", "scale", "size", "fade", "color", "sequence", "child"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        GameObject* o = GameObject::Create("piece");
        auto* rect = o->AddComponent<RectTransform>();
        auto* image = o->AddComponent<Image>();
        GameObject* child = GameObject::Create("child", o);
        GameObject* stranger = GameObject::Create("stranger");
        GameObject* other = GameObject::Create("other");
        std::vector<std::pair<std::string, Tween>> tweens = {
            {"move", DoMove(o, {1, 1, 0}, 1.0f)},
            {"scale", DoScale(o, 2.0f, 1.0f)},
            {"size", DoSizeDelta(rect, {10, 10}, 1.0f)},
            {"fade", DoFade(image, 0.0f, 1.0f)},
            {"color", DoColor(image, Color::Red(), 1.0f)},
            // A tween inside a sequence takes the whole sequence with it.
            {"sequence", Tweens::NewSequence().AppendInterval(0.2f).Append(DoAnchorPosY(rect, 50.0f, 1.0f))},
            {"child", DoLocalMoveX(child, 3.0f, 1.0f)},
            {"value", Tweens::Value(0.0f, 1.0f, 1.0f, [](float) {}).SetTarget(other)},
        };
        const Object* targets[] = {o, rect, image, stranger, other};
        const Object* target = targets[c.target];
        h.RunFrames(1);
        EXPECT_EQ(Tweens::IsTweening(target), c.target != Stranger);
        // Kill returns how many it ended, and a sequence counts once, without its inner tweens.
        // Killing by the rect gives 8 - 4 = 4: move, scale, size and sequence.
        EXPECT_EQ(Tweens::Kill(target), static_cast<int>(tweens.size() - c.survivors.size()));
        std::vector<std::string> alive;
        for (auto& [name, t] : tweens)
            if (t.IsActive()) alive.push_back(name);
        EXPECT_EQ(alive, c.survivors);
        EXPECT_FALSE(Tweens::IsTweening(target));
    }
}

// Covers a transform tween, a component tween, a value tween and a delayed call bound with
// SetTarget, and a paused tween. All of them have to end once the object is gone, without
// completing.
TEST(Tween, FreedTargetEndsTheTweenWithoutTouchingIt)
{
    // Run under the sanitizer preset: a write to the freed object would be caught there.
    test::Harness h;
    GameObject* o = MakeAt("o");
    auto* image = o->AddComponent<Image>();
    int updates = 0, completes = 0, kills = 0;
    Tween move = DoLocalMoveX(o, 1.0f, 1.0f).OnUpdate([&] { ++updates; }).OnComplete([&] { ++completes; });
    Tween fade = DoFade(image, 0.0f, 1.0f).OnKill([&] { ++kills; });
    Tween value = Tweens::Value(0.0f, 1.0f, 1.0f, [&](float) { ++updates; }).SetTarget(image);
    Tween call = Tweens::DelayedCall(0.5f, [&] { ++completes; }).SetTarget(o).OnKill([&] { ++kills; });
    Tween paused = DoScale(o, 2.0f, 1.0f).OnKill([&] { ++kills; });
    h.RunFrames(10);
    // A paused tween is not being advanced, so it has to notice the loss of its target by some way
    // other than playing on.
    paused.Pause();
    // Destroyed by game code during a frame: freed at that frame's end, after the tween update.
    MakeAt("killer")->AddComponent<Maker>()->make = [o] { Destroy(o); };
    h.RunFrames(1);
    EXPECT_EQ(Engine::Current().FindObject("o"), nullptr);
    // Gives the tweens one more update to find the target gone. The count is taken after that and
    // must not change again.
    h.RunFrames(1);
    const int updatesAtFree = updates;
    // 1.5 s, longer than every duration and delay above, so a tween that was still alive would
    // have reached its completion by now.
    h.RunFrames(90);
    EXPECT_EQ(updates, updatesAtFree);
    EXPECT_EQ(completes, 0);
    // Three of the five have an OnKill callback: the fade, the delayed call and the paused scale.
    // Each must run once.
    EXPECT_EQ(kills, 3);
    for (const Tween& t : {move, fade, value, call, paused})
        EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

// Losing a target inside a sequence is milder than killing by that target: only the part on the
// freed object drops out, and the sequence keeps its timing and still completes.
TEST(Tween, SequenceGoesOnWhenOneOfItsTargetsIsFreed)
{
    test::Harness h;
    GameObject* a = MakeAt("a");
    GameObject* b = MakeAt("b");
    bool done = false;
    Tweens::NewSequence()
        .Append(DoLocalMoveX(a, 1.0f, 1.0f))
        .Join(DoLocalMoveX(b, 1.0f, 1.0f))
        .OnComplete([&] { done = true; });
    h.RunFrames(20);
    Destroy(a);
    // Together with the 20 frames before, this passes the end of the 1 s sequence.
    h.RunSeconds(1.0);
    EXPECT_TRUE(done);
    EXPECT_EQ(b->LocalPosition().x, 1.0f);
}

TEST(Tween, StaleHandleNeverReachesALaterTween)
{
    test::Harness h;
    GameObject* o = MakeAt("o");
    Tween first = DoLocalMoveX(o, 1.0f, 0.1f);
    h.RunSeconds(0.2);
    // The rest means something only if the first tween is over and its handle is stale.
    ASSERT_FALSE(first.IsActive());
    // The freed slot is reused for the next tween; the old handle must not see it.
    Tween second = DoLocalMoveX(o, 5.0f, 1.0f).SetEase(Ease::Linear);
    // None of these calls may reach the second tween: the kill or completion would end it, the
    // delay would hold it at its start, and the endless loop would keep it from finishing.
    first.Kill();
    first.Complete();
    first.SetLoops(-1).SetDelay(3.0f);
    EXPECT_FALSE(first.IsActive());
    EXPECT_FALSE(first == second);
    h.RunFrames(30);
    EXPECT_TRUE(second.IsActive());
    // The second tween runs from 1, where the first ended, to 5, so half of its second gives 3.
    EXPECT_NEAR(o->LocalPosition().x, 3.0f, 1e-4f);
    // A handle that never had a tween can still be asked, and it answers with a zero duration.
    EXPECT_EQ(Tween().Duration(), 0.0f);
}

// --- sequences ------------------------------------------------------------------------------

TEST(Sequence, AppendJoinIntervalAndCallbacksInOrder)
{
    test::Harness h;
    GameObject* o = MakeAt("o");
    std::vector<std::string> log;
    // Builds a callback that writes one word to the log. It keeps just the pointer to the word,
    // which is enough because the callers pass string literals.
    auto note = [&log](const char* what) { return [&log, what] { log.push_back(what); }; };
    Sequence s = Tweens::NewSequence();
    // The timeline is: move1 and scale from 0 to 0.5, the callback at 0.5, a gap until 0.75, and
    // move2 until 1.25. InsertCallback takes an absolute time, so it fires at 0.1 although it is
    // added last.
    s.Append(DoLocalMoveX(o, 1.0f, 0.5f).SetEase(Ease::Linear).OnComplete(note("move1")))
        .Join(DoScale(o, 2.0f, 0.5f).SetEase(Ease::Linear).OnComplete(note("scale")))
        .AppendCallback(note("callback"))
        .AppendInterval(0.25f)
        .Append(DoLocalMoveX(o, 3.0f, 0.5f)
                    .SetEase(Ease::Linear)
                    .OnStart(note("move2 start"))
                    .OnComplete(note("move2")))
        .InsertCallback(0.1f, note("inserted"))
        .OnComplete(note("sequence"))
        .OnKill(note("sequence killed"));
    EXPECT_EQ(s.Duration(), 1.25f);
    h.RunFrames(15);
    // Joined: both run side by side.
    EXPECT_NEAR(o->LocalPosition().x, 0.5f, 1e-4f);
    EXPECT_NEAR(o->LocalScale().x, 1.5f, 1e-4f);
    h.RunFrames(25); // 0.67 s: in the interval
    EXPECT_EQ(o->LocalPosition().x, 1.0f);
    EXPECT_EQ(o->LocalScale().x, 2.0f);
    h.RunFrames(5); // 0.75 s: the second move starts from where the first ended
    EXPECT_NEAR(o->LocalPosition().x, 1.0f, 1e-4f);
    // Frame 53, about 0.88 s: the second move is under way, so x must have left 1.
    h.RunFrames(8);
    EXPECT_GT(o->LocalPosition().x, 1.0f);
    h.RunSeconds(0.4);
    EXPECT_EQ(o->LocalPosition().x, 3.0f);
    EXPECT_FALSE(s.IsActive());
    // Entries that fall on the same moment keep the order in which they were added: move1, scale,
    // callback. At the end come the last move, then the sequence's own completion, then its kill.
    EXPECT_EQ(log, (std::vector<std::string>{"inserted", "move1", "scale", "callback", "move2 start", "move2",
                                             "sequence", "sequence killed"}));
}

TEST(Sequence, YoyoLoopsAndRestartLoopsRewind)
{
    struct Case
    {
        const char* name;
        LoopType type;
        int loops;
        float end;
        int callbacks; // the mid-sequence callback, forwards only
    };
    // One cycle is 0.1 + 0.25 + 0.25 = 0.6 s, or 36 frames, with the callback at 0.35 s. Yoyo
    // passes it forwards once and must not fire it on the way back, while Restart passes it
    // forwards twice.
    const Case cases[] = {
        {"yoyo twice", LoopType::Yoyo, 2, 0.0f, 1},
        {"restart twice", LoopType::Restart, 2, 2.0f, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        GameObject* o = MakeAt("o");
        int calls = 0;
        // The opening interval leaves the first move untouched just after a restart, so only the
        // rewind itself can put the object back at the start.
        Sequence s = Tweens::NewSequence()
                         .AppendInterval(0.1f)
                         .Append(DoLocalMoveX(o, 1.0f, 0.25f).SetEase(Ease::Linear))
                         .AppendCallback([&] { ++calls; })
                         .Append(DoLocalMoveX(o, 2.0f, 0.25f).SetEase(Ease::Linear))
                         .SetLoops(c.loops, c.type);
        h.RunFrames(27); // 0.45 s: the second move
        // The second move began at 0.35 s, so 0.1 of its 0.25 s has played: 1 + 0.4 = 1.4.
        EXPECT_NEAR(o->LocalPosition().x, 1.4f, 1e-4f);
        h.RunFrames(11); // 0.633 s: just into the second cycle
        // Yoyo is 0.033 s back from the end, which leaves 0.2167 of the second move's 0.25 s, or
        // 1.8667. Restart is inside the opening gap, with the object back at 0.
        EXPECT_NEAR(o->LocalPosition().x, c.type == LoopType::Yoyo ? 1.8667f : 0.0f, 1e-3f);
        // Brings the total to 72 frames, exactly two cycles.
        h.RunFrames(34);
        EXPECT_FALSE(s.IsActive());
        EXPECT_EQ(o->LocalPosition().x, c.end);
        EXPECT_EQ(calls, c.callbacks);
    }
}

TEST(Sequence, KilledFromItsOwnCallbackRunsNothingMore)
{
    test::Harness h;
    GameObject* o = MakeAt("o");
    bool secondStarted = false, completed = false, killed = false;
    // Declared ahead of the chain because the callback captures it by reference. The callback runs
    // only during a later frame, when s already holds the finished sequence.
    Sequence s;
    s = Tweens::NewSequence()
            .Append(DoLocalMoveX(o, 1.0f, 0.2f))
            .AppendCallback([&] { s.Kill(); })
            .Append(DoLocalMoveX(o, 5.0f, 0.2f).OnStart([&] { secondStarted = true; }))
            .OnComplete([&] { completed = true; })
            .OnKill([&] { killed = true; });
    h.RunSeconds(1.0);
    EXPECT_TRUE(killed);
    EXPECT_FALSE(secondStarted);
    EXPECT_FALSE(completed);
    // The first move has landed, and the kill came before the second one could touch the object.
    EXPECT_EQ(o->LocalPosition().x, 1.0f);
}

// --- shakes ---------------------------------------------------------------------------------

TEST(Shake, MovesAroundTheStartAndEndsExactlyOnIt)
{
    struct Case
    {
        const char* name;
        std::function<Tween(GameObject*)> make;
        std::function<Vec3(GameObject*)> read;
        // With two axes shaking at once the limit is the diagonal, so a strength of 20 on x and y
        // allows 20 * sqrt(2), about 28.3.
        float reach; // largest offset allowed
    };
    const ShakeOptions snapped{.vibrato = 10, .randomness = 0.0f, .snapping = true};
    const Case cases[] = {
        {"position, one axis, snapped",
         [&](GameObject* o) {
             return DoShakePosition(o, 0.5f, {32, 0, 0}, snapped);
         },
         [](GameObject* o) { return o->LocalPosition(); }, 32.0f},
        {"anchored position",
         [](GameObject* o) {
             return DoShakeAnchorPos(o->Rect(), 0.5f, {20, 20});
         },
         [](GameObject* o) { return Vec3(o->Rect()->AnchoredPosition()); }, 20.0f * std::sqrt(2.0f)},
        {"rotation",
         [](GameObject* o) {
             return DoShakeRotation(o, 0.4f, {0, 0, 90});
         },
         [](GameObject* o) { return o->LocalEuler(); }, 90.0f},
        {"scale",
         [](GameObject* o) {
             return DoShakeScale(o, 0.3f, {0.5f, 0.5f, 0}, {.vibrato = 30});
         },
         [](GameObject* o) { return o->LocalScale(); }, 0.5f * std::sqrt(2.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        GameObject* o = GameObject::Create("o");
        // The start values are away from zero, and the position is not a whole number. A shake
        // that returned to zero or to a rounded place instead of the start would be caught.
        o->AddComponent<RectTransform>()->SetAnchoredPosition({12.25f, -3.5f});
        o->SetLocalEuler({0, 0, 7.5f});
        o->SetLocalScale({1.25f, 1.25f, 1.0f});
        const Vec3 start = c.read(o);
        bool done = false;
        c.make(o).OnComplete([&] { done = true; });
        float largest = 0.0f;
        // Stops on the completing frame, or after 2 s if the callback never comes. The longest
        // shake takes 0.5 s, so the limit matters only on a failure, which the check on done then
        // reports.
        for (int frame = 0; frame < 120 && !done; ++frame)
        {
            h.RunFrames(1);
            const Vec3 off = c.read(o) - start;
            largest = std::max(largest, off.Length());
            EXPECT_LE(off.Length(), c.reach + 1e-3f);
        }
        EXPECT_TRUE(done);
        // The upper limit alone would also pass for an object that never moved, so some frame has
        // to get beyond a quarter of the reach.
        EXPECT_GT(largest, c.reach * 0.25f);
        EXPECT_EQ(c.read(o), start);
    }
}

TEST(Shake, SnappedOffsetsAreWholeUnitsAndZeroStrengthStaysPut)
{
    test::Harness h;
    // The start is at x = 0.5, so it is the offset and not the position that must be whole: an
    // offset of 12 puts the object at 12.5.
    GameObject* o = MakeAt("o", {0.5f, 2.0f, 0.0f});
    DoShakePosition(o, 0.5f, {32, 0, 0}, {.randomness = 0.0f, .snapping = true});
    // One frame short of the 30 the shake takes, so each sample falls while it is still running.
    for (int i = 0; i < 29; ++i)
    {
        h.RunFrames(1);
        const float dx = o->LocalPosition().x - 0.5f;
        EXPECT_EQ(dx, std::round(dx));
        EXPECT_EQ(o->LocalPosition().y, 2.0f);
    }
    bool done = false;
    GameObject* jar = MakeAt("jar", {1.0f, 1.0f, 0.0f});
    // A shake of no strength must still take its full 0.5 s and complete, since callers may wait
    // on its callback.
    DoShakePosition(jar, 0.5f, {0, 0, 0}).OnComplete([&] { done = true; });
    h.RunFrames(15);
    EXPECT_EQ(jar->LocalPosition(), Vec3(1.0f, 1.0f, 0.0f));
    h.RunFrames(15);
    EXPECT_TRUE(done);
}

// --- values, float targets, delayed calls -----------------------------------------------------

TEST(Tween, ValueTweensReportEveryValue)
{
    test::Harness h;
    std::vector<int> ints;
    Color color;
    Vec2 v2;
    Tweens::Value(0, 3, 0.5f, [&](int v) { ints.push_back(v); }).SetEase(Ease::Linear);
    Tweens::Value(Color::White(), Color::Red(), 0.5f, [&](Color c) { color = c; });
    Tweens::Value(Vec2(0, 0), Vec2(4, -2), 1.0f, [&](Vec2 v) { v2 = v; }).SetEase(Ease::Linear);
    h.RunSeconds(0.5);
    // One call per frame over 30 frames, even on frames where the rounded integer is the same as
    // before.
    ASSERT_EQ(ints.size(), 30u);
    EXPECT_EQ(ints.front(), 0);
    EXPECT_EQ(ints.back(), 3);
    EXPECT_TRUE(std::is_sorted(ints.begin(), ints.end()));
    EXPECT_EQ(color, Color::Red());
    // This tween lasts 1 s, so it is only half way when the other two have ended.
    EXPECT_NEAR(v2.x, 2.0f, 1e-4f);
    EXPECT_NEAR(v2.y, -1.0f, 1e-4f);
}

TEST(Tween, FloatTweenThroughGetterAndSetterEndsWithItsTarget)
{
    test::Harness h;
    GameObject* o = MakeAt("speaker");
    auto* group = o->AddComponent<CanvasGroup>(); // stands in for an audio source
    float volume = 0.8f;
    int sets = 0;
    // Binds the tween to group, so that its life follows the component, while the value itself
    // lives in a plain float reached through the getter and the setter.
    auto fade = [&](float to, float seconds)
    {
        return TweenFloat(
            group, [&] { return volume; },
            [&](float v)
            {
                volume = v;
                ++sets;
            },
            to, seconds);
    };
    fade(0.2f, 0.5f).SetEase(Ease::Linear);
    h.RunFrames(15);
    EXPECT_NEAR(volume, 0.5f, 1e-4f);
    EXPECT_TRUE(Tweens::IsTweening(group));
    h.RunFrames(15);
    EXPECT_EQ(volume, 0.2f);

    // The start is read when the tween starts, not when it is made.
    Tween up = fade(1.0f, 1.0f).SetEase(Ease::Linear);
    volume = 0.0f;
    h.RunFrames(30);
    // Half way from 0 to 1. Had the start been read when the tween was made, it would be 0.2 and
    // this would read 0.6.
    EXPECT_NEAR(volume, 0.5f, 1e-4f);
    Destroy(o);
    h.RunFrames(1);
    const int setsAtFree = sets;
    // The tween had about half a second left. 40 frames would have finished it, so further setter
    // calls would show.
    h.RunFrames(40);
    EXPECT_FALSE(up.IsActive());
    EXPECT_EQ(sets, setsAtFree);
}

TEST(Tween, DelayedCalls)
{
    struct Case
    {
        const char* name;
        bool unscaled;
        float timeScale;
        bool cancel;
        bool fired;
    };
    // The clock chosen by SetUpdate decides whether a stopped game holds the call back: scaled
    // calls wait at scale 0, unscaled ones do not.
    const Case cases[] = {
        {"game time", false, 1.0f, false, true},
        {"game time stopped", false, 0.0f, false, false},
        {"real time while stopped", true, 0.0f, false, true},
        {"killed", false, 1.0f, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::Harness h;
        Time::SetScale(c.timeScale);
        int fired = 0;
        Tween call = Tweens::DelayedCall(0.5f, [&] { ++fired; }).SetUpdate(c.unscaled);
        h.RunFrames(29);
        EXPECT_EQ(fired, 0);
        if (c.cancel) call.Kill();
        // Makes 60 frames in all, twice the delay, so a call that repeated itself would be counted
        // more than once.
        h.RunFrames(31);
        EXPECT_EQ(fired, c.fired ? 1 : 0);
    }
}

// Seven tweens run side by side on one object and its label, each on its own property, and all
// must end exactly on their values. The group's alpha and the image's alpha are separate values,
// so the two fades do not disturb each other.
TEST(Tween, UiTweensReachTheirValues)
{
    test::Harness h;
    GameObject* o = GameObject::Create("ui");
    auto* rect = o->AddComponent<RectTransform>();
    auto* image = o->AddComponent<Image>();
    auto* text = GameObject::Create("label", o)->AddComponent<Text>();
    auto* group = o->AddComponent<CanvasGroup>();
    image->SetFillAmount(0.0f);
    DoAnchorPos(rect, {100, -50}, 0.3f);
    DoSizeDelta(rect, {300, 40}, 0.3f);
    DoFillAmount(image, 1.0f, 0.3f);
    DoFade(group, 0.0f, 0.3f);
    DoColor(text, Color::Green(), 0.3f);
    DoFade(image, 0.25f, 0.3f);
    DoLocalRotate(o, 90.0f, 0.3f);
    h.RunSeconds(0.3);
    EXPECT_EQ(rect->AnchoredPosition(), Vec2(100, -50));
    EXPECT_EQ(rect->SizeDelta(), Vec2(300, 40));
    EXPECT_EQ(image->FillAmount(), 1.0f);
    EXPECT_EQ(group->Alpha(), 0.0f);
    EXPECT_EQ(text->GetColor(), Color::Green());
    EXPECT_EQ(image->Alpha(), 0.25f);
    EXPECT_EQ(o->LocalEuler().z, 90.0f);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}
