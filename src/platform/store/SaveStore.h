// The typed save store: everything the game remembers between runs, each save committed at once.
#pragma once

#include "platform/math/Math.h"
#include "platform/store/SqliteFile.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

struct sqlite3_stmt;

namespace platform
{

// Holds bool, int32_t, int64_t, double, std::string, date-times, Vec3 and enums (as their integer)
// under case-sensitive string keys, each with its type. A value is read back only as the type it was
// saved as: Load<int64_t> of a key saved as int returns the default, so pass literals of the stored
// type (`std::int64_t{0}`, not `0`). An enum reads and writes as int32_t (int64_t when wider), so it
// shares keys with plain integers.
//
// Opening never fails: a damaged file is moved aside (WasReset, MovedAsidePath) and an unusable
// location gives a store that lives in memory only (InMemory). No read fails: an absent, mistyped or
// unreadable value gives the default. Main thread only.
//
// A write never blocks a frame for long: when another process holds the file's write lock past the
// short busy timeout, the write (or the whole batch) waits in memory, in order, and later writes queue
// behind it. Loads see waiting writes at once. RetryPending, called at safe moments, commits the
// queue in one transaction once the lock is free; nothing is dropped for a busy file.
//
// A write the file refuses (a full disk, a directory gone read-only, an I/O error) waits the same
// way, so nothing the player earned is lost while the game runs; each later write then tries the
// whole queue first, so the first write after space is freed lands it. Since the queue commits as
// one transaction, only the newest write of each key is kept in it: a full disk during a long run
// holds one entry per key, not one per save. Only a write that can never land (a value too big) is
// dropped. What still waits at Close is lost, logged.
class SaveStore
{
public:
    using TimePoint = std::chrono::system_clock::time_point;
    static constexpr int kDefaultBusyTimeoutMs = 5;

    // The tag stored beside each value; the numbers are in save files and never change.
    enum class ValueType : int
    {
        Bool = 1,
        Int32 = 2,
        Int64 = 3,
        Double = 4,
        String = 5,
        DateTime = 6,
        Vec3 = 7,
    };

    // Opens or creates the file; ":memory:" makes a store that is never persisted.
    explicit SaveStore(const std::string& path, int busyTimeoutMs = kDefaultBusyTimeoutMs);
    SaveStore(const SaveStore&) = delete;
    SaveStore& operator=(const SaveStore&) = delete;
    ~SaveStore();

    template <class T> T Load(const std::string& key, const T& defaultValue);
    std::string Load(const std::string& key, const char* defaultValue)
    {
        return Load<std::string>(key, defaultValue);
    }

    // Outside a batch the value is committed before Save returns; a failure is logged.
    template <class T> void Save(const std::string& key, const T& value);
    void Save(const std::string& key, const char* value) { Save<std::string>(key, value); }

    bool HasKey(const std::string& key);
    // Every key with the type it holds, in key order (snapshots of the whole store).
    std::vector<std::pair<std::string, ValueType>> Keys();
    void DeleteKey(const std::string& key);

    // Runs `writes` as one transaction: every Save and DeleteKey inside lands, or none does. A write
    // that fails drops the whole batch (logged); an exception rolls the batch back and propagates. A
    // batch inside a batch folds into the outer one. Loads inside see the batch's writes.
    void Batch(const std::function<void()>& writes);
    bool InBatch() const { return m_batchDepth > 0; }

    // Commits the writes waiting for another process's lock, waiting up to busyTimeoutMs (the store's
    // own timeout when negative); true when none is left waiting. Not inside a batch.
    bool RetryPending(int busyTimeoutMs = -1);
    bool HasPendingWrites() const { return !m_pending.empty(); }
    // The waiting writes wait because the file refused one, not for another process's lock.
    bool PendingForFailure() const { return !m_pending.empty() && m_pendingForFailure; }
    size_t PendingWriteCount() const;

    // For a save no other process is to see (a simulated game's scratch save): from the next read
    // on this connection holds the file's lock, so reads take no file locks and commits are not
    // flushed to the disk, and the integers and flags read are kept in memory (the game reads some
    // every frame). Another process can then neither read nor write the file until Close.
    void KeepToThisProcess();
    // For a save this process alone writes (the game holds its save directory's lock): the integers
    // and flags read are kept in memory, each write dropping its key, so the reads the game makes
    // every frame run no statement. A write by another process to a key already read goes unseen.
    void KeepReadsInMemory();

    // From HoldSyncs to EndHoldingSyncs commits wait for no disk. For the start, until the first
    // frame is on screen: the run's first write after the last run's checkpoint would sync the
    // log's header (and its directory, the log being made anew) before the window shows anything.
    // A checkpoint or Close ends the hold first; the checkpoint then puts everything on the disk.
    void HoldSyncs();
    void EndHoldingSyncs();
    bool HoldingSyncs() const { return m_holdingSyncs; }

    // Copies the write-ahead log into the file; call at safe moments (scene loads, pause, quit).
    void Checkpoint(CheckpointMode mode = CheckpointMode::Passive);
    // After Close, loads give defaults and saves are logged and dropped. Not inside a batch.
    void Close();

