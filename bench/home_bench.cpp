// The home scene: its build with the shop filled against the game scene's build, and the frame
// in which the shop first opens against a steady home frame, with and without the loading bar's
// glyph warming. Software renderer, headless.
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/render/RenderSystem.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "shop/Shop.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"
#include "support/Harness.h"
#include "ui/PanelLoading.h"
#include "ui/UIHomeManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace platform;

namespace
{
double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::unique_ptr<test::Harness> Boot(bool renderer)
{
    test::HarnessConfig config{.game = true};
    if (renderer) config.args = {"--renderer", "software"};
    auto h = std::make_unique<test::Harness>(config);
    Saves().Save<bool>(UltillityString::TutDone, true);
    GlobalConfig::Ins()->isDayNew(false);
    return h;
}

// Loading a scene builds it and runs its creation steps; the timing is that call alone.
void BM_SceneBuild(benchmark::State& state)
{
    const int scene = static_cast<int>(state.range(0));
    auto h = Boot(false);
    const int other = scene == kSceneHome ? kSceneGame : kSceneHome;
    for (auto _ : state)
    {
        state.PauseTiming();
        h->Engine().LoadSceneNow(other);
        h->RunFrames(1);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        h->Engine().LoadSceneNow(scene);
        state.SetIterationTime(Seconds(start));
    }
    state.SetLabel(scene == kSceneHome ? "home (shop filled)" : "game");
}
BENCHMARK(BM_SceneBuild)
    ->Arg(kSceneHome)
    ->Arg(kSceneGame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// The loading bar's wait, in which it warms the shop's glyphs, as a first start has it.
void WarmBehindTheBar(test::Harness& h)
{
    GameObject* loading = GlobalConfig::Ins()->panelLoading.Get();
    loading->SetActive(true);
    PanelLoading* panel = loading->GetComponent<PanelLoading>();
    h.RunUntil([&] { return false; }, 0.5 + panel->warmGlyphs.size() / 8.0 / 60.0);
    loading->SetActive(false);
}

// Times one frame of a fresh run that `setup` has brought to it (untimed).
template <class Setup> void TimeOneFrame(benchmark::State& state, Setup setup)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto h = Boot(true);
        setup(*h);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        h->RunFrames(1);
        state.SetIterationTime(Seconds(start));
        state.PauseTiming();
        h.reset();
        state.ResumeTiming();
    }
}

// range(0): 0 a steady home frame (2 s in: the home screen has prepared its hidden shop by then);
// 1 the shop's first opening half a second after the home screen shows, cold; 2 the same after the
// bar's warming; 3 and 4 the shop opened again 400 and 30 frames after a first opening; 5 a steady
// frame of the open shop.
void BM_ShopFrame(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    TimeOneFrame(state,
                 [kind](test::Harness& h)
                 {
                     if (kind == 2) WarmBehindTheBar(h);
                     h.Engine().LoadSceneNow(kSceneHome);
                     h.RunFrames(kind == 0 ? 120 : 30);
                     GameObject* shop = UIHomeManager::Ins()->shop->Owner();
                     if (kind == 3 || kind == 4)
                     {
                         shop->SetActive(true);
                         h.RunFrames(30);
                         shop->SetActive(false);
                         h.RunFrames(kind == 3 ? 400 : 30);
                     }
                     if (kind != 0) shop->SetActive(true);
                     if (kind == 5) h.RunFrames(60);
                 });
    const char* labels[] = {"steady home frame",       "shop opens, cold glyphs", "shop opens after the bar",
                            "reopen after 400 frames", "reopen after 30 frames",  "steady shop frame"};
    state.SetLabel(labels[kind]);
}
BENCHMARK(BM_ShopFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

// The shop's first opening after the bar (as BM_ShopFrame/2) with SDL's own blending instead of
// ours: the software renderer's per-pixel path for faded and stretched copies.
void BM_ShopFrameSdlBlend(benchmark::State& state)
{
    const bool open = state.range(0) == 1;
    TimeOneFrame(state,
                 [open](test::Harness& h)
                 {
                     h.Engine().GetSystem<RenderSystem>()->SetOwnBlend(false);
                     WarmBehindTheBar(h);
                     h.Engine().LoadSceneNow(kSceneHome);
                     h.RunFrames(open ? 30 : 120);
                     if (open) UIHomeManager::Ins()->shop->Owner()->SetActive(true);
                 });
    state.SetLabel(open ? "shop opens after the bar, SDL's blend" : "steady home frame, SDL's blend");
}
BENCHMARK(BM_ShopFrameSdlBlend)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

// Every frame of the shop's intro (its page sliding in over the home screen), the page opened again
// and again with 30 frames of home between openings; the time is the mean frame of the intro, the
// counter "worst" its slowest frame.
void BM_ShopIntroFrames(benchmark::State& state)
{
    auto h = Boot(true);
    h->Engine().LoadSceneNow(kSceneHome);
    h->RunFrames(120);
    GameObject* shop = UIHomeManager::Ins()->shop->Owner();
    constexpr int kIntroFrames = 14; // 0.22 s at 60 frames a second, and the frame it settles in
    double worst = 0.0;
    for (auto _ : state)
    {
        shop->SetActive(true);
        double total = 0.0;
        for (int i = 0; i < kIntroFrames; ++i)
        {
            auto start = std::chrono::steady_clock::now();
            h->RunFrames(1);
            const double frame = Seconds(start);
            total += frame;
            worst = std::max(worst, frame);
        }
        state.SetIterationTime(total / kIntroFrames);
        shop->SetActive(false);
        h->RunFrames(30);
    }
    state.counters["worst_ms"] = worst * 1000.0;
    state.SetLabel("shop intro, mean frame");
}
BENCHMARK(BM_ShopIntroFrames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

BENCHMARK_MAIN();
