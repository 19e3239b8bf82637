// The settings store: integers and strings, kept in memory and written to their file on Flush.
#pragma once

#include "platform/store/SqliteFile.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace platform
{

// Every key holds either an integer or a string; reading it as the other type gives the default (and
// a warning). Values can be credentials, so log lines name keys, never values. Writes are seen by
// reads at once and reach the file only on Flush; closing without a flush drops them, as a crash
// would (StoreSystem flushes at pause, quit and shutdown). Opening never fails: see SaveStore.
// Main thread only.
class SettingsStore
{
public:
    static constexpr int kDefaultBusyTimeoutMs = 100; // flushed only at pause, quit and shutdown

    // Opens or creates the file and reads every setting; ":memory:" makes a store never persisted.
    explicit SettingsStore(const std::string& path, int busyTimeoutMs = kDefaultBusyTimeoutMs);
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;
    ~SettingsStore();

    int GetInt(const std::string& key, int defaultValue = 0) const;
    void SetInt(const std::string& key, int value);
    // Empty when absent.
    std::string GetString(const std::string& key) const { return GetString(key, std::string()); }
    std::string GetString(const std::string& key, const std::string& defaultValue) const;
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);

    // Commits every write since the last flush in one transaction. On failure (logged) nothing is
    // committed and the writes stay pending for the next flush; returns false.
    bool Flush();
    bool HasPendingWrites() const { return !m_dirty.empty(); }

    void Checkpoint(CheckpointMode mode = CheckpointMode::Passive) { m_file.Checkpoint(mode); }
    // Closes without flushing; afterwards reads still see the values held in memory.
    void Close() { m_file.Close(); }

    bool WasReset() const { return m_file.WasReset(); }
    const std::string& MovedAsidePath() const { return m_file.MovedAsidePath(); }
    bool InMemory() const { return m_file.InMemory(); }
    const std::string& Path() const { return m_file.Path(); }
    // Since the last write that reached the file, every one has failed (FailingForSpace: a full disk).
    bool WritesFailing() const { return m_file.FailureStreak() > 0; }
    bool FailingForSpace() const { return m_file.FailingForSpace(); }

private:
    using Value = std::variant<int, std::string>;

    void ReadAll();
    bool WriteDirty();

    SqliteFile m_file;
    std::unordered_map<std::string, Value> m_values;
    std::unordered_set<std::string> m_dirty; // keys set or deleted since the last successful flush
};

} // namespace platform
