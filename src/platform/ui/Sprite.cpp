/*
 * Builds shared sprite descriptions and turns one into a text key. The factories fill in the
 * fields their kind needs, leave the rest at their defaults and return a shared pointer to const,
 * so one description can serve several images. Key() joins the fields that affect drawing into a
 * string for texture caches.
 */
#include "platform/ui/Sprite.h"

#include <cstdio>

namespace platform
{

namespace
{
std::string ColorKey(Color c)
{
    char buf[64];
    // Three decimals keep neighbouring 8-bit levels apart, since 1/255 is about 0.004. A channel
    // of 0.12 prints as 0.120.
    std::snprintf(buf, sizeof buf, "%.3f,%.3f,%.3f,%.3f", c.r, c.g, c.b, c.a);
    return buf;
}
} // namespace

// nativeSize is left out, so sprites that differ in that alone share a key. A new field that
// changes the drawn pixels must be added here, or a cached texture would be reused for a different
// look.
std::string Sprite::Key() const
{
    std::string key = std::to_string(static_cast<int>(kind)) + "|" + text;
    key += "|" + ColorKey(fill) + "|" + ColorKey(fill2) + "|" + ColorKey(border);
    key += "|" + std::to_string(borderWidth) + "|" + std::to_string(cornerRadius);
    return key;
}

std::shared_ptr<const Sprite> Sprite::Emoji(const std::string& glyphs, float nativeSize)
{
    auto s = std::make_shared<Sprite>();
    s->kind = SpriteKind::Emoji;
    s->text = glyphs;
    s->nativeSize = {nativeSize, nativeSize};
    return s;
}

std::shared_ptr<const Sprite> Sprite::Circle(Color fill, Color border, float borderWidth)
{
    auto s = std::make_shared<Sprite>();
    s->kind = SpriteKind::Circle;
    s->fill = fill;
    s->border = border;
    s->borderWidth = borderWidth;
    return s;
}

std::shared_ptr<const Sprite> Sprite::RoundedRect(Color fill, float cornerRadius, Color border,
                                                  float borderWidth)
{
    auto s = std::make_shared<Sprite>();
    s->kind = SpriteKind::RoundedRect;
    s->fill = fill;
    s->cornerRadius = cornerRadius;
    s->border = border;
    s->borderWidth = borderWidth;
    return s;
}

std::shared_ptr<const Sprite> Sprite::VerticalGradient(Color top, Color bottom)
{
    auto s = std::make_shared<Sprite>();
    s->kind = SpriteKind::VerticalGradient;
    s->fill = top;
    s->fill2 = bottom;
    return s;
}

std::shared_ptr<const Sprite> Sprite::RadialGradient(Color centre, Color edge)
{
    auto s = std::make_shared<Sprite>();
    s->kind = SpriteKind::RadialGradient;
    s->fill = centre;
    s->fill2 = edge;
    return s;
}

std::shared_ptr<const Sprite> Sprite::File(const std::string& assetPath, Vec2 nativeSize)
{
    auto s = std::make_shared<Sprite>();
    s->kind = SpriteKind::File;
    s->text = assetPath;
    s->nativeSize = nativeSize;
    return s;
}

} // namespace platform
