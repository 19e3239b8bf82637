// The store side of the Challenge board save, apart from the scene components so that the readers'
// build (tests/fuzz) has it without the engine.
#include "core/EmojiTypes.h"
#include "core/SystemSave.h"
#include "platform/log/Log.h"
#include "platform/store/SaveStore.h"
#include "state/UltillityString.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using namespace platform;

// The id is a piece's place in the saved board, not a lasting identity: the third piece is stored
// under ElementType followed by "2".
std::string SystemSave::TypeKey(int id)
{
    return SaveString::ElementType + std::to_string(id);
}

std::string SystemSave::PosKey(int id)
{
    return SaveString::ElementPos + std::to_string(id);
}

void SystemSave::WriteBoard(SaveStore& saves, const std::vector<SavedEmoji>& board)
{
    // One transaction: a kill at any point leaves the previous board or this one, never a mix.
    saves.Batch(
        [&]
        {
            for (size_t id = 0; id < board.size(); ++id)
            {
                saves.Save<int>(TypeKey(static_cast<int>(id)), board[id].type);
                saves.Save<Vec3>(PosKey(static_cast<int>(id)), board[id].pos);
            }
            // Three pieces use ids 0 to 2 and a count of 3. ReadBoard goes by this count alone, so
            // it has to change in the same batch as the pieces.
            saves.Save<int>(SaveString::AmountEmojiSaved, static_cast<int>(board.size()));
        });
}

void SystemSave::DeleteBoard(SaveStore& saves, int listed)
{
    saves.Batch(
        [&]
        {
            // The stored board may be longer than the list in memory: its keys go too.
            int stored = std::clamp(saves.Load<int>(SaveString::AmountEmojiSaved, 0), 0, kMaxSaved);
            // With 2 pieces listed and 5 stored, ids 0 to 4 are deleted. The clamp above keeps a
            // damaged count from turning this into a negative or endless run of ids.
            int n = std::max(listed, stored);
            for (int id = 0; id < n; ++id)
            {
                saves.DeleteKey(TypeKey(id));
                saves.DeleteKey(PosKey(id));
            }
            saves.Save<int>(SaveString::AmountEmojiSaved, 0);
        });
}

std::vector<SavedEmoji> SystemSave::ReadBoard(SaveStore& saves, Vec2 boundsMin, Vec2 boundsMax)
{
    std::vector<SavedEmoji> board;
    const int n = saves.Load<int>(SaveString::AmountEmojiSaved, 0);
    if (n < 0 || n > kMaxSaved)
    {
        LogWarning(Str("SystemSave: \"", SaveString::AmountEmojiSaved, "\" is ", n, ", not 0..", kMaxSaved,
                       "; the stored board is dropped"));
        // DeleteBoard clamps the bad count itself: a negative one only resets the counter, one
        // that is too large clears kMaxSaved ids.
        DeleteBoard(saves, 0);
        return board;
    }
    // Both defaults lie outside the valid values, so a missing entry can be told from a stored
    // one. A default of 0 would pass for a real level or a real position.
    const int missing = std::numeric_limits<int>::min();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Reads from the highest id down, so the result is in reverse of the written order: ids 0, 1,
    // 2 come back as 2, 1, 0. A bad piece costs only itself; the rest still load.
    for (int id = n - 1; id >= 0; --id)
    {
        const std::string typeKey = TypeKey(id);
        const std::string posKey = PosKey(id);
        const int type = saves.Load<int>(typeKey, missing);
        if (type == missing)
        {
            LogWarning(Str("SystemSave: \"", typeKey, "\" is missing or not an integer; piece skipped"));
            continue;
        }
        if (type < 0 || type >= kLevelCount)
        {
            LogWarning(Str("SystemSave: \"", typeKey, "\" is ", type, ", not a level 0..", kLevelCount - 1,
                           "; piece skipped"));
            continue;
        }
        const Vec3 pos = saves.Load<Vec3>(posKey, Vec3{nan, nan, nan});
        // Has to come before the bounds test: comparisons with NaN are false, so a NaN position
        // would count as inside the jar. z is not checked, because it is replaced by 0 below.
        if (!std::isfinite(pos.x) || !std::isfinite(pos.y))
        {
            LogWarning(
                Str("SystemSave: \"", posKey, "\" is missing, not a vector or not finite; piece skipped"));
            continue;
        }
        // The limits themselves are allowed; only a position beyond them is dropped.
        if (pos.x < boundsMin.x || pos.x > boundsMax.x || pos.y < boundsMin.y || pos.y > boundsMax.y)
        {
            LogWarning(Str("SystemSave: \"", posKey, "\" (", pos.x, ", ", pos.y,
                           ") is outside the jar; piece skipped"));
            continue;
        }
        board.push_back(SavedEmoji{type, Vec3{pos.x, pos.y, 0.0f}});
    }
    return board;
}
