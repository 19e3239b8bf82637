// Game and real time of the running engine. Read anywhere on the main thread.
#pragma once

#include <cstdint>

namespace platform
{

class Time
{
public:
    // Game time: scaled, stops at time scale 0. Inside a fixed step, Delta() is the fixed step.
    static double GameTime() { return s_inFixedStep ? s_fixedTime : s_time; }
    static float Delta() { return s_inFixedStep ? s_fixedDelta * s_scale : s_delta; }
    // Real time since boot and the real length of the last frame (headless: the manual clock).
    static double RealTime() { return s_realTime; }
    static float RealDelta() { return s_realDelta; }
    static float Scale() { return s_scale; }
    static void SetScale(float scale)
    {
        s_scale = scale < 0.0f ? 0.0f : scale;
        ++s_scaleSets;
    }
    // Counts SetScale calls (never reset): who stopped the game can tell whether anyone set the
    // scale since, and so whether the stop is still theirs to end.
    static std::uint64_t ScaleSets() { return s_scaleSets; }
    static float FixedDelta() { return s_fixedDelta; }
    static std::uint64_t FrameCount() { return s_frame; }
    static bool InFixedStep() { return s_inFixedStep; }

    // The longest frame the game clock accepts; longer stalls are cut so physics never spirals.
    static constexpr float kMaxDelta = 1.0f / 3.0f;

private:
    friend class Engine;
    static void Reset();

    static inline double s_time = 0.0;
    static inline double s_fixedTime = 0.0;
    static inline float s_delta = 0.0f;
    static inline double s_realTime = 0.0;
    static inline float s_realDelta = 0.0f;
    static inline float s_scale = 1.0f;
    static inline std::uint64_t s_scaleSets = 0;
    static inline float s_fixedDelta = 1.0f / 60.0f;
    static inline std::uint64_t s_frame = 0;
    static inline bool s_inFixedStep = false;
};

inline void Time::Reset()
{
    s_time = s_fixedTime = s_realTime = 0.0;
    s_delta = s_realDelta = 0.0f;
    s_scale = 1.0f;
    s_fixedDelta = 1.0f / 60.0f;
    s_frame = 0;
    s_inFixedStep = false;
}

} // namespace platform
