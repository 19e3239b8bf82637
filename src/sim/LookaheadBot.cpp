/*
 * Picks a drop by trying it out on a simplified copy of the jar. ChooseX builds that copy from the
 * live scene, and Choose then plays each candidate x for the ready piece, followed by each
 * candidate for the next one. Evaluate scores a single drop on its own copy of the board, through
 * Drop and Settle, which do the falling, rolling and merging. Below ChooseX nothing reads the
 * scene, so the same jar, board and levels give the same x.
 */
#include "sim/LookaheadBot.h"

#include "core/AutoPlayer.h"
#include "core/CatController.h"
#include "core/EmojiControl.h"
#include "core/EmojiManager.h"
#include "core/EmojiTypes.h"
#include "core/ModeCoreControll.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/ui/RectTransform.h"
#include "scenes/GameScene.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace platform;

namespace
{
constexpr float kTouch = 0.03f; // world units: discs this close count as touching

// A level outside the table takes the nearest entry. The table must hold at least one radius,
// which is why ChooseX turns back on an empty one.
float Radius(const LookaheadBot::Jar& jar, int level)
{
    return jar.radius[static_cast<size_t>(std::clamp(level, 0, static_cast<int>(jar.radius.size()) - 1))];
}

// Unlike Radius, a level outside the table is not clamped but worth nothing.
int Points(const LookaheadBot::Jar& jar, int level)
{
    if (level < 0 || level >= static_cast<int>(jar.score.size())) return 0;
    return jar.score[static_cast<size_t>(level)];
}

float Distance(float ax, float ay, float bx, float by)
{
    return std::hypot(ax - bx, ay - by);
}

// The equal disc nearest to (x, y) that a disc of `level` there touches, or -1.
int TouchingEqual(const LookaheadBot::Jar& jar, const std::vector<LookaheadBot::Disc>& board, int level,
                  float x, float y)
{
    const float r = Radius(jar, level);
    int best = -1;
    float bestGap = kTouch;
    for (size_t i = 0; i < board.size(); ++i)
    {
        const auto& d = board[i];
        if (d.level != level) continue;
        // The gap is measured edge to edge and is negative when the discs overlap, so the deepest
        // overlap wins.
        float gap = Distance(x, y, d.x, d.y) - r - Radius(jar, d.level);
        if (gap <= bestGap)
        {
            bestGap = gap;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Lets a disc of `level` fall from (x, y) and rest or merge; returns the points of its merges.
// depth is the combo depth of the merge that made it (1: a dropped piece).
int Settle(const LookaheadBot::Jar& jar, std::vector<LookaheadBot::Disc>& board, int level, float x, float y,
           int depth, float* restY)
{
    const float r = Radius(jar, level);
    // Keeps the whole disc between the walls, also when a merge further down put its centre close
    // to one.
    x = std::clamp(x, jar.wallLeft + r, jar.wallRight - r);
    // Each pass is one fall and at most one roll. The limit bounds the work; a disc still rolling
    // after ten passes stays where it got to.
    for (int iteration = 0; iteration < 10; ++iteration)
    {
        // The highest support under the disc along its vertical: a disc it lands on, or the floor.
        float landY = jar.floorY + r;
        int hit = -1;
        for (size_t i = 0; i < board.size(); ++i)
        {
            const auto& d = board[i];
            const float reach = r + Radius(jar, d.level);
            const float dx = x - d.x;
            if (std::fabs(dx) >= reach) continue;
            // Height at which the two edges meet: with radii 0.5 and 0.5 and dx 0.6 the reach is
            // 1, so the disc rests sqrt(1 - 0.36) = 0.8 above the other centre. Contacts above the
            // present height are ignored, as the disc only falls; the small tolerance keeps one it
            // already rests on.
            const float contactY = d.y + std::sqrt(reach * reach - dx * dx);
            if (contactY <= y + 1e-4f && contactY > landY)
            {
                landY = contactY;
                hit = static_cast<int>(i);
            }
        }
        y = landY;
        if (int equal = TouchingEqual(jar, board, level, x, y); equal >= 0)
        {
            // A copy, because the erase below would leave a reference pointing at another disc.
            const LookaheadBot::Disc other = board[static_cast<size_t>(equal)];
            board.erase(board.begin() + equal);
            const float ro = Radius(jar, other.level);
            // Equal levels have equal radii, so this is the midpoint: centres at 0 and 1 merge at
            // 0.5.
            const float cx = other.x + (x - other.x) * ro / (ro + r);
            const float cy = other.y + (y - other.y) * ro / (ro + r);
            // Two discs of the last level vanish, and nothing is put back on the board.
            if (level + 1 >= kLevelCount)
            {
                *restY = cy;
                return 500 * depth;
            }
            // The merged disc falls again from the midpoint with a higher multiplier. A dropped
            // level 2 that merges twice makes Points(3) * 1 + Points(4) * 2.
            return Points(jar, level + 1) * depth + Settle(jar, board, level + 1, cx, cy, depth + 1, restY);
        }
        if (hit < 0) break; // on the floor
        const auto& support = board[static_cast<size_t>(hit)];
        const float reach = r + Radius(jar, support.level);
        const float dx = x - support.x;
        if (std::fabs(dx) < 0.08f * reach) break; // balanced on top
        // Rolls off to the side of the support, down to its middle height, unless a wall or
        // another disc holds it in the crevice.
        const float side = dx > 0.0f ? 1.0f : -1.0f;
        // The extra thousandth puts the disc just outside the support's reach, so the next pass no
        // longer lands on it and the disc can fall past.
        const float nx = support.x + side * (reach + 1e-3f);
        const float ny = support.y;
        if (nx < jar.wallLeft + r || nx > jar.wallRight - r) break;
        bool blocked = false;
        for (size_t i = 0; i < board.size() && !blocked; ++i)
            if (static_cast<int>(i) != hit &&
                Distance(nx, ny, board[i].x, board[i].y) < r + Radius(jar, board[i].level) - kTouch)
                blocked = true;
        if (blocked) break;
        x = nx;
        y = ny;
    }
    // The settled disc goes last; Evaluate relies on that position to find it.
    board.push_back(LookaheadBot::Disc{x, y, level});
    *restY = y;
    return 0;
}
} // namespace

int LookaheadBot::Drop(const Jar& jar, std::vector<Disc>& board, int level, float x, float* restY)
{
    // Starts 20 units above the line so that the pile lies below the disc. The x is held to the
    // cat's reach here and to the walls in Settle.
    return Settle(jar, board, level, std::clamp(x, jar.left, jar.right), jar.lineY + 20.0f, 1, restY);
}

std::vector<float> LookaheadBot::Candidates(const Jar& jar, const std::vector<Disc>& board, int level) const
{
    std::vector<float> xs;
    // At least two, since the spacing divides by n - 1. With the defaults, 25 positions over 7.4
    // units lie about 0.31 apart.
    const int n = std::max(2, candidates);
    for (int i = 0; i < n; ++i)
        xs.push_back(jar.left + (jar.right - jar.left) * static_cast<float>(i) / static_cast<float>(n - 1));
    // The even row can miss the spot right above an equal disc, so each of those is tried as well.
    for (const Disc& d : board)
        if (d.level == level) xs.push_back(std::clamp(d.x, jar.left, jar.right));
    return xs;
}

float LookaheadBot::Evaluate(const Jar& jar, const std::vector<Disc>& board, int level, float x,
                             std::vector<Disc>* after) const
{
    *after = board;
    float restY = 0.0f;
    const int points = Drop(jar, *after, level, x, &restY);
    // With the default weight, resting 2 units above the floor without a merge scores -12.
    float value = static_cast<float>(points) - heightWeight * (restY - jar.floorY);
    float top = jar.floorY;
    for (const Disc& d : *after)
        top = std::max(top, d.y + Radius(jar, d.level));
    const float margin = jar.lineY - 1.5f;
    // With the line at 2.8 the margin is 1.3, so a pile top at 1.8 costs 0.5 * 400 = 200, far more
    // than the height term.
    if (top > margin) value -= dangerWeight * (top - margin);
    if (points == 0 && !after->empty())
    {
        // The dropped disc is the last one: small beside big blocks both.
        const Disc& placed = after->back();
        const float r = Radius(jar, placed.level);
        for (size_t i = 0; i + 1 < after->size(); ++i)
        {
            const Disc& d = (*after)[i];
            if (Distance(placed.x, placed.y, d.x, d.y) > r + Radius(jar, d.level) + 0.2f) continue;
            const int diff = std::abs(d.level - placed.level);
            // A level 1 beside a level 4 costs 3 * 2 = 6; neighbours one level apart cost nothing,
            // as they may still merge up to each other.
            if (diff >= 2) value -= buryWeight * static_cast<float>(diff);
        }
    }
    return value;
}

float LookaheadBot::Choose(const Jar& jar, const std::vector<Disc>& board, int ready, int next) const
{
    float bestX = 0.0f;
    float best = -std::numeric_limits<float>::infinity();
    // Reused across candidates to save allocations; Evaluate overwrites them each time.
    std::vector<Disc> after, after2;
    for (float x : Candidates(jar, board, ready))
    {
        float value = Evaluate(jar, board, ready, x, &after);
        if (next >= 0 && nextWeight > 0.0f)
        {
            float bestNext = -std::numeric_limits<float>::infinity();
            for (float x2 : Candidates(jar, after, next))
                bestNext = std::max(bestNext, Evaluate(jar, after, next, x2, &after2));
            // The next piece is judged on the board the first drop leaves, at its best x there,
            // and counts for less than the sure drop.
            value += nextWeight * bestNext;
        }
        // Ties go to the first candidate, so the choice never depends on float noise in order.
        if (value > best + 1e-4f)
        {
            best = value;
            bestX = x;
        }
    }
    return bestX;
}

float LookaheadBot::ChooseX(AutoPlayer& player)
{
    CatController* cat = CatController::Ins();
    EmojiControl* ready = cat->emojiReady.Get();
    if (!ready) return player.ChooseTarget();

    Jar jar;
    jar.floorY = scenes::GameLayout::kJarFloorY / kCanvasUnitsPerWorldUnit;
    jar.wallLeft = -scenes::GameLayout::kJarInnerHalfWidth / kCanvasUnitsPerWorldUnit;
    jar.wallRight = -jar.wallLeft;
    jar.left = cat->LimitLeft();
    jar.right = cat->LimitRight();
    if (RectTransform* line = cat->lineRed.Get()) jar.lineY = line->Owner()->Position().y;
    for (auto& handle : EmojiManager::Ins()->emojisList)
    {
        EmojiControl* piece = handle.Get();
        // A missing entry still gets a stand-by radius and score, so that the index goes on
        // matching the level.
        jar.radius.push_back(piece ? piece->WorldRadius() : 0.5f);
        jar.score.push_back(piece ? piece->scoreEmoji : 0);
    }
    if (jar.radius.empty()) return player.ChooseTarget();

    std::vector<Disc> board;
    std::vector<Disc> falling;
    for (auto& handle : ModeCoreControll::Ins()->listEmojiActive)
    {
        EmojiControl* piece = handle.Get();
        if (!piece || piece->isOnCat || piece->isColed || !piece->Owner()->ActiveInHierarchy()) continue;
        Vec3 p = piece->Owner()->Position();
        Disc d{p.x, p.y, piece->Level()};
        Rigidbody2D* body = piece->rb.Get();
        // A piece still falling is let down in the model, below the ones at rest.
        if (body && body->Velocity().y < -1.0f)
            falling.push_back(d);
        else
            board.push_back(d);
    }
    float ignored = 0.0f;
    // Pieces in the air are settled before any candidate is tried. Their merge points are dropped,
    // since they come whichever x is chosen.
    for (const Disc& d : falling)
        Settle(jar, board, d.level, d.x, d.y, 1, &ignored);
    // Level -1 tells Choose to skip the second drop.
    EmojiControl* next = cat->emojiNext.Get();
    return Choose(jar, board, ready->Level(), next ? next->Level() : -1);
}
