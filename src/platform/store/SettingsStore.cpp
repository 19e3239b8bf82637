/*
 * Serves settings from a map filled once when the store opens, so no getter or setter touches the
 * database. Setters and deletes change the map and mark the key dirty. Flush then replays the
 * dirty keys inside one transaction, taking each key's current state from the map, and forgets
 * them only after the commit succeeds.
 */
#include "platform/store/SettingsStore.h"

#include "platform/log/Log.h"

#include <sqlite3.h>

namespace platform
{

namespace
{
// Indexes into kStatements, passed to m_file.Statement, so both lists must keep the same order.
enum Statement : size_t
{
    kSelectAll,
    kUpsert,
    kDelete,
    kBegin,
    kCommit,
    kRollback,
};

// The value column has no declared type: an integer stays INTEGER, a string stays TEXT.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS settings("
                                "key TEXT PRIMARY KEY NOT NULL, value"
                                ") WITHOUT ROWID;";

const std::vector<const char*> kStatements = {
    "SELECT key, value FROM settings",
    "INSERT OR REPLACE INTO settings(key, value) VALUES (?1, ?2)",
    "DELETE FROM settings WHERE key = ?1",
    // Immediate: the write lock is taken up front, so a busy file fails before anything is written.
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
};
} // namespace

SettingsStore::SettingsStore(const std::string& path, int busyTimeoutMs)
{
    SqliteFileDef def;
    def.path = path;
    def.tag = "SETTINGS";
    def.schema = kSchema;
    def.statements = kStatements;
    def.busyTimeoutMs = busyTimeoutMs;
    m_file.Open(def);
    ReadAll();
}

SettingsStore::~SettingsStore()
{
    Close();
}

void SettingsStore::ReadAll()
{
    // Null when not even the in-memory database could be opened; the store then starts empty and
    // works from the map alone.
    sqlite3_stmt* all = m_file.Statement(kSelectAll);
    if (!all) return;
    StatementScope reset(all);
    int rc;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW)
    {
        const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
        // The length comes from the byte count, not a terminator, so a key with an embedded zero
        // byte is read back whole.
        std::string key(keyText ? keyText : "", static_cast<size_t>(sqlite3_column_bytes(all, 0)));
        switch (sqlite3_column_type(all, 1))
        {
        case SQLITE_INTEGER:
            m_values[key] = sqlite3_column_int(all, 1);
            break;
        case SQLITE_TEXT:
        {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(all, 1));
            m_values[key] = std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(all, 1)));
            break;
        }
        default:
            // The key stays out of the map, so HasKey is false, but its row remains in the file
            // until the key is set or deleted and flushed.
            LogWarning(Str("SETTINGS: key \"", key, "\" holds neither an integer nor a string; ignored"));
        }
    }
    // Rows read before the error stay in the map. LogFailure also raises the failure streak that
    // WritesFailing reports.
    if (rc != SQLITE_DONE) m_file.LogFailure("read settings");
}

int SettingsStore::GetInt(const std::string& key, int defaultValue) const
{
    auto it = m_values.find(key);
    if (it == m_values.end()) return defaultValue;
    if (const int* value = std::get_if<int>(&it->second)) return *value;
    LogWarning(
        Str("SETTINGS: key \"", key, "\" holds a string, asked for an integer; returning the default"));
    return defaultValue;
}

std::string SettingsStore::GetString(const std::string& key, const std::string& defaultValue) const
{
    auto it = m_values.find(key);
    if (it == m_values.end()) return defaultValue;
    if (const std::string* value = std::get_if<std::string>(&it->second)) return *value;
    LogWarning(
        Str("SETTINGS: key \"", key, "\" holds an integer, asked for a string; returning the default"));
    return defaultValue;
}

void SettingsStore::SetInt(const std::string& key, int value)
{
    m_values[key] = value;
    // A set holds each key once: setting "volume" to 3 and then 5 leaves one entry, and Flush
    // writes only 5.
    m_dirty.insert(key);
}

void SettingsStore::SetString(const std::string& key, const std::string& value)
{
    m_values[key] = value;
    m_dirty.insert(key);
}

bool SettingsStore::HasKey(const std::string& key) const
{
    return m_values.count(key) != 0;
}

void SettingsStore::DeleteKey(const std::string& key)
{
    // A key deleted before it ever reached the file still needs its flush: the file may hold an
    // older value from an earlier run.
    m_values.erase(key);
    // A key that is dirty but missing from the map is what tells WriteDirty to delete its row.
    m_dirty.insert(key);
}

bool SettingsStore::Flush()
{
    if (m_dirty.empty()) return true;
    if (!m_file.IsOpen())
    {
        LogError(Str("SETTINGS: flush of ", m_dirty.size(), " writes failed: the store is closed"));
        return false;
    }
    // A failed begin leaves no transaction open, so there is nothing to roll back and the dirty
    // keys simply wait.
    if (!m_file.Run(m_file.Statement(kBegin), "begin flush")) return false;
    if (!WriteDirty() || !m_file.Run(m_file.Statement(kCommit), "commit flush"))
    {
        // Some errors, such as a full disk, can make SQLite roll back by itself, and a second
        // rollback would then fail and count as another failure. If the transaction is still open
        // it must end here, or the next begin would fail.
        if (!sqlite3_get_autocommit(m_file.Db())) m_file.Run(m_file.Statement(kRollback), "roll back flush");
        std::string line = Str("SETTINGS: flush failed; ", m_dirty.size(), " writes kept for the next flush");
        // The failed step has already raised the streak, and a successful rollback doesn't reset
        // it: the first failure reads 1 and logs an error, the next reads 2 and logs at debug
        // level.
        m_file.FailureStreak() <= 1 ? LogError(line) : LogDebug(line);
        return false;
    }
    m_dirty.clear();
    return true;
}

bool SettingsStore::WriteDirty()
{
    for (const std::string& key : m_dirty)
    {
        auto it = m_values.find(key);
        sqlite3_stmt* statement = m_file.Statement(it == m_values.end() ? kDelete : kUpsert);
        // SQLITE_STATIC makes no copy, so the text must outlive the step. It does: the key sits in
        // m_dirty, the value in m_values, and Run clears the bindings before the loop moves on.
        sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (it != m_values.end())
        {
            if (const int* number = std::get_if<int>(&it->second))
                sqlite3_bind_int(statement, 2, *number);
            else
            {
                const std::string& text = std::get<std::string>(it->second);
                sqlite3_bind_text(statement, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            }
        }
        if (!m_file.Run(statement, Str("write \"", key, "\""))) return false;
    }
    return true;
}

} // namespace platform
