// What the game's per-frame helpers and services cost a frame: the idle check, the press
// sparkle, the native banner and MREC controllers, the ad break's clock, the rating prompt and the
// no-internet gate. One game scene with a settled pile of 60 pieces (held as a finished game, so
// the count stays), frames run in alternating batches with those components enabled and disabled;
// counters "on_us" and "off_us" are the median frame of each, "cost_us" the median of the
// batch-by-batch differences (target: under 5 us).

#include "ads/MrecBannerController.h"
#include "ads/NativeBannerController.h"
#include "ads/PopupAdsBreak.h"
#include "connectivity/PanelNoInternet.h"
#include "core/CatController.h"
#include "core/InputHelpers.h"
#include "core/ModeCoreControll.h"
#include "platform/core/Singleton.h"
#include "platform/store/Stores.h"
#include "rating/RateManager.h"
#include "scenes/GameScene.h"
#include "state/GameEnums.h"
#include "state/UltillityString.h"
#include "support/Harness.h"

#include "JarPile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace platform;

namespace
{

double Median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_FrameWithAndWithoutTheHelpers(benchmark::State& state)
{
    test::Harness h(test::HarnessConfig{.game = true});
    Saves().Save<bool>(UltillityString::TutDone, true);
    h.Engine().LoadSceneNow(kSceneGame);
    h.RunFrames(2);
    ModeCoreControll* game = Singleton<ModeCoreControll>::Find();
    game->isGameComplete = true;
    FillJarWithPieces(*Singleton<CatController>::Find(), 60);
    h.RunFrames(1500);

    std::vector<Component*> helpers = {h.Get<CheckUserInteration>(),    h.Get<InputEffect>(),
                                       h.Get<NativeBannerController>(), h.Get<MrecBannerController>(),
                                       h.Get<PopupAdsBreak>(),          h.Get<Zeph::Rate::RateManager>(),
                                       h.Get<PanelNoInternet>()};
    int found = 0;
    for (Component* c : helpers)
        found += c ? 1 : 0;
    state.counters["components"] = found;
    if (auto* idle = h.Get<CheckUserInteration>()) idle->maxIdleTime = 1e9f; // no pause mid-run

    auto set = [&](bool on)
    {
        for (Component* c : helpers)
            if (c) c->SetEnabled(on);
    };
    constexpr int kWarm = 10;
    constexpr int kBatch = 120;
    auto batch = [&]
    {
        h.RunFrames(kWarm);
        const auto start = std::chrono::steady_clock::now();
        h.RunFrames(kBatch);
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
               kBatch;
    };
    std::vector<double> on, off, cost;
    for (auto _ : state)
    {
        set(true);
        const double a = batch();
        set(false);
        const double b = batch();
        on.push_back(a);
        off.push_back(b);
        cost.push_back(a - b);
    }
    set(true);
    state.counters["on_us"] = Median(on);
    state.counters["off_us"] = Median(off);
    state.counters["cost_us"] = Median(cost);
}

} // namespace

BENCHMARK(BM_FrameWithAndWithoutTheHelpers)->Unit(benchmark::kMillisecond)->Iterations(40);

BENCHMARK_MAIN();
