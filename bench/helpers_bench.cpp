// What the game's per-frame helpers and services cost a frame: the idle check, the press
// sparkle, the native banner and MREC controllers, the ad break's clock, the rating prompt and the
// no-internet gate. A game scene with a settled pile of 60 pieces (held as a finished game, so
// the count stays), built again and again, in turn with those components and with them destroyed;
// counters "on_us" and "off_us" are the median frame of each, "cost_us" the median of the
// differences of each pair (target: under 5 us).

#include "ads/MrecBannerController.h"
#include "ads/NativeBannerController.h"
#include "ads/PopupAdsBreak.h"
#include "connectivity/PanelNoInternet.h"
#include "core/CatController.h"
#include "core/InputHelpers.h"
#include "core/ModeCoreControll.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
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

// The median frame of a game scene with a settled pile of 60, its helpers kept or destroyed (their
// routines go with them).
double MedianFrame(bool withHelpers, int* found)
{
    test::Harness h(test::HarnessConfig{.game = true});
    Saves().Save<bool>(UltillityString::TutDone, true);
    h.Engine().LoadSceneNow(kSceneGame);
    h.RunFrames(2);
    ModeCoreControll* game = Singleton<ModeCoreControll>::Find();
    game->isGameComplete = true;
    FillJarWithPieces(*Singleton<CatController>::Find(), 60);
    h.RunFrames(1500);
    if (auto* idle = h.Get<CheckUserInteration>()) idle->maxIdleTime = 1e9f; // no pause mid-run
    std::vector<Component*> helpers = {h.Get<CheckUserInteration>(),    h.Get<InputEffect>(),
                                       h.Get<NativeBannerController>(), h.Get<MrecBannerController>(),
                                       h.Get<PopupAdsBreak>(),          h.Get<Zeph::Rate::RateManager>(),
                                       h.Get<PanelNoInternet>()};
    *found = 0;
    for (Component* c : helpers)
        if (c)
        {
            ++*found;
            if (!withHelpers) Destroy(c);
        }
    h.RunFrames(10);
    constexpr int kBatch = 120;
    std::vector<double> batches;
    for (int i = 0; i < 15; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        h.RunFrames(kBatch);
        batches.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
            kBatch);
    }
    return Median(batches);
}

void BM_FrameWithAndWithoutTheHelpers(benchmark::State& state)
{
    std::vector<double> on, off, cost;
    int found = 0;
    for (auto _ : state)
    {
        const double a = MedianFrame(true, &found);
        const double b = MedianFrame(false, &found);
        on.push_back(a);
        off.push_back(b);
        cost.push_back(a - b);
    }
    state.counters["components"] = found;
    state.counters["on_us"] = Median(on);
    state.counters["off_us"] = Median(off);
    state.counters["cost_us"] = Median(cost);
}

} // namespace

BENCHMARK(BM_FrameWithAndWithoutTheHelpers)->Unit(benchmark::kMillisecond)->Iterations(6);

BENCHMARK_MAIN();
