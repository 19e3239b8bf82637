/*
 * Sizes a grid once at start, switches finished effects off by a check each frame, and puts
 * particles and a clock on real time.
 */
#include "ui/SmallUi.h"

#include "platform/anim/ParticleEffect.h"
#include "platform/object/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/RectTransform.h"

using namespace platform;

void SizeFitter::Fit()
{
    RectTransform* viewport = _viewport.Get();
    if (!viewport) return;
    const Vec2 size = viewport->Size();
    const float a = size.x / kColumns; // column width
    const float b = size.y / kRows;    // row height
    if (RectTransform* rect = _rectTransform.Get()) rect->SetSizeDelta(size);
    GridLayoutGroup* grid = _gridLayout.Get();
    if (!grid) return;
    // The smaller of column width and row height sets the square cell. A 600 x 240 viewport with
    // _space 10, 10 gives a = 100 and b = 80, so cells of 70 and a spacing of 20 x 10.
    if (a > b)
    {
        const float side = b - _space.y;
        grid->cellSize = Vec2{side, side};
        grid->spacing = Vec2{a - b, _space.y};
    }
    else
    {
        const float side = a - _space.x;
        grid->cellSize = Vec2{side, side};
        grid->spacing = Vec2{_space.x, b - a};
    }
}

void AutoDeactive::OnStarted()
{
    if (!particleSystem) particleSystem = Owner()->GetComponent<ParticleEffect>();
}

void AutoDeactive::OnEnabled()
{
    // Taken anew on each enable, so a reused effect gets its full delay again.
    if (DeactiveDelay != 0.0f) startTime = Time::GameTime();
}

void AutoDeactive::OnFrame()
{
    // The time limit is checked first and also ends an effect that is still playing.
    if (DeactiveDelay != 0.0f && Time::GameTime() - startTime > DeactiveDelay)
    {
        DeAciveParticleSystem();
        return;
    }
    ParticleEffect* fx = particleSystem.Get();
    if (fx && !fx->IsPlaying()) DeAciveParticleSystem();
}

void AutoDeactive::DeAciveParticleSystem()
{
    Owner()->SetActive(false);
}

void UnscaleParticle::OnStarted()
{
    if (!particleSystem) particleSystem = Owner()->GetComponent<ParticleEffect>();
    // Real time from now on, for the effect and every effect below it; playback is not restarted.
    for (ParticleEffect* fx : Owner()->GetComponentsInChildren<ParticleEffect>(true))
        fx->useUnscaledTime = true;
}

void UnTimescale::OnFrame()
{
    objectTime += Time::RealDelta();
}
