// Timed calls and routines: game vs real time, deactivation, nesting, stopping.
#include "platform/core/Engine.h"
#include "platform/object/GameObject.h"
#include "platform/routine/Routine.h"
#include "platform/time/Time.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

using namespace platform;

namespace
{
// Has no behaviour of its own. Timed calls and routines are started on a component, and this is
// the smallest one that can carry them.
struct Host : Component
{
};

Routine Count(int* counter, float seconds, bool real)
{
    for (;;)
    {
        if (real)
            co_await WaitRealSeconds(seconds);
        else
            co_await WaitSeconds(seconds);
        ++*counter;
    }
}
} // namespace

TEST(Invoke, RunsAfterDelayOnGameTime)
{
    test::Harness h;
    auto* host = GameObject::Create("host")->AddComponent<Host>();
    double firedAt = -1;
    host->Invoke("Fire", 0.5f, [&] { firedAt = Time::GameTime(); });
    EXPECT_TRUE(host->IsInvoking("Fire"));
    h.RunSeconds(0.45);
    EXPECT_LT(firedAt, 0);
    h.RunSeconds(0.1);
    // The call fires on the first frame at or after its time, so it may be late by one frame of
    // 1/60 s.
    EXPECT_NEAR(firedAt, 0.5, 1.0 / 60 + 1e-6);
    EXPECT_FALSE(host->IsInvoking("Fire"));
}

TEST(Invoke, RepeatingAndCancel)
{
    test::Harness h;
    auto* host = GameObject::Create("host")->AddComponent<Host>();
    int ticks = 0;
    host->InvokeRepeating("Tick", 0.0f, 1.0f, [&] { ++ticks; });
    h.RunSeconds(3.05);
    EXPECT_EQ(ticks, 4); // at 0 (next frame), 1, 2, 3
    host->CancelInvoke("Tick");
    h.RunSeconds(2);
    EXPECT_EQ(ticks, 4);
}

TEST(Scheduling, DeactivationCancelsTimedCallsAndStopsRoutines)
{
    test::Harness h;
    GameObject* o = GameObject::Create("o");
    auto* host = o->AddComponent<Host>();
    int fired = 0, counted = 0;
    host->Invoke("Later", 1.0f, [&] { ++fired; });
    host->StartRoutine(Count(&counted, 0.25f, false));
    h.RunSeconds(0.3);
    EXPECT_EQ(counted, 1);
    // Off and on again with no frame in between. The cancelling must therefore happen in SetActive
    // itself, and switching the object back on must not revive the call or the routine.
    o->SetActive(false);
    o->SetActive(true);
    h.RunSeconds(2);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(counted, 1);
    EXPECT_FALSE(host->IsInvoking());
}

TEST(Scheduling, TimeScaleZeroStopsGameTimeWaitsNotRealTimeOnes)
{
    test::Harness h;
    auto* host = GameObject::Create("o")->AddComponent<Host>();
    int game = 0, real = 0, invoked = 0;
    host->StartRoutine(Count(&game, 0.5f, false));
    host->StartRoutine(Count(&real, 0.5f, true));
    host->Invoke("I", 0.5f, [&] { ++invoked; });
    Time::SetScale(0.0f);
    // Four real waits of 0.5 s fit into 2.01 s. The game-time waits make no progress meanwhile,
    // yet are kept: after the scale returns to 1 they need their full 0.5 s, and 0.51 s completes
    // them.
    h.RunSeconds(2.01);
    EXPECT_EQ(game, 0);
    EXPECT_EQ(invoked, 0);
    EXPECT_EQ(real, 4);
    Time::SetScale(1.0f);
    h.RunSeconds(0.51);
    EXPECT_EQ(game, 1);
    EXPECT_EQ(invoked, 1);
}

