// A particle effect: emits sprite particles by rate and bursts, moves them, and ages them out.
#pragma once

#include "platform/core/EngineSystem.h"
#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/ui/Sprite.h"

#include <cstdint>
#include <span>
#include <vector>

namespace platform
{

// What the renderer draws for one live particle.
struct Particle
{
    Vec3 position;         // world units
    float size = 0.0f;     // world units (diameter)
    Color color;           // start colour x colour over life
    float rotation = 0.0f; // degrees, counter-clockwise
    float age = 0.0f;      // seconds since birth
    float lifetime = 1.0f; // seconds it lives
};

struct FloatRange
{
    float min = 0.0f;
    float max = 0.0f;
    constexpr FloatRange() = default;
    constexpr FloatRange(float v) : min(v), max(v) {}
    constexpr FloatRange(float lo, float hi) : min(lo), max(hi) {}
};

// Start colour: a random blend between two colours (equal colours: one colour).
struct ColorRange
{
    Color a = Color::White();
    Color b = Color::White();
    constexpr ColorRange() = default;
    constexpr ColorRange(Color c) : a(c), b(c) {}
    constexpr ColorRange(Color first, Color second) : a(first), b(second) {}
};

struct ParticleBurst
{
    float time = 0.0f; // seconds into the effect's cycle
    int count = 10;
};

struct ColorKey
{
    float t = 0.0f; // 0 at birth, 1 at death
    Color color;
};

struct SizeKey
{
    float t = 0.0f;
    float scale = 1.0f; // multiplies the start size
};

enum class EmitShape
{
    Point,  // every direction
    Circle, // from a random point inside radius, outwards from the centre
    Cone,   // along the object's up (+y), spread up to angle degrees either side, from a base of width 2 x
            // radius
};

enum class SimulationSpace
{
    World, // particles stay where they were born when the object moves
    Local, // particles follow the object
};

// Fields are the designer's; set them before Play (most are read at each emission).
// IsPlaying: from Play until Stop, or, for a non-looping effect, until its duration has passed
// and its last particle died. Deactivating the object stops and clears it.
class ParticleEffect : public Component
{
public:
    // --- main
    float duration = 1.0f; // seconds of one emission cycle
    bool looping = false;
    bool playOnAwake = true;      // play each time the object is enabled
    bool useUnscaledTime = false; // advance on real time (plays while the time scale is 0)
    float simulationSpeed = 1.0f;
    int maxParticles = 200;
    FloatRange startLifetime{1.0f};
    FloatRange startSpeed{2.0f};      // world units/s
    FloatRange startSize{0.3f};       // world units
    FloatRange startRotation{0.0f};   // degrees
    FloatRange angularVelocity{0.0f}; // degrees/s
    ColorRange startColor;
    float gravityModifier = 0.0f; // x 9.81 world units/s^2 downwards
    float drag = 0.0f;            // fraction of speed lost per second
    SimulationSpace simulationSpace = SimulationSpace::World;
    bool scaleWithHierarchy = false; // sizes, speeds and shape follow the object's lossy scale (x)

    // --- emission
    float rateOverTime = 10.0f; // particles per second while emitting
    std::vector<ParticleBurst> bursts;

    // --- shape
    EmitShape shape = EmitShape::Cone;
    float shapeRadius = 0.0f; // world units
    float shapeAngle = 25.0f; // degrees (Cone)

    // --- over life (empty: unchanged)
    std::vector<ColorKey> colorOverLife; // multiplies the start colour
    std::vector<SizeKey> sizeOverLife;

    // --- rendering
    SpriteRef sprite; // null: a soft white disc (GetSprite)
    int sortingOrder = 0;

    ParticleEffect() = default;
    // A copy takes the settings, not the particles or the playing state.
    ParticleEffect(const ParticleEffect& other) = default;

    // Starts emitting from the cycle's start (particles alive stay); nothing when already emitting.
    void Play();
    // Stops emitting; live particles finish their lives unless clear.
    void Stop(bool clear = false);
    // Removes every live particle.
    void Clear();
    bool IsPlaying() const { return m_run.playing; }
    bool IsEmitting() const { return m_run.emitting; }
    // Playing, or particles still alive.
    bool IsAlive() const { return m_run.playing || !m_run.particles.empty(); }
    // Spawns count particles now, playing or not.
    void Emit(int count);
    // Advances by dt seconds (before simulationSpeed); the particle system calls it every frame.
    void Simulate(float dt);
    // Seconds into the current cycle.
    float Time() const { return m_run.time; }

    // --- for the renderer: read after the frame's update, draw in order (oldest first)
    std::span<const Particle> Particles() const { return m_run.particles; }
    size_t ParticleCount() const { return m_run.particles.size(); }
    SpriteRef GetSprite() const;
    int SortingOrder() const { return sortingOrder; }

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    // Per-particle state the renderer does not need.
    struct Motion
    {
        Vec3 offset;   // Local space: position relative to the emitter, unrotated
        Vec3 velocity; // world units/s (Local: in the emitter's unrotated frame)
        float startSize = 0.0f;
        Color startColor;
        float angularVelocity = 0.0f;
    };

    friend class ParticleEffectSystem;
    // Emitting, particles alive, or still to be told it stopped: the system advances it.
    bool Busy() const { return m_run.emitting || m_run.playing || !m_run.particles.empty(); }
    void WakeUp();
    void Spawn(int count);
    // A burst's particles: a share of them under reduced motion, but never none.
    static int BurstCount(int count);
    void StepParticles(float dt);
    float Scale() const;
    float RandomUnit();
    float RandomIn(FloatRange r) { return math::Lerp(r.min, r.max, RandomUnit()); }

    // Copies of the effect start from nothing: copying this state gives an empty one.
    struct Runtime
    {
        std::vector<Particle> particles;
        std::vector<Motion> motion;
        std::vector<bool> burstDone;
        float time = 0.0f;
        float emitCarry = 0.0f; // fraction of a particle owed by rateOverTime
        bool playing = false;
        bool emitting = false;
        std::uint64_t rng = 0;
        bool registered = false; // with the particle system (enabled)
        bool awake = false;      // in the system's list of busy effects

        Runtime() = default;
        Runtime(const Runtime&) : Runtime() {}
        Runtime& operator=(const Runtime&) { return *this; }
    };
    Runtime m_run;
};

// Advances every active particle effect once per frame, each on game or real time.
class ParticleEffectSystem : public EngineSystem
{
public:
    void OnUpdate() override;

    void Register(ParticleEffect* effect);
    void Unregister(ParticleEffect* effect);
    // Active effects in registration order; no null entries outside OnUpdate (the renderer may
    // walk these).
    const std::vector<ParticleEffect*>& Effects() const { return m_effects; }

private:
    friend class ParticleEffect;
    void Wake(ParticleEffect* effect);

    std::vector<ParticleEffect*> m_effects;
    // The busy ones: most effects sit idle between plays (one per piece), and walking them all
    // every frame was a cache miss each.
    std::vector<ParticleEffect*> m_awake;
    bool m_walking = false;
};

} // namespace platform
