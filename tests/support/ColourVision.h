// Colour science for the palette checks: sRGB to CIELAB (D65), the CIEDE2000 difference, and the
// simulation of dichromacy by Machado, Oliveira and Fernandes (2009) at severity 1.0, applied in
// linear RGB.
#pragma once

#include "platform/math/Math.h"

#include <array>

namespace test::colour
{

struct Lab
{
    double L = 0.0, a = 0.0, b = 0.0;
};

enum class Vision
{
    Normal,
    Protanopia,
    Deuteranopia,
    Tritanopia,
};

constexpr std::array<Vision, 4> kVisions = {Vision::Normal, Vision::Protanopia, Vision::Deuteranopia,
                                            Vision::Tritanopia};
const char* VisionName(Vision v);

// The colour as seen with that vision, in CIELAB (D65 white). Alpha is ignored.
Lab Seen(platform::Color srgb, Vision vision);
// CIEDE2000 with kL = kC = kH = 1.
double DeltaE2000(const Lab& x, const Lab& y);

} // namespace test::colour
