/*
 * Records draw calls by value, gives each a run number as it arrives and replays them run by run.
 * The public drawing calls work out the shape they may paint and pass it to Queue, which looks up
 * the latest run that shape overlaps and joins or opens a run no earlier than that. Flush orders
 * the calls by run and hands them to Send, which asks the painter or SDL to paint. Begin has to
 * come first, as it sets the renderer and sizes the grid. Textures are kept as bare pointers, so
 * they and their contents must stay as they are until the flush.
 */
#include "platform/render/DrawQueue.h"

#include <algorithm>
#include <cmath>

namespace platform::render
{

namespace
{
// Side of a grid cell in the calls' coordinates. It affects only how many boxes are compared, not
// the result, because Overlap still decides each pair.
constexpr float kCell = 64.0f;
// How far back a call looks for a run of its texture: enough for a pile of pieces, whose discs,
// shines and glyphs take turns, and bounded for a frame of many textures.
constexpr int kRunsLookedAt = 64;

// The box must already hold a point of the shape, or its starting values would count as one.
void Widen(float& x0, float& y0, float& x1, float& y1, float x, float y)
{
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
}
} // namespace

// Drops anything still queued without sending it, so the last frame must be flushed before this. A
// frame of 1280 x 720 gets 20 columns and 12 rows, since 720 / 64 = 11.25 is rounded up.
void DrawQueue::Begin(SDL_Renderer* renderer, int width, int height, float pixel)
{
    Reset();
    m_renderer = renderer;
    // Zero, negative and NaN all fall back to 1, so the safety margin around boxes never vanishes.
    m_pixel = pixel > 0.0f ? pixel : 1.0f;
    m_columns = std::max(1, static_cast<int>(std::ceil(width / kCell)));
    m_rows = std::max(1, static_cast<int>(std::ceil(height / kCell)));
    m_buckets.resize(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows));
    m_calls = m_runs = 0;
    m_lastSent = nullptr;
    m_sentAny = false;
}

void DrawQueue::Copy(SDL_Texture* texture, SDL_Color mod, const SDL_Rect& src, const SDL_Rect& dst)
{
    Call c;
    c.kind = Kind::Copy;
    c.texture = texture;
    c.color = mod;
    c.src = src;
    c.dst = dst;
    Queue(c, static_cast<float>(dst.x), static_cast<float>(dst.y), static_cast<float>(dst.x + dst.w),
          static_cast<float>(dst.y + dst.h));
}

void DrawQueue::CopyF(SDL_Texture* texture, SDL_Color mod, const SDL_Rect& src, const SDL_FRect& dst)
{
    Call c;
    c.kind = Kind::CopyF;
    c.texture = texture;
    c.color = mod;
    c.src = src;
    c.dstF = dst;
    Queue(c, dst.x, dst.y, dst.x + dst.w, dst.y + dst.h);
}

