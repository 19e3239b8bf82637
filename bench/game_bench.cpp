// The game scene's frame, headless and without rendering, with 30, 60 and 120 settled pieces in
// play, against one bare Box2D step of the same bodies (same shapes, masses, materials, jar and
// settled positions). Counters: "ratio" (game frame over bare step) and "budget", the game frame
// over the target of 1.5 x bare + 0.2 ms (at most 1 meets it).
// And a 600 s autoplay game, headless: "speed" is game seconds per wall second; and the frame of a
// shuffle's push on 120 settled pieces.
//
// The settled pile is held as a finished game (isGameComplete): the merge check still runs on
// every contact but ends at once, so the piece count stays what is measured.

#include "core/CatController.h"
#include "core/DesignData.h"
#include "core/EmojiControl.h"
#include "core/ModeCoreControll.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "scenes/GameScene.h"
#include "shop/DataSkinInfo.h"
#include "state/GameEnums.h"
#include "state/UltillityString.h"
#include "support/Harness.h"

#include "JarPile.h"

#include <box2d/box2d.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

using namespace platform;

namespace
{

constexpr float kDt = 1.0f / 60.0f;
constexpr int kSettleFrames = 1500; // 25 s

struct SettledPiece
{
    int level;
    Vec2 position;
    float angle; // degrees
};

std::map<int, std::vector<SettledPiece>> g_layouts;
std::map<int, double> g_gameSecondsPerFrame;

// A started game scene holding count pieces (levels ONE and TWO in turn) dropped into the jar
// in rows and left to settle.
struct GameJar
{
    explicit GameJar(int count)
    {
        harness = std::make_unique<test::Harness>(test::HarnessConfig{.game = true});
        Saves().Save<bool>(UltillityString::TutDone, true);
        harness->Engine().LoadSceneNow(kSceneGame);
        harness->RunFrames(2);
        CatController* cat = Singleton<CatController>::Find();
        ModeCoreControll* game = Singleton<ModeCoreControll>::Find();
        game->isGameComplete = true;
        FillJarWithPieces(*cat, count);
        harness->RunFrames(kSettleFrames);
        std::vector<SettledPiece> layout;
        for (auto& handle : game->listEmojiActive)
            if (EmojiControl* piece = handle.Get())
            {
                Vec3 p = piece->Owner()->Position();
                layout.push_back({piece->Level(), p.XY(), piece->Owner()->RotationZ()});
            }
        g_layouts[count] = layout;
        if (const char* dump = std::getenv("CATJAR_BENCH_DUMP"); dump && *dump)
            for (const SettledPiece& p : layout)
                std::fprintf(stderr, "%d %.2f %.2f\n", p.level, p.position.x, p.position.y);
    }
    void Frame() { harness->RunFrames(1); }

