// One physics step of a settled jar (static floor and walls, 9 m wide) holding 50 to 400 circles,
// through the physics layer (transform sync before, write-back and contact collection after, the
// pieces being canvas objects as in the game) against the same bodies on a bare b2World. The
// "ratio" counter of a layer run is its time per step over the bare run's with the same count.
// Measured with every body awake (sleeping off, the costly case), and with the settled pile put
// to sleep (what the layer costs for bodies that do not move).

#include "platform/core/Engine.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

#include <box2d/box2d.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <utility>
#include <vector>

using namespace platform;

namespace
{
constexpr float kDt = 1.0f / 60.0f;
constexpr float kGravity = -18.0f;
constexpr float kJarWidth = 9.0f;
constexpr float kWallThickness = 0.3f;
constexpr float kWallHeight = 40.0f;
constexpr int kSettleSteps = 1200;
constexpr float kMass = 40.0f;

struct Piece
{
    float x, y, radius;
};

// A grid of mixed sizes dropped into the jar; the same for both worlds.
std::vector<Piece> Pieces(int count)
{
    std::vector<Piece> out;
    const int columns = 11;
    for (int i = 0; i < count; ++i)
    {
        float radius = 0.2f + 0.05f * static_cast<float>(i % 4);
        float x = -kJarWidth / 2 + 0.6f + 0.75f * static_cast<float>(i % columns) +
                  0.05f * static_cast<float>(i % 3);
        float y = 0.5f + 0.75f * static_cast<float>(i / columns);
        out.push_back({x, y, radius});
    }
    return out;
}

// Floor, then left and right walls: centre and half extents in metres.
struct Slab
{
    float x, y, hx, hy;
};
constexpr Slab kSlabs[] = {
    {0.0f, -kWallThickness / 2, kJarWidth / 2 + kWallThickness, kWallThickness / 2},
    {-(kJarWidth + kWallThickness) / 2, kWallHeight / 2, kWallThickness / 2, kWallHeight / 2},
    {(kJarWidth + kWallThickness) / 2, kWallHeight / 2, kWallThickness / 2, kWallHeight / 2},
};

std::map<std::pair<int, bool>, double> g_bareSecondsPerStep;

class BareJar
{
public:
    BareJar(int count, bool sleep) : m_world(b2Vec2(0.0f, kGravity))
    {
        m_world.SetAllowSleeping(sleep);
        b2BodyDef ground;
        b2Body* g = m_world.CreateBody(&ground);
        for (const Slab& s : kSlabs)
        {
            b2PolygonShape box;
            box.SetAsBox(s.hx, s.hy, b2Vec2(s.x, s.y), 0.0f);
            g->CreateFixture(&box, 0.0f);
        }
        for (const Piece& p : Pieces(count))
        {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(p.x, p.y);
            def.angularDamping = 0.9f;
            def.linearDamping = 0.1f;
            b2Body* b = m_world.CreateBody(&def);
            b2CircleShape circle;
            circle.m_radius = p.radius;
            b2FixtureDef fd;
            fd.shape = &circle;
            fd.density = kMass / (b2_pi * p.radius * p.radius);
            fd.friction = 0.45f;
            fd.restitution = 0.15f;
            b->CreateFixture(&fd);
        }
        for (int i = 0; i < kSettleSteps; ++i)
            Step();
        if (sleep)
            for (b2Body* b = m_world.GetBodyList(); b; b = b->GetNext())
                b->SetAwake(false);
    }
    void Step() { m_world.Step(kDt, 8, 3); }

private:
    b2World m_world;
};

// The same jar as game objects: a root canvas (0.01 scale), walls and pieces in canvas units.
class LayerJar
{
public:
    LayerJar(int count, bool sleep) : m_engine(1)
    {
        m_physics = &m_engine.AddSystem<PhysicsSystem>();
        m_physics->SetGravity({0.0f, kGravity});
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        const float u = kCanvasUnitsPerWorldUnit;
        for (const Slab& s : kSlabs)
        {
            GameObject* wall = GameObject::Create("Wall", canvas);
            wall->SetPosition({s.x, s.y, 0.0f});
            wall->AddComponent<BoxCollider2D>()->SetSize({2 * s.hx * u, 2 * s.hy * u});
        }
        GameObject* container = GameObject::Create("Pieces", canvas);
        for (const Piece& p : Pieces(count))
        {
            GameObject* piece = GameObject::Create("Piece", container);
            piece->tag = "Emoji";
            piece->AddComponent<RectTransform>()->SetSize({2 * p.radius * u, 2 * p.radius * u});
            piece->SetPosition({p.x, p.y, 0.0f});
            auto* body = piece->AddComponent<Rigidbody2D>();
            body->SetMass(kMass);
            body->SetAngularDamping(0.9f);
            body->SetLinearDamping(0.1f);
            body->SetSleepingAllowed(sleep);
            auto* circle = piece->AddComponent<CircleCollider2D>();
            circle->SetRadius(p.radius * u);
            circle->SetMaterial({0.45f, 0.15f});
            m_bodies.push_back(body);
        }
        for (int i = 0; i < kSettleSteps; ++i)
            Step();
        if (sleep)
            for (Rigidbody2D* body : m_bodies)
                body->Sleep();
    }
    void Step() { m_physics->Simulate(kDt); }

private:
    Engine m_engine;
    PhysicsSystem* m_physics = nullptr;
    std::vector<Rigidbody2D*> m_bodies;
};

template <class Jar> double Run(benchmark::State& state, Jar& jar)
{
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        jar.Step();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    return state.iterations() > 0 ? seconds / static_cast<double>(state.iterations()) : 0.0;
}

void BM_BareStep(benchmark::State& state)
{
    bool sleep = state.range(1) != 0;
    BareJar jar(static_cast<int>(state.range(0)), sleep);
    g_bareSecondsPerStep[{static_cast<int>(state.range(0)), sleep}] = Run(state, jar);
}

void BM_LayerStep(benchmark::State& state)
{
    bool sleep = state.range(1) != 0;
    LayerJar jar(static_cast<int>(state.range(0)), sleep);
    double perStep = Run(state, jar);
    auto bare = g_bareSecondsPerStep.find({static_cast<int>(state.range(0)), sleep});
    if (bare != g_bareSecondsPerStep.end() && bare->second > 0.0)
        state.counters["ratio"] = perStep / bare->second;
}

void Args(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"circles", "sleep"});
    for (int sleep : {0, 1})
        for (int count : {50, 100, 200, 400})
            b->Args({count, sleep});
    b->Unit(benchmark::kMillisecond);
    b->Iterations(600); // ten seconds of play; one run, so the pile is settled only once
}

} // namespace

BENCHMARK(BM_BareStep)->Apply(Args);
BENCHMARK(BM_LayerStep)->Apply(Args);

BENCHMARK_MAIN();
