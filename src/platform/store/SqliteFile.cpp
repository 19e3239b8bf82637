#include "platform/store/SqliteFile.h"

#include "platform/log/Log.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{
// Automatic checkpoints are off so that no save stalls the frame; this is only the backstop for a
// run that never pauses or loads a scene while writing every frame. 2048 frames of 4 KiB is 8 MiB.
constexpr int kWalBackstopFrames = 2048;
// After a checkpoint has emptied the log, SQLite cuts a larger -wal file back to this size.
constexpr const char* kPragmas = "PRAGMA synchronous=NORMAL;"
                                 "PRAGMA wal_autocheckpoint=0;"
                                 "PRAGMA journal_size_limit=1048576;";

int WalBackstop(void*, sqlite3* db, const char* dbName, int frames)
{
    if (frames >= kWalBackstopFrames)
        sqlite3_wal_checkpoint_v2(db, dbName, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

bool IsDamageCode(int rc)
{
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool FileExists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

// -1 when the file does not exist.
long long FileSize(const std::string& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

std::string Timestamp()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

std::string FirstLine(const std::string& text)
{
    size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

// A write outside a transaction, or the commit of one, that succeeded has reached the file. (A
// rollback leaves no transaction open too, but wrote nothing.)
bool Landed(sqlite3_stmt* statement, sqlite3* db)
{
    if (!sqlite3_get_autocommit(db)) return false;
    if (!sqlite3_stmt_readonly(statement)) return true;
    const char* sql = sqlite3_sql(statement);
    return sql && (sqlite3_strnicmp(sql, "COMMIT", 6) == 0 || sqlite3_strnicmp(sql, "RELEASE", 7) == 0);
}
} // namespace

SqliteFile::~SqliteFile()
{
    Close();
}

void SqliteFile::Open(const SqliteFileDef& def)
{
    Close();
    m_def = def;
    m_wasReset = false;
    m_inMemory = false;
    m_movedAsidePath.clear();

    if (def.path == ":memory:")
    {
        OpenInMemory();
        return;
    }

    // SQLite takes a zero-byte file for a new database; here it means the saved data is gone (a
    // truncated write, a full disk), which the player must hear of. A -wal beside it still holds
    // the data and is replayed.
    const bool empty = FileSize(def.path) == 0 && FileSize(def.path + "-wal") <= 0;
    std::string reason;
    OpenResult result = TryOpen(def.path, &reason);
    if (result == OpenResult::Ok && empty)
    {
        m_wasReset = true;
        LogWarning(Str(m_def.tag, ": ", def.path,
                       " is empty (zero bytes): what it held is lost; started a fresh store"));
    }
    if (result == OpenResult::Damaged)
    {
        if (MoveAside(reason))
        {
            m_wasReset = true;
            result = TryOpen(def.path, &reason);
        }
        else
        {
            result = OpenResult::Failed;
        }
    }
    if (result != OpenResult::Ok)
    {
        Close();
        LogError(Str(m_def.tag, ": cannot open ", def.path, " (", reason,
                     "); running on an in-memory store, nothing will be kept after this run"));
        OpenInMemory();
    }
}

SqliteFile::OpenResult SqliteFile::TryOpen(const std::string& path, std::string* reason)
{
    auto fail = [&](OpenResult result, const std::string& why)
    {
        *reason = why;
        FinalizeStatements();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return result;
    };
    auto failWithCode = [&](int rc, const std::string& what)
    {
        return fail(IsDamageCode(rc) ? OpenResult::Damaged : OpenResult::Failed,
                    Str(what, ": ", sqlite3_errmsg(m_db)));
    };

    int rc = sqlite3_open_v2(path.c_str(), &m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return failWithCode(rc, "open");
    sqlite3_busy_timeout(m_db, m_def.busyTimeoutMs);
    // Until the file is known to be sound, closing must not checkpoint its -wal into it or delete
    // the -wal: a damaged file is moved aside exactly as it was found.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // SQLite silently falls back to read-only when the file is not writable; every save would then
    // fail, and the file is not damaged, so it must not be moved aside.
    if (sqlite3_db_readonly(m_db, "main") == 1) return fail(OpenResult::Failed, "the file is read-only");

    // The check comes before anything writes, so a damaged file is never touched.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(m_db, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc != SQLITE_OK) return failWithCode(rc, "quick_check");
    std::string verdict;
    while ((rc = sqlite3_step(check)) == SQLITE_ROW)
    {
        const unsigned char* text = sqlite3_column_text(check, 0);
        if (verdict.empty() && text)
            verdict = reinterpret_cast<const char*>(text);
        else if (verdict == "ok")
            verdict = "more than one result";
    }
    sqlite3_finalize(check);
    if (rc != SQLITE_DONE) return failWithCode(rc, "quick_check");
    if (verdict != "ok") return fail(OpenResult::Damaged, Str("quick_check: ", FirstLine(verdict)));

    // A file that already has tables must have ours: another program's database is moved aside
    // like a damaged one, and found out before anything (even the journal mode) is written to it.
    std::string error;
    rc = PrepareStatements(&error);
    const bool fresh = rc != SQLITE_OK;
    if (rc != SQLITE_OK)
    {
        if (IsDamageCode(rc)) return fail(OpenResult::Damaged, Str("prepare: ", error));
        if ((rc & 0xff) != SQLITE_ERROR) return fail(OpenResult::Failed, Str("prepare: ", error));
        if (CountTables() != 0) return fail(OpenResult::Damaged, Str("not a store of this game: ", error));
    }
    // A file without tables (just made) holds nothing to lose: it is laid out without waiting for
    // the disk (a dozen syncs, tens of milliseconds on a busy disk), and a crash meanwhile leaves
    // a file that the next start's check moves aside or lays out again.
    if (fresh && (rc = sqlite3_exec(m_db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return failWithCode(rc, "pragmas");

    sqlite3_stmt* journal = nullptr;
    rc = sqlite3_prepare_v2(m_db, "PRAGMA journal_mode=WAL", -1, &journal, nullptr);
    std::string mode;
    if (rc == SQLITE_OK && (rc = sqlite3_step(journal)) == SQLITE_ROW && sqlite3_column_text(journal, 0))
        mode = reinterpret_cast<const char*>(sqlite3_column_text(journal, 0));
    sqlite3_finalize(journal);
    if (rc != SQLITE_ROW) return failWithCode(rc, "journal_mode");
    if (mode != "wal") LogWarning(Str(m_def.tag, ": ", path, " cannot use WAL (journal mode is ", mode, ")"));

    if (!fresh && (rc = sqlite3_exec(m_db, kPragmas, nullptr, nullptr, nullptr)) != SQLITE_OK)
        return failWithCode(rc, "pragmas");
    sqlite3_wal_hook(m_db, WalBackstop, nullptr);
    if ((rc = sqlite3_exec(m_db, m_def.schema, nullptr, nullptr, nullptr)) != SQLITE_OK)
        return failWithCode(rc, "schema");
    if (fresh && (rc = sqlite3_exec(m_db, kPragmas, nullptr, nullptr, nullptr)) != SQLITE_OK)
        return failWithCode(rc, "pragmas");
    if (m_statements.empty() && PrepareStatements(&error) != SQLITE_OK)
        return fail(OpenResult::Failed, Str("prepare: ", error));

    sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return OpenResult::Ok;
}

int SqliteFile::PrepareStatements(std::string* error)
{
    for (const char* sql : m_def.statements)
    {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        if (rc != SQLITE_OK)
        {
            *error = sqlite3_errmsg(m_db);
            FinalizeStatements();
            return rc;
        }
        m_statements.push_back(statement);
    }
    return SQLITE_OK;
}

int SqliteFile::CountTables()
{
    sqlite3_stmt* count = nullptr;
    int tables = -1;
    if (sqlite3_prepare_v2(m_db, "SELECT count(*) FROM sqlite_schema", -1, &count, nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW)
        tables = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    return tables;
}

bool SqliteFile::MoveAside(const std::string& reason)
{
    const std::string& path = m_def.path;
    std::string base = Str(path, ".corrupt-", Timestamp());
    std::string aside = base;
    for (int n = 2; FileExists(aside) || FileExists(aside + "-wal"); ++n)
        aside = Str(base, "-", n);

    if (std::rename(path.c_str(), aside.c_str()) != 0)
    {
        LogError(Str(m_def.tag, ": ", path, " is damaged (", reason,
                     ") and cannot be moved aside: ", std::strerror(errno)));
        return false;
    }
    // A journal left next to the fresh file would be replayed into it, so each one must go.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
    {
        std::string from = path + suffix;
        if (!FileExists(from)) continue;
        if (std::rename(from.c_str(), (aside + suffix).c_str()) != 0 && std::remove(from.c_str()) != 0)
        {
            LogError(Str(m_def.tag, ": cannot move or remove ", from, ": ", std::strerror(errno)));
            return false;
        }
    }
    m_movedAsidePath = aside;
    LogWarning(Str(m_def.tag, ": ", path, " is damaged (", reason, "); moved aside to ", aside,
                   " and started a fresh store"));
    return true;
}

void SqliteFile::OpenInMemory()
{
    m_inMemory = true;
    if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        sqlite3_exec(m_db, m_def.schema, nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        LogError(Str(m_def.tag, ": cannot open an in-memory store: ", sqlite3_errmsg(m_db)));
        Close();
        return;
    }
    std::string error;
    if (PrepareStatements(&error) != SQLITE_OK)
    {
        LogError(Str(m_def.tag, ": cannot prepare the in-memory store: ", error));
        Close();
    }
}

void SqliteFile::FinalizeStatements()
{
    for (sqlite3_stmt* statement : m_statements)
        sqlite3_finalize(statement);
    m_statements.clear();
}

void SqliteFile::Close()
{
    FinalizeStatements();
    if (m_db)
    {
        if (sqlite3_close_v2(m_db) != SQLITE_OK)
            LogError(Str(m_def.tag, ": close failed: ", sqlite3_errmsg(m_db)));
        m_db = nullptr;
    }
}

sqlite3_stmt* SqliteFile::Statement(size_t index) const
{
    return index < m_statements.size() ? m_statements[index] : nullptr;
}

bool SqliteFile::Run(sqlite3_stmt* statement, const std::string& what)
{
    if (!statement)
    {
        LogError(Str(m_def.tag, ": ", what, " failed: the store is closed"));
        return false;
    }
    StatementScope scope(statement);
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW)
    {
        if (m_failureStreak > 0 && Landed(statement, m_db)) NoteLanded();
        return true;
    }
    LogFailure(what);
    return false;
}

void SqliteFile::NoteLanded()
{
    if (m_failureStreak == 0) return;
    LogWarning(
        Str(m_def.tag, ": writes to ", m_def.path, " work again after ", m_failureStreak, " failures"));
    m_failureStreak = 0;
}

void SqliteFile::LogFailure(const std::string& what) const
{
    if (!m_db)
    {
        LogError(Str(m_def.tag, ": ", what, " failed: the store is closed"));
        return;
    }
    ++m_failureStreak;
    std::string reason = sqlite3_errmsg(m_db);
    const int error = sqlite3_system_errno(m_db);
    if (error != 0) reason += Str(" (", std::strerror(error), ")");
    // SQLite says SQLITE_FULL for a full disk; a quota shows only in the system's error.
    m_failedForSpace = (sqlite3_errcode(m_db) & 0xff) == SQLITE_FULL || error == ENOSPC || error == EDQUOT;
    if (m_failureStreak == 1)
        LogError(Str(m_def.tag, ": ", what, " failed: ", reason, "; progress in ", m_def.path,
                     " waits in memory until writes work again"));
    else if (m_failureStreak % kRepeatLoggedEvery == 0)
        LogError(
            Str(m_def.tag, ": ", m_failureStreak, " writes to ", m_def.path, " failed so far: ", reason));
    else
        LogDebug(Str(m_def.tag, ": ", what, " failed: ", reason));
}

void SqliteFile::Checkpoint(CheckpointMode mode)
{
    if (!m_db || m_inMemory) return;
    int walFrames = 0, copied = 0;
    int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr,
                                       mode == CheckpointMode::Truncate ? SQLITE_CHECKPOINT_TRUNCATE
                                                                        : SQLITE_CHECKPOINT_PASSIVE,
                                       &walFrames, &copied);
    // Busy means another connection holds the file; the next safe moment tries again.
    if (rc == SQLITE_BUSY)
        LogDebug(Str(m_def.tag, ": checkpoint deferred, the file is busy"));
    else if (rc != SQLITE_OK)
        LogWarning(Str(m_def.tag, ": checkpoint failed: ", sqlite3_errmsg(m_db)));
}

StatementScope::~StatementScope()
{
    if (m_statement)
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
}

} // namespace platform