void DrawQueue::CopyEx(SDL_Texture* texture, SDL_Color mod, const SDL_Rect& src, const SDL_FRect& dst,
                       double angle, SDL_FPoint pivot, SDL_RendererFlip flip, bool round)
{
    Call c;
    c.kind = Kind::CopyEx;
    c.texture = texture;
    c.color = mod;
    c.src = src;
    c.dstF = dst;
    c.angle = angle;
    c.pivot = pivot;
    c.flip = flip;
    // The rect turned about its pivot; a flip stays inside it. The software renderer turns a copy
    // into a picture of its own, rounded out by a pixel more.
    const float px = dst.x + pivot.x, py = dst.y + pivot.y;
    // SDL takes the angle in degrees, the functions below take radians. The pivot is relative to
    // the top left of dst, hence the sums above.
    const float rad = static_cast<float>(angle * M_PI / 180.0);
    const float cs = std::cos(rad), sn = std::sin(rad);
    if (round)
    {
        // The ellipse's centre goes round the pivot; its box is the turned ellipse's, grown by a
        // texel for the rim and one for the filter's reach.
        const float tx = src.w > 0 ? dst.w / static_cast<float>(src.w) : 0.0f;
        const float ty = src.h > 0 ? dst.h / static_cast<float>(src.h) : 0.0f;
        const float dx = dst.x + dst.w * 0.5f - px, dy = dst.y + dst.h * 0.5f - py;
        // Half axes with two texels added on each side. A source 64 wide drawn 32 wide has texels
        // of 0.5, so a = 16 + 1 = 17.
        const float a = dst.w * 0.5f + 2.0f * tx, b = dst.h * 0.5f + 2.0f * ty;
        const float ex = px + dx * cs - dy * sn, ey = py + dx * sn + dy * cs;
        // Half the width and height of an ellipse turned by the angle. At 90 degrees cs is 0 and
        // the two swap: a = 40 and b = 20 give hx = 20 and hy = 40.
        const float hx = std::sqrt(a * a * cs * cs + b * b * sn * sn);
        const float hy = std::sqrt(a * a * sn * sn + b * b * cs * cs);
        Box shape{ex - hx, ey - hy, ex + hx, ey + hy};
        // A disc (a piece, its shine): neighbours that only meet its box's corners stay clear of it.
        if (std::fabs(a - b) <= 0.01f * std::max(a, b))
            shape.cx = ex, shape.cy = ey, shape.r = std::max(a, b);
        // The margin is 3 output pixels here instead of the usual 2, for the extra pixel of a
        // turned copy.
        Queue(c, shape, kRounding + 1.0f);
        return;
    }
    // Starting at the pivot may make the box larger than the turned rect when the pivot lies
    // outside it. That can only hold a call back from joining an earlier run, never let it pass
    // one it touches.
    float x0 = px, y0 = py, x1 = px, y1 = py;
    for (float u : {dst.x, dst.x + dst.w})
        for (float v : {dst.y, dst.y + dst.h})
            Widen(x0, y0, x1, y1, px + (u - px) * cs - (v - py) * sn, py + (u - px) * sn + (v - py) * cs);
    Queue(c, x0, y0, x1, y1, kRounding + 1.0f);
}

void DrawQueue::Fill(const SDL_Rect& rect, SDL_Color color, SDL_BlendMode blend)
{
    Call c;
    c.kind = Kind::Fill;
    c.color = color;
    c.blend = blend;
    c.dst = rect;
    Queue(c, static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.x + rect.w),
          static_cast<float>(rect.y + rect.h));
}

void DrawQueue::FillF(const SDL_FRect& rect, SDL_Color color, SDL_BlendMode blend)
{
    Call c;
    c.kind = Kind::FillF;
    c.color = color;
    c.blend = blend;
    c.dstF = rect;
    Queue(c, rect.x, rect.y, rect.x + rect.w, rect.y + rect.h);
}

void DrawQueue::Geometry(SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount,
                         const int* indices, int indexCount)
{
    // The box below starts from vertices[0], so there must be at least one.
    if (vertexCount <= 0) return;
    Call c;
    c.kind = Kind::Geometry;
    c.texture = texture;
    // Offsets and not pointers, because the shared arrays may move as later calls append to them.
    // The indices need no shifting: Send passes SDL the address of this call's first vertex, so
    // they still count from 0.
    c.first = static_cast<int>(m_vertices.size());
    c.count = vertexCount;
    c.firstIndex = static_cast<int>(m_indices.size());
    c.indexCount = indices ? indexCount : 0;
    float x0 = vertices[0].position.x, y0 = vertices[0].position.y, x1 = x0, y1 = y0;
    for (int i = 0; i < vertexCount; ++i)
        Widen(x0, y0, x1, y1, vertices[i].position.x, vertices[i].position.y);
    m_vertices.insert(m_vertices.end(), vertices, vertices + vertexCount);
    if (indices) m_indices.insert(m_indices.end(), indices, indices + indexCount);
    Queue(c, x0, y0, x1, y1);
}

void DrawQueue::SetClip(const SDL_Rect* clip)
{
    // The clip is renderer state that no Call carries, so the queued calls must go out while the
    // old one is still set. The flush also empties the runs, so no later call can join one from
    // before the change.
    Flush();
    SDL_RenderSetClipRect(m_renderer, clip);
}

