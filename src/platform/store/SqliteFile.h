// One SQLite file behind a store: opening with recovery, pragmas, cached statements, checkpoints.
// Internal to platform/store; game code uses SaveStore and SettingsStore.
#pragma once

#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform
{

enum class CheckpointMode
{
    Passive,  // copies what it can without waiting; never blocks the frame
    Truncate, // copies everything and empties the -wal file; for pause, quit and shutdown
};

struct SqliteFileDef
{
    std::string path;                    // ":memory:" opens a database that is never persisted
    std::string tag;                     // log prefix, e.g. "SAVE"
    const char* schema = nullptr;        // run at every open; must be idempotent (IF NOT EXISTS)
    std::vector<const char*> statements; // prepared once at open, reached with Statement(index)
    int busyTimeoutMs = 2000;            // how long a write waits for another process's lock
};

// Opening never fails: a damaged file is moved aside and a fresh one started; a file that cannot be
// created at all gives an in-memory database. A zero-byte file (with no -wal to replay) also counts
// as reset: it opens as a fresh store, logged. Main thread only.
class SqliteFile
{
public:
    SqliteFile() = default;
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;
    ~SqliteFile();

    void Open(const SqliteFileDef& def);
    // Finalizes the statements and closes; the last connection also checkpoints and removes -wal.
    void Close();
    bool IsOpen() const { return m_db != nullptr; }

    sqlite3* Db() const { return m_db; }
    // The statement prepared from def.statements[index]; null when closed.
    sqlite3_stmt* Statement(size_t index) const;
    // Runs a statement that returns no rows; false (and an error line naming `what`) on failure.
    bool Run(sqlite3_stmt* statement, const std::string& what);
    // The first failure of a run of failures is an error naming the file and the system's reason;
    // the repeats (a full disk fails every write) are debug lines, with an error again every
    // kRepeatLoggedEvery. A commit that lands ends the run, and says so.
    void LogFailure(const std::string& what) const;
    // A commit made outside Run reached the file: ends a run of failures (and says so).
    void NoteLanded();
    // Failures since the last commit that landed; callers log their own follow-up only on the first.
    int FailureStreak() const { return m_failureStreak; }
    // The run of failures was last for want of space (a full disk or quota).
    bool FailingForSpace() const { return m_failureStreak > 0 && m_failedForSpace; }
    static constexpr int kRepeatLoggedEvery = 100;

    void Checkpoint(CheckpointMode mode);

    bool WasReset() const { return m_wasReset; }
    const std::string& MovedAsidePath() const { return m_movedAsidePath; }
    bool InMemory() const { return m_inMemory; }
    const std::string& Path() const { return m_def.path; }

private:
    enum class OpenResult
    {
        Ok,
        Damaged, // not a database, truncated, failing its check, or not our layout
        Failed,  // could not be opened or written for another reason (permissions, missing dir)
    };

    OpenResult TryOpen(const std::string& path, std::string* reason);
    bool MoveAside(const std::string& reason);
    void OpenInMemory();
    int PrepareStatements(std::string* error); // an SQLite result code; on failure none stays prepared
    int CountTables();                         // -1 when the schema cannot be read
    void FinalizeStatements();

    SqliteFileDef m_def;
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
    std::string m_movedAsidePath;
    bool m_wasReset = false;
    mutable int m_failureStreak = 0;
    mutable bool m_failedForSpace = false;
    bool m_inMemory = false;
};

// Resets a statement and clears its bindings when the scope ends, so no read stays open (an open
// read would hold back checkpoints) and no stale binding leaks into the next use.
class StatementScope
{
public:
    explicit StatementScope(sqlite3_stmt* statement) : m_statement(statement) {}
    StatementScope(const StatementScope&) = delete;
    StatementScope& operator=(const StatementScope&) = delete;
    ~StatementScope();

private:
    sqlite3_stmt* m_statement;
};

} // namespace platform
