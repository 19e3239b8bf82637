// Keyboard and gamepad focus: finding what focus can reach (every move key runs it) on the
// Challenge page's level list and on the in-game pause menu, and a frame with the ring shown
// against one without, with its heap allocations (a steady frame makes none). Headless.
#include "CountingNew.h"
#include "core/UIGameManager.h"
#include "platform/core/Singleton.h"
#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusSystem.h"
#include "scenes/GameScene.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "support/Harness.h"
#include "support/InputDriver.h"
#include "ui/PanelHome.h"
#include "ui/PopupBase.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace platform;

namespace
{
// range(0): 0 the Challenge page, 1 the pause menu over the game.
std::unique_ptr<test::Harness> Boot(int where)
{
    auto h = std::make_unique<test::Harness>(test::HarnessConfig{.game = true});
    Saves().Save<bool>(UltillityString::TutDone, true);
    GlobalConfig::Ins()->isDayNew(false);
    if (where == 0)
    {
        h->Engine().LoadSceneNow(kSceneHome);
        h->RunSeconds(2.0);
        if (PopupBase::AnyOpen()) test::PressKey(*h, Key::Escape);
        h->RunSeconds(1.0);
        Singleton<PanelHome>::Find()->btnChallenge->onClick.Invoke();
    }
    else
    {
        h->Engine().LoadSceneNow(kSceneGame);
        h->RunSeconds(2.0);
        Singleton<UIGameManager>::Find()->popupSetting->SetActive(true);
    }
    h->RunSeconds(1.0);
    return h;
}

void BM_FocusReachable(benchmark::State& state)
{
    auto h = Boot(static_cast<int>(state.range(0)));
    size_t count = 0;
    for (auto _ : state)
        count = FocusSystem::Current()->Reachable().size();
    state.SetLabel((state.range(0) == 0 ? "challenge page, " : "pause menu, ") + std::to_string(count) +
                   " buttons");
}
BENCHMARK(BM_FocusReachable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// range(1): 0 no key used (no ring), 1 the ring shown on a button.
void BM_FocusFrame(benchmark::State& state)
{
    auto h = Boot(static_cast<int>(state.range(0)));
    if (state.range(1) == 1) test::PressKey(*h, Key::Down);
    h->RunFrames(30); // settled: the ring made, its sprite drawn
    const long long before = AllocationCount();
    for (auto _ : state)
        h->RunFrames(1);
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(AllocationCount() - before) /
                                                        static_cast<double>(state.iterations()));
    state.SetLabel(std::string(state.range(0) == 0 ? "challenge page" : "pause menu") +
                   (state.range(1) == 1 ? ", ring shown" : ", no ring"));
}
BENCHMARK(BM_FocusFrame)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