bool DrawQueue::Overlap(const Box& a, const Box& b)
{
    // Strict comparisons: boxes that only share an edge, such as 0 to 10 and 10 to 20, don't
    // overlap.
    if (!(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1)) return false;
    if (a.r < 0 && b.r < 0) return true;
    if (a.r >= 0 && b.r >= 0)
    {
        // Two discs of radius 10 with centres 15 apart in both x and y have overlapping boxes, yet
        // 450 is not below 400, so they are clear of each other.
        const float dx = a.cx - b.cx, dy = a.cy - b.cy, reach = a.r + b.r;
        return dx * dx + dy * dy < reach * reach;
    }
    // A disc and a box: the box's point nearest the centre.
    const Box& disc = a.r >= 0 ? a : b;
    const Box& box = a.r >= 0 ? b : a;
    // A centre inside the box clamps to itself, which gives distance 0 and so an overlap for any
    // positive radius.
    const float dx = disc.cx - std::clamp(disc.cx, box.x0, box.x1);
    const float dy = disc.cy - std::clamp(disc.cy, box.y0, box.y1);
    return dx * dx + dy * dy < disc.r * disc.r;
}

void DrawQueue::Queue(const Call& call, Box box, float widen)
{
    ++m_calls;
    // Without reordering the call goes out at once. Its vertices are then done with, and clearing
    // them lets the next geometry start at offset 0.
    if (!m_reorder)
    {
        Send(call);
        m_vertices.clear();
        m_indices.clear();
        return;
    }
    // A shape that is not one (NaN, infinities) may touch anything.
    if (!(std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.x1) && std::isfinite(box.y1) &&
          std::isfinite(box.cx) && std::isfinite(box.cy) && std::isfinite(box.r)))
        box = Box{-1e9f, -1e9f, 1e9f, 1e9f};
    // widen is in output pixels, boxes in the calls' coordinates: with m_pixel = 2, a margin of 2
    // pixels is 4 units.
    const float m = widen * m_pixel;
    box.x0 -= m, box.y0 -= m, box.x1 += m, box.y1 += m;
    // A plain box must keep its negative r, which is what marks it as not a disc.
    if (box.r >= 0) box.r += m;
    // Clamped before the cast, so huge values can't overflow the int. Shapes off the frame land in
    // the edge cells, and two boxes that share a point therefore always share a cell, wherever
    // that point is.
    auto cell = [](float v, int cells)
    { return static_cast<int>(std::clamp(std::floor(v / kCell), 0.0f, static_cast<float>(cells - 1))); };
    const int c0 = cell(box.x0, m_columns), c1 = cell(box.x1, m_columns);
    const int r0 = cell(box.y0, m_rows), r1 = cell(box.y1, m_rows);

    // The call must come after every run it may overlap.
    int after = -1;
    // Finds the highest run among the overlapping boxes. A box listed in several cells may be met
    // more than once, which does no harm to a maximum.
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col)
            for (const Box& b : m_buckets[static_cast<size_t>(row * m_columns + col)])
                if (b.run > after && Overlap(b, box)) after = b.run;
    const int last = static_cast<int>(m_runTextures.size()) - 1;
    int run = -1;
    // Run after itself may be joined, since calls within a run keep their queue order. Take runs 0
    // of texture A and 1 of B: a new A call that touches nothing joins run 0, but one that touches
    // a box of run 1 can't go before it and opens run 2. Giving up at the limit costs a texture
    // switch, not correctness.
    for (int i = last; i >= std::max({after, last - kRunsLookedAt, 0}); --i)
        if (m_runTextures[static_cast<size_t>(i)] == call.texture)
        {
            run = i;
            break;
        }
    if (run < 0)
    {
        run = last + 1;
        m_runTextures.push_back(call.texture);
    }
    box.run = run;
    // Entered in each cell it reaches, so that later calls find it from whichever cell they share.
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col)
            m_buckets[static_cast<size_t>(row * m_columns + col)].push_back(box);
    m_queue.push_back(call);
    m_queue.back().run = run;
}

