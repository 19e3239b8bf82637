// The draw calls of a frame, held back and sent to SDL grouped by texture where paint order
// allows (internal to platform/render).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace platform::render
{

// Calls are queued in paint order and sent at Flush. A call moves earlier, past calls whose
// pixels it cannot touch, to join the last run of calls of its texture (fills and untextured
// geometry form runs of their own). Two calls that share no pixel paint the same in either order,
// so the frame is unchanged while the texture switches, the costly state change of a GL driver,
// become few. A run needs no other state in common: each call carries its own colour and blend.
//
// What a call may touch is its bounding box, widened by what rounding to output pixels may add.
// Boxes are kept in buckets of a coarse grid over the frame, so a call is tested only against
// the boxes near it.
// Paints some calls in SDL's place (the offscreen renderer's own blend), at their turn in the
// sent order; false leaves the call to SDL.
class QueuePainter
{
public:
    virtual bool PaintCopy(SDL_Texture* texture, const SDL_Rect& src, const SDL_Rect& dst, SDL_Color mod) = 0;
    virtual bool PaintCopyF(SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst,
                            SDL_Color mod) = 0;
    virtual bool PaintFill(const SDL_Rect& rect, SDL_Color color, SDL_BlendMode blend) = 0;

protected:
    ~QueuePainter() = default;
};

class DrawQueue
{
public:
    // A frame of width x height in the calls' coordinates; pixel: how many of them make one
    // output pixel.
    void Begin(SDL_Renderer* renderer, int width, int height, float pixel);
    // Asked first for copies and whole-pixel fills (null: SDL paints everything).
    void SetPainter(QueuePainter* painter) { m_painter = painter; }
    // Off, calls are sent as they come (in paint order, one by one).
    void SetReorder(bool on) { m_reorder = on; }
    bool Reorder() const { return m_reorder; }

    void Copy(SDL_Texture* texture, SDL_Color mod, const SDL_Rect& src, const SDL_Rect& dst);
    void CopyF(SDL_Texture* texture, SDL_Color mod, const SDL_Rect& src, const SDL_FRect& dst);
    // round: the texels the copy shows have ink only inside the ellipse src holds, grown by a
    // texel. A blended texel without alpha leaves its pixel as it was, so only that ellipse,
    // turned, is painted.
    void CopyEx(SDL_Texture* texture, SDL_Color mod, const SDL_Rect& src, const SDL_FRect& dst, double angle,
                SDL_FPoint pivot, SDL_RendererFlip flip, bool round = false);
    void Fill(const SDL_Rect& rect, SDL_Color color, SDL_BlendMode blend);
    void FillF(const SDL_FRect& rect, SDL_Color color, SDL_BlendMode blend);
    // Tinted by its vertex colours alone; untextured, it blends.
    void Geometry(SDL_Texture* texture, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                  int indexCount);
    // Sets the clip for the calls that follow (null: none); what was queued is sent first.
    void SetClip(const SDL_Rect* clip);

    // Sends what is queued; the renderer's draw blend mode is left at SDL_BLENDMODE_BLEND.
    void Flush();

    // Since Begin: calls queued, and the runs of one texture they were sent in.
    size_t Calls() const { return m_calls; }
    size_t Runs() const { return m_runs; }

private:
    enum class Kind : std::uint8_t
    {
        Copy,
        CopyF,
        CopyEx,
        Fill,
        FillF,
        Geometry,
    };
    struct Call
    {
        Kind kind = Kind::Copy;
        SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
        SDL_RendererFlip flip = SDL_FLIP_NONE;
        SDL_Color color{255, 255, 255, 255};
        SDL_Texture* texture = nullptr;
        SDL_Rect src{};
        SDL_Rect dst{};
        SDL_FRect dstF{};
        SDL_FPoint pivot{};
        double angle = 0.0;
        int first = 0, count = 0;           // geometry: its vertices
        int firstIndex = 0, indexCount = 0; // and indices
        int run = 0;
    };

    // What a call may paint: a box, or a disc (r >= 0) inside its box.
    struct Box
    {
        float x0, y0, x1, y1;
        float cx = 0, cy = 0, r = -1;
        int run = -1;
    };
    static bool Overlap(const Box& a, const Box& b);

    // widen: output pixels past the shape the call may paint.
    void Queue(const Call& call, Box shape, float widen = kRounding);
    void Queue(const Call& call, float x0, float y0, float x1, float y1, float widen = kRounding)
    {
        Queue(call, Box{x0, y0, x1, y1}, widen);
    }
    void Send(const Call& call);
    void Reset();

    // Rounding to whole pixels moves an edge by less than one; two keep clear of it.
    static constexpr float kRounding = 2.0f;

    SDL_Renderer* m_renderer = nullptr;
    QueuePainter* m_painter = nullptr;
    bool m_reorder = true;
    float m_pixel = 1.0f;
    int m_columns = 0, m_rows = 0;
    std::vector<std::vector<Box>> m_buckets; // per cell: the queued boxes that reach into it
    std::vector<Call> m_queue;
    std::vector<SDL_Texture*> m_runTextures; // per run: its texture (null: fills, bare geometry)
    std::vector<int> m_runStart;             // counting sort of the queue by run
    std::vector<int> m_order;
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
    size_t m_calls = 0, m_runs = 0;
    SDL_Texture* m_lastSent = nullptr;
    bool m_sentAny = false;
};

} // namespace platform::render
