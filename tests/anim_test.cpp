// Animators (states, bool parameters, events, the popup clips) and particle effects, driven
// through the real frame loop of a headless app.
#include "platform/anim/Animator.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/anim/PopupClips.h"
#include "platform/object/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Graphic.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using platform::AnimationClip;
using platform::AnimationCurve;
using platform::Animator;
using platform::AnimatorUpdateMode;
using platform::CanvasGroup;
using platform::GameObject;
using platform::ParticleEffect;
using platform::Vec3;

namespace
{

// Follows the popup protocol: the end of the outro deactivates the popup and clears "isOut".
class PopupProbe : public platform::Component, public platform::AnimationEventReceiver
{
public:
    std::vector<std::string> events;
    bool closeOnOutro = true;

    // The event is recorded before the branch, so the closing event is counted too. The lookup
    // through Owner() works on an object that has just been switched off, which lets the handler
    // deactivate first and clear the parameter second.
    void OnAnimationEvent(const std::string& name) override
    {
        events.push_back(name);
        // The match is exact, so this spelling has to stay the same as the event name the outro
        // clip raises.
        if (name == "AfterOuttroPopup" && closeOnOutro)
        {
            Owner()->SetActive(false);
            // Were "isOut" left true, the next opening would be sent to the outro again. Clearing
            // it here is what lets a reopened popup play its intro through.
            Owner()->GetComponent<Animator>()->SetBool("isOut", false);
        }
    }
    int Count(const std::string& name) const
    {
        int n = 0;
        for (auto& e : events)
            n += e == name;
        return n;
    }
};

// Plain pointers into one game object: the struct frees nothing, and all four are dead once the
// object is destroyed.
struct Popup
{
    GameObject* object;
    Animator* animator;
    CanvasGroup* group;
    PopupProbe* probe;
};

// A popup built inactive, as the scenes build them, opened later by activating it.
Popup MakePopup(Vec3 restScale = Vec3::One())
{
    GameObject* o = GameObject::Create("Popup");
    // Switched off before the Animator exists, so adding components starts nothing and each test
    // picks the moment the intro begins. The scale set next is in place before activation, where
    // the clips take it as the rest pose.
    o->SetActive(false);
    o->SetLocalScale(restScale);
    // Braced initialisers run left to right, so the components are added in the order written,
    // Animator first.
    Popup p{o, o->AddComponent<Animator>(), o->AddComponent<CanvasGroup>(), o->AddComponent<PopupProbe>()};
    platform::SetupPopupAnimator(*p.animator);
    return p;
}

class AnimTest : public ::testing::Test
{
protected:
    test::Harness h;
};

TEST_F(AnimTest, ActivationPlaysTheIntroAndRaisesItsEventOnceAtTheEnd)
{
    Popup p = MakePopup();
    int listened = 0;
    // The same event travels two ways, to the receiver component on the object and to this
    // listener. They are counted separately so that a failure shows which way broke.
    p.animator->AddEventListener("AfterIntroPopup", [&] { ++listened; });

    p.object->SetActive(true);
    // No frame has run since activation, so the state and the first pose must be set inside
    // SetActive itself. Otherwise the popup would be drawn once at full size.
    EXPECT_EQ(p.animator->CurrentState(), "Intro");
    EXPECT_FLOAT_EQ(p.object->LocalScale().x, 0.6f) << "the first pose is set on activation";
    EXPECT_FLOAT_EQ(p.group->Alpha(), 0.0f);

    // The overshoot is gone by the time the intro settles, so the largest scale is sampled after
    // each frame. Fifteen frames of 1/60 s make 0.25 s.
    float largest = 0.0f;
    for (int frame = 0; frame < 15; ++frame)
    {
        h.RunFrames(1);
        largest = std::max(largest, p.object->LocalScale().x);
    }
    EXPECT_EQ(p.probe->Count("AfterIntroPopup"), 0) << "0.25 s in, the intro is still running";
    EXPECT_GT(p.group->Alpha(), 0.5f);
    // This brings the clock to about 0.35 s. The intro therefore has to end somewhere between 0.25
    // s and 0.35 s; a change to its length outside that range breaks the test.
    h.RunSeconds(0.1);
    largest = std::max(largest, p.object->LocalScale().x);
    EXPECT_EQ(p.probe->Count("AfterIntroPopup"), 1);
    EXPECT_EQ(listened, 1);
    EXPECT_GT(largest, 1.0f) << "OutBack overshoots before settling";
    EXPECT_FLOAT_EQ(p.object->LocalScale().x, 1.0f);
    EXPECT_FLOAT_EQ(p.group->Alpha(), 1.0f);
    EXPECT_EQ(p.animator->CurrentState(), "Idle");

    h.RunSeconds(2.0);
    EXPECT_EQ(p.probe->Count("AfterIntroPopup"), 1) << "raised once per opening";
    EXPECT_EQ(p.probe->events.size(), 1u);
}

TEST_F(AnimTest, IsOutPlaysTheOutroAndItsEventClosesThePopup)
{
    Popup p = MakePopup();
    p.object->SetActive(true);
    // Longer than the intro, so the close below starts from "Idle" and not from a clip still
    // running.
    h.RunSeconds(0.5);

    p.animator->SetBool("isOut", true);
    h.RunFrames(1);
    EXPECT_EQ(p.animator->CurrentState(), "Outro");
    // At about 0.17 s the outro is under way: the popup is still active but already fading.
    // Another 0.15 s takes it past the end, where the event closes it.
    h.RunSeconds(0.15);
    EXPECT_TRUE(p.object->ActiveSelf());
    EXPECT_LT(p.group->Alpha(), 1.0f);
    h.RunSeconds(0.15);
    EXPECT_EQ(p.probe->Count("AfterOuttroPopup"), 1);
    EXPECT_FALSE(p.object->ActiveSelf()) << "the event's handler closed the popup";
    // The popup is inactive by now, so these values show that the last pose was written before the
    // event switched the object off.
    EXPECT_FLOAT_EQ(p.object->LocalScale().x, 0.6f);
    EXPECT_FLOAT_EQ(p.group->Alpha(), 0.0f);

    // Opened again: the intro runs from the start, the outro does not come back.
    p.object->SetActive(true);
    EXPECT_EQ(p.animator->CurrentState(), "Intro");
    // The probe keeps its list from one opening to the next, so a second intro makes the count 2
    // while the outro count stays at 1.
    h.RunSeconds(0.5);
    EXPECT_EQ(p.probe->Count("AfterIntroPopup"), 2);
    EXPECT_EQ(p.probe->Count("AfterOuttroPopup"), 1);
    EXPECT_FLOAT_EQ(p.object->LocalScale().x, 1.0f);
}

TEST_F(AnimTest, ClosingDuringTheIntroCutsItShort)
{
    Popup p = MakePopup();
    p.object->SetActive(true);
    h.RunSeconds(0.1);
    p.animator->SetBool("isOut", true);
    h.RunSeconds(0.5);
    // The whole list is compared, not a count: an intro that is cut off must not raise its end
    // event, either at the cut or later.
    EXPECT_EQ(p.probe->events, (std::vector<std::string>{"AfterOuttroPopup"}));
}

TEST_F(AnimTest, ClipsAnimateFromTheRestPoseOfEachCopy)
{
    Popup p = MakePopup(Vec3(2.0f, 2.0f, 1.0f));
    GameObject* copy = platform::Instantiate(*p.object);
    int originalListener = 0;
    p.animator->AddEventListener("AfterIntroPopup", [&] { ++originalListener; });

    // The scale changes after copying and before activation, so the rest pose has to be read when
    // the copy starts. With a rest scale of 3 the first pose is 0.6 x 3 = 1.8; a pose carried over
    // from the original's 2 would give 1.2.
    copy->SetLocalScale(Vec3(3.0f, 3.0f, 1.0f));
    copy->SetActive(true);
    EXPECT_FLOAT_EQ(copy->LocalScale().x, 1.8f) << "0.6 of its own rest scale";
    EXPECT_FLOAT_EQ(copy->LocalScale().z, 0.6f);
    h.RunSeconds(0.4);
    EXPECT_FLOAT_EQ(copy->LocalScale().x, 3.0f);
    EXPECT_EQ(copy->GetComponent<PopupProbe>()->Count("AfterIntroPopup"), 1)
        << "receivers on the copy get its events";
    EXPECT_EQ(originalListener, 0) << "listeners stay with the original";
    // The original was never activated, so an event here could only have leaked from the copy.
    EXPECT_EQ(p.probe->Count("AfterIntroPopup"), 0);
}

TEST_F(AnimTest, UpdateModeDecidesWhetherTimeScaleZeroStopsIt)
{
    struct Case
    {
        const char* name;
        AnimatorUpdateMode mode;
        bool raised;
    };
    const Case cases[] = {
        {"unscaled runs on real time", AnimatorUpdateMode::UnscaledTime, true},
        {"normal waits for game time", AnimatorUpdateMode::Normal, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Popup p = MakePopup();
        p.animator->updateMode = c.mode;
        // The scale is set before activation so that the intro gets no game time at all. Even then
        // the normal mode shows 0.6 below, because the first pose does not wait for time to pass.
        platform::Time::SetScale(0.0f);
        p.object->SetActive(true);
        h.RunSeconds(0.5);
        EXPECT_EQ(p.probe->Count("AfterIntroPopup"), c.raised ? 1 : 0);
        EXPECT_EQ(p.object->LocalScale().x, c.raised ? 1.0f : 0.6f);
        // The scale is global. Left at zero it would stop the clock for the next case and for
        // later tests.
        platform::Time::SetScale(1.0f);
        platform::Destroy(p.object);
        h.RunFrames(1);
    }
}

TEST_F(AnimTest, BoolParametersDriveTransitionsBothWays)
{
    GameObject* item = GameObject::Create("Item");
    auto* anim = item->AddComponent<Animator>();
    EXPECT_FALSE(anim->GetBool("ClaimedSkinFree")) << "an unknown parameter reads false";

    int laps = 0, halfway = 0;
    anim->AddState("Idle");
    anim->AddState("Highlight",
                   [](GameObject& o)
                   {
                       // Pulse returns a builder, which is called here with the object to get the
                       // looping 0.4 s clip. The events are then added to that clip.
                       AnimationClip clip = platform::Pulse(1.2f, 0.4f)(o);
                       clip.Event(0.2f, "Halfway");
                       clip.EventAtEnd("Lap");
                       return clip;
                   });
    // The two transitions ask for opposite values of one parameter, so just one can apply at a
    // time and the states cannot flip back and forth within a steady value.
    anim->AddTransition({"Idle", "Highlight", {{"ClaimedSkinFree", true}}});
    anim->AddTransition({"Highlight", "Idle", {{"ClaimedSkinFree", false}}});
    anim->AddEventListener("Lap", [&] { ++laps; });
    anim->AddEventListener("Halfway", [&] { ++halfway; });

    h.RunFrames(2);
    EXPECT_EQ(anim->CurrentState(), "Idle") << "the first state added is the entry";
    anim->SetBool("ClaimedSkinFree", true);
    EXPECT_TRUE(anim->GetBool("ClaimedSkinFree"));
    h.RunFrames(1);
    EXPECT_EQ(anim->CurrentState(), "Highlight");
    // With the frame before it, about 0.92 s of a 0.4 s loop. Laps end at 0.4 and 0.8, and the
    // halfway event falls at 0.2 and 0.6; the next ones, at 1.0 and 1.2, are not reached.
    h.RunSeconds(0.9);
    EXPECT_EQ(laps, 2) << "a looping clip raises its events every lap";
    EXPECT_EQ(halfway, 2);

    anim->SetBool("ClaimedSkinFree", false);
    h.RunFrames(1);
    EXPECT_EQ(anim->CurrentState(), "Idle");
    h.RunSeconds(1.0);
    EXPECT_EQ(laps, 2);

    anim->SetEnabled(false);
    // The parameter is set while the animator is disabled and must be stored all the same. The
    // transition it allows is taken on the first frame after enabling.
    anim->SetBool("ClaimedSkinFree", true);
    anim->SetEnabled(true);
    EXPECT_TRUE(anim->GetBool("ClaimedSkinFree")) << "parameters survive a disable";
    h.RunFrames(1);
    EXPECT_EQ(anim->CurrentState(), "Highlight");
}

TEST_F(AnimTest, SpeedScalesClipTime)
{
    Popup p = MakePopup();
    p.animator->speed = 2.0f;
    p.object->SetActive(true);
    // At double speed 0.16 s covers 0.32 s of clip time, enough to finish the intro. At normal
    // speed the intro is still running even after 0.25 s.
    h.RunSeconds(0.16);
    EXPECT_EQ(p.probe->Count("AfterIntroPopup"), 1);
}

TEST(AnimationCurve, EvaluatesEasedSegmentsAndHoldsTheEnds)
{
    // A key's ease shapes the segment that starts at it. At 0.5 the linear first segment gives 5;
    // at 1.5 the second gives 10 + 10 x 0.5 x 0.5 = 12.5. Outside the keys the nearest end value
    // holds.
    AnimationCurve curve{
        {0.0f, 0.0f, platform::Ease::Linear}, {1.0f, 10.0f, platform::Ease::InQuad}, {2.0f, 20.0f}};
    EXPECT_EQ(curve.Evaluate(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 5.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(1.5f), 12.5f) << "InQuad at half way is a quarter";
    EXPECT_EQ(curve.Evaluate(3.0f), 20.0f);
    EXPECT_EQ(curve.Length(), 2.0f);

    AnimationCurve unordered;
    // Added latest first on purpose. Once sorted, the curve runs from 3 at time 0 to 1 at time 1,
    // so the middle is 2.
    unordered.AddKey({1.0f, 1.0f});
    unordered.AddKey({0.0f, 3.0f});
    EXPECT_FLOAT_EQ(unordered.Evaluate(0.5f), 2.0f) << "keys are kept in time order";
}

// ---------------------------------------------------------------------------------------------
// Particles

ParticleEffect* MakeEffect(const std::string& name = "Fx")
{
    // Makes a neutral effect: no continuous emission, no start on its own, no speed. The particles
    // a test sees are then the ones its own bursts or Emit calls made, and they stay where they
    // were born. It is returned inactive, so settings can still change before it first runs.
    GameObject* o = GameObject::Create(name);
    o->SetActive(false);
    auto* fx = o->AddComponent<ParticleEffect>();
    fx->rateOverTime = 0.0f;
    fx->playOnAwake = false;
    fx->startSpeed = 0.0f;
    return fx;
}

class ParticleTest : public ::testing::Test
{
protected:
    test::Harness h;
};

TEST_F(ParticleTest, BurstsSpawnTheirCountAtTheirTime)
{
    ParticleEffect* fx = MakeEffect();
    fx->bursts = {{0.0f, 12}, {0.5f, 5}};
    // Outlasts the whole test, so the count can only rise and shows each burst directly.
    fx->startLifetime = 5.0f;
    fx->Owner()->SetActive(true);
    fx->Play();
    h.RunFrames(1);
    EXPECT_EQ(fx->ParticleCount(), 12u);
    // One frame plus 0.4 s is about 0.42 s, before the second burst at 0.5 s. The next 0.15 s
    // crosses it, giving 12 + 5 = 17.
    h.RunSeconds(0.4);
    EXPECT_EQ(fx->ParticleCount(), 12u);
    h.RunSeconds(0.15);
    EXPECT_EQ(fx->ParticleCount(), 17u);
    h.RunSeconds(1.0);
    EXPECT_EQ(fx->ParticleCount(), 17u) << "a non-looping effect bursts once";
}

TEST_F(ParticleTest, LifetimeEndsParticlesAndThenThePlay)
{
    ParticleEffect* fx = MakeEffect();
    fx->bursts = {{0.0f, 8}};
    // Emission lasts 0.2 s and particles live 0.5 s, so at 0.25 s the emission is over while each
    // particle is at half its life. That gap is where IsPlaying and IsEmitting differ.
    fx->duration = 0.2f;
    fx->startLifetime = 0.5f;
    fx->sizeOverLife = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    fx->colorOverLife = {{0.0f, platform::Color::White()}, {1.0f, platform::Color::Clear()}};
    fx->startSize = 0.4f;
    fx->Owner()->SetActive(true);
    fx->Play();
    h.RunSeconds(0.25);
    // Fatal on purpose: with no particles the loop below would check nothing and pass.
    ASSERT_EQ(fx->ParticleCount(), 8u);
    EXPECT_TRUE(fx->IsPlaying()) << "playing while particles live, after the emission ended";
    EXPECT_FALSE(fx->IsEmitting());
    for (const platform::Particle& p : fx->Particles())
    {
        // Half of the start size 0.4 is 0.2. One frame is 1/30 of a 0.5 s life, about 0.013 in
        // size, so the tolerance allows for a frame's difference in age.
        EXPECT_NEAR(p.size, 0.2f, 0.02f) << "size over life at half its life";
        EXPECT_NEAR(p.color.a, 0.5f, 0.05f);
        EXPECT_NEAR(p.color.r, 0.5f, 0.05f);
    }
    h.RunSeconds(0.3);
    EXPECT_EQ(fx->ParticleCount(), 0u);
    EXPECT_FALSE(fx->IsPlaying());
    EXPECT_FALSE(fx->IsAlive());
}

TEST_F(ParticleTest, GravityPullsParticlesDownInWorldSpace)
{
    ParticleEffect* fx = MakeEffect();
    fx->Owner()->SetPosition({1.0f, 2.0f, 0.0f});
    fx->Owner()->SetRotationZ(90.0f);
    fx->gravityModifier = 1.0f;
    fx->startLifetime = 5.0f;
    fx->Owner()->SetActive(true);
    fx->Emit(1);
    h.RunSeconds(0.5);
    ASSERT_EQ(fx->ParticleCount(), 1u);
    platform::Particle p = fx->Particles()[0];
    EXPECT_FLOAT_EQ(p.position.x, 1.0f);
    // The fall is 0.5 x 9.81 x 0.5 x 0.5, about 1.23, which puts the particle near y = 0.77. The
    // tolerance covers the error of moving in frame steps, up to about 0.04 here.
    EXPECT_NEAR(p.position.y, 2.0f - 0.5f * 9.81f * 0.25f, 0.06f)
        << "even with the emitter turned on its side";
}

TEST_F(ParticleTest, ConeFollowsTheEmitterRotation)
{
    ParticleEffect* fx = MakeEffect();
    fx->shape = platform::EmitShape::Cone;
    fx->shapeAngle = 10.0f;
    fx->startSpeed = 1.0f;
    fx->startLifetime = 5.0f;
    fx->Owner()->SetRotationZ(90.0f); // up turns to the left
    fx->Owner()->SetActive(true);
    fx->Emit(20);
    h.RunSeconds(1.0);
    for (const platform::Particle& p : fx->Particles())
    {
        // After one second at speed 1, a particle on the 10 degree edge is at x = -cos 10 = -0.985
        // and 0.174 off the axis, just inside both bounds.
        EXPECT_LT(p.position.x, -0.98f);
        EXPECT_LE(std::fabs(p.position.y), std::tan(10.0f * platform::kDeg2Rad) + 1e-3f);
    }
}

TEST_F(ParticleTest, StopEndsEmissionButLetsLiveParticlesFinish)
{
    ParticleEffect* fx = MakeEffect();
    fx->looping = true;
    fx->rateOverTime = 60.0f;
    fx->startLifetime = 0.5f;
    fx->Owner()->SetActive(true);
    fx->Play();
    // Two lifetimes, long enough for births and deaths to balance at 60 x 0.5 = 30 particles.
    h.RunSeconds(1.0);
    size_t live = fx->ParticleCount();
    EXPECT_NEAR(double(live), 30.0, 2.0) << "rate x lifetime";

    fx->Stop();
    // After an explicit Stop, IsPlaying is false at once although particles remain. An effect that
    // ends by itself still counts as playing until its last particle dies; IsAlive is the one to
    // ask here.
    EXPECT_FALSE(fx->IsPlaying());
    EXPECT_TRUE(fx->IsAlive());
    h.RunFrames(1);
    EXPECT_LT(fx->ParticleCount(), live) << "no new particles, the old ones age out";
    h.RunSeconds(0.5);
    EXPECT_EQ(fx->ParticleCount(), 0u);
    EXPECT_FALSE(fx->IsAlive());

    fx->Play();
    h.RunSeconds(0.5);
    EXPECT_GT(fx->ParticleCount(), 20u);
    fx->Clear();
    EXPECT_EQ(fx->ParticleCount(), 0u);
    EXPECT_TRUE(fx->IsPlaying()) << "Clear keeps it playing";
    fx->Stop(true);
    EXPECT_EQ(fx->ParticleCount(), 0u);
}

TEST_F(ParticleTest, UnscaledEffectsAdvanceUnderTimeScaleZero)
{
    ParticleEffect* real = MakeEffect("Real");
    ParticleEffect* game = MakeEffect("Game");
    real->useUnscaledTime = true;
    for (ParticleEffect* fx : {real, game})
    {
        // The burst waits until 0.2 s, so it can only appear if the effect's own clock moves.
        fx->bursts = {{0.2f, 4}};
        fx->Owner()->SetActive(true);
        fx->Play();
    }
    platform::Time::SetScale(0.0f);
    h.RunSeconds(0.3);
    EXPECT_EQ(real->ParticleCount(), 4u);
    EXPECT_EQ(game->ParticleCount(), 0u);
    EXPECT_EQ(game->Time(), 0.0f);
    platform::Time::SetScale(1.0f);
}

TEST_F(ParticleTest, SimulationSpaceDecidesWhoFollowsAMovingEmitter)
{
    ParticleEffect* world = MakeEffect("World");
    ParticleEffect* local = MakeEffect("Local");
    local->simulationSpace = platform::SimulationSpace::Local;
    for (ParticleEffect* fx : {world, local})
    {
        fx->startLifetime = 5.0f;
        fx->Owner()->SetActive(true);
        fx->Emit(1);
        // Moved after the particle was emitted at the origin. The world particle stays at 0 and
        // the local one reads 3, so Particles() reports positions with the emitter's movement
        // applied.
        fx->Owner()->SetPosition({3.0f, 0.0f, 0.0f});
    }
    h.RunFrames(1);
    EXPECT_FLOAT_EQ(world->Particles()[0].position.x, 0.0f);
    EXPECT_FLOAT_EQ(local->Particles()[0].position.x, 3.0f);
}

// The system advances only busy effects: each way back from idle must make one busy again.
TEST_F(ParticleTest, AnEffectThatWentIdleRunsAgainWhenPlayedOrGivenParticles)
{
    ParticleEffect* fx = MakeEffect();
    fx->bursts = {{0.0f, 4}};
    fx->duration = 0.1f;
    fx->startLifetime = 0.2f;
    fx->Owner()->SetActive(true);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        fx->Play();
        h.RunFrames(1);
        EXPECT_EQ(fx->ParticleCount(), 4u);
        h.RunSeconds(0.5);
        EXPECT_EQ(fx->ParticleCount(), 0u);
        EXPECT_FALSE(fx->IsPlaying());
    }
    fx->Emit(3);
    EXPECT_EQ(fx->ParticleCount(), 3u);
    h.RunSeconds(0.5);
    EXPECT_EQ(fx->ParticleCount(), 0u) << "emitted particles age while the effect is not playing";

    fx->Owner()->SetActive(false);
    fx->Emit(2); // while it is off, nothing advances it
    h.RunSeconds(0.5);
    EXPECT_EQ(fx->ParticleCount(), 2u);
    // playOnAwake is off, so no new burst starts here. The two particles emitted while the object
    // was off must by themselves be enough to get the effect advanced.
    fx->Owner()->SetActive(true);
    h.RunSeconds(0.5);
    EXPECT_EQ(fx->ParticleCount(), 0u) << "switched on with particles: advanced again";
}

TEST_F(ParticleTest, CapAwakeAndDeactivation)
{
    ParticleEffect* fx = MakeEffect();
    fx->maxParticles = 10;
    fx->bursts = {{0.0f, 50}};
    fx->startLifetime = 5.0f;
    fx->playOnAwake = true;
    fx->Owner()->SetActive(true);
    EXPECT_TRUE(fx->IsPlaying()) << "playOnAwake";
    h.RunFrames(1);
    EXPECT_EQ(fx->ParticleCount(), 10u);

    fx->Owner()->SetActive(false);
    // Deactivation drops the particles at once, with no frame in between. Play then starts again
    // from time zero, so the burst at 0 fires a second time.
    EXPECT_EQ(fx->ParticleCount(), 0u);
    EXPECT_FALSE(fx->IsPlaying());
    fx->Owner()->SetActive(true);
    h.RunFrames(1);
    EXPECT_EQ(fx->ParticleCount(), 10u) << "played again from the start";

    GameObject* copy = platform::Instantiate(*fx->Owner());
    auto* copied = copy->GetComponent<ParticleEffect>();
    EXPECT_EQ(copied->maxParticles, 10);
    h.RunFrames(1);
    EXPECT_EQ(copied->ParticleCount(), 10u) << "a copy plays on its own";
    EXPECT_NE(copied->GetSprite(), nullptr) << "a default sprite for the renderer";
}

} // namespace
