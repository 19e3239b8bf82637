/*
 * Turns the board into one number in two steps: TakeBoard copies the pieces out of the live scene
 * as plain integers, and HashBoard works on that copy alone. A caller can therefore take the board
 * often and pay for the sort and hash only when it wants the result.
 */
#include "sim/BoardHash.h"

#include "core/EmojiControl.h"
#include "core/ModeCoreControll.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <tuple>
#include <vector>

using namespace platform;

std::string BoardHash()
{
    return BoardHashText(BoardHashValue());
}

std::uint64_t BoardHashValue()
{
    // Kept between calls for its buffer.
    static BoardPieces pieces;
    TakeBoard(pieces);
    return HashBoard(pieces);
}

// With no controller the list stays empty, and HashBoard then returns its start value unchanged.
void TakeBoard(BoardPieces& pieces)
{
    pieces.clear();
    if (ModeCoreControll* controller = Singleton<ModeCoreControll>::Find())
        for (auto& handle : controller->listEmojiActive)
        {
            EmojiControl* piece = handle.Get();
            if (!piece || !piece->Owner()->ActiveInHierarchy()) continue;
            Vec3 p = piece->Owner()->Position();
            // Rounded to thousandths, so 1.2344 and 1.2341 both become 1234 and hash alike.
            pieces.push_back({piece->Level(), std::llround(p.x * 1000.0), std::llround(p.y * 1000.0)});
        }
}

std::uint64_t HashBoard(BoardPieces& pieces)
{
    // Sorting makes the result independent of the order in the active list.
    std::sort(pieces.begin(), pieces.end());
    std::uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](long long value)
    {
        auto bits = static_cast<std::uint64_t>(value);
        for (int i = 0; i < 8; ++i)
        {
            // Bytes are taken by shifting, lowest first, so the machine's byte order does not
            // matter.
            hash ^= (bits >> (i * 8)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    };
    for (const auto& p : pieces)
        for (long long v : p)
            mix(v);
    return hash;
}

std::string BoardHashText(std::uint64_t hash)
{
    // Sixteen digits and the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}
