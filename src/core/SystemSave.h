// The Challenge board save: every piece in play written as its level and world position, so a
// level left before it ends comes back as it was. A board is written and deleted whole, in one
// store transaction, and read back trusting nothing in the store.
#pragma once

#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/object/Component.h"

#include <limits>
#include <string>
#include <vector>

class EmojiControl;

namespace platform
{
class SaveStore;
}

// On each piece: writes and deletes the piece's own two keys.
class ElementSave : public platform::Component
{
public:
    platform::Handle<EmojiControl> emojiControl; // the piece it belongs to

    void Save(int id);
    void DeleteKey(int id);

protected:
    void OnCreated() override;
};

// One stored piece as the restore reads it.
struct SavedEmoji
{
    int type = 0; // TYPEEINMOJI value, 0..11
    platform::Vec3 pos;
};

// Scene singleton holding the ordered list of pieces the next save writes.
class SystemSave : public platform::Component
{
public:
    static constexpr int kMaxSaved = 200; // a stored count above this is a damaged store

    std::vector<platform::Handle<ElementSave>> elements;
    // Where a restored piece may stand (world units); a stored position outside is skipped.
    platform::Vec2 boundsMin{-std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
    platform::Vec2 boundsMax{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};

    static SystemSave* Ins();

    void AddSave(ElementSave* e);
    void ClearSave();
    // Writes the list as the stored board, replacing the previous one in one transaction.
    void SaveStats();
    // Deletes the stored board in one transaction (count 0).
    void DeleteAllSave();

    // The stored board, last id first (the restore order). A count outside 0..kMaxSaved gives
    // nothing and deletes the board; an entry with a missing or mistyped key, a level outside
    // 0..11 or a position not finite or out of bounds is skipped. Each is logged as a warning
    // naming its key.
    std::vector<SavedEmoji> ReadBoard();

    // The store side of the two, for any store (tools and tests): a board written whole in one
    // transaction, and read back with the checks above (bounds: the jar, world units).
    static void WriteBoard(platform::SaveStore& saves, const std::vector<SavedEmoji>& board);
    static std::vector<SavedEmoji> ReadBoard(platform::SaveStore& saves, platform::Vec2 min,
                                             platform::Vec2 max);
    static void DeleteBoard(platform::SaveStore& saves, int listed);
    // The keys of piece id: its level and its position.
    static std::string TypeKey(int id);
    static std::string PosKey(int id);

protected:
    void OnCreated() override;
    void OnDestroyed() override;
};
