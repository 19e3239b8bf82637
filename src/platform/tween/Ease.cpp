/*
 * Computes the progress of each easing curve from a closed formula, with no state between calls.
 * EaseValue first pins both ends, then picks the overshoot and evaluates the chosen curve. The
 * three bounce eases share OutBounce, mirrored or halved as needed. Between the ends, the Back and
 * Elastic curves can leave the 0 to 1 range.
 */
#include "platform/tween/Ease.h"

#include "platform/math/Math.h"

#include <cmath>

namespace platform
{

namespace
{
float OutBounce(float t)
{
    // n is d squared, so the first arc reaches exactly 1 at t = 1 / d.
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d)
    {
        // Each later arc is centred on its own interval and touches 1 at both ends: here the half
        // width is 0.5 / d, and n times its square is 0.25, added to 0.75.
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d)
    {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}
} // namespace

float EaseValue(Ease ease, float t, float param)
{
    // The ends are exact whatever the curve's arithmetic.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    const float s = param != 0.0f ? param : kBackOvershoot;
    switch (ease)
    {
    case Ease::Linear:
        return t;
    case Ease::InSine:
        return 1.0f - std::cos(t * kPi * 0.5f);
    case Ease::OutSine:
        return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine:
        return 0.5f * (1.0f - std::cos(kPi * t));
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return t * (2.0f - t);
    case Ease::InOutQuad:
        // Two half-size curves that meet at 0.5: at t = 0.5 both forms give 0.5.
        return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic:
    {
        float u = 1.0f - t;
        return 1.0f - u * u * u;
    }
    case Ease::InOutCubic:
    {
        if (t < 0.5f) return 4.0f * t * t * t;
        float u = 1.0f - t;
        return 1.0f - 4.0f * u * u * u;
    }
    case Ease::InQuart:
        return t * t * t * t;
    case Ease::OutQuart:
    {
        float u = 1.0f - t;
        return 1.0f - u * u * u * u;
    }
    case Ease::InOutQuart:
    {
        if (t < 0.5f) return 8.0f * t * t * t * t;
        float u = 1.0f - t;
        return 1.0f - 8.0f * u * u * u * u;
    }
    case Ease::InExpo:
        // Near t = 0 this is about 0.001 rather than 0; the early return supplies the exact start.
        return std::pow(2.0f, 10.0f * (t - 1.0f));
    case Ease::OutExpo:
        return 1.0f - std::pow(2.0f, -10.0f * t);
    case Ease::InOutExpo:
        return t < 0.5f ? 0.5f * std::pow(2.0f, 20.0f * t - 10.0f)
                        : 1.0f - 0.5f * std::pow(2.0f, -20.0f * t + 10.0f);
    case Ease::InBack:
        return t * t * ((s + 1.0f) * t - s);
    case Ease::OutBack:
    {
        float u = t - 1.0f;
        return u * u * ((s + 1.0f) * u + s) + 1.0f;
    }
    case Ease::InOutBack:
    {
        // Each half is drawn at half height, so the overshoot is raised to make up for it: the
        // default 1.70158 becomes about 2.595.
        float k = s * 1.525f;
        float u = 2.0f * t;
        if (u < 1.0f) return 0.5f * (u * u * ((k + 1.0f) * u - k));
        u -= 2.0f;
        return 0.5f * (u * u * ((k + 1.0f) * u + k) + 2.0f);
    }
    case Ease::InBounce:
        return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce:
        return OutBounce(t);
    case Ease::InOutBounce:
        return t < 0.5f ? 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t))
                        : 0.5f * OutBounce(2.0f * t - 1.0f) + 0.5f;
    case Ease::OutElastic:
    {
        constexpr float period = 0.3f;
        // A decaying sine around 1. It first crosses 1 at t = 0.075, a quarter period in.
        return std::pow(2.0f, -10.0f * t) * std::sin((t - period / 4.0f) * (2.0f * kPi) / period) + 1.0f;
    }
    case Ease::Flash:
    {
        // An odd number of half waves ends on a crest, so the last blink lands on 1.
        float blinks = param >= 1.0f ? std::round(param) : kFlashCount;
        // The default 4 blinks make 7 half waves, with crests at t = 1/7, 3/7, 5/7 and 1, each as
        // high as t itself.
        float halfWaves = 2.0f * blinks - 1.0f;
        return t * 0.5f * (1.0f - std::cos(halfWaves * kPi * t));
    }
    }
    return t;
}

} // namespace platform
