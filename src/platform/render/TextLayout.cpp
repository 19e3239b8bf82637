/*
 * Turns a label's text, with optional bold and colour tags, into one bitmap or just its size.
 * ParseRichText cuts the text into styled spans, MakeAtoms cuts those into runs of one face and
 * colour, and PlanLines measures the runs and wraps them into lines. LayoutText and MeasureText
 * both start from that plan, so the measured size is the size of the bitmap drawn. NeedsBakedColor
 * applies the same face choice to tell whether a label's colours must be in its pixels.
 */
#include "platform/render/TextLayout.h"

#include "platform/render/EmojiGlyphs.h"
#include "platform/render/Fonts.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace platform::render
{

namespace
{
// Takes six or eight hex digits of either case after the first character, which the caller has
// already checked. On failure out stays untouched, and the tag that held the value is then kept as
// visible text.
bool ParseHexColor(const std::string& v, Color* out)
{
    if (v.size() != 7 && v.size() != 9) return false;
    // Eight digits fill exactly 32 bits, so the length check above also rules out overflow.
    unsigned value = 0;
    for (size_t i = 1; i < v.size(); ++i)
    {
        int c = std::tolower(static_cast<unsigned char>(v[i]));
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    *out = Color::Hex(value, v.size() == 9);
    return true;
}

// Hex digits may be of either case, but names must match the table exactly: "red" is found, "Red"
// is not.
bool ParseColorValue(std::string v, Color* out)
{
    // A lone quote is front and back at once; the size check keeps it from passing as a pair.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') return ParseHexColor(v, out);
    static const std::pair<const char*, unsigned> kNames[] = {
        {"white", 0xFFFFFF}, {"black", 0x000000},  {"red", 0xFF0000},    {"green", 0x008000},
        {"blue", 0x0000FF},  {"yellow", 0xFFFF00}, {"orange", 0xFFA500}, {"purple", 0x800080},
        {"grey", 0x808080},  {"gray", 0x808080},
    };
    for (auto& [name, hex] : kNames)
        if (v == name)
        {
            *out = Color::Hex(hex);
            return true;
        }
    return false;
}

bool StartsWith(const std::string& s, size_t at, const char* prefix)
{
    return s.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Either a run of text in one face and colour, or a single blank or line break. The width is in
// pixels and stays 0 until PlanLines measures it; a newline keeps 0.
struct Atom
{
    Face face = Face::Regular;
    Color color;
    std::string text;
    int width = 0;
    bool space = false;
    bool newline = false;
};

// Pixels, with descent counted as a positive distance below the baseline.
struct Metrics
{
    int ascent = 0;
    int descent = 0;
    int lineSkip = 0;
};

bool IsEmojiFace(Face f)
{
    return f == Face::Emoji;
}

// Emoji presentation: the code point is in the pictographic planes, or asks for it with U+FE0F.
Face PickFace(Fonts& fonts, const TextLayoutDef& def, Face textFace, std::uint32_t cp, std::uint32_t next)
{
    bool wantsEmoji = next == 0xFE0F || next == 0x20E3 || cp >= 0x1F000;
    // A bare digit stays text even if the emoji face has it, but a digit followed by U+FE0F or
    // U+20E3 (a keycap) does not count as ASCII and may become emoji.
    bool ascii = cp < 0x80 && next != 0xFE0F && next != 0x20E3;
    if (def.emojiFont && !ascii && fonts.Provides(Face::Emoji, cp)) return Face::Emoji;
    if (wantsEmoji && fonts.Provides(Face::Emoji, cp)) return Face::Emoji;
    // The label's own face comes before the remaining emoji and fallback choices, so ordinary
    // symbols match the letters around them. When no face has the code point, the text face is
    // returned all the same.
    if (fonts.Provides(textFace, cp)) return textFace;
    if (fonts.Provides(Face::Emoji, cp) && !ascii) return Face::Emoji;
    Face fallback = textFace == Face::Bold ? Face::FallbackBold : Face::Fallback;
    if (fonts.Provides(fallback, cp)) return fallback;
    return textFace;
}

std::vector<Atom> MakeAtoms(Fonts& fonts, const std::string& text, const TextLayoutDef& def)
{
    std::vector<Atom> atoms;
    bool open = false; // the last atom may still grow
    for (const RichSpan& span : ParseRichText(text, def.rich))
    {
        Face textFace = span.bold || def.bold ? Face::Bold : Face::Regular;
        // A tinted label is laid out in white, ignoring colour tags, since white pixels can take
        // any colour by multiplication. Otherwise the label's own alpha is replaced by 1, while a
        // tag's colour keeps its alpha.
        Color color = def.tint       ? Color::White()
                      : span.colored ? span.color
                                     : Color{def.color.r, def.color.g, def.color.b, 1};
        bool joinNext = false;
        for (size_t i = 0; i < span.text.size();)
        {
            size_t start = i;
            std::uint32_t cp = NextCodepoint(span.text, i);
            // Looks ahead on a copy of the index, so the next code point is seen but not consumed.
            // The look stops at the end of the span.
            size_t peek = i;
            std::uint32_t next = peek < span.text.size() ? NextCodepoint(span.text, peek) : 0;
            std::string piece(span.text, start, i - start);
            if (cp == '\n' || cp == ' ' || cp == '\t' || cp == '\r')
            {
                open = false;
                joinNext = false;
                // A carriage return yields no atom, so "\r\n" gives one line break; a tab becomes
                // one ordinary space.
                if (cp == '\r') continue;
                Atom a;
                a.face = textFace;
                a.color = color;
                a.newline = cp == '\n';
                a.space = !a.newline;
                a.text = " ";
                atoms.push_back(std::move(a));
                continue;
            }
            // Joiners extend the open atom without a face choice of their own, and so does
            // whatever follows U+200D. A joined sequence must stay in one atom, because clusters
            // are later split atom by atom.
            if (open && (joinNext || IsEmojiJoiner(cp)))
            {
                atoms.back().text += piece;
                joinNext = cp == 0x200D;
                continue;
            }
            Face face = PickFace(fonts, def, textFace, cp, next);
            if (open && atoms.back().face == face && atoms.back().color == color)
                atoms.back().text += piece;
            else
            {
                Atom a;
                a.face = face;
                a.color = color;
                a.text = std::move(piece);
                atoms.push_back(std::move(a));
                open = true;
            }
            joinNext = cp == 0x200D;
        }
        // Atoms end with their span, but two atoms without a space between them still form one
        // word when lines are wrapped.
        open = false;
    }
    return atoms;
}
} // namespace

std::vector<RichSpan> ParseRichText(const std::string& text, bool rich)
{
    std::vector<RichSpan> spans;
    if (!rich)
    {
        spans.push_back({text});
        return spans;
    }
    // Tags nest: in "<b><b>x</b>y</b>" the y is still bold at depth 1, and closing a colour
    // returns to the one around it.
    int boldDepth = 0;
    std::vector<Color> colors;
    std::string current;
    // Must run before the depth or the colour stack changes, because the collected text takes the
    // style in force at this moment. Empty runs give no span, so a rich text of tags alone yields
    // none.
    auto flush = [&]
    {
        if (current.empty()) return;
        RichSpan s{std::move(current), boldDepth > 0, !colors.empty(),
                   colors.empty() ? Color{} : colors.back()};
        spans.push_back(std::move(s));
        current.clear();
    };
    for (size_t i = 0; i < text.size();)
    {
        if (text[i] == '<')
        {
            size_t close = text.find('>', i);
            if (close != std::string::npos)
            {
                std::string tag = text.substr(i + 1, close - i - 1);
                bool known = true;
                Color c;
                if (tag == "b")
                {
                    flush();
                    ++boldDepth;
                }
                else if (tag == "/b" && boldDepth > 0)
                {
                    flush();
                    --boldDepth;
                }
                else if (StartsWith(tag, 0, "color=") && ParseColorValue(tag.substr(6), &c))
                {
                    flush();
                    colors.push_back(c);
                }
                else if (tag == "/color" && !colors.empty())
                {
                    flush();
                    colors.pop_back();
                }
                else
                    known = false;
                // For an unknown or unmatched tag only its '<' is kept as text and the scan goes
                // on right behind it. In "<x<b>" the first try reads "x<b" and fails, then "<b>"
                // is still recognised.
                if (known)
                {
                    i = close + 1;
                    continue;
                }
            }
        }
        current += text[i++];
    }
    flush();
    return spans;
}

// True when one colour multiplied over the whole label would not do: outlines, emoji and colour
// tags have colours of their own. The search for "<color" does not check that the tag is valid, so
// a malformed one also counts.
bool NeedsBakedColor(Fonts& fonts, const std::string& text, const TextLayoutDef& def)
{
    if (def.emojiFont || def.outlinePx > 0) return true;
    if (def.rich && text.find("<color") != std::string::npos) return true;
    for (size_t i = 0; i < text.size();)
    {
        std::uint32_t cp = NextCodepoint(text, i);
        if (cp < 0x80) continue;
        size_t peek = i;
        std::uint32_t next = peek < text.size() ? NextCodepoint(text, peek) : 0;
        if (PickFace(fonts, def, def.bold ? Face::Bold : Face::Regular, cp, next) == Face::Emoji) return true;
    }
    return false;
}

namespace
{
// A text broken into lines at one size: what measuring and drawing share.
struct LinePlan
{
    // Must not grow or be reallocated once lines is filled, as lines holds pointers to its
    // elements; a copied plan would still point into the original's atoms.
    std::vector<Atom> atoms;
    std::vector<std::vector<const Atom*>> lines; // into atoms
    std::vector<int> widths;                     // of each line, pixels
    int blockWidth = 0, lineHeight = 0, ascent = 0;
    int emojiBox = 0, emojiAdvance = 0, emojiAscent = 0;
};

// For the emoji face the plan's emojiBox and emojiAscent must already be set. A face without a
// font gives zeros, which leave the maxima in PlanLines unchanged.
Metrics FaceMetrics(Fonts& fonts, const TextLayoutDef& def, const LinePlan& plan, Face face)
{
    Metrics m;
    if (IsEmojiFace(face)) return Metrics{plan.emojiAscent, plan.emojiBox - plan.emojiAscent, plan.emojiBox};
    // SDL_ttf reports the descent as a negative number, hence the sign change.
    if (TTF_Font* f = fonts.Get(face, def.px))
        m = {TTF_FontAscent(f), -TTF_FontDescent(f), TTF_FontLineSkip(f)};
    return m;
}

// Measures every atom and breaks the text into lines. False for nothing to draw.
bool PlanLines(Fonts& fonts, const std::string& text, const TextLayoutDef& def, LinePlan& plan)
{
    if (text.empty() || def.px <= 0) return false;
    plan.atoms = MakeAtoms(fonts, text, def);
    std::vector<Atom>& atoms = plan.atoms;

    // Scales the emoji picture with the font size; the minimum of 1 keeps tiny fonts from asking
    // for an empty picture.
    plan.emojiBox =
        std::max(1, static_cast<int>(std::lround(def.px * double(kEmojiGlyphPixels) / kEmojiStrikeSize)));
    plan.emojiAdvance =
        static_cast<int>(std::lround(plan.emojiBox * double(kEmojiAdvancePixels) / kEmojiGlyphPixels));
    // Integer division: a box of 64 gives 6464 / 128 = 50 pixels above the baseline, leaving 14
    // below.
    plan.emojiAscent = plan.emojiBox * 101 / 128;
    const int emojiAdvance = plan.emojiAdvance;
    auto metrics = [&](Face face) { return FaceMetrics(fonts, def, plan, face); };

    // The label's main face sets the least line height, even if no atom ends up using it.
    Metrics primary = metrics(def.emojiFont ? Face::Emoji : def.bold ? Face::Bold : Face::Regular);
    int ascent = primary.ascent, descent = primary.descent;
    for (Atom& a : atoms)
    {
        if (a.newline) continue;
        // Each cluster takes one full advance, the same step LayoutText makes when drawing; the
        // two must agree or the following text would shift.
        if (IsEmojiFace(a.face))
            a.width = static_cast<int>(SplitEmojiClusters(a.text).size()) * emojiAdvance;
        else
            a.width = fonts.MeasureText(a.face, def.px, a.text);
        Metrics m = metrics(a.face);
        ascent = std::max(ascent, m.ascent);
        descent = std::max(descent, m.descent);
    }
    plan.ascent = ascent;
    // One height serves all lines, so a single tall atom spaces out the whole block. With ascent
    // 30, descent 8 and line skip 40 it is 40; an emoji of 50 and 14 raises it to 64.
    plan.lineHeight = std::max(primary.lineSkip, ascent + descent);

    // Greedy word wrap: a word is a run of atoms between spaces; spaces at a wrap are dropped.
    std::vector<std::vector<const Atom*>>& lines = plan.lines;
    std::vector<int>& widths = plan.widths;
    // Starting with one empty line keeps back() and the maximum below valid for any text.
    lines.assign(1, {});
    widths.assign(1, 0);
    // Spaces wait here until a word follows. Those before a newline or at the end are therefore
    // neither drawn nor measured, while those that open a line are kept as an indent.
    std::vector<const Atom*> pendingSpaces;
    for (size_t i = 0; i < atoms.size();)
    {
        const Atom& a = atoms[i];
        if (a.newline)
        {
            lines.emplace_back();
            widths.push_back(0);
            pendingSpaces.clear();
            ++i;
            continue;
        }
        if (a.space)
        {
            pendingSpaces.push_back(&a);
            ++i;
            continue;
        }
        // Gathers the whole word across changes of face and colour, so that a wrap cannot fall
        // inside it.
        size_t end = i;
        int wordWidth = 0;
        while (end < atoms.size() && !atoms[end].space && !atoms[end].newline)
            wordWidth += atoms[end++].width;
        int spaceWidth = 0;
        for (const Atom* s : pendingSpaces)
            spaceWidth += s->width;
        // With a wrap width of 100, a line of 60 and a space of 10, a word of 30 just fits and one
        // of 35 moves down without the space. A word that is too wide by itself is not broken, and
        // on an empty line it stays put rather than leaving a blank line above.
        if (def.wrapWidth > 0 && !lines.back().empty() &&
            widths.back() + spaceWidth + wordWidth > def.wrapWidth)
        {
            lines.emplace_back();
            widths.push_back(0);
        }
        else
        {
            for (const Atom* s : pendingSpaces)
                lines.back().push_back(s);
            widths.back() += spaceWidth;
        }
        pendingSpaces.clear();
        for (size_t k = i; k < end; ++k)
            lines.back().push_back(&atoms[k]);
        widths.back() += wordWidth;
        i = end;
    }
    plan.blockWidth = *std::max_element(widths.begin(), widths.end());
    // Text of only spaces and newlines has no width and counts as nothing to draw.
    return plan.blockWidth > 0;
}
} // namespace

Bitmap LayoutText(Fonts& fonts, EmojiGlyphs& emoji, const std::string& text, const TextLayoutDef& def)
{
    LinePlan plan;
    if (!PlanLines(fonts, text, def, plan)) return {};
    const std::vector<std::vector<const Atom*>>& lines = plan.lines;
    const std::vector<int>& widths = plan.widths;
    const int blockWidth = plan.blockWidth, lineHeight = plan.lineHeight, ascent = plan.ascent;
    const int emojiBox = plan.emojiBox, emojiAdvance = plan.emojiAdvance, emojiAscent = plan.emojiAscent;
    auto metrics = [&](Face face) { return FaceMetrics(fonts, def, plan, face); };

    // Room for the outline on all four sides: a block of 100 x 80 with an outline of 3 becomes 106
    // x 86.
    const int pad = std::max(def.outlinePx, 0);
    Bitmap out(blockWidth + 2 * pad, static_cast<int>(lines.size()) * lineHeight + 2 * pad);
    const int emojiClass = EmojiGlyphs::SizeClass(emojiBox);

    // All outlines are painted before any glyph, so the ring of one run cannot cover its
    // neighbour's letters. Without an outline the first pass is skipped.
    for (int pass = def.outlinePx > 0 ? 0 : 1; pass < 2; ++pass)
    {
        const bool outlinePass = pass == 0;
        for (size_t l = 0; l < lines.size(); ++l)
        {
            // Align 0 is left, 2 is right and any other value centres; a line of 61 in a block of
            // 100 starts 39 / 2 = 19 pixels in.
            int x = pad + (def.align == 0   ? 0
                           : def.align == 2 ? blockWidth - widths[l]
                                            : (blockWidth - widths[l]) / 2);
            const int baseline = pad + static_cast<int>(l) * lineHeight + ascent;
            for (const Atom* a : lines[l])
            {
                if (a->space)
                {
                    x += a->width;
                    continue;
                }
                if (IsEmojiFace(a->face))
                {
                    // Emoji get no outline, but the outline pass still moves x past them below, so
                    // later rings line up with their glyphs.
                    if (!outlinePass)
                    {
                        int cx = x;
                        for (const std::string& cluster : SplitEmojiClusters(a->text))
                        {
                            Bitmap glyph = Resample(emoji.Picture(cluster, emojiClass), emojiBox, emojiBox);
                            DrawOver(out, glyph, cx + (emojiAdvance - emojiBox) / 2, baseline - emojiAscent);
                            cx += emojiAdvance;
                        }
                    }
                }
                else
                {
                    Metrics m = metrics(a->face);
                    if (outlinePass)
                    {
                        Bitmap ring = fonts.RenderText(a->face, def.px, def.outlinePx, a->text, def.outline);
                        // The ring starts one outline width further left and up than its glyphs;
                        // the padding keeps that inside the bitmap, at column 0 for a line that
                        // starts at the left edge.
                        DrawOver(out, ring, x - def.outlinePx, baseline - m.ascent - def.outlinePx);
                    }
                    else
                    {
                        Bitmap glyphs = fonts.RenderText(a->face, def.px, 0, a->text, a->color);
                        // Subtracting the face's own ascent puts runs of different faces on one
                        // shared baseline.
                        DrawOver(out, glyphs, x, baseline - m.ascent);
                    }
                }
                x += a->width;
            }
        }
    }
    Bleed(out);
    return out;
}

// Renders nothing, but must keep the same padding and line arithmetic as LayoutText for the sizes
// to match. Text with nothing to draw gives a default extent.
TextExtent MeasureText(Fonts& fonts, const std::string& text, const TextLayoutDef& def)
{
    LinePlan plan;
    if (!PlanLines(fonts, text, def, plan)) return {};
    const int pad = std::max(def.outlinePx, 0);
    return TextExtent{plan.blockWidth + 2 * pad,
                      static_cast<int>(plan.lines.size()) * plan.lineHeight + 2 * pad};
}

} // namespace platform::render
