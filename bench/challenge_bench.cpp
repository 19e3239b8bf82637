// Challenge mode, headless and without rendering: storing and restoring a 60-piece board (one
// store transaction each), and the game frame while 60 pieces fall into the other jar during a
// jar switch ("frameMs" counter: mean wall milliseconds of a frame from the floor opening to the
// end of the scroll).

#include "challenge/ChallengeMode.h"
#include "core/CatController.h"
#include "core/EmojiControl.h"
#include "core/ModeCoreControll.h"
#include "core/SystemSave.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "state/GameEnums.h"
#include "state/UltillityString.h"
#include "support/Harness.h"

#include "JarPile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace platform;

namespace
{

constexpr int kPieces = 60;

struct ChallengeJar
{
    ChallengeJar()
    {
        harness =
            std::make_unique<test::Harness>(test::HarnessConfig{.game = true, .args = {"--challenge", "1"}});
        Saves().Save<bool>(UltillityString::TutDone, true);
        harness->Engine().LoadSceneNow(kSceneGame);
        harness->RunFrames(2);
        harness->RunUntil([] { return Time::Scale() > 0.0f; }, 40.0);
        cat = Singleton<CatController>::Find();
        game = Singleton<ModeCoreControll>::Find();
        mode = ChallengeMode::Find();
        game->isGameComplete = true; // the pile keeps its count
        FillJarWithPieces(*cat, kPieces);
        harness->RunFrames(600);
    }
    std::unique_ptr<test::Harness> harness;
    CatController* cat = nullptr;
    ModeCoreControll* game = nullptr;
    ChallengeMode* mode = nullptr;
};

void BM_SaveBoard(benchmark::State& state)
{
    ChallengeJar jar;
    for (auto _ : state)
        jar.game->SaveChallenge();
    state.counters["pieces"] = Saves().Load<int>(SaveString::AmountEmojiSaved, 0);
}

void BM_RestoreBoard(benchmark::State& state)
{
    ChallengeJar jar;
    jar.game->SaveChallenge();
    const int stored = Saves().Load<int>(SaveString::AmountEmojiSaved, 0);
    // The restore reuses the pool: the pieces of the last round go back to it between rounds.
    for (auto _ : state)
    {
        state.PauseTiming();
        for (auto& handle : jar.game->listEmojiActive)
            if (EmojiControl* piece = handle.Get(); piece && !piece->isOnCat)
            {
                piece->Owner()->SetActive(false);
                ModeCoreControll::AddUnique(jar.game->listEmojisPool, piece);
            }
        ModeCoreControll::EmojiList onCat;
        for (auto& handle : jar.game->listEmojiActive)
            if (EmojiControl* piece = handle.Get(); piece && piece->isOnCat) onCat.push_back(handle);
        jar.game->listEmojiActive = onCat;
        state.ResumeTiming();
        jar.cat->LoadEmojiChallenge();
    }
    state.counters["pieces"] = stored;
}

void BM_SwitchFallFrame(benchmark::State& state)
{
    ChallengeJar jar;
    double totalMs = 0.0;
    long frames = 0;
    for (auto _ : state)
    {
        jar.mode->emojiOpenLock = jar.game->listEmojiActive.back();
        jar.mode->NextChallenge();
        jar.harness->RunUntil([&] { return jar.mode->isNextChallenge; }, 10.0);
        while (jar.mode->isNextChallenge && jar.mode->isNextingChallenge)
        {
            auto t0 = std::chrono::steady_clock::now();
            jar.harness->RunFrames(1);
            totalMs +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            ++frames;
        }
        jar.harness->RunUntil([&] { return !jar.mode->isNextingChallenge; }, 10.0);
    }
    state.counters["frameMs"] = frames ? totalMs / static_cast<double>(frames) : 0.0;
    state.counters["frames"] = static_cast<double>(frames);
}

} // namespace

BENCHMARK(BM_SaveBoard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestoreBoard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwitchFallFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
