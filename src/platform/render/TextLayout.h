// Lays out and rasterises a label: rich-text runs, font fallback, word wrap, alignment, outline.
#pragma once

#include "platform/math/Math.h"
#include "platform/render/Bitmap.h"

#include <string>
#include <vector>

namespace platform::render
{

class Fonts;
class EmojiGlyphs;

// A piece of text with one style, as the rich subset marks it up.
struct RichSpan
{
    std::string text;
    bool bold = false;
    bool colored = false;
    Color color;
};

// Understands <b>..</b> and <color=#RRGGBB[AA]>..</color> (and a few colour names) when rich;
// any other tag, or an unclosed one, stays as literal text. Without rich the whole string is one span.
std::vector<RichSpan> ParseRichText(const std::string& text, bool rich);

struct TextLayoutDef
{
    bool emojiFont = false; // the "Emoji" family: glyphs first, Quicksand for the rest
    bool bold = false;
    int px = 48;       // font size in pixels
    int wrapWidth = 0; // pixels; 0 keeps every line whole
    int align = 1;     // lines within the block: 0 left, 1 centre, 2 right
    bool rich = false;
    bool tint = false; // draw white so the renderer can colour it at draw time
    Color color = Color::White();
    Color outline = Color::Clear();
    int outlinePx = 0;
};

// True when the text has colour glyphs, rich colours or an outline: its colour must be baked.
bool NeedsBakedColor(Fonts& fonts, const std::string& text, const TextLayoutDef& def);

struct TextExtent
{
    int width = 0, height = 0; // pixels, outline included
};

// The size LayoutText's bitmap would have, without drawing it.
TextExtent MeasureText(Fonts& fonts, const std::string& text, const TextLayoutDef& def);

// The label as one bitmap, lines aligned within it; empty for an empty text.
Bitmap LayoutText(Fonts& fonts, EmojiGlyphs& emoji, const std::string& text, const TextLayoutDef& def);

} // namespace platform::render
