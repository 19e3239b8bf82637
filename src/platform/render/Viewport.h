// Where the 1080 x 1920 canvas sits in the window, and the canvas-pixel <-> world mapping.
#pragma once

#include "platform/math/Math.h"
#include "platform/ui/Graphic.h"

namespace platform
{

// Canvas pixels: the reference canvas, 1080 x 1920, origin top-left, y down. World units are
// metres, origin at the canvas centre, y up, 100 canvas pixels per metre.
inline Vec2 WorldToCanvasPixels(Vec2 world)
{
    return {Canvas::kReferenceWidth * 0.5f + world.x * kCanvasUnitsPerWorldUnit,
            Canvas::kReferenceHeight * 0.5f - world.y * kCanvasUnitsPerWorldUnit};
}

inline Vec2 CanvasPixelsToWorld(Vec2 pixel)
{
    return {(pixel.x - Canvas::kReferenceWidth * 0.5f) / kCanvasUnitsPerWorldUnit,
            (Canvas::kReferenceHeight * 0.5f - pixel.y) / kCanvasUnitsPerWorldUnit};
}

// The letterboxed canvas inside the window. Window coordinates are SDL's (points, y down);
// with high DPI the drawable has pixelWidth x pixelHeight pixels.
struct Viewport
{
    int windowWidth = 0;
    int windowHeight = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    Rect canvas{0, 0, Canvas::kReferenceWidth, Canvas::kReferenceHeight}; // in window coordinates
    float scale = 1.0f; // window coordinates per canvas pixel

    // A raw window position (SDL_GetMouseState and the like) to canvas pixels; outside the
    // letterboxed area the result lies outside 0..1080 x 0..1920.
    Vec2 WindowToCanvas(Vec2 window) const
    {
        return {(window.x - canvas.x) / scale, (window.y - canvas.y) / scale};
    }
    Vec2 CanvasToWindow(Vec2 pixel) const { return {canvas.x + pixel.x * scale, canvas.y + pixel.y * scale}; }
};

} // namespace platform
