/*
 * Produces the game's random numbers from one shared 256-bit state. Seeding fills it, NextU64
 * steps it, and the int, float and circle draws all come from NextU64. One draw therefore shifts
 * what later callers get, and a run that never seeds starts from the same fixed state.
 */
#include "platform/time/Random.h"

#include <cmath>

namespace platform
{

namespace
{
// splitmix64 seeding + xoshiro256**: fast, and the same sequence on every machine for a seed.
std::uint64_t g_state[4] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull,
                            0x2545F4914F6CDD1Dull};

std::uint64_t Rotl(std::uint64_t x, int k)
{
    // k must be 1 to 63, since 0 would shift right by 64, which is undefined. The callers pass 7
    // and 45.
    return (x << k) | (x >> (64 - k));
}

std::uint64_t SplitMix(std::uint64_t& x)
{
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

void Random::Seed(std::uint64_t seed)
{
    // SplitMix advances the local copy of seed on each pass, so the four words differ even for
    // seed 0.
    for (auto& s : g_state)
        s = SplitMix(seed);
}

std::uint64_t Random::NextU64()
{
    std::uint64_t result = Rotl(g_state[1] * 5, 7) * 9;
    std::uint64_t t = g_state[1] << 17;
    g_state[2] ^= g_state[0];
    g_state[3] ^= g_state[1];
    g_state[1] ^= g_state[2];
    g_state[0] ^= g_state[3];
    g_state[2] ^= t;
    g_state[3] = Rotl(g_state[3], 45);
    return result;
}

int Random::Range(int minInclusive, int maxExclusive)
{
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened first, because the difference of two ints can overflow an int.
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(NextU64() % span));
}

float Random::Value()
{
    return static_cast<float>((NextU64() >> 40) / double((1ull << 24) - 1));
}

float Random::Range(float minInclusive, float maxInclusive)
{
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

Vec2 Random::InsideUnitCircle()
{
    float angle = Value() * 2.0f * kPi;
    // The root evens out the area: half the radius holds a quarter of the disc, so a radius up to
    // 0.5 needs a Value up to 0.25.
    float radius = std::sqrt(Value());
    return {std::cos(angle) * radius, std::sin(angle) * radius};
}

} // namespace platform
