// A board saved by a Challenge game, as the save file holds it: rows of the save table, written
// behind the store's back as a damaged or edited file would hold them. One row a line:
//   KEY <tab> TYPE-TAG <tab> VALUE     VALUE: i<integer>, r<real>, t<text>, x<hex bytes>, else NULL
// Reading the rows back must never crash, and the board read must be one the game can restore: at
// most kMaxSaved pieces, each a level 0..11 at a finite position inside the jar. Written again and
// read back it is the same board, and once deleted nothing of it is read.
#include "FuzzSupport.h"

#include "core/EmojiTypes.h"
#include "core/SystemSave.h"
#include "platform/store/SaveStore.h"
#include "state/UltillityString.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

using platform::SaveStore;
using platform::Vec2;
using platform::Vec3;

namespace
{
// The jar of the game scene in world units, a little wider than the real one.
const Vec2 kMin{-6.0f, -9.0f};
const Vec2 kMax{6.0f, 11.0f};

struct Files
{
    SaveStore* store = nullptr;     // the game's reader
    sqlite3_stmt* insert = nullptr; // the damage, on the store's own connection
};

void Check(bool ok)
{
    if (!ok) std::abort();
}

const Files& Open()
{
    static const Files files = []
    {
        Files f;
        f.store = new SaveStore(fuzz::Setup() + "/save.db"); // lives as long as the process
        Check(!f.store->InMemory());                         // else the rows would test the fallback
        // No file lock per read, and not through KeepToThisProcess: that keeps the integers read in
        // memory, and the rows written below behind the store's back would go unseen.
        Check(sqlite3_exec(f.store->Connection(), "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr,
                           nullptr) == SQLITE_OK);
        Check(sqlite3_prepare_v2(f.store->Connection(),
                                 "INSERT OR REPLACE INTO save(key, type, value) VALUES (?1, ?2, ?3)", -1,
                                 &f.insert, nullptr) == SQLITE_OK);
        return f;
    }();
    return files;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void Insert(const Files& f, std::string_view key, std::string_view tag, std::string_view value)
{
    sqlite3_stmt* s = f.insert;
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 2, std::strtoll(std::string(tag).c_str(), nullptr, 10));
    const std::string body(value.empty() ? std::string_view{} : value.substr(1));
    switch (value.empty() ? 'n' : value[0])
    {
    case 'i':
        sqlite3_bind_int64(s, 3, std::strtoll(body.c_str(), nullptr, 10));
        break;
    case 'r':
        sqlite3_bind_double(s, 3, std::strtod(body.c_str(), nullptr));
        break;
    case 't':
        sqlite3_bind_text(s, 3, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
        break;
    case 'x':
    {
        std::string bytes;
        for (size_t i = 0; i + 1 < body.size() && HexDigit(body[i]) >= 0 && HexDigit(body[i + 1]) >= 0;
             i += 2)
            bytes.push_back(static_cast<char>(HexDigit(body[i]) * 16 + HexDigit(body[i + 1])));
        sqlite3_bind_blob(s, 3, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        sqlite3_bind_null(s, 3);
    }
    sqlite3_step(s); // a key the table refuses (none so far) is simply not there
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
}

void CheckRestorable(const std::vector<SavedEmoji>& board)
{
    Check(board.size() <= static_cast<size_t>(SystemSave::kMaxSaved));
    for (const SavedEmoji& e : board)
    {
        Check(e.type >= 0 && e.type < kLevelCount);
        Check(std::isfinite(e.pos.x) && std::isfinite(e.pos.y) && e.pos.z == 0.0f);
        Check(e.pos.x >= kMin.x && e.pos.x <= kMax.x && e.pos.y >= kMin.y && e.pos.y <= kMax.y);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Files& f = Open();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Check(sqlite3_exec(f.store->Connection(), "BEGIN; DELETE FROM save;", nullptr, nullptr, nullptr) ==
          SQLITE_OK);
    std::vector<std::pair<std::string, long long>> keys; // and the type tag each row claims
    for (size_t start = 0; start < text.size();)
    {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const size_t a = line.find('\t');
        const size_t b = a == std::string_view::npos ? a : line.find('\t', a + 1);
        const std::string_view key = line.substr(0, a);
        const std::string_view tag = a == std::string_view::npos ? "" : line.substr(a + 1, b - a - 1);
        const std::string_view value = b == std::string_view::npos ? "" : line.substr(b + 1);
        Insert(f, key, tag, value);
        keys.emplace_back(std::string(key), std::strtoll(std::string(tag).c_str(), nullptr, 10));
    }
    Check(sqlite3_exec(f.store->Connection(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK);

    SaveStore& store = *f.store;
    // Whatever a row holds, a read of the type its tag claims gives the value or the default (a
    // read of another type stops at the tag).
    using T = SaveStore::ValueType;
    for (const auto& [key, tag] : keys)
        switch (static_cast<T>(tag))
        {
        case T::Bool:
            store.Load<bool>(key, false);
            break;
        case T::Int64:
            store.Load<std::int64_t>(key, 0);
            break;
        case T::Double:
            store.Load<double>(key, 0.0);
            break;
        case T::String:
            store.Load<std::string>(key, "");
            break;
        case T::DateTime:
            store.Load<SaveStore::TimePoint>(key, SaveStore::TimePoint{});
            break;
        case T::Vec3:
            store.Load<Vec3>(key, Vec3{});
            break;
        default:
            store.Load<int>(key, 0);
        }

    const std::vector<SavedEmoji> board = SystemSave::ReadBoard(store, kMin, kMax);
    CheckRestorable(board);
    // Read last id first, written first id first: the board written again reads back reversed.
    SystemSave::WriteBoard(store, board);
    const std::vector<SavedEmoji> again = SystemSave::ReadBoard(store, kMin, kMax);
    Check(again.size() == board.size());
    for (size_t i = 0; i < board.size(); ++i)
    {
        const SavedEmoji& e = board[board.size() - 1 - i];
        Check(again[i].type == e.type && again[i].pos == e.pos);
    }
    SystemSave::DeleteBoard(store, 0);
    Check(store.Load<int>(SaveString::AmountEmojiSaved, -1) == 0);
    Check(SystemSave::ReadBoard(store, kMin, kMax).empty());
    // As the game does at its safe moments: without it the write-ahead log grows with every input
    // (the store never checkpoints by itself) and fills the scratch directory's memory.
    store.Checkpoint(platform::CheckpointMode::Truncate);
    return 0;
}
