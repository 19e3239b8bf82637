// Small behaviours the scenes attach to UI objects and effects: a grid sized to its viewport,
// one-shot effects that switch themselves off, particles and a clock on real time.
#pragma once

#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/object/Component.h"

namespace platform
{
class GridLayoutGroup;
class ParticleEffect;
class RectTransform;
} // namespace platform

// Sizes a 6 x 3 grid of square cells to fill its viewport, on its first frame.
class SizeFitter : public platform::Component
{
public:
    static constexpr int kColumns = 6;
    static constexpr int kRows = 3;

    platform::Handle<platform::RectTransform> _viewport;
    platform::Vec2 _space{}; // x between columns, y between rows (canvas units)
    platform::Handle<platform::RectTransform> _rectTransform;
    platform::Handle<platform::GridLayoutGroup> _gridLayout;

    void Fit();

protected:
    void OnStarted() override { Fit(); }
};

// Switches its object off once its particles stop, or DeactiveDelay game seconds after enabling.
class AutoDeactive : public platform::Component
{
public:
    float DeactiveDelay = 0.0f; // game seconds; 0: no time limit
    platform::Handle<platform::ParticleEffect> particleSystem;
    double startTime = 0.0;

    virtual void DeAciveParticleSystem();

protected:
    void OnStarted() override;
    void OnEnabled() override;
    void OnFrame() override;
};

// Plays the effect on its object (and its children) on real time, so it runs over a paused game.
class UnscaleParticle : public platform::Component
{
public:
    platform::Handle<platform::ParticleEffect> particleSystem;

protected:
    void OnStarted() override;
};

// A clock of real time that runs while the game's time scale is 0.
class UnTimescale : public platform::Component
{
public:
    double objectTime = 0.0; // real seconds accumulated

protected:
    void OnFrame() override;
};
