// The save and settings stores on real files: round trips, batches, damaged files, crashes.
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/store/SaveStore.h"
#include "platform/store/SettingsStore.h"
#include "platform/store/SqliteFile.h"
#include "platform/store/StoreSystem.h"
#include "platform/store/Stores.h"
#include "support/FullDiskVfs.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using platform::CheckpointMode;
using platform::LogLevel;
using platform::SaveStore;
using platform::SettingsStore;
using platform::StoreSystem;
using platform::Vec3;

using test::LogCapture;

namespace
{

namespace fs = std::filesystem;

// A fresh directory under /tmp, removed with its contents at the end of the test.
class ScratchDir
{
public:
    // mkdtemp writes the generated name over the X's, so the pattern has to be a writable array
    // and not a literal. On failure it returns null and the path stays empty, with the expectation
    // reporting it.
    ScratchDir()
    {
        char pattern[] = "/tmp/catjar-store-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        m_path = made ? made : "";
    }
    // The error_code overload reports failures through its argument, so a file that cannot be
    // removed does not make the destructor throw.
    ~ScratchDir()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Reads in binary mode, so the result can be compared byte for byte. A missing file gives an empty
// string.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole content; the stream closes on return, so the bytes can be read back or opened
// as a database right after the call.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A second, plain SQLite connection: another process's view of the same file.
class RawDb
{
public:
    // sqlite3_open creates a missing file, which the recovery tests use to build another program's
    // database from nothing.
    explicit RawDb(const std::string& path) { sqlite3_open(path.c_str(), &m_db); }
    ~RawDb() { sqlite3_close(m_db); }
    // Runs several statements separated by semicolons and stops at the first that fails. A
    // transaction opened with BEGIN stays open until a later call ends it, which is how the tests
    // hold the write lock.
    bool Exec(const std::string& sql)
    {
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // First column of the first row, as text; "<none>" without rows, "<error: ...>" on failure.
    std::string Query(const std::string& sql)
    {
        // Steps at most once, so a caller that wants several rows has to fold them into one, as
        // with count(*) or group_concat.
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            return std::string("<error: ") + sqlite3_errmsg(m_db) + ">";
        std::string result = "<none>";
        int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            result = sqlite3_column_text(statement, 0)
                         ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                         : "<null>";
        else if (rc != SQLITE_DONE)
            result = std::string("<error: ") + sqlite3_errmsg(m_db) + ">";
        // Finalizing ends the read as well, so a finished query does not go on holding the file
        // against the store under test. The text has been copied into result by then.
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3* m_db = nullptr;
};

// An eight-bit underlying type with a negative value, so a round trip has to keep the sign through
// the narrowing.
enum class Skin : std::int8_t
{
    Emojis = 0,
    Brainrot = 6,
    Negative = -3,
};
// The top bit is set, so the value is beyond the largest signed 64-bit integer and comes back only
// if the conversion keeps every bit.
enum class Wide : std::uint64_t
{
    High = 0xF000'0000'0000'0001ull,
};

// ---------------------------------------------------------------------------------------------
// SaveStore

TEST(SaveStore, EveryTypeRoundTripsAcrossReopen)
{
    using namespace std::chrono;
    const auto now = system_clock::now(); // nanosecond resolution on Linux
    // A little over 14 days before 1970, so the stored count is negative.
    const auto beforeEpoch = system_clock::time_point(microseconds(-1'234'567'890'123));
    const std::string big(200'000, 'x');
    // The length is given because the constructor would otherwise stop at the NUL and hold just
    // "a".
    const std::string withNul("a\0b", 3);

    // One value with its own key: save writes it and check reads it back. The check runs twice,
    // against the store that wrote the value and against a reopened one.
    struct Case
    {
        const char* name;
        std::function<void(SaveStore&)> save;
        std::function<void(SaveStore&)> check; // reads with a default that differs from the value
    };
    const std::vector<Case> cases = {
        {"bool true", [](SaveStore& s) { s.Save("b1", true); },
         [](SaveStore& s) { EXPECT_TRUE(s.Load("b1", false)); }},
        {"bool false", [](SaveStore& s) { s.Save("b0", false); },
         [](SaveStore& s) { EXPECT_FALSE(s.Load("b0", true)); }},
        {"int32 min", [](SaveStore& s) { s.Save("i32min", std::numeric_limits<std::int32_t>::min()); },
         [](SaveStore& s) { EXPECT_EQ(s.Load("i32min", 7), std::numeric_limits<std::int32_t>::min()); }},
        {"int32 max", [](SaveStore& s) { s.Save("i32max", std::numeric_limits<std::int32_t>::max()); },
         [](SaveStore& s) { EXPECT_EQ(s.Load("i32max", 7), std::numeric_limits<std::int32_t>::max()); }},
        {"int64 beyond 32 bits", [](SaveStore& s) { s.Save("i64", std::int64_t{0x1234'5678'9ABC'DEF0}); },
         [](SaveStore& s)
         { EXPECT_EQ(s.Load("i64", std::int64_t{7}), std::int64_t{0x1234'5678'9ABC'DEF0}); }},
        {"int64 min", [](SaveStore& s) { s.Save("i64min", std::numeric_limits<std::int64_t>::min()); },
         [](SaveStore& s)
         { EXPECT_EQ(s.Load("i64min", std::int64_t{7}), std::numeric_limits<std::int64_t>::min()); }},
        {"double", [](SaveStore& s) { s.Save("d", 0.1 + 0.2); },
         [](SaveStore& s) { EXPECT_EQ(s.Load("d", 1.0), 0.1 + 0.2); }},
        {"double denormal", [](SaveStore& s) { s.Save("dmin", std::numeric_limits<double>::denorm_min()); },
         [](SaveStore& s) { EXPECT_EQ(s.Load("dmin", 1.0), std::numeric_limits<double>::denorm_min()); }},
        {"double infinity", [](SaveStore& s) { s.Save("dinf", -std::numeric_limits<double>::infinity()); },
         [](SaveStore& s) { EXPECT_EQ(s.Load("dinf", 1.0), -std::numeric_limits<double>::infinity()); }},
        {"double NaN", [](SaveStore& s) { s.Save("dnan", std::numeric_limits<double>::quiet_NaN()); },
         [](SaveStore& s) { EXPECT_TRUE(std::isnan(s.Load("dnan", 1.0))); }},
        {"empty string", [](SaveStore& s) { s.Save("s0", std::string()); },
         [](SaveStore& s) { EXPECT_EQ(s.Load("s0", "default"), ""); }},
        {"emoji string", [](SaveStore& s) { s.Save("s1", "猫 🐱 jar"); },
         [](SaveStore& s) { EXPECT_EQ(s.Load("s1", "default"), "猫 🐱 jar"); }},
        {"string with NUL", [&](SaveStore& s) { s.Save("s2", withNul); },
         [&](SaveStore& s) { EXPECT_EQ(s.Load("s2", std::string("default")), withNul); }},
        {"large string", [&](SaveStore& s) { s.Save("s3", big); },
         [&](SaveStore& s) { EXPECT_EQ(s.Load("s3", std::string()), big); }},
        {"date-time now, to the nanosecond", [&](SaveStore& s) { s.Save("t0", now); },
         [&](SaveStore& s) { EXPECT_EQ(s.Load("t0", system_clock::time_point{}), now); }},
        {"date-time before 1970", [&](SaveStore& s) { s.Save("t1", beforeEpoch); },
         [&](SaveStore& s) { EXPECT_EQ(s.Load("t1", system_clock::time_point{}), beforeEpoch); }},
        {"vec3", [](SaveStore& s) { s.Save("v", Vec3(-1.5f, 2.25f, 1e-7f)); },
         [](SaveStore& s) { EXPECT_EQ(s.Load("v", Vec3()), Vec3(-1.5f, 2.25f, 1e-7f)); }},
        {"enum", [](SaveStore& s) { s.Save("e0", Skin::Brainrot); },
         [](SaveStore& s) { EXPECT_EQ(s.Load("e0", Skin::Emojis), Skin::Brainrot); }},
        {"negative enum in a narrow type", [](SaveStore& s) { s.Save("e1", Skin::Negative); },
         [](SaveStore& s) { EXPECT_EQ(s.Load("e1", Skin::Emojis), Skin::Negative); }},
        {"64-bit unsigned enum", [](SaveStore& s) { s.Save("e2", Wide::High); },
         [](SaveStore& s) { EXPECT_EQ(s.Load("e2", Wide{}), Wide::High); }},
        {"enum shares its key with int", [](SaveStore& s) { s.Save("SkinEquiped", 6); },
         [](SaveStore& s) { EXPECT_EQ(s.Load("SkinEquiped", Skin::Emojis), Skin::Brainrot); }},
        {"overwrite with another type",
         [](SaveStore& s)
         {
             // The second save has to replace the type along with the value; if the row kept its
             // old type, reading an int would give the default 0.
             s.Save("x", "text");
             s.Save("x", 5);
         },
         [](SaveStore& s) { EXPECT_EQ(s.Load("x", 0), 5); }},
    };

    ScratchDir dir;
    const std::string path = dir.File("save.db");
    {
        SaveStore store(path);
        ASSERT_FALSE(store.InMemory());
        // Everything is saved before anything is checked, so a save that disturbed another key
        // would be noticed.
        for (const Case& c : cases)
            c.save(store);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", same run");
            c.check(store);
        }
    }
    // The first store has been closed at the end of its scope, so these values can come only from
    // the file.
    SaveStore reopened(path);
    EXPECT_FALSE(reopened.WasReset());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + ", after reopen");
        c.check(reopened);
    }
}

// A new file is laid out without waiting for the disk; from then on, made now or found, a store
// runs with write-ahead logging and its commits synced at checkpoints, and keeps what it holds.
TEST(SqliteFile, NewAndFoundFilesRunWithTheSameDurability)
{
    ScratchDir dir;
    // IF NOT EXISTS lets the same schema run against the new file and against the one found in the
    // second pass.
    const char* schema = "CREATE TABLE IF NOT EXISTS t(k TEXT PRIMARY KEY, v INTEGER);";
    // The list holds one prepared statement, which Statement(0) picks out below. OR REPLACE keeps
    // the second pass from failing on the row that the first one left.
    auto open = [&](platform::SqliteFile& file) {
        file.Open({dir.File("t.db"), "TEST", schema, {"INSERT OR REPLACE INTO t VALUES('a', 7)"}, 2000});
    };
    // Gives the first column of the first row as text, or an empty string on failure, which
    // matches none of the expected values.
    auto pragma = [](platform::SqliteFile& file, const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(file.Db(), sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return out;
    };
    // The first pass creates the file and the second opens what the first closed, so both ways of
    // starting go through the same checks.
    for (const char* when : {"new", "found"})
    {
        SCOPED_TRACE(when);
        platform::SqliteFile file;
        open(file);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(pragma(file, "PRAGMA journal_mode"), "wal");
        EXPECT_EQ(pragma(file, "PRAGMA synchronous"), "1") << "NORMAL";
        EXPECT_TRUE(file.Run(file.Statement(0), "insert"));
        file.Close();
    }
    EXPECT_EQ(RawDb(dir.File("t.db")).Query("SELECT v FROM t WHERE k = 'a'"), "7");
}

TEST(SaveStore, AbsentKeysGiveDefaultsAndDeleteIsKept)
{
    ScratchDir dir;
    const std::string path = dir.File("save.db");
    {
        SaveStore store(path);
        EXPECT_TRUE(store.Load("IsFirstOpenGame", true));
        EXPECT_EQ(store.Load("LevelChallengeComplete", -1), -1);
        // The default is five hours past the epoch, so a store that answered with a zero time
        // instead of the caller's default would be noticed.
        EXPECT_EQ(store.Load("lastTimePlay", std::chrono::system_clock::time_point(std::chrono::hours(5))),
                  std::chrono::system_clock::time_point(std::chrono::hours(5)));
        EXPECT_EQ(store.Load("ElementPos0", Vec3(1, 2, 3)), Vec3(1, 2, 3));
        EXPECT_EQ(store.Load("name", "none"), "none");
        EXPECT_FALSE(store.HasKey("Coin"));

        store.Save("Coin", 120);
        store.Save("ElementPos0", Vec3(4, 5, 6));
        EXPECT_TRUE(store.HasKey("Coin"));
        EXPECT_FALSE(store.HasKey("coin")) << "keys are case-sensitive";

        store.DeleteKey("ElementPos0");
        store.DeleteKey("never-saved"); // harmless
        EXPECT_FALSE(store.HasKey("ElementPos0"));
        // Vec3() is neither the saved (4, 5, 6) nor the earlier default (1, 2, 3), so an answer
        // left over from either would fail.
        EXPECT_EQ(store.Load("ElementPos0", Vec3()), Vec3());
    }
    SaveStore reopened(path);
    EXPECT_EQ(reopened.Load("Coin", 0), 120);
    EXPECT_FALSE(reopened.HasKey("ElementPos0"));
}

TEST(SaveStore, MismatchedTypeGivesDefaultAndNamesKeyAndTypes)
{
    SaveStore store(":memory:");
    store.Save("Coin", 250); // int32
    struct Case
    {
        // The type name the warning has to mention beside int32, the type under which Coin was
        // saved.
        const char* asked;
        // True when the read gave back its own default. Most defaults differ from anything 250
        // could turn into; for bool, a converted 250 would be true, so false means no conversion
        // took place.
        std::function<bool()> givesDefault;
    };
    const std::vector<Case> cases = {
        {"int64", [&] { return store.Load("Coin", std::int64_t{-9}) == -9; }},
        {"bool", [&] { return store.Load("Coin", false) == false; }},
        {"double", [&] { return store.Load("Coin", -9.5) == -9.5; }},
        {"string", [&] { return store.Load("Coin", "dflt") == "dflt"; }},
        {"vec3", [&] { return store.Load("Coin", Vec3(9, 9, 9)) == Vec3(9, 9, 9); }},
        {"date-time", [&] { return store.Load("Coin", SaveStore::TimePoint{}) == SaveStore::TimePoint{}; }},
        {"int64", [&] { return store.Load("Coin", Wide{}) == Wide{}; }}, // a 64-bit enum reads as int64
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.asked);
        // A new capture for each case, so a warning from an earlier read cannot satisfy a later
        // one.
        LogCapture log;
        EXPECT_TRUE(c.givesDefault());
        EXPECT_TRUE(log.Has(LogLevel::Warning, {"\"Coin\"", "int32", c.asked})) << "no warning naming both";
    }
    EXPECT_EQ(store.Load("Coin", 0), 250) << "a mismatched read must not disturb the value";
}

TEST(SaveStore, ValueChangedOutsideTheGameGivesDefault)
{
    ScratchDir dir;
    const std::string path = dir.File("save.db");
    SaveStore store(path);
    store.Save("ElementPos0", Vec3(1, 2, 3));
    store.Save("Coin", 5);
    store.Save("Gems", 5);
    // Changes the rows behind the open store's back, leaving its record of their types alone. The
    // value then no longer fits the type it was saved with.
    RawDb other(path);
    // Two bytes cannot hold the three floats of a vec3, so the length has to be checked before the
    // bytes are used.
    ASSERT_TRUE(other.Exec("UPDATE save SET value = x'0102' WHERE key = 'ElementPos0'")); // too short
    ASSERT_TRUE(other.Exec("UPDATE save SET value = 'lots' WHERE key = 'Coin'"));
    // 2^32 + 100: cut to 32 bits it would read as 100.
    ASSERT_TRUE(other.Exec("UPDATE save SET value = 4294967396 WHERE key = 'Gems'"));
    LogCapture log;
    // The default differs from the (1, 2, 3) saved earlier, so falling back to the old value would
    // fail as well.
    EXPECT_EQ(store.Load("ElementPos0", Vec3(7, 7, 7)), Vec3(7, 7, 7));
    EXPECT_EQ(store.Load("Coin", -1), -1);
    EXPECT_EQ(store.Load("Gems", -1), -1);
    EXPECT_TRUE(log.Has(LogLevel::Warning, {"\"ElementPos0\"", "vec3"}));
    EXPECT_TRUE(log.Has(LogLevel::Warning, {"\"Coin\"", "int32"}));
    EXPECT_TRUE(log.Has(LogLevel::Warning, {"\"Gems\"", "4294967396", "int32"}));
    store.KeepReadsInMemory(); // the second read comes from memory: it must not keep the cut value
    for (int read = 0; read < 2; ++read)
        EXPECT_EQ(store.Load("Gems", -1), -1) << "read " << read;
}

TEST(SaveStore, KeysWithQuotesAndSqlAreJustKeys)
{
    ScratchDir dir;
    const std::string path = dir.File("save.db");
    // Every key stores its own position in this list. Two keys treated as one, such as the pair
    // differing only in the case of a letter, would overwrite each other and one would read back
    // the wrong number. The last key gives its length so that the NUL stays inside it.
    const std::vector<std::string> keys = {
        "'",
        "\"",
        "a'b\"c",
        "'; DROP TABLE save; --",
        "\"); DELETE FROM save; --",
        "%",
        "_",
        "?1",
        "",
        "SkinOwnerBrainrot",
        "SkinOwnerbrainrot",
        "SkinOwnerBrainrotv2",
        std::string("nul\0key", 7),
    };
    {
        SaveStore store(path);
        // A key that ran as SQL could drop or empty the table; this row, read back twice below,
        // shows that the table survived.
        store.Save("sentinel", 42);
        for (size_t i = 0; i < keys.size(); ++i)
            store.Save(keys[i], static_cast<int>(i));
    }
    SaveStore reopened(path);
    EXPECT_EQ(reopened.Load("sentinel", 0), 42);
    for (size_t i = 0; i < keys.size(); ++i)
    {
        SCOPED_TRACE(keys[i]);
        EXPECT_EQ(reopened.Load(keys[i], -1), static_cast<int>(i));
    }
    // Deleting binds the key as well: only the row with this exact name goes, and the sentinel
    // stays.
    reopened.DeleteKey("'; DROP TABLE save; --");
    EXPECT_FALSE(reopened.HasKey("'; DROP TABLE save; --"));
    EXPECT_EQ(reopened.Load("sentinel", 0), 42);
}

TEST(SaveStore, BatchCommitsEveryKeyInOneTransaction)
{
    ScratchDir dir;
    const std::string path = dir.File("save.db");
    SaveStore store(path);
    RawDb other(path);
    std::string seenMidway;
    store.Batch(
        [&]
        {
            for (int i = 0; i < 100; ++i)
                store.Save("RankPlayer" + std::to_string(i), i * 10);
            // A second connection sees only committed rows, so it still counts 0 while the store
            // itself already reads its hundred new values.
            seenMidway = other.Query("SELECT count(*) FROM save");
            EXPECT_EQ(store.Load("RankPlayer99", 0), 990) << "the batch reads its own writes";
        });
    EXPECT_EQ(seenMidway, "0") << "keys were committed before the batch ended";
    EXPECT_EQ(other.Query("SELECT count(*) FROM save"), "100");
}

TEST(SaveStore, BatchRollsBackEverythingOnException)
{
    ScratchDir dir;
    const std::string path = dir.File("save.db");
    {
        SaveStore store(path);
        store.Save("Coin", 10);
        // Overwrites a key, adds one and deletes the first again, so the rollback has to undo all
        // three kinds of change. The exception must also reach the caller, who needs to know that
        // nothing was kept.
        EXPECT_THROW(store.Batch(
                         [&]
                         {
                             store.Save("Coin", 99);
                             store.Save("TutDone", true);
                             store.DeleteKey("Coin");
                             throw std::runtime_error("purchase failed");
                         }),
                     std::runtime_error);
        EXPECT_FALSE(store.InBatch());
        EXPECT_EQ(store.Load("Coin", 0), 10);
        EXPECT_FALSE(store.HasKey("TutDone"));
        store.Save("Login", 3); // the store is still usable and commits on its own again
    }
    SaveStore reopened(path);
    EXPECT_EQ(reopened.Load("Coin", 0), 10);
    EXPECT_FALSE(reopened.HasKey("TutDone"));
    EXPECT_EQ(reopened.Load("Login", 0), 3);
}

TEST(SaveStore, NestedBatchesFoldIntoTheOuterOne)
{
    ScratchDir dir;
    const std::string path = dir.File("save.db");
    SaveStore store(path);
    RawDb other(path);

    // An inner batch that completes is committed only with the outer one.
    EXPECT_THROW(store.Batch(
                     [&]
                     {
                         // The inner batch ends without an error, yet the other connection still
                         // counts no rows. Its write depends on the outer batch, which then throws
                         // and takes it along.
                         store.Batch([&] { store.Save("inner", 1); });
                         EXPECT_EQ(other.Query("SELECT count(*) FROM save"), "0");
                         throw std::runtime_error("outer fails");
                     }),
                 std::runtime_error);
    EXPECT_FALSE(store.HasKey("inner"));

    // An inner batch that throws undoes only itself when the outer one carries on.
    store.Batch(
        [&]
        {
            store.Save("before", 1);
            // The exception is caught inside the outer batch, which therefore carries on. Only
            // what the inner batch wrote may be undone, and the writes before and after it are
            // kept.
            try
            {
                store.Batch(
                    [&]
                    {
                        store.Save("doomed", 1);
                        throw std::runtime_error("inner fails");
                    });
            }
            catch (const std::runtime_error&)
            {
            }
            store.Save("after", 1);
        });
    // The inner query sorts the keys before they are joined, so the result can be compared as one
    // string. The missing "doomed" shows that the inner batch left nothing behind.
    EXPECT_EQ(other.Query("SELECT group_concat(key, ',') FROM (SELECT key FROM save ORDER BY key)"),
              "after,before");
}

TEST(SaveStore, WritesWaitInOrderWhileAnotherProgramHoldsTheLockAndNoneIsDropped)
{
    ScratchDir dir;
    const std::string path = dir.File("save.db");
    // With a timeout of 1 ms a blocked write gives up almost at once, so the many writes below do
    // not each wait for the lock.
    SaveStore store(path, /*busyTimeoutMs=*/1);
    RawDb other(path);
    store.Save("Coin", 1);
    store.Save("Gone", 1);

    LogCapture log;
    // BEGIN IMMEDIATE takes the write lock without changing anything. Under write-ahead logging
    // reading stays possible meanwhile, so the file can still be queried.
    ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE")); // another process holds the write lock
    store.Batch(
        [&]
        {
            store.Save("Coin", 2);             // busy: the batch waits whole
            ASSERT_TRUE(other.Exec("COMMIT")); // the lock goes away mid-batch
            store.Save("TutDone", true);       // must not land before the first
            EXPECT_EQ(store.Load("Coin", 0), 2) << "a batch sees its own writes";
        });
    ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
    // Forty-eight saves of one key while the file is locked; the newest value, 50, is the one that
    // has to be read back and later written.
    for (int i = 3; i <= 50; ++i)
        store.Save("Coin", i);
    store.DeleteKey("Gone");
    store.Save("Name", std::string("cat"));
    store.Save("Pos", Vec3{1.5f, -2.0f, 0.0f});

    // Nothing reached the file, everything reads back at once.
    EXPECT_TRUE(store.HasPendingWrites());
    // The file still has the very first value. The batch is waiting too, although the lock was
    // gone before it ended, because it met the lock with its first write.
    EXPECT_EQ(other.Query("SELECT value FROM save WHERE key = 'Coin'"), "1");
    EXPECT_EQ(store.Load("Coin", 0), 50);
    EXPECT_TRUE(store.Load("TutDone", false));
    // A waiting delete has to hide the row that is still in the file.
    EXPECT_FALSE(store.HasKey("Gone"));
    EXPECT_EQ(store.Load("Name", std::string()), "cat");
    EXPECT_EQ(store.Load("Pos", Vec3{}), (Vec3{1.5f, -2.0f, 0.0f}));
    EXPECT_EQ(log.Count(LogLevel::Warning, "locked by another program"), 1) << "said once, not per write";
    EXPECT_TRUE(log.Lines(LogLevel::Error).empty()) << "a busy file is no error: nothing was lost";

    // A failed retry must keep the waiting writes, since the next call after the lock is gone has
    // to land them.
    EXPECT_FALSE(store.RetryPending()) << "still locked";
    ASSERT_TRUE(other.Exec("COMMIT"));
    EXPECT_TRUE(store.RetryPending());
    EXPECT_FALSE(store.HasPendingWrites());
    EXPECT_EQ(other.Query("SELECT value FROM save WHERE key = 'Coin'"), "50");
    EXPECT_EQ(other.Query("SELECT value FROM save WHERE key = 'TutDone'"), "1");
    EXPECT_EQ(other.Query("SELECT count(*) FROM save WHERE key = 'Gone'"), "0");
    // With nothing waiting, a save reaches the file by itself again, with no retry in between.
    store.Save("Coin", 51);
    EXPECT_EQ(other.Query("SELECT value FROM save WHERE key = 'Coin'"), "51") << "direct again";
}

// A full disk: what the player buys or earns meanwhile waits in memory, newest value per key, and
// reaches the file whole by whichever comes first once there is space again.
TEST(SaveStore, WritesTheDiskRefusesWaitAndLandOnceThereIsSpace)
{
    struct Case
    {
        const char* name;
        // The one call that has to carry the waiting writes into the file. It runs after space is
        // back and is followed directly by the check that nothing waits any more.
        std::function<void(SaveStore&)> land;
    };
    const Case kCases[] = {
        {"the next save", [](SaveStore& s) { s.Save("Late", 1); }},
        {"the next batch", [](SaveStore& s) { s.Batch([&] { s.Save("Late", 1); }); }},
        {"a retry", [](SaveStore& s) { EXPECT_TRUE(s.RetryPending()); }},
        {"closing", [](SaveStore& s) { s.Close(); }},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        test::FullDiskVfs disk; // first: the store opens through it
        ScratchDir dir;
        const std::string path = dir.File("save.db");
        LogCapture log;
        {
            SaveStore store(path);
            store.Save("Coin", 100);
            store.Save("Gone", 1);
            disk.SetFull(true);
            // Price and goods are saved in one batch, so the file may later hold both or neither.
            store.Batch( // a purchase
                [&]
                {
                    store.Save("Coin", 60);
                    store.Save("BGOwner3", true);
                });
            for (int i = 61; i <= 90; ++i) // coins won meanwhile
                store.Save("Coin", i);
            store.DeleteKey("Gone");
            store.Batch(
                [&]
                {
                    store.Save("Name", std::string("cat"));
                    store.Save("Coin", 95);
                });
            EXPECT_GT(disk.RefusedWrites(), 30) << "each save tries the file again";
            EXPECT_TRUE(store.PendingForFailure());
            // The four are Coin, BGOwner3, Gone and Name. The waiting delete of Gone takes an
            // entry like a save does, while the many coin values share one.
            EXPECT_EQ(store.PendingWriteCount(), 4u) << "one per key, not one per save";
            // The game reads on with what it earned; the file keeps its last good state.
            EXPECT_EQ(store.Load("Coin", 0), 95);
            EXPECT_TRUE(store.Load("BGOwner3", false));
            EXPECT_FALSE(store.HasKey("Gone"));
            EXPECT_EQ(store.Load("Name", std::string()), "cat");
            {
                // The second connection has a scope of its own, so it is closed again before the
                // writes land and cannot get in their way.
                RawDb other(path);
                EXPECT_EQ(other.Query("SELECT value FROM save WHERE key = 'Coin'"), "100");
                // Coin and Gone, the two rows written while there was space. The delete of Gone
                // has not reached the file yet.
                EXPECT_EQ(other.Query("SELECT count(*) FROM save"), "2");
            }
            // The empty text matches any line, so this counts every error logged since the store
            // was opened.
            EXPECT_EQ(log.Count(LogLevel::Error, ""), 1) << log.Text();

            disk.SetFull(false);
            c.land(store);
            EXPECT_FALSE(store.HasPendingWrites());
        }
        EXPECT_TRUE(log.Has(LogLevel::Warning, {path, "work again"})) << log.Text();
        EXPECT_EQ(log.Count(LogLevel::Error, ""), 1) << log.Text();
        EXPECT_EQ(RawDb(path).Query("PRAGMA integrity_check"), "ok");
        // Opened after the first store is gone, so all four outcomes are read from the file and
        // not from what was waiting in memory.
        SaveStore reopened(path);
        EXPECT_EQ(reopened.Load("Coin", 0), 95);
        EXPECT_TRUE(reopened.Load("BGOwner3", false));
        EXPECT_FALSE(reopened.HasKey("Gone"));
        EXPECT_EQ(reopened.Load("Name", std::string()), "cat");
    }
}

TEST(SaveStore, AStoreKeptToItsProcessKeepsItsValuesAndKeepsOthersOut)
{
    ScratchDir dir;
    const std::string path = dir.File("save.db");
    {
        SaveStore store(path, /*busyTimeoutMs=*/1);
        store.Save("Coin", 5);
        // From here on the store may answer from memory, which is only correct while no other
        // process can change the file. That is why the second connection below has to be refused.
        store.KeepToThisProcess();
        EXPECT_EQ(store.Load("Coin", 0), 5);
        store.Save("Coin", 6);
        store.Save("Name", std::string("cat"));
        // Declared after the store and so destroyed before it: this connection is gone by the time
        // the store closes the file.
        RawDb other(path);
        // rfind with position 0 can match only at the start, so this asks whether the answer
        // begins with the error text.
        EXPECT_EQ(other.Query("SELECT value FROM save WHERE key = 'Coin'").rfind("<error", 0), 0u)
            << "another process cannot read it";
        EXPECT_EQ(store.Load("Coin", 0), 6);
        store.Save("Coin", 7);
        EXPECT_FALSE(store.HasPendingWrites()) << "its own writes never wait";

        // The values it keeps in memory follow every write, delete and rolled-back batch.
        EXPECT_FALSE(store.Load("TutDone", false)); // absent, and kept as absent
        store.Save("TutDone", true);
        EXPECT_TRUE(store.Load("TutDone", false));
        store.DeleteKey("TutDone");
        EXPECT_FALSE(store.Load("TutDone", false));
        EXPECT_EQ(store.Load("Big", std::int64_t{0}), 0);
        // Zero was read for the missing key just before, so the save has to replace the remembered
        // absence. The value, 2 to the power 40, does not fit 32 bits and would change if it were
        // kept as an int.
        store.Save("Big", std::int64_t{1} << 40);
        EXPECT_EQ(store.Load("Big", std::int64_t{0}), std::int64_t{1} << 40);
        EXPECT_THROW(store.Batch(
                         [&]
                         {
                             // The batch replaces the remembered 7 with 99. When it rolls back,
                             // the memory has to follow the file back to 7, or later reads would
                             // show a value that was never kept.
                             store.Save("Coin", 99);
                             EXPECT_EQ(store.Load("Coin", 0), 99) << "a batch sees its own writes";
                             throw std::runtime_error("stop");
                         }),
                     std::runtime_error);
        EXPECT_EQ(store.Load("Coin", 0), 7) << "the batch rolled back";
        LogCapture log;
        EXPECT_FALSE(store.Load("Coin", false)) << "an int read as a flag is still the default";
        EXPECT_TRUE(log.Has(LogLevel::Warning, {"\"Coin\"", "int32"}));
        EXPECT_EQ(store.Load("Coin", 0), 7);
    }
    // Closed, the file is an ordinary save again with everything in it.
    SaveStore again(path);
    EXPECT_EQ(again.Load("Coin", 0), 7);
    EXPECT_EQ(again.Load("Name", std::string()), "cat");
    EXPECT_FALSE(again.HasKey("TutDone"));
    RawDb other(path);
    // Coin, Name and Big. TutDone was deleted and the save of 99 rolled back, so neither adds a
    // row.
    EXPECT_EQ(other.Query("SELECT count(*) FROM save"), "3");
}

TEST(SaveStore, WritesStillWaitingAtCloseAreTriedOnceMore)
{
    ScratchDir dir;
    const std::string path = dir.File("save.db");
    {
        SaveStore store(path, /*busyTimeoutMs=*/1);
        RawDb other(path);
        ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
        store.Save("Coin", 7);
        // The lock is released, but no further save or retry follows, so only closing the store
        // can bring the 7 into the file.
        ASSERT_TRUE(other.Exec("COMMIT"));
    }
    SaveStore reopened(path);
    EXPECT_EQ(reopened.Load("Coin", 0), 7);
}

// The start's writes wait for no disk until the first frame is out; then, or at the first
// checkpoint or close before it, the file syncs as usual again and the checkpoint puts them on it.
TEST(StoreSystem, SyncsAreHeldOnlyUntilTheFirstFrameIsOut)
{
    ScratchDir dir;
    {
        StoreSystem store(dir.Path());
        store.Saves().Save("CountOpenGame", 1);
        EXPECT_TRUE(store.Saves().HoldingSyncs());
        // Ending one frame is the usual way out of the held state; the checkpoint and the close
        // below are the other two.
        store.OnEndFrame();
        EXPECT_FALSE(store.Saves().HoldingSyncs()) << "the first frame is out";
        // Held again by hand, so that the checkpoint is tested as a way out separately from the
        // first frame.
        store.Saves().HoldSyncs();
        store.Saves().Checkpoint(CheckpointMode::Passive);
        EXPECT_FALSE(store.Saves().HoldingSyncs()) << "a checkpoint syncs";
        store.Saves().HoldSyncs();
        store.Saves().KeepToThisProcess();
        // Saved while syncs are held and with no frame or checkpoint to follow, so the close alone
        // has to put it into the file.
        store.Saves().Save("CountOpenGame", 2);
    }
    SaveStore again(dir.File("save.db"));
    EXPECT_EQ(again.Load("CountOpenGame", 0), 2);
    EXPECT_FALSE(again.HoldingSyncs()) << "only the game's start holds them";
}

TEST(StoreSystem, ASecondRunningCopyIsDetectedAndTold)
{
    ScratchDir dir;
    StoreSystem first(dir.Path());
    EXPECT_FALSE(first.SecondCopy());
    LogCapture log;
    // Opens the same directory while the first store is still alive, which is how a second copy of
    // the game would meet it.
    StoreSystem second(dir.Path());
    EXPECT_TRUE(second.SecondCopy());
    EXPECT_TRUE(log.Has(LogLevel::Warning, {"another copy", dir.Path()}));

    // The first copy keeps the flags and integers it reads; the second, which does not hold the
    // lock, must still see what the first writes.
    first.Saves().Save("Coin", 5);
    EXPECT_EQ(second.Saves().Load("Coin", 0), 5);
    // This read gives the first copy a value to keep, so the check after the next save shows that
    // writing replaces it.
    EXPECT_EQ(first.Saves().Load("Coin", 0), 5);
    first.Saves().Save("Coin", 6);
    EXPECT_EQ(first.Saves().Load("Coin", 0), 6) << "a write drops what was kept";
    EXPECT_EQ(second.Saves().Load("Coin", 0), 6) << "the second copy keeps nothing";
}

// ---------------------------------------------------------------------------------------------
// SettingsStore

TEST(SettingsStore, WritesAreSeenAtOnceAndKeptOnlyAfterFlush)
{
    ScratchDir dir;
    const std::string path = dir.File("settings.db");
    {
        SettingsStore settings(path);
        EXPECT_EQ(settings.GetString("TimeShutdown"), "");
        EXPECT_EQ(settings.GetString("TimeShutdown", "never"), "never");
        EXPECT_EQ(settings.GetInt("LastDayLog"), 0);
        EXPECT_EQ(settings.GetInt("NativeAdsBannerView_IsUserOrganic", 1), 1);

        settings.SetInt("LastDayLog", 23);
        settings.SetString("TimeShutdown", "12/23/2026 09:45:01");
        EXPECT_EQ(settings.GetInt("LastDayLog"), 23);
        EXPECT_EQ(settings.GetString("TimeShutdown"), "12/23/2026 09:45:01");
        EXPECT_TRUE(settings.HasKey("LastDayLog"));
        // The scope ends without a flush, so both settings must be gone when the file is opened
        // again.
        EXPECT_TRUE(settings.HasPendingWrites());
    }
    {
        SettingsStore settings(path);
        EXPECT_FALSE(settings.HasKey("LastDayLog")) << "an unflushed write reached the file";
        EXPECT_FALSE(settings.HasKey("TimeShutdown"));

        settings.SetInt("LastDayLog", 24);
        settings.SetString("TimeShutdown", "later");
        settings.SetInt("RateManager_IsRated", 1);
        EXPECT_TRUE(settings.Flush());
        EXPECT_FALSE(settings.HasPendingWrites());
        // Read back at once it would be gone, but without a flush the file keeps the older value;
        // the next block expects "later" again.
        settings.DeleteKey("TimeShutdown"); // deleted, but not flushed
    }
    {
        SettingsStore settings(path);
        EXPECT_EQ(settings.GetInt("LastDayLog"), 24);
        EXPECT_EQ(settings.GetString("TimeShutdown"), "later");
        settings.DeleteKey("TimeShutdown");
        settings.DeleteKey("RateManager_IsRated");
        EXPECT_FALSE(settings.HasKey("TimeShutdown"));
        // The same delete as before, this time flushed, together with the delete of a second key.
        // The untouched LastDayLog has to survive it.
        settings.Flush();
    }
    SettingsStore settings(path);
    EXPECT_EQ(settings.GetInt("LastDayLog"), 24);
    EXPECT_FALSE(settings.HasKey("TimeShutdown"));
    EXPECT_FALSE(settings.HasKey("RateManager_IsRated"));
}

TEST(SettingsStore, IntegerAndStringDoNotMix)
{
    SettingsStore settings(":memory:");
    settings.SetInt("sdkKey", 5);
    settings.SetString("name", "7");
    LogCapture log;
    // Neither direction converts: the integer 5 does not turn into "5" and the string "7" does not
    // turn into 7. Both reads give the caller's default and log the key.
    EXPECT_EQ(settings.GetString("sdkKey", "fallback"), "fallback");
    EXPECT_EQ(settings.GetInt("name", -1), -1);
    EXPECT_TRUE(log.Has(LogLevel::Warning, {"\"sdkKey\""}));
    EXPECT_TRUE(log.Has(LogLevel::Warning, {"\"name\""}));
    for (const std::string& line : log.Lines(LogLevel::Warning))
        EXPECT_EQ(line.find("\"7\""), std::string::npos) << "a setting's value was logged: " << line;
    // Writing is free to change the type of a key; only a read of the wrong type is turned away.
    settings.SetString("sdkKey", "abc");
    EXPECT_EQ(settings.GetString("sdkKey"), "abc");
}

TEST(SettingsStore, FailedFlushKeepsWritesForTheNextOne)
{
    ScratchDir dir;
    const std::string path = dir.File("settings.db");
    // The short timeout lets the flush below fail soon after it meets the lock instead of holding
    // up the test.
    SettingsStore settings(path, /*busyTimeoutMs=*/20);
    RawDb other(path);
    settings.SetInt("a", 1);
    settings.SetInt("b", 2);

    ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
    EXPECT_FALSE(settings.Flush());
    ASSERT_TRUE(other.Exec("COMMIT"));
    EXPECT_TRUE(settings.HasPendingWrites());
    EXPECT_EQ(other.Query("SELECT count(*) FROM settings"), "0");

    // Nothing is set again in between, so both rows come from the writes that the failed flush
    // kept. The count of 0 before shows that the failure had not written half of them.
    EXPECT_TRUE(settings.Flush());
    EXPECT_EQ(other.Query("SELECT count(*) FROM settings"), "2");
}

// ---------------------------------------------------------------------------------------------
// Damaged and unusable files

// A real store file with enough rows to span many pages, closed cleanly.
std::string MakeRealSaveFile(const std::string& path)
{
    {
        // The store closes at the end of this scope, before the bytes are read, so the rows are in
        // the main file and not in a log beside it.
        SaveStore store(path);
        store.Batch(
            [&]
            {
                // 400 values of 150 characters are 60,000 bytes, well above the 8 pages of 4096
                // bytes that the damage cases ask for.
                for (int i = 0; i < 400; ++i)
                    store.Save("key" + std::to_string(i), std::string(150, char('a' + i % 26)));
            });
    }
    return ReadBytes(path);
}

TEST(StoreRecovery, DamagedFileIsMovedAsideWithItsLogsAndAFreshStoreStarts)
{
    struct Damage
    {
        const char* name;
        std::function<void(const std::string& path)> make;
    };
    const std::vector<Damage> damages = {
        {"random bytes",
         [](const std::string& path)
         {
             // A fixed seed gives the same bytes in every run, so a failure can be repeated.
             std::mt19937 random(7);
             std::string bytes(64 * 1024, '\0');
             for (char& c : bytes)
                 c = static_cast<char>(random());
             WriteBytes(path, bytes);
         }},
        {"truncated database",
         [](const std::string& path)
         {
             std::string bytes = MakeRealSaveFile(path);
             // Makes sure there is enough file to damage. A failing assert leaves only this
             // lambda, and the test then goes on with the undamaged file.
             ASSERT_GT(bytes.size(), 8 * 4096u);
             // Keeps half of the file plus 100 bytes, so the header survives while pages it counts
             // on are missing.
             WriteBytes(path, bytes.substr(0, bytes.size() / 2 + 100));
         }},
        {"corrupted page",
         [](const std::string& path)
         {
             std::string bytes = MakeRealSaveFile(path);
             ASSERT_GT(bytes.size(), 8 * 4096u);
             // The b-tree header and cell pointers of the table's root page: structure, not payload.
             for (size_t i = 4096; i < 4096 + 64; ++i)
                 bytes[i] = 0x5A;
             WriteBytes(path, bytes);
         }},
        {"another program's database",
         [](const std::string& path)
         {
             // A sound database whose tables have the expected names but other columns, so neither
             // the file check nor the table names alone can tell that it is foreign.
             RawDb other(path);
             other.Exec("CREATE TABLE save(name TEXT, score INTEGER); CREATE TABLE settings(id INTEGER);");
         }},
    };
    using Opener = std::function<std::pair<bool, std::string>(const std::string& path)>; // reset, aside
    struct Kind
    {
        const char* name;
        // Opens the store, writes one value and returns copies of the two answers, since the store
        // is closed when the call ends.
        Opener open;
        // Opens the file a second time: the replacement must count as an ordinary store now and
        // still hold the value that open wrote.
        std::function<void(const std::string& path)> useAndCheck;
    };
    const std::vector<Kind> kinds = {
        {"save store",
         [](const std::string& path)
         {
             SaveStore store(path);
             store.Save("Coin", 5);
             return std::make_pair(store.WasReset(), store.MovedAsidePath());
         },
         [](const std::string& path)
         {
             SaveStore store(path);
             EXPECT_FALSE(store.WasReset());
             EXPECT_EQ(store.Load("Coin", 0), 5);
         }},
        {"settings store",
         [](const std::string& path)
         {
             SettingsStore settings(path);
             settings.SetInt("LastDayLog", 5);
             settings.Flush();
             return std::make_pair(settings.WasReset(), settings.MovedAsidePath());
         },
         [](const std::string& path)
         {
             SettingsStore settings(path);
             EXPECT_FALSE(settings.WasReset());
             EXPECT_EQ(settings.GetInt("LastDayLog"), 5);
         }},
    };

    // Both stores go through all four kinds of damage, eight combinations, each in a directory of
    // its own.
    for (const Kind& kind : kinds)
        for (const Damage& damage : damages)
        {
            SCOPED_TRACE(std::string(kind.name) + ": " + damage.name);
            ScratchDir dir;
            const std::string path = dir.File("store.db");
            damage.make(path);
            // Taken before the store touches the file, so the copy moved aside can be compared
            // with it byte for byte.
            const std::string damaged = ReadBytes(path);
            // Planted logs that do not belong to the new database. They have to move along with
            // the damaged file, or SQLite would find them beside the fresh one.
            WriteBytes(path + "-wal", "leftover log");
            WriteBytes(path + "-shm", "leftover index");

            LogCapture log;
            auto [reset, aside] = kind.open(path);
            EXPECT_TRUE(reset);
            // Only the beginning of the name is fixed, so the test checks that part. It is an
            // assert because the following lines read files by this name.
            ASSERT_EQ(aside.rfind(path + ".corrupt-", 0), 0u) << aside;
            EXPECT_EQ(ReadBytes(aside), damaged) << "the damaged file was not kept as found";
            EXPECT_EQ(ReadBytes(aside + "-wal"), "leftover log");
            EXPECT_TRUE(fs::exists(aside + "-shm"));
            EXPECT_TRUE(log.Has(LogLevel::Warning, {path, aside}));
            kind.useAndCheck(path);
        }
}

TEST(StoreRecovery, SecondResetInTheSameSecondDoesNotOverwriteTheFirst)
{
    ScratchDir dir;
    const std::string path = dir.File("save.db");
    WriteBytes(path, std::string(5000, 'A'));
    // The temporary store opens, moves the file aside and closes within this one statement, so the
    // file is free to be overwritten on the next line.
    std::string first = SaveStore(path).MovedAsidePath();
    WriteBytes(path, std::string(5000, 'B'));
    std::string second = SaveStore(path).MovedAsidePath();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(ReadBytes(first), std::string(5000, 'A'));
    EXPECT_EQ(ReadBytes(second), std::string(5000, 'B'));
}

TEST(StoreRecovery, WritesThatKeepFailingAreLoggedOnceAndTheirRecoveryToo)
{
    ScratchDir dir;
    const std::string path = dir.File("save.db");
    SaveStore store(path);
    store.Save("Coin", 1);
    // A full disk: no file of this process may grow (restored below; the hard limit stays).
    auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit drops to 0. The hard limit keeps its value, because a process without
    // privileges could not raise it again afterwards.
    rlimit full{0, saved.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &full);

    LogCapture log;
    // Thirty failing saves, the number that the recovery message has to name further down.
    for (int i = 0; i < 30; ++i)
        store.Save("Coin", 2 + i);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and signal are restored before the expectations run, since the limit holds for any
    // file this process writes, including redirected test output.
    std::signal(SIGXFSZ, previousSignal);
    EXPECT_EQ(log.Count(LogLevel::Error, ""), 1) << log.Text();
    EXPECT_TRUE(log.Has(LogLevel::Error, {path, "save \"Coin\" failed"}));

    log.Clear();
    // The first save after space is back succeeds and ends the run of failures, which is when the
    // count is logged.
    store.Save("Coin", 99);
    EXPECT_TRUE(log.Has(LogLevel::Warning, {path, "work again after 30 failures"})) << log.Text();
    EXPECT_EQ(store.Load("Coin", 0), 99);
}

TEST(StoreRecovery, UnusableLocationRunsInMemory)
{
    ScratchDir dir;
    WriteBytes(dir.File("plainfile"), "x");
    const std::string blocked = dir.File("plainfile/catjar"); // a directory can never be made here

    LogCapture log;
    SaveStore store(blocked + "/save.db");
    SettingsStore settings(blocked + "/settings.db");
    EXPECT_TRUE(store.InMemory());
    EXPECT_TRUE(settings.InMemory());
    // There was no file to move aside, so this is not a reset; the two conditions are reported
    // separately.
    EXPECT_FALSE(store.WasReset());
    EXPECT_TRUE(log.Has(LogLevel::Error, {"in-memory", "save.db"}));
    EXPECT_TRUE(log.Has(LogLevel::Error, {"in-memory", "settings.db"}));

    // The game goes on for this run.
    store.Batch([&] { store.Save("Coin", 30); });
    EXPECT_EQ(store.Load("Coin", 0), 30);
    settings.SetInt("LastDayLog", 2);
    // A flush succeeds in memory too, so callers need no separate path when the location cannot be
    // used.
    EXPECT_TRUE(settings.Flush());
    EXPECT_EQ(settings.GetInt("LastDayLog"), 2);

    StoreSystem system(blocked);
    EXPECT_TRUE(system.AnyInMemory());
}

// ---------------------------------------------------------------------------------------------
// Crash safety

// Reads one acknowledged counter value; false at end of stream.
bool ReadAck(int fd, std::int64_t* value)
{
    size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(value);
    // A read from a pipe may return fewer bytes than asked for, so the loop collects until the
    // value is complete.
    while (got < sizeof *value)
    {
        ssize_t n = ::read(fd, bytes + got, sizeof *value - got);
        // Zero means that the writer's end is closed, less than zero an error. A value cut off
        // halfway may leave bytes in the target, so callers use it only when the result is true.
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

TEST(StoreCrash, KillDuringSaveLoopKeepsEveryAcknowledgedSave)
{
    ScratchDir dir;
    const std::string path = dir.File("save.db");
    // Lives outside the loop, because every round goes on counting from the file that the killed
    // writer before it left.
    std::int64_t lastAck = 0;
    for (int round = 0; round < 4; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            ::close(fds[0]);
            // Opened in the child after the fork, since a SQLite connection must not be carried
            // across one.
            SaveStore store(path);
            std::int64_t counter = store.Load("counter", std::int64_t{0});
            for (;;)
            {
                ++counter;
                // The counter is committed first, then the pair, and only then is the value sent.
                // A number that reaches the parent therefore stands for two finished commits.
                store.Save("counter", counter);
                store.Batch(
                    [&]
                    {
                        store.Save("pairA", counter);
                        store.Save("pairB", counter);
                    });
                // Ends with _exit, so the child does not run the exit handlers it shares with the
                // test program.
                if (::write(fds[1], &counter, sizeof counter) != sizeof counter) ::_exit(1);
            }
        }
        ::close(fds[1]);
        // 300, 750, 1200 and 1650 acknowledgements for the four rounds. They come to 3900, which
        // is why more than 1000 can be asked for at the end.
        const int acksBeforeKill = 300 + 450 * round; // a different point in the loop each round
        std::int64_t value = 0;
        for (int i = 0; i < acksBeforeKill && ReadAck(fds[0], &value); ++i)
            lastAck = value;
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // If the child had stopped by itself, the file would have been left in peace and the round
        // would prove nothing about a kill.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself";
        // The pipe keeps what was sent before the kill. This loop ends only because the parent
        // closed its own writing end earlier; otherwise the read would wait for ever.
        while (ReadAck(fds[0], &value)) // acknowledged before the kill, still in the pipe
            lastAck = value;
        ::close(fds[0]);

        {
            RawDb raw(path);
            EXPECT_EQ(raw.Query("PRAGMA integrity_check"), "ok");
        }
        SaveStore store(path);
        EXPECT_FALSE(store.WasReset());
        std::int64_t stored = store.Load("counter", std::int64_t{-1});
        EXPECT_GE(stored, lastAck);
        // The child may have committed the next counter and died before sending it, so one more
        // than the last acknowledged value is allowed.
        EXPECT_LE(stored, lastAck + 1) << "more than the one save in flight";
        // The two reads have different defaults, so if both keys were missing they would compare
        // as -1 and -2 and fail.
        EXPECT_EQ(store.Load("pairA", std::int64_t{-1}), store.Load("pairB", std::int64_t{-2}))
            << "half a batch survived the kill";
    }
    EXPECT_GT(lastAck, 1000);
}

TEST(StoreCrash, ACrashWhileTheDiskIsFullKeepsTheLastGoodState)
{
    ScratchDir dir;
    const std::string path = dir.File("save.db");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Created in the child, so only that process meets the full disk, and the parent opens the
        // file normally afterwards. It comes before the store, which opens through it.
        test::FullDiskVfs disk;
        SaveStore store(path);
        store.Save("Coin", 100);
        disk.SetFull(true);
        store.Batch(
            [&]
            {
                store.Save("Coin", 60);
                store.Save("BGOwner3", true);
            });
        // These saves, like the purchase before them, wait only in the child's memory. The kill
        // runs no destructor, so the last try at closing does not happen and they are lost on
        // purpose.
        for (int i = 61; i <= 90; ++i)
            store.Save("Coin", i);
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself";
    EXPECT_EQ(RawDb(path).Query("PRAGMA integrity_check"), "ok");
    SaveStore store(path);
    EXPECT_FALSE(store.WasReset());
    // 100 is the last value saved while there was space. Finding 60 without BGOwner3, or the other
    // way round, would mean that a batch had been split.
    EXPECT_EQ(store.Load("Coin", 0), 100);
    EXPECT_FALSE(store.HasKey("BGOwner3")) << "half a purchase";
}

// ---------------------------------------------------------------------------------------------
// StoreSystem

TEST(StoreSystem, CreatesPrivateDirAndServesTheGlobalAccessors)
{
    ScratchDir dir;
    // Neither of the two directory levels exists yet, so the store system has to create both.
    const std::string storeDir = dir.File("nested/catjar");
    {
        StoreSystem system(storeDir);
        EXPECT_EQ(StoreSystem::Current(), &system);
        // Compares addresses: the global accessors must lead to the stores of this system and not
        // to others with the same content.
        EXPECT_EQ(&platform::Saves(), &system.Saves());
        EXPECT_EQ(&platform::Settings(), &system.Settings());
        EXPECT_EQ(system.Saves().Path(), storeDir + "/save.db");
        EXPECT_EQ(system.Settings().Path(), storeDir + "/settings.db");
        EXPECT_FALSE(system.AnyReset());
        EXPECT_FALSE(system.AnyInMemory());
        platform::Saves().Save("Coin", 9);
    }
    // The system cleared the global pointer as it was destroyed, so nothing can reach the closed
    // stores through it.
    EXPECT_EQ(StoreSystem::Current(), nullptr);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(storeDir.c_str(), &info), 0);
    // The mask keeps only the permission bits, since st_mode also holds the file type. 0700 leaves
    // the directory to its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(SaveStore(storeDir + "/save.db").Load("Coin", 0), 9);
}

// What a file holds without its -wal: what survives if the log were lost, and what a
// checkpoint has copied.
std::string MainFileOnly(const std::string& path, const std::string& copyPath, const std::string& sql)
{
    // The copy gets another name, so SQLite finds no log beside it and sees only what is in the
    // main file. The original is just read and stays as it was.
    WriteBytes(copyPath, ReadBytes(path));
    RawDb raw(copyPath);
    return raw.Query(sql);
}

TEST(StoreSystem, SafeMomentsFlushSettingsAndEmptyTheLogs)
{
    struct Moment
    {
        const char* name;
        // Calls the one handler under test. Each moment gets a fresh directory and system, so none
        // profits from a checkpoint made by another.
        std::function<void(StoreSystem&)> run;
    };
    const std::vector<Moment> moments = {
        {"pause", [](StoreSystem& s) { s.OnAppPause(true); }},
        {"quit", [](StoreSystem& s) { s.OnAppQuit(); }},
        {"shutdown", [](StoreSystem& s) { s.OnShutdown(); }},
    };
    for (const Moment& moment : moments)
    {
        SCOPED_TRACE(moment.name);
        ScratchDir dir;
        StoreSystem system(dir.Path());
        const std::string save = dir.File("save.db");
        system.Saves().Save("Coin", 1);
        // Brings the first save into the main file, which gives the later comparisons a known
        // start of one row.
        system.Saves().Checkpoint(CheckpointMode::Truncate);
        ASSERT_EQ(MainFileOnly(save, dir.File("copy.db"), "SELECT count(*) FROM save"), "1");
        // More single commits than SQLite's default auto-checkpoint threshold of 1000 pages.
        for (int i = 0; i < 1100; ++i)
            system.Saves().Save("RankPlayer" + std::to_string(i), i);
        system.Settings().SetString("TimeShutdown", "now");
        EXPECT_EQ(MainFileOnly(save, dir.File("copy.db"), "SELECT count(*) FROM save"), "1")
            << "the store checkpointed by itself in the middle of play";
        // The rows missing from the main file have to be in the log, so it cannot be empty at this
        // point.
        EXPECT_GT(fs::file_size(save + "-wal"), 0u);

        moment.run(system);
        // Closing may remove the log while a checkpoint only empties it, so a missing file counts
        // as 0 bytes.
        EXPECT_EQ(fs::exists(save + "-wal") ? fs::file_size(save + "-wal") : 0u, 0u);
        // The 1100 rank rows and the earlier Coin.
        EXPECT_EQ(MainFileOnly(save, dir.File("copy.db"), "SELECT count(*) FROM save"), "1101");
        EXPECT_EQ(MainFileOnly(dir.File("settings.db"), dir.File("copy.db"),
                               "SELECT value FROM settings WHERE key = 'TimeShutdown'"),
                  "now");
    }
}

// A loaded scene's writes reach the file at the end of its second frame: the first is on screen
// without waiting for the disk, and a run that quits after it syncs only at its quit.
TEST(StoreSystem, ASceneLoadCheckpointsAfterTheScenesSecondFrame)
{
    ScratchDir dir;
    StoreSystem system(dir.Path());
    const std::string save = dir.File("save.db");
    system.Saves().Save("Coin", 1);
    system.Saves().Checkpoint(CheckpointMode::Truncate);
    // Goes to the log only, so the main file still counts one row until the checkpoint after the
    // second frame.
    system.Saves().Save("FirstLoading", false);
    platform::Scene scene("Home", 1);
    system.OnSceneLoaded(scene);
    const char* count = "SELECT count(*) FROM save";
    system.OnEndFrame();
    EXPECT_EQ(MainFileOnly(save, dir.File("copy.db"), count), "1") << "after the first frame";
    system.OnEndFrame();
    EXPECT_EQ(MainFileOnly(save, dir.File("copy.db"), count), "2") << "after the second";
    // A third row, saved with no new scene load. The count staying at 2 after another frame shows
    // that the checkpoint is not repeated at every frame.
    system.Saves().Save("Rank", 3);
    system.OnEndFrame();
    EXPECT_EQ(MainFileOnly(save, dir.File("copy.db"), count), "2") << "once per load";
}

TEST(StoreSystem, WritesAfterShutdownAreDroppedWithAnError)
{
    ScratchDir dir;
    StoreSystem system(dir.Path());
    system.OnShutdown();
    LogCapture log;
    system.Saves().Save("FirstLoading", false);
    // The saved value was false, so getting the default true back shows that the write was dropped
    // and not kept in memory.
    EXPECT_TRUE(system.Saves().Load("FirstLoading", true));
    EXPECT_TRUE(log.Has(LogLevel::Error, {"\"FirstLoading\""}));
}

} // namespace
