// The pile the game benchmarks share: count pieces (levels ONE and TWO in turn) put into the jar
// in staggered rows of eight, to settle under physics.
#pragma once

#include "core/CatController.h"
#include "platform/math/Math.h"
#include "scenes/GameScene.h"

inline void FillJarWithPieces(CatController& cat, int count)
{
    const float floor = scenes::GameLayout::kJarFloorY / platform::kCanvasUnitsPerWorldUnit;
    const int columns = 8;
    for (int i = 0; i < count; ++i)
    {
        float x =
            -3.9f + 1.1f * static_cast<float>(i % columns) + 0.1f * static_cast<float>((i / columns) % 2);
        float y = floor + 0.8f + 1.15f * static_cast<float>(i / columns);
        cat.SpawnEmojiSaved(i % 2, platform::Vec3{x, y, 0.0f}, true);
    }
}
