/*
 * Converts an sRGB colour to CIELAB as a given kind of vision sees it, and measures how different
 * two such results look. Seen undoes the sRGB curve, applies a matrix when the vision has one, and
 * passes linear RGB to LinearToLab; DeltaE2000 compares two of its results. Each result depends
 * only on the arguments, so calls may come in any order.
 */
#include "support/ColourVision.h"

#include <cmath>
#include <numbers>

namespace test::colour
{

namespace
{
using Matrix = std::array<std::array<double, 3>, 3>;

// Machado, Oliveira and Fernandes 2009, table of severity 1.0, for linear RGB.
constexpr Matrix kProtanopia = {
    {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
// Each row of the three matrices sums to 1 within rounding, so greys and white pass through almost
// unchanged.
constexpr Matrix kDeuteranopia = {
    {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix kTritanopia = {
    {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}};

double ToLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Clamp01(double v)
{
    return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v;
}

double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

double Degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

Lab LinearToLab(const std::array<double, 3>& rgb)
{
    const double x = 0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2];
    const double y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
    const double z = 0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2];
    // The two branches meet at t = 216/24389, where both give 6/29, so there is no jump. Black
    // takes the linear branch, f(0) = 16/116, which makes L exactly the 0 it should be.
    auto f = [](double t)
    { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
    // The divisors are the sums of the x, y and z rows above, so white (1, 1, 1) gives f = 1 three
    // times and Lab (100, 0, 0).
    const double fx = f(x / 0.95047), fy = f(y / 1.0), fz = f(z / 1.08883);
    return Lab{116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}
} // namespace

const char* VisionName(Vision v)
{
    switch (v)
    {
    case Vision::Normal:
        return "normal vision";
    case Vision::Protanopia:
        return "protanopia";
    case Vision::Deuteranopia:
        return "deuteranopia";
    case Vision::Tritanopia:
        return "tritanopia";
    }
    return "?";
}

Lab Seen(platform::Color srgb, Vision vision)
{
    std::array<double, 3> rgb = {ToLinear(srgb.r), ToLinear(srgb.g), ToLinear(srgb.b)};
    const Matrix* m = vision == Vision::Protanopia     ? &kProtanopia
                      : vision == Vision::Deuteranopia ? &kDeuteranopia
                      : vision == Vision::Tritanopia   ? &kTritanopia
                                                       : nullptr;
    if (m)
    {
        std::array<double, 3> out{};
        // The product can leave the 0 to 1 range: pure green under protanopia gives red 1.052583
        // and blue -0.048116, clamped to 1 and 0.
        for (size_t i = 0; i < 3; ++i)
            out[i] = Clamp01((*m)[i][0] * rgb[0] + (*m)[i][1] * rgb[1] + (*m)[i][2] * rgb[2]);
        rgb = out;
    }
    return LinearToLab(rgb);
}

double DeltaE2000(const Lab& x, const Lab& y)
{
    const double c1 = std::hypot(x.a, x.b), c2 = std::hypot(y.a, y.b);
    const double cMean7 = std::pow((c1 + c2) / 2.0, 7.0);
    // g nears 0.5 for greyish pairs and 0 for vivid ones, so a is stretched by up to half only
    // where chroma is low.
    const double g = 0.5 * (1.0 - std::sqrt(cMean7 / (cMean7 + std::pow(25.0, 7.0))));
    const double a1 = (1.0 + g) * x.a, a2 = (1.0 + g) * y.a;
    const double c1p = std::hypot(a1, x.b), c2p = std::hypot(a2, y.b);
    auto hue = [](double b, double a)
    {
        if (a == 0.0 && b == 0.0) return 0.0;
        const double h = Degrees(std::atan2(b, a));
        return h < 0.0 ? h + 360.0 : h;
    };
    const double h1 = hue(x.b, a1), h2 = hue(y.b, a2);

    const double dL = y.L - x.L;
    const double dC = c2p - c1p;
    double dh = 0.0;
    // A grey has no hue, so if either chroma is zero the hue difference stays 0.
    if (c1p * c2p != 0.0)
    {
        dh = h2 - h1;
        // Takes the short way round the circle: from 350 to 10 is -340, which becomes 20.
        if (dh > 180.0) dh -= 360.0;
        if (dh < -180.0) dh += 360.0;
    }
    const double dH = 2.0 * std::sqrt(c1p * c2p) * std::sin(Radians(dh / 2.0));

    const double lMean = (x.L + y.L) / 2.0;
    const double cMean = (c1p + c2p) / 2.0;
    // With a grey in the pair the plain sum stands: the grey's hue is 0, leaving the other
    // colour's hue.
    double hMean = h1 + h2;
    if (c1p * c2p != 0.0)
    {
        // The mean must also lie on the shorter arc: 350 and 20 differ by 330 and sum to 370,
        // giving 5 rather than 185.
        if (std::fabs(h1 - h2) <= 180.0)
            hMean = (h1 + h2) / 2.0;
        else
            hMean = h1 + h2 < 360.0 ? (h1 + h2 + 360.0) / 2.0 : (h1 + h2 - 360.0) / 2.0;
    }
    const double t = 1.0 - 0.17 * std::cos(Radians(hMean - 30.0)) + 0.24 * std::cos(Radians(2.0 * hMean)) +
                     0.32 * std::cos(Radians(3.0 * hMean + 6.0)) -
                     0.20 * std::cos(Radians(4.0 * hMean - 63.0));
    // Peaks at 30 degrees for a mean hue of 275 and fades quickly either side, so rt links chroma
    // and hue differences mainly among blues.
    const double dTheta = 30.0 * std::exp(-std::pow((hMean - 275.0) / 25.0, 2.0));
    const double cMeanP7 = std::pow(cMean, 7.0);
    const double rc = 2.0 * std::sqrt(cMeanP7 / (cMeanP7 + std::pow(25.0, 7.0)));
    const double sl =
        1.0 + 0.015 * std::pow(lMean - 50.0, 2.0) / std::sqrt(20.0 + std::pow(lMean - 50.0, 2.0));
    const double sc = 1.0 + 0.045 * cMean;
    const double sh = 1.0 + 0.015 * cMean * t;
    const double rt = -std::sin(Radians(2.0 * dTheta)) * rc;
    const double l = dL / sl, c = dC / sc, hh = dH / sh;
    return std::sqrt(l * l + c * c + hh * hh + rt * c * hh);
}

} // namespace test::colour