    bool WasReset() const { return m_file.WasReset(); }
    const std::string& MovedAsidePath() const { return m_file.MovedAsidePath(); }
    bool InMemory() const { return m_file.InMemory(); }
    const std::string& Path() const { return m_file.Path(); }
    // The open connection, for tools that write rows behind the store's back (damaged-file fuzzing).
    sqlite3* Connection() const { return m_file.Db(); }
    // Since the last write that reached the file, every one has failed (FailingForSpace: a full disk).
    bool WritesFailing() const { return m_file.FailureStreak() > 0; }
    bool FailingForSpace() const { return m_file.FailingForSpace(); }

private:
    template <class T>
    static constexpr bool kStorable =
        std::is_enum_v<T> || std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> ||
        std::is_same_v<T, std::int64_t> || std::is_same_v<T, double> || std::is_same_v<T, std::string> ||
        std::is_same_v<T, TimePoint> || std::is_same_v<T, Vec3>;

    template <class E>
    using EnumStorage = std::conditional_t<(sizeof(E) > sizeof(std::int32_t)), std::int64_t, std::int32_t>;

    bool Read(const std::string& key, bool& out);
    bool Read(const std::string& key, std::int32_t& out);
    bool Read(const std::string& key, std::int64_t& out);
    bool Read(const std::string& key, double& out);
    bool Read(const std::string& key, std::string& out);
    bool Read(const std::string& key, TimePoint& out);
    bool Read(const std::string& key, Vec3& out);

    // One write as it waits for the file: an upsert of a typed value, or a delete.
    struct PendingWrite
    {
        std::string key;
        ValueType type = ValueType::Int32;
        bool erase = false;
        std::int64_t integer = 0; // bool, int32, int64, date-time (ns)
        double number = 0.0;
        std::string bytes; // string text, or the Vec3's 12 bytes
    };
    // Applies the write outside the queue; the SQLite result code (SQLITE_DONE on success).
    int Apply(const PendingWrite& w);
    void Submit(PendingWrite w);
    void LogBusyOnce();
    // Queues a transaction behind the waiting ones, dropping the waiting writes of its keys.
    void Enqueue(std::vector<PendingWrite> group, bool forFailure);
    // The newest waiting write of key, or null.
    const PendingWrite* PendingFor(const std::string& key) const;
    static bool IsBusy(int rc);
    // A failure no retry mends (a fault of the call, not of the file or the disk).
    static bool IsLasting(int rc);

    void Write(const std::string& key, bool value);
    void Write(const std::string& key, std::int32_t value);
    void Write(const std::string& key, std::int64_t value);
    void Write(const std::string& key, double value);
    void Write(const std::string& key, const std::string& value);
    void Write(const std::string& key, TimePoint value);
    void Write(const std::string& key, const Vec3& value);

    // The select statement stepped onto the key's row when it holds a `wanted` value; null otherwise,
    // with *absent set when there is no such key.
    sqlite3_stmt* Find(const std::string& key, ValueType wanted, bool* absent = nullptr);
    // Bool, int32 and int64 reads: waiting writes, then the kept values, then the file.
    bool ReadInteger(const std::string& key, ValueType type, std::int64_t* out);
    bool WriteAllowed(const std::string& key);
    // Undoes the innermost batch level and removes its savepoint.
    void UnwindLevel();

    SqliteFile m_file;
    int m_batchDepth = 0;
    bool m_batchFailed = false; // a write inside the current outer batch failed: it rolls back
    int m_droppedWrites = 0;    // writes skipped after the batch failed
    int m_busyTimeoutMs = kDefaultBusyTimeoutMs;
    std::vector<std::vector<PendingWrite>> m_pending; // transactions waiting for the lock, oldest first
    std::vector<PendingWrite> m_batchWrites;          // the current outer batch's writes, in order
    bool m_batchBusy = false;    // the file was busy or refused a write in this batch: it waits whole
    bool m_batchRefused = false; // ... and it was a refusal, not a lock
    bool m_pendingForFailure = false;
    bool m_busyLogged = false;
    // KeepReadsInMemory: integer values as read from the file (present or not); a write drops its key.
    struct KeptValue
    {
        bool present = false;
        ValueType type = ValueType::Int32;
        std::int64_t integer = 0;
    };
    bool m_private = false;
    bool m_keepReads = false;
    bool m_holdingSyncs = false;
    std::unordered_map<std::string, KeptValue> m_kept;
};

template <class T> T SaveStore::Load(const std::string& key, const T& defaultValue)
{
    static_assert(kStorable<T>, "SaveStore holds bool, int32_t, int64_t, double, std::string, "
                                "system_clock::time_point, Vec3 and enums");
    if constexpr (std::is_enum_v<T>)
    {
        using Stored = EnumStorage<T>;
        return static_cast<T>(Load<Stored>(key, static_cast<Stored>(defaultValue)));
    }
    else
    {
        T value{};
        return Read(key, value) ? value : defaultValue;
    }
}

template <class T> void SaveStore::Save(const std::string& key, const T& value)
{
    static_assert(kStorable<T>, "SaveStore holds bool, int32_t, int64_t, double, std::string, "
                                "system_clock::time_point, Vec3 and enums");
    if constexpr (std::is_enum_v<T>)
        Write(key, static_cast<EnumStorage<T>>(value));
    else
        Write(key, value);
}

} // namespace platform
