// The one seedable random source of the game.
#pragma once

#include "platform/math/Math.h"

#include <cstdint>

namespace platform
{

class Random
{
public:
    static void Seed(std::uint64_t seed);
    // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    // Float in [0, 1].
    static float Value();
    // Uniform point inside the unit circle.
    static Vec2 InsideUnitCircle();
    static std::uint64_t NextU64();
};

} // namespace platform
