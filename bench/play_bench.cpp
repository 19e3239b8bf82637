// Real play, headless and without rendering: one seeded autoplay game replayed frame by frame,
// with its drops, aiming, merges, combos, tweens, score texts, sounds (on the silent backend)
// and analytics, the same every run. Each frame is timed, and so is the Box2D step inside it
// (the same world, in the same frames). Per 30 game seconds it prints the median and 99th
// percentile frame, the median step, "budget" = median frame / (1.3 x median step + 0.1 ms)
// (at most 1 meets it), and heap allocations per frame (median and the share of frames with
// none). Then a still phase: the game held as finished, everything settled, the mouse moving
// over the jar every frame; nothing is created there, so its allocations per frame should be 0.
//
//   build/release/bench/play_bench [game seconds, default 300] [seed, default 7]

#include "CountingNew.h"
#include "core/CatController.h"
#include "core/ModeCoreControll.h"
#include "platform/core/Singleton.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/time/Time.h"
#include "state/GameEnums.h"
#include "support/Harness.h"
#include "support/InputDriver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace platform;

namespace
{

constexpr double kWindowSeconds = 30.0;

struct Sample
{
    double frame = 0; // seconds
    double step = 0;  // seconds inside b2World::Step
    long long allocations = 0;
};

double Quantile(std::vector<double> v, double q)
{
    if (v.empty()) return 0.0;
    size_t k = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

struct Summary
{
    double frameMedian, frameP99, stepMedian, budget, allocMedian, zeroAllocShare;
};

Summary Summarise(const std::vector<Sample>& samples)
{
    std::vector<double> frames, steps, allocs;
    size_t zero = 0;
    for (const Sample& s : samples)
    {
        frames.push_back(s.frame);
        steps.push_back(s.step);
        allocs.push_back(static_cast<double>(s.allocations));
        zero += s.allocations == 0;
    }
    Summary r{};
    r.frameMedian = Quantile(frames, 0.5);
    r.frameP99 = Quantile(frames, 0.99);
    r.stepMedian = Quantile(steps, 0.5);
    r.budget = r.frameMedian / (1.3 * r.stepMedian + 0.0001);
    r.allocMedian = Quantile(allocs, 0.5);
    r.zeroAllocShare =
        samples.empty() ? 0.0 : static_cast<double>(zero) / static_cast<double>(samples.size());
    return r;
}

void Print(const char* label, const Summary& s, size_t frames)
{
    std::printf("%-9s %6zu %9.3f %9.3f %9.3f %7.2f %8.2f %8.0f %7.0f%%\n", label, frames, s.frameMedian * 1e3,
                s.frameP99 * 1e3, s.stepMedian * 1e3, s.frameMedian / std::max(s.stepMedian, 1e-9), s.budget,
                s.allocMedian, s.zeroAllocShare * 100.0);
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 300.0;
    const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 7;
    test::Harness harness(test::HarnessConfig{
        .seed = seed, .game = true, .startScene = kSceneGame, .args = {"--autoplay", "--renderer", "none"}});
    PhysicsSystem* physics = harness.Engine().GetSystem<PhysicsSystem>();
    if (!physics)
    {
        std::fprintf(stderr, "play_bench: no physics system\n");
        return 1;
    }
    // The first frames load the scene and build the pools: start-up, not play.
    harness.RunFrames(10);

    std::printf("%-9s %6s %9s %9s %9s %7s %8s %8s %8s\n", "window", "frames", "median", "p99", "step",
                "ratio", "budget", "allocs", "0-alloc");
    std::printf("%-9s %6s %9s %9s %9s %7s %8s %8s %8s\n", "(game s)", "", "ms", "ms", "ms", "", "", "/frame",
                "frames");
    std::vector<Sample> all, window;
    const double start = Time::GameTime();
    double windowEnd = start + kWindowSeconds;
    while (Time::GameTime() < start + seconds - 1e-9)
    {
        const double stepBefore = physics->StepSeconds();
        const long long allocBefore = AllocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        harness.RunFrames(1);
        const auto t1 = std::chrono::steady_clock::now();
        Sample s{std::chrono::duration<double>(t1 - t0).count(), physics->StepSeconds() - stepBefore,
                 AllocationCount() - allocBefore};
        window.push_back(s);
        all.push_back(s);
        if (Time::GameTime() >= windowEnd - 1e-9)
        {
            char label[32];
            std::snprintf(label, sizeof label, "%.0f-%.0f", windowEnd - kWindowSeconds - start,
                          windowEnd - start);
            Print(label, Summarise(window), window.size());
            window.clear();
            windowEnd += kWindowSeconds;
        }
    }
    if (!window.empty()) Print("rest", Summarise(window), window.size());
    Print("all", Summarise(all), all.size());

    ModeCoreControll* game = Singleton<ModeCoreControll>::Find();
    CatController* cat = Singleton<CatController>::Find();
    std::printf("drops %d, merges %d, game over %s\n", cat ? cat->DropCount() : 0,
                game ? game->MergeCount() : 0, game && game->isGameOver ? "yes" : "no");

    if (game) game->isGameComplete = true;
    harness.RunFrames(600);
    constexpr int kStillFrames = 600;
    const long long before = AllocationCount();
    for (int i = 0; i < kStillFrames; ++i)
        test::MouseMove(harness, {i % 2 ? -120.0f : 120.0f, -200.0f});
    std::printf("still phase: %.2f allocations per frame over %d frames\n",
                static_cast<double>(AllocationCount() - before) / kStillFrames, kStillFrames);
    return 0;
}