    std::unique_ptr<test::Harness> harness;
};

// The same bodies on a bare b2World: the jar's floor, walls and lid, and the settled pieces.
class BareJar
{
public:
    explicit BareJar(const std::vector<SettledPiece>& pieces)
        : m_world(b2Vec2(0.0f, -DesignData::Get().physics.gravity))
    {
        const DesignData& design = DesignData::Get();
        const PhysicsData& physics = design.physics;
        const float u = kCanvasUnitsPerWorldUnit;
        const float floorTop = scenes::GameLayout::kJarFloorY / u;
        const float half = physics.jarWidth * 0.5f;
        const float wall = physics.wallThickness;
        const float top = 9.6f;
        b2BodyDef groundDef;
        b2Body* ground = m_world.CreateBody(&groundDef);
        auto box = [&](float cx, float cy, float hx, float hy)
        {
            b2PolygonShape shape;
            shape.SetAsBox(hx, hy, b2Vec2(cx, cy), 0.0f);
            b2FixtureDef fd;
            fd.shape = &shape;
            fd.friction = physics.jarFriction;
            fd.restitution = physics.jarBounce;
            ground->CreateFixture(&fd);
        };
        box(0.0f, floorTop - wall, half + wall + 1.0f, wall);
        for (float side : {-1.0f, 1.0f})
            box(side * (half + wall * 0.5f), (top + 0.6f + floorTop - 2.0f * wall) * 0.5f, wall * 0.5f,
                (top + 0.6f - floorTop + 2.0f * wall) * 0.5f);
        box(0.0f, top + wall, half + wall, wall);

        const auto& sizes = design.skins[static_cast<size_t>(EquippedSkinSet())].pieces;
        for (const SettledPiece& p : pieces)
        {
            const PhysicsPieceData& tuning = physics.pieces[static_cast<size_t>(p.level)];
            float radius = sizes[static_cast<size_t>(p.level)].size * 0.5f / u;
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(p.position.x, p.position.y);
            def.angle = p.angle * b2_pi / 180.0f;
            def.linearDamping = tuning.linearDamping;
            def.angularDamping = tuning.angularDamping;
            def.bullet = false; // as in the game once a piece has landed
            b2Body* body = m_world.CreateBody(&def);
            b2CircleShape circle;
            circle.m_radius = radius;
            b2FixtureDef fd;
            fd.shape = &circle;
            fd.density = tuning.mass / (b2_pi * radius * radius);
            fd.friction = tuning.friction;
            fd.restitution = tuning.bounce;
            body->CreateFixture(&fd);
        }
        // Let the pile find its contacts again, as the game's has.
        for (int i = 0; i < 120; ++i)
            Step();
    }
    void Step()
    {
        const PhysicsData& physics = DesignData::Get().physics;
        m_world.Step(kDt, physics.velocityIterations, physics.positionIterations);
    }

private:
    b2World m_world;
};

template <class Fn> double TimePerIteration(benchmark::State& state, Fn&& fn)
{
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        fn();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return state.iterations() > 0 ? seconds / static_cast<double>(state.iterations()) : 0.0;
}

void BM_GameFrame(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    GameJar jar(count);
    state.counters["pieces"] = static_cast<double>(g_layouts[count].size());
    g_gameSecondsPerFrame[count] = TimePerIteration(state, [&] { jar.Frame(); });
}

void BM_BareStep(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    auto layout = g_layouts.find(count);
    if (layout == g_layouts.end())
    {
        state.SkipWithError("run BM_GameFrame first: it settles the pile this step reuses");
        return;
    }
    BareJar jar(layout->second);
    state.counters["pieces"] = static_cast<double>(layout->second.size());
    double bare = TimePerIteration(state, [&] { jar.Step(); });
    auto game = g_gameSecondsPerFrame.find(count);
    if (game != g_gameSecondsPerFrame.end() && bare > 0.0)
    {
        state.counters["ratio"] = game->second / bare;
        state.counters["budget"] = game->second / (1.5 * bare + 0.0002);
    }
}

void Pieces(benchmark::internal::Benchmark* b)
{
    b->ArgName("pieces");
    for (int count : {30, 60, 120})
        b->Arg(count);
    b->Unit(benchmark::kMicrosecond);
    b->Iterations(1200); // twenty seconds of play on the settled pile
}

// The frame in which the shuffle pushes every piece of a settled pile of 120 (MixEmoji, then the
// game frame that steps the pushed bodies); each iteration pushes the pile again.
void BM_ShufflePushFrame(benchmark::State& state)
{
    GameJar jar(static_cast<int>(state.range(0)));
    ModeCoreControll* game = Singleton<ModeCoreControll>::Find();
    state.counters["pieces"] = static_cast<double>(game->AmountItemActive());
    for (auto _ : state)
    {
        game->MixEmoji();
        jar.Frame();
    }
}

// A whole autoplay game of 600 game seconds, as `catjar --headless --autoplay --seconds 600` runs it.
void BM_AutoplayGame(benchmark::State& state)
{
    test::Harness harness(
        test::HarnessConfig{.seed = 7, .game = true, .startScene = kSceneGame, .args = {"--autoplay"}});
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        while (Time::GameTime() < 600.0 - 1e-9)
            harness.RunFrames(1);
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["speed"] = Time::GameTime() / wall;
        ModeCoreControll* game = Singleton<ModeCoreControll>::Find();
        CatController* cat = Singleton<CatController>::Find();
        state.counters["drops"] = cat ? cat->DropCount() : 0;
        state.counters["merges"] = game ? game->MergeCount() : 0;
        state.counters["gameOver"] = game && game->isGameOver ? 1 : 0;
    }
}

} // namespace

BENCHMARK(BM_GameFrame)->Apply(Pieces);
BENCHMARK(BM_BareStep)->Apply(Pieces);
BENCHMARK(BM_ShufflePushFrame)->Arg(120)->ArgName("pieces")->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_AutoplayGame)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
