/*
 * Simulates sprite particles for components that a system advances each frame. Simulate works out
 * how many particles the rate and bursts owe, ages and moves the living ones, then spawns the new.
 * Each particle is split over two parallel vectors, one for drawing and one for the motion, which
 * must keep the same length and order. An effect is registered while enabled, but the system
 * advances it only while awake: Play, Emit and Register wake it when it has work, and OnUpdate
 * drops it from the awake list once it is idle.
 */
#include "platform/anim/ParticleEffect.h"

#include "platform/anim/Motion.h"
#include "platform/core/Engine.h"
#include "platform/object/GameObject.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>

namespace platform
{

namespace
{
constexpr float kGravity = 9.81f; // world units/s^2, the physics world's default pull

ParticleEffectSystem* TheSystem()
{
    return Engine::HasCurrent() ? Engine::Current().GetSystem<ParticleEffectSystem>() : nullptr;
}

// Effects draw their randomness from their own streams, so how many sparkles a frame shows
// never changes the game's own random sequence.
std::uint64_t NextSeed()
{
    static std::uint64_t counter = 0x9E3779B97F4A7C15ull;
    counter += 0x9E3779B97F4A7C15ull;
    return counter;
}

Color Multiply(Color a, Color b)
{
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Keys must be in ascending t; outside their range the end colours hold. With keys at 0 and 0.5, t
// = 0.25 gives an even mix. Two keys sharing a t make a hard step.
Color EvaluateColor(const std::vector<ColorKey>& keys, float t)
{
    if (keys.empty()) return Color::White();
    if (t <= keys.front().t) return keys.front().color;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].t)
        {
            float span = keys[i].t - keys[i - 1].t;
            return Color::Lerp(keys[i - 1].color, keys[i].color,
                               span > 0.0f ? (t - keys[i - 1].t) / span : 1.0f);
        }
    return keys.back().color;
}

float EvaluateSize(const std::vector<SizeKey>& keys, float t)
{
    if (keys.empty()) return 1.0f;
    if (t <= keys.front().t) return keys.front().scale;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].t)
        {
            float span = keys[i].t - keys[i - 1].t;
            return math::Lerp(keys[i - 1].scale, keys[i].scale,
                              span > 0.0f ? (t - keys[i - 1].t) / span : 1.0f);
        }
    return keys.back().scale;
}

Vec3 Rotate(Vec3 v, float degrees)
{
    Vec2 r = v.XY().Rotated(degrees);
    return {r.x, r.y, v.z};
}
} // namespace

void ParticleEffect::Play()
{
    if (m_run.emitting) return;
    m_run.playing = true;
    m_run.emitting = true;
    m_run.time = 0.0f;
    m_run.emitCarry = 0.0f;
    m_run.burstDone.assign(bursts.size(), false);
    WakeUp();
}

void ParticleEffect::WakeUp()
{
    // A call on an effect that is not enabled yet is not lost: Register wakes it if it is busy by
    // then.
    if (!m_run.registered || m_run.awake) return;
    if (ParticleEffectSystem* system = TheSystem()) system->Wake(this);
}

void ParticleEffect::Stop(bool clear)
{
    m_run.playing = false;
    m_run.emitting = false;
    if (clear) Clear();
}

void ParticleEffect::Clear()
{
    m_run.particles.clear();
    m_run.motion.clear();
}

void ParticleEffect::Emit(int count)
{
    Spawn(BurstCount(count));
    if (Busy()) WakeUp();
}

int ParticleEffect::BurstCount(int count)
{
    if (count <= 0 || !motion::Reduced()) return std::max(0, count);
    // 10 becomes 3, and 1 rounds to 0 but is lifted back to 1.
    return std::max(1, static_cast<int>(std::lround(count * motion::kReducedParticleShare)));
}

SpriteRef ParticleEffect::GetSprite() const
{
    if (sprite) return sprite;
    static const SpriteRef disc = Sprite::RadialGradient(Color::White(), Color{1.0f, 1.0f, 1.0f, 0.0f});
    return disc;
}

float ParticleEffect::Scale() const
{
    return scaleWithHierarchy && Owner() ? std::fabs(Owner()->LossyScale().x) : 1.0f;
}

