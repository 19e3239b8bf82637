// Per-frame cost of the engine runtime, headless and without rendering: live components with a
// trivial OnFrame, running tweens, both, and tween churn (tweens made and ended every frame).
// Also counts heap allocations per frame (allocs/frame) to show the steady state allocates nothing.

#include "CountingNew.h"
#include "platform/core/Engine.h"
#include "platform/object/GameObject.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenSystem.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

using namespace platform;

namespace
{

constexpr float kFrame = 1.0f / 60.0f;

class Ticker : public Component
{
public:
    int frames = 0;

protected:
    void OnFrame() override { ++frames; }
};

// A bare engine with the tween system: no window, no audio, no stores.
struct Runtime
{
    Engine engine{1};
    std::vector<GameObject*> tweened;

    Runtime(int components, int tweens)
    {
        engine.AddSystem<TweenSystem>();
        for (int i = 0; i < components; ++i)
            GameObject::Create("ticker")->AddComponent<Ticker>();
        for (int i = 0; i < tweens; ++i)
        {
            GameObject* o = GameObject::Create("tweened");
            tweened.push_back(o);
            // Endless so that every frame of the measurement runs all of them.
            if (i % 2)
                DoScale(o, 1.5f, 0.8f).SetLoops(-1, LoopType::Yoyo);
            else
                DoLocalMove(o, {1.0f, 2.0f, 0.0f}, 0.7f)
                    .SetEase(Ease::InOutSine)
                    .SetLoops(-1, LoopType::Yoyo);
        }
        // Past the first frames: starts run, start values captured, buffers at their steady size.
        for (int i = 0; i < 3; ++i)
            engine.Frame(kFrame);
    }
};

void ReportAllocations(benchmark::State& state, long long before)
{
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(AllocationCount() - before) /
                                                        static_cast<double>(state.iterations()));
}

void BM_Frame(benchmark::State& state)
{
    Runtime runtime(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const long long before = AllocationCount();
    for (auto _ : state)
        runtime.engine.Frame(kFrame);
    ReportAllocations(state, before);
    state.counters["tweens"] = Tweens::ActiveCount();
}
BENCHMARK(BM_Frame)
    ->ArgNames({"components", "tweens"})
    ->Args({0, 0})
    ->Args({1000, 0})
    ->Args({0, 1000})
    ->Args({1000, 1000})
    ->Unit(benchmark::kMicrosecond);

// 50 short scale tweens made every frame (about 300 live at any time): the cost of making and
// ending tweens, with slots reused.
void BM_TweenChurn(benchmark::State& state)
{
    Runtime runtime(0, 0);
    std::vector<GameObject*> objects;
    for (int i = 0; i < 50; ++i)
        objects.push_back(GameObject::Create("churn"));
    auto frame = [&]
    {
        for (GameObject* o : objects)
            DoScale(o, 1.2f, 0.1f).SetEase(Ease::OutBack);
        runtime.engine.Frame(kFrame);
    };
    for (int i = 0; i < 30; ++i)
        frame();
    const long long before = AllocationCount();
    for (auto _ : state)
        frame();
    ReportAllocations(state, before);
    state.counters["tweens"] = Tweens::ActiveCount();
}
BENCHMARK(BM_TweenChurn)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
