// Easing curves: map a tween's normalised time (0..1) to its progress (0 at the start, 1 at the end).
#pragma once

#include <functional>

namespace platform
{

enum class Ease
{
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad, // the default of every tween except sequences, shakes and delayed calls
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    OutElastic,
    // Blinks between the start and the eased progress a few times, landing on the end value.
    Flash,
};

// A curve given by the caller (a designer curve). It should map 0 to 0 and 1 to 1.
using EaseFunction = std::function<float(float)>;

// Default parameters: OutBack/InBack/InOutBack overshoot, Flash blink count.
constexpr float kBackOvershoot = 1.70158f;
constexpr float kFlashCount = 4.0f;

// Progress at normalised time t. t <= 0 gives exactly 0 and t >= 1 exactly 1, so a finished tween
// lands exactly on its end value. param: the overshoot of the Back eases, the number of blinks of
// Flash (rounded, at least 1); 0 picks the default. Other eases ignore it.
float EaseValue(Ease ease, float t, float param = 0.0f);

} // namespace platform