float ParticleEffect::RandomUnit()
{
    // 0 means not seeded; this covers an Emit before OnCreated has run.
    if (m_run.rng == 0) m_run.rng = NextSeed();
    // splitmix64
    std::uint64_t z = (m_run.rng += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 24 bits fit a float exactly, so the result lies in [0, 1) and is never rounded up to
    // 1.
    return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

void ParticleEffect::Simulate(float dt)
{
    // Most effects sit idle between plays (one per piece on the board): nothing to age or spawn.
    if (!m_run.emitting && m_run.particles.empty())
    {
        m_run.playing = false;
        return;
    }
    dt = std::max(0.0f, dt * simulationSpeed);
    int toSpawn = 0;
    if (m_run.emitting)
    {
        if (m_run.burstDone.size() != bursts.size()) m_run.burstDone.resize(bursts.size(), false);
        m_run.time += dt;
        const float share = motion::Reduced() ? motion::kReducedParticleShare : 1.0f;
        m_run.emitCarry += std::max(0.0f, rateOverTime) * share * dt;
        int fromRate = static_cast<int>(m_run.emitCarry);
        // The fraction is carried over: 10 per second with steps of 0.25 s owes 2.5 and spawns 2,
        // then owes 3.0 and spawns 3.
        m_run.emitCarry -= static_cast<float>(fromRate);
        toSpawn += fromRate;
        auto fireBursts = [&]
        {
            for (size_t i = 0; i < bursts.size(); ++i)
                if (!m_run.burstDone[i] && bursts[i].time <= m_run.time)
                {
                    m_run.burstDone[i] = true;
                    toSpawn += BurstCount(bursts[i].count);
                }
        };
        // Runs before the wrap so bursts near the end of the cycle are not skipped. With duration
        // 1 and time going from 0.9 to 1.2, a burst at 0.95 fires here; after the wrap to 0.2, one
        // at 0.1 fires for the new cycle.
        fireBursts();
        if (m_run.time >= duration)
        {
            // A looping effect of zero duration ends like a single run, since the loop below would
            // never finish.
            if (looping && duration > 0.0f)
            {
                while (m_run.time >= duration)
                {
                    m_run.time -= duration;
                    m_run.burstDone.assign(bursts.size(), false);
                    fireBursts();
                }
            }
            else
            {
                m_run.time = duration;
                m_run.emitting = false;
            }
        }
    }
    // Moving before spawning leaves new particles at age 0 at their birth place for this frame,
    // and lets the dead make room under maxParticles.
    StepParticles(dt);
    Spawn(toSpawn);
    if (m_run.playing && !m_run.emitting && m_run.particles.empty()) m_run.playing = false;
}

void ParticleEffect::Spawn(int count)
{
    if (count <= 0 || !Owner()) return;
    float s = Scale();
    Vec3 origin = Owner()->Position();
    float angle = Owner()->RotationZ();
    for (int i = 0; i < count && static_cast<int>(m_run.particles.size()) < maxParticles; ++i)
    {
        Vec3 pos;
        Vec3 dir;
        switch (shape)
        {
        case EmitShape::Point:
        {
            float a = RandomUnit() * 360.0f;
            dir = Vec3(Vec2(1.0f, 0.0f).Rotated(a));
            break;
        }
        case EmitShape::Circle:
        {
            float a = RandomUnit() * 360.0f;
            Vec2 unit = Vec2(1.0f, 0.0f).Rotated(a);
            // The square root spreads points evenly over the area: a draw of 0.25 gives half the
            // radius, which encloses a quarter of the disc.
            pos = Vec3(unit * (shapeRadius * std::sqrt(RandomUnit())));
            dir = Vec3(unit);
            break;
        }
        case EmitShape::Cone:
        {
            // 90 degrees is straight up; a shapeAngle of 25 gives directions from 65 to 115.
            float a = 90.0f + (RandomUnit() * 2.0f - 1.0f) * shapeAngle;
            dir = Vec3(Vec2(1.0f, 0.0f).Rotated(a));
            pos = Vec3((RandomUnit() * 2.0f - 1.0f) * shapeRadius, 0.0f);
            break;
        }
        }
        Motion m;
        Vec3 velocity = dir * (RandomIn(startSpeed) * s);
        m.offset = pos * s;
        m.startSize = RandomIn(startSize) * s;
        m.startColor = Color::Lerp(startColor.a, startColor.b, RandomUnit());
        m.angularVelocity = RandomIn(angularVelocity);
        Particle p;
        // Kept above zero because StepParticles divides age by it.
        p.lifetime = std::max(1e-3f, RandomIn(startLifetime));
        p.rotation = RandomIn(startRotation);
        p.size = m.startSize * EvaluateSize(sizeOverLife, 0.0f);
        p.color = Multiply(m.startColor, EvaluateColor(colorOverLife, 0.0f));
        // Local particles keep their velocity in the emitter's frame.
        m.velocity = simulationSpace == SimulationSpace::World ? Rotate(velocity, angle) : velocity;
        // Both spaces start from the same world position; only Local later recomputes it from the
        // offset.
        p.position = origin + Rotate(m.offset, angle);
        m_run.particles.push_back(p);
        m_run.motion.push_back(m);
    }
}

void ParticleEffect::StepParticles(float dt)
{
    if (m_run.particles.empty() || !Owner()) return;
    float s = Scale();
    Vec3 origin = Owner()->Position();
    float angle = Owner()->RotationZ();
    Vec3 gravity{0.0f, -kGravity * gravityModifier * s, 0.0f};
    bool local = simulationSpace == SimulationSpace::Local;
    // Turned back by the object's angle, so that it points down in the world again once the offset
    // is rotated.
    if (local) gravity = Rotate(gravity, -angle); // local particles move in the emitter's frame
    // With drag 0.5 and a step of 0.1 s, 0.95 of the speed is kept. The floor at 0 stops heavy
    // drag from reversing the motion.
    float keep = std::max(0.0f, 1.0f - drag * dt);
    // Survivors are packed towards the front in order, oldest first; out never passes i, so no
    // unread entry is overwritten.
    size_t out = 0;
    for (size_t i = 0; i < m_run.particles.size(); ++i)
    {
        Particle p = m_run.particles[i];
        Motion m = m_run.motion[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        m.velocity = (m.velocity + gravity * dt) * keep;
        if (local)
        {
            m.offset += m.velocity * dt;
            p.position = origin + Rotate(m.offset, angle);
        }
        else
            p.position += m.velocity * dt;
        p.rotation += m.angularVelocity * dt;
        float t = p.age / p.lifetime;
        p.size = m.startSize * EvaluateSize(sizeOverLife, t);
        p.color = Multiply(m.startColor, EvaluateColor(colorOverLife, t));
        m_run.particles[out] = p;
        m_run.motion[out] = m;
        ++out;
    }
    m_run.particles.resize(out);
    m_run.motion.resize(out);
}

void ParticleEffect::OnCreated()
{
    if (m_run.rng == 0) m_run.rng = NextSeed();
}

void ParticleEffect::OnEnabled()
{
    if (ParticleEffectSystem* system = TheSystem()) system->Register(this);
    if (playOnAwake) Play();
}

void ParticleEffect::OnDisabled()
{
    if (ParticleEffectSystem* system = TheSystem()) system->Unregister(this);
    Stop(true);
}

void ParticleEffect::OnDestroyed()
{
    if (ParticleEffectSystem* system = TheSystem()) system->Unregister(this);
}

// ---------------------------------------------------------------------------------------------

void ParticleEffectSystem::OnUpdate()
{
    m_walking = true;
    size_t count = m_awake.size();
    float scaled = Time::Delta();
    float real = std::min(Time::RealDelta(), Time::kMaxDelta);
    for (size_t i = 0; i < count; ++i)
    {
        ParticleEffect* e = m_awake[i];
        if (!e) continue;
        e->Simulate(e->useUnscaledTime ? real : scaled);
        if (e->Busy()) continue;
        // Wake returns early while this is set, so leaving it on would keep the effect from being
        // woken again.
        e->m_run.awake = false;
        m_awake[i] = nullptr;
    }
    m_walking = false;
    m_awake.erase(std::remove(m_awake.begin(), m_awake.end(), nullptr), m_awake.end());
    m_effects.erase(std::remove(m_effects.begin(), m_effects.end(), nullptr), m_effects.end());
}

void ParticleEffectSystem::Register(ParticleEffect* effect)
{
    if (std::find(m_effects.begin(), m_effects.end(), effect) == m_effects.end()) m_effects.push_back(effect);
    effect->m_run.registered = true;
    // Picks up an Emit or Play made before the effect was enabled.
    if (effect->Busy()) Wake(effect);
}

void ParticleEffectSystem::Wake(ParticleEffect* effect)
{
    if (effect->m_run.awake) return;
    effect->m_run.awake = true;
    m_awake.push_back(effect);
}

void ParticleEffectSystem::Unregister(ParticleEffect* effect)
{
    effect->m_run.registered = false;
    if (effect->m_run.awake)
    {
        effect->m_run.awake = false;
        auto awake = std::find(m_awake.begin(), m_awake.end(), effect);
        if (awake != m_awake.end())
        {
            // Slots are nulled during the walk so indexes stay valid; OnUpdate compacts both lists
            // afterwards.
            if (m_walking)
                *awake = nullptr;
            else
                m_awake.erase(awake);
        }
    }
    auto it = std::find(m_effects.begin(), m_effects.end(), effect);
    if (it == m_effects.end()) return;
    if (m_walking)
        *it = nullptr;
    else
        m_effects.erase(it);
}

} // namespace platform