void DrawQueue::Send(const Call& c)
{
    SDL_Renderer* r = m_renderer;
    // m_lastSent outlives a flush, so a texture that carries on across one isn't counted twice.
    // m_sentAny is needed because null is a valid texture value here and couldn't mark the first
    // call.
    if (!m_sentAny || c.texture != m_lastSent) ++m_runs;
    m_sentAny = true;
    m_lastSent = c.texture;
    switch (c.kind)
    {
    case Kind::Copy:
    case Kind::CopyF:
    case Kind::CopyEx:
        if (m_painter && c.kind == Kind::Copy && m_painter->PaintCopy(c.texture, c.src, c.dst, c.color))
            break;
        if (m_painter && c.kind == Kind::CopyF && m_painter->PaintCopyF(c.texture, c.src, c.dstF, c.color))
            break;
        // Colour and alpha mod stay on the texture between calls, so both are set for each copy,
        // whatever the last user of the texture left there.
        SDL_SetTextureColorMod(c.texture, c.color.r, c.color.g, c.color.b);
        SDL_SetTextureAlphaMod(c.texture, c.color.a);
        if (c.kind == Kind::Copy)
            SDL_RenderCopy(r, c.texture, &c.src, &c.dst);
        else if (c.kind == Kind::CopyF)
            SDL_RenderCopyF(r, c.texture, &c.src, &c.dstF);
        else
            SDL_RenderCopyExF(r, c.texture, &c.src, &c.dstF, c.angle, &c.pivot, c.flip);
        break;
    case Kind::Fill:
    case Kind::FillF:
        if (m_painter && c.kind == Kind::Fill && m_painter->PaintFill(c.dst, c.color, c.blend)) break;
        SDL_SetRenderDrawBlendMode(r, c.blend);
        SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
        if (c.kind == Kind::Fill)
            SDL_RenderFillRect(r, &c.dst);
        else
            SDL_RenderFillRectF(r, &c.dstF);
        break;
    case Kind::Geometry:
        // White and full alpha undo the tint an earlier copy may have left on the texture. Without
        // a texture it is the draw blend mode that a fill may have changed.
        if (c.texture)
        {
            SDL_SetTextureColorMod(c.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(c.texture, 255);
        }
        else
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(r, c.texture, &m_vertices[static_cast<size_t>(c.first)], c.count,
                           c.indexCount > 0 ? &m_indices[static_cast<size_t>(c.firstIndex)] : nullptr,
                           c.indexCount);
        break;
    }
}

void DrawQueue::Flush()
{
    if (!m_queue.empty())
    {
        // Runs in order, each keeping its calls' paint order: a counting sort by run.
        m_runStart.assign(m_runTextures.size() + 1, 0);
        // Runs 0, 1, 0 are counted one slot up as 0, 2, 1 and summed to 0, 2, 3, so each slot
        // holds where its run starts.
        for (const Call& c : m_queue)
            ++m_runStart[static_cast<size_t>(c.run) + 1];
        for (size_t i = 1; i < m_runStart.size(); ++i)
            m_runStart[i] += m_runStart[i - 1];
        m_order.resize(m_queue.size());
        // Each start moves on as its run fills up. In the example calls 0, 1, 2 go to places 0, 2,
        // 1, so they are sent as 0, 2, 1.
        for (size_t i = 0; i < m_queue.size(); ++i)
            m_order[static_cast<size_t>(m_runStart[static_cast<size_t>(m_queue[i].run)]++)] =
                static_cast<int>(i);
        for (int i : m_order)
            Send(m_queue[static_cast<size_t>(i)]);
    }
    Reset();
    // Done even when nothing was queued. The renderer is null until the first Begin.
    if (m_renderer) SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
}

// Boxes refer to runs by number, so the buckets must be emptied together with the run list. The
// grid's size and the call and run counts are kept, as one frame may flush several times.
void DrawQueue::Reset()
{
    m_queue.clear();
    m_runTextures.clear();
    m_vertices.clear();
    m_indices.clear();
    for (std::vector<Box>& bucket : m_buckets)
        bucket.clear();
}

} // namespace platform::render