namespace
{
Routine Inner(std::vector<std::string>* log)
{
    log->push_back("inner start");
    co_await NextFrame();
    log->push_back("inner end");
}

// Finishes without ever waiting, so awaiting it must let the caller go on in the same frame.
Routine Immediate(std::vector<std::string>* log)
{
    log->push_back("immediate");
    co_return;
}

Routine Outer(std::vector<std::string>* log)
{
    log->push_back("outer start");
    co_await Inner(log);
    co_await Immediate(log);
    log->push_back("outer end");
    // The log never grows past 100 entries, so Outer stays suspended here and the test ends with a
    // routine still waiting.
    co_await WaitUntil([log] { return log->size() > 100; });
}
} // namespace

TEST(Routine, NestedRoutinesRunInOrder)
{
    test::Harness h;
    auto* host = GameObject::Create("o")->AddComponent<Host>();
    std::vector<std::string> log;
    host->StartRoutine(Outer(&log));
    EXPECT_EQ(log,
              (std::vector<std::string>{"outer start", "inner start"})); // runs to its first wait at once
    // One frame is enough: it resumes Inner after its wait, and Immediate and the rest of Outer
    // follow without needing another.
    h.RunFrames(1);
    EXPECT_EQ(
        log, (std::vector<std::string>{"outer start", "inner start", "inner end", "immediate", "outer end"}));
}

TEST(Routine, StopOneOrAll)
{
    test::Harness h;
    auto* host = GameObject::Create("o")->AddComponent<Host>();
    int a = 0, b = 0;
    RoutineId ida = host->StartRoutine(Count(&a, 0.1f, false));
    host->StartRoutine(Count(&b, 0.1f, false));
    // Both routines tick every 0.1 s and have counted equally here. Stopping by id must freeze a
    // alone, so b is ahead after the next stretch.
    h.RunSeconds(0.25);
    host->StopRoutine(ida);
    int aAtStop = a;
    h.RunSeconds(0.25);
    EXPECT_EQ(a, aAtStop);
    EXPECT_GT(b, aAtStop);
    host->StopAllRoutines();
    int bAtStop = b;
    h.RunSeconds(0.5);
    EXPECT_EQ(b, bAtStop);
}

namespace
{
Routine EndOfFrameProbe(std::vector<std::string>* log)
{
    co_await WaitEndOfFrame();
    log->push_back("end of frame");
}

struct FrameLogger : Component
{
    std::vector<std::string>* log = nullptr;
    void OnFrame() override { log->push_back("frame"); }
};

// Stops all routines of its host while being one of them. The code runs on to the next co_await
// and is not resumed after it.
Routine SelfStopping(Component* host, int* after)
{
    host->StopAllRoutines();
    co_await NextFrame();
    ++*after; // never reached
}
} // namespace

TEST(Routine, EndOfFrameRunsAfterTheFramesCallbacks)
{
    test::Harness h;
    std::vector<std::string> log;
    auto* logger = GameObject::Create("l")->AddComponent<FrameLogger>();
    logger->log = &log;
    h.RunFrames(1);
    // Drops what the first frame logged, so the comparison covers exactly the frame in which the
    // probe waits.
    log.clear();
    logger->StartRoutine(EndOfFrameProbe(&log));
    h.RunFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"frame", "end of frame"}));
}

TEST(Routine, StoppingItselfEndsAtItsNextWait)
{
    test::Harness h;
    auto* host = GameObject::Create("o")->AddComponent<Host>();
    int after = 0;
    host->StartRoutine(SelfStopping(host, &after));
    h.RunFrames(3);
    EXPECT_EQ(after, 0);
}

namespace
{
Routine AsyncWait(int* done)
{
    co_await DelayMs(200);
    ++*done;
}
} // namespace

TEST(Routine, DetachedWaitsSurviveTheirStarterAndSceneLoads)
{
    test::Harness h;
    h.Engine().RegisterScene(1, "One", [](Scene&) {});
    int done = 0;
    // Started without a host component, so no object's deactivation or destruction can stop it.
    // Its 200 ms lie between the checks at 0.1 s and 0.25 s.
    RunDetached(AsyncWait(&done));
    h.Engine().LoadSceneAsync(1);
    Time::SetScale(0.0f); // real milliseconds: the game's time scale does not matter
    h.RunSeconds(0.1);
    EXPECT_EQ(done, 0);
    h.RunSeconds(0.15);
    EXPECT_EQ(done, 1);
}
