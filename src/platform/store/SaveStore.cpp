/*
 * Keeps typed values by key in a one-table SQLite file and holds writes in memory while the file
 * cannot take them. Writes and deletes become PendingWrite records that Submit applies at once,
 * adds to the running batch or puts in m_pending. Reads of a key look at waiting writes before the
 * file, so the game sees its newest value either way. Batch makes a group of writes land or wait
 * together, and RetryPending later commits the whole queue in one transaction. Close makes the
 * last attempt and then drops what is left.
 */
#include "platform/store/SaveStore.h"

#include "platform/log/Log.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>

namespace platform
{

namespace
{
// Each value is the position of its SQL text in kStatements, so both lists must keep the same
// order: kUpsert is 2 and stands for the INSERT OR REPLACE line.
enum Statement : size_t
{
    kSelect,
    kHas,
    kUpsert,
    kDelete,
    kSavepoint,
    kRelease,
    kRollbackTo,
    kRollback,
    kKeys,
};

// The value column has no declared type, so SQLite keeps each value in the storage class it was
// bound with; `type` says how the game reads it back.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS save("
                                "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value"
                                ") WITHOUT ROWID;";

const std::vector<const char*> kStatements = {
    "SELECT type, value FROM save WHERE key = ?1",
    "SELECT 1 FROM save WHERE key = ?1",
    "INSERT OR REPLACE INTO save(key, type, value) VALUES (?1, ?2, ?3)",
    "DELETE FROM save WHERE key = ?1",
    "SAVEPOINT batch",
    "RELEASE batch",
    "ROLLBACK TO batch",
    "ROLLBACK",
    "SELECT key, type FROM save ORDER BY key",
};

// Three floats of 4 bytes each; Find turns away a stored vector of another length.
constexpr int kVec3Bytes = 12;
// At close, the last chance for writes that waited for another process's lock.
constexpr int kCloseBusyTimeoutMs = 250;

using ValueType = SaveStore::ValueType;

const char* TypeName(ValueType type)
{
    switch (type)
    {
    case ValueType::Bool:
        return "bool";
    case ValueType::Int32:
        return "int32";
    case ValueType::Int64:
        return "int64";
    case ValueType::Double:
        return "double";
    case ValueType::String:
        return "string";
    case ValueType::DateTime:
        return "date-time";
    case ValueType::Vec3:
        return "vec3";
    }
    // The type column is cast to ValueType unchecked, so a number outside the enum can arrive here
    // when Find logs a mismatch.
    return "unknown";
}

// The SQLite storage class each type is written with; a row whose class disagrees was not written
// by this store and is not trusted.
int StorageClass(ValueType type)
{
    switch (type)
    {
    case ValueType::Double:
        return SQLITE_FLOAT;
    case ValueType::String:
        return SQLITE_TEXT;
    case ValueType::Vec3:
        return SQLITE_BLOB;
    // Bool, Int32, Int64 and DateTime share the integer class; a DateTime is stored as a count of
    // nanoseconds.
    default:
        return SQLITE_INTEGER;
    }
}

// A double saved as NaN, which SQLite keeps as NULL.
bool IsStoredNaN(ValueType type, sqlite3_stmt* row)
{
    return type == ValueType::Double && sqlite3_column_type(row, 1) == SQLITE_NULL;
}

void BindKey(sqlite3_stmt* statement, const std::string& key)
{
    // SQLITE_STATIC makes SQLite use the caller's bytes without copying them, so the key must stay
    // alive and unchanged until the statement has been stepped and reset.
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

// Little-endian float bits, so a save file means the same on every machine.
void EncodeVec3(const Vec3& v, unsigned char* out)
{
    const float parts[3] = {v.x, v.y, v.z};
    for (int i = 0; i < 3; ++i)
    {
        // Worked example: 1.0f has the bits 0x3F800000 and is written as the bytes 00 00 80 3F,
        // lowest first.
        auto bits = std::bit_cast<std::uint32_t>(parts[i]);
        for (int b = 0; b < 4; ++b)
            out[i * 4 + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
}

Vec3 DecodeVec3(const unsigned char* in)
{
    float parts[3];
    for (int i = 0; i < 3; ++i)
    {
        std::uint32_t bits = 0;
        // Widened to 32 unsigned bits before the shift: a plain byte would promote to int, and
        // 0x80 shifted by 24 does not fit in one.
        for (int b = 0; b < 4; ++b)
            bits |= std::uint32_t(in[i * 4 + b]) << (8 * b);
        parts[i] = std::bit_cast<float>(bits);
    }
    return {parts[0], parts[1], parts[2]};
}
} // namespace

SaveStore::SaveStore(const std::string& path, int busyTimeoutMs)
{
    SqliteFileDef def;
    def.path = path;
    def.tag = "SAVE";
    def.schema = kSchema;
    def.statements = kStatements;
    def.busyTimeoutMs = busyTimeoutMs;
    // Remembered because RetryPending may set another timeout for one attempt and has to put this
    // one back.
    m_busyTimeoutMs = busyTimeoutMs;
    m_file.Open(def);
}

SaveStore::~SaveStore()
{
    Close();
}

void SaveStore::Close()
{
    assert(m_batchDepth == 0 && "SaveStore::Close inside a batch");
    EndHoldingSyncs(); // closing checkpoints the log
    // The waiting writes get their last try while the file is still open. A failed try leaves the
    // queue intact, so the count below is still right, and the state is cleared only afterwards.
    if (!m_pending.empty() && m_file.IsOpen() && !RetryPending(kCloseBusyTimeoutMs))
    {
        const size_t n = PendingWriteCount();
        LogError(Str("SAVE: ", Path(),
                     m_pendingForFailure ? " still refuses writes; " : " stayed locked by another program; ",
                     n, " writes of this run could not be kept"));
    }
    m_pending.clear();
    m_pendingForFailure = false;
    m_kept.clear();
    m_private = false;
    m_keepReads = false;
    m_file.Close();
}

// Counts writes, not keys: a waiting batch that wrote one key twice counts as 2, because Enqueue
// removes a key's older writes only from earlier groups.
size_t SaveStore::PendingWriteCount() const
{
    size_t n = 0;
    for (const auto& group : m_pending)
        n += group.size();
    return n;
}

void SaveStore::KeepToThisProcess()
{
    if (!m_file.IsOpen() || m_file.InMemory()) return;
    if (sqlite3_exec(m_file.Db(), "PRAGMA locking_mode=EXCLUSIVE; PRAGMA synchronous=OFF;", nullptr, nullptr,
                     nullptr) != SQLITE_OK)
        m_file.LogFailure("keeping the file to this process");
    else
        m_private = m_keepReads = true;
}

void SaveStore::KeepReadsInMemory()
{
    // Only ReadInteger fills m_kept, so this serves bool, int32 and int64 reads. A kept value is
    // used until Submit drops its key or the store closes, so a change made by another process in
    // between is not seen.
    if (m_file.IsOpen()) m_keepReads = true;
}

void SaveStore::HoldSyncs()
{
    // SQLite does not let the synchronous level change inside a transaction, hence no hold can
    // begin in a batch. A private file is unsynced already and needs none.
    if (m_holdingSyncs || m_private || !m_file.IsOpen() || m_file.InMemory() || m_batchDepth > 0) return;
    if (sqlite3_exec(m_file.Db(), "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr) == SQLITE_OK)
        m_holdingSyncs = true;
}

void SaveStore::EndHoldingSyncs()
{
    if (!m_holdingSyncs) return;
    m_holdingSyncs = false;
    // Kept to this process since, the file stays unsynced on purpose.
    if (m_private || !m_file.IsOpen()) return;
    if (sqlite3_exec(m_file.Db(), "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK)
        m_file.LogFailure("syncing the file again");
}

void SaveStore::Checkpoint(CheckpointMode mode)
{
    // An open batch is an open transaction, and SQLite cannot checkpoint on a connection that is
    // writing; the call then does nothing.
    if (m_batchDepth != 0) return;
    // Syncing comes back first, so that the checkpoint itself is synced to disk unless the file is
    // private.
    EndHoldingSyncs();
    m_file.Checkpoint(mode);
}

// On success the statement is returned standing on its row, and the caller must reset it after
// reading column 1. Null means no usable value; absent is set to true only when the query ran to
// its end without a row, which separates a missing key from a mismatch or a failure.
sqlite3_stmt* SaveStore::Find(const std::string& key, ValueType wanted, bool* absent)
{
    if (absent) *absent = false;
    sqlite3_stmt* select = m_file.Statement(kSelect);
    if (!select) return nullptr;
    BindKey(select, key);
    int rc = sqlite3_step(select);
    if (rc == SQLITE_ROW)
    {
        auto stored = static_cast<ValueType>(sqlite3_column_int(select, 0));
        // There is no conversion between types: a key saved as int32 and asked for as int64 gives
        // the default, even though the number would fit.
        if (stored != wanted)
        {
            LogWarning(Str("SAVE: key \"", key, "\" holds ", TypeName(stored), ", asked for ",
                           TypeName(wanted), "; returning the default"));
        }
        else if ((sqlite3_column_type(select, 1) != StorageClass(stored) && !IsStoredNaN(stored, select)) ||
                 (wanted == ValueType::Vec3 && sqlite3_column_bytes(select, 1) != kVec3Bytes))
        {
            LogWarning(Str("SAVE: key \"", key, "\" holds an unreadable ", TypeName(stored),
                           " value; returning the default"));
        }
        else
        {
            return select;
        }
    }
    else if (rc != SQLITE_DONE)
    {
        m_file.LogFailure(Str("load \"", key, "\""));
    }
    else if (absent)
    {
        *absent = true;
    }
    // No row goes back to the caller on these paths, so the statement is reset here; left standing
    // on a row it would keep a read transaction open.
    StatementScope reset(select);
    return nullptr;
}

// Looks in three places, newest first: waiting writes, kept reads, then the file. What the file
// gives is kept for next time if reads are being kept.
bool SaveStore::ReadInteger(const std::string& key, ValueType type, std::int64_t* out)
{
    if (const PendingWrite* p = PendingFor(key))
    {
        // A waiting delete or a waiting value of another type settles the answer. The file is not
        // asked, since its row is older than this write.
        if (p->erase || p->type != type) return false;
        *out = p->integer;
        return true;
    }
    if (m_keepReads)
        if (auto it = m_kept.find(key);
            it != m_kept.end() && (!it->second.present || it->second.type == type))
        {
            // A kept absence answers false for whichever type is asked. A kept value answers only
            // for its own type; another type goes on to Find, which logs the mismatch.
            if (it->second.present) *out = it->second.integer;
            return it->second.present;
        }
    // Lets a key that does not exist be kept as missing, while a mismatch or a failed query is not
    // kept and is tried again on the next read.
    bool absent = false;
    sqlite3_stmt* row = Find(key, type, &absent);
    StatementScope reset(row);
    bool readable = row != nullptr;
    if (row) *out = sqlite3_column_int64(row, 1);
    // Changed outside the game: cut to 32 bits it would read as some other, plausible number.
    if (readable && type == ValueType::Int32 &&
        (*out < std::numeric_limits<std::int32_t>::min() || *out > std::numeric_limits<std::int32_t>::max()))
    {
        LogWarning(Str("SAVE: key \"", key, "\" holds ", *out, ", beyond an int32; returning the default"));
        readable = false;
    }
    // Not inside a batch: a batch that rolls back would leave values it never kept.
    if (m_keepReads && m_batchDepth == 0 && (row || absent))
        m_kept[key] = {readable, type, readable ? *out : 0};
    return readable;
}

bool SaveStore::Read(const std::string& key, bool& out)
{
    // As in the other Read overloads, a false return leaves out as the caller set it, so a default
    // placed there beforehand survives.
    std::int64_t value = 0;
    if (!ReadInteger(key, ValueType::Bool, &value)) return false;
    out = value != 0;
    return true;
}

bool SaveStore::Read(const std::string& key, std::int32_t& out)
{
    std::int64_t value = 0;
    if (!ReadInteger(key, ValueType::Int32, &value)) return false;
    // The cast loses nothing: a number from the file has passed the range check in ReadInteger,
    // and a waiting one came from an int32.
    out = static_cast<std::int32_t>(value);
    return true;
}

bool SaveStore::Read(const std::string& key, std::int64_t& out)
{
    return ReadInteger(key, ValueType::Int64, &out);
}

bool SaveStore::Read(const std::string& key, double& out)
{
    if (const PendingWrite* p = PendingFor(key))
    {
        if (p->erase || p->type != ValueType::Double) return false;
        out = p->number;
        return true;
    }
    sqlite3_stmt* row = Find(key, ValueType::Double);
    StatementScope reset(row);
    if (row)
        out = sqlite3_column_type(row, 1) == SQLITE_NULL ? std::numeric_limits<double>::quiet_NaN()
                                                         : sqlite3_column_double(row, 1);
    return row != nullptr;
}

bool SaveStore::Read(const std::string& key, std::string& out)
{
    if (const PendingWrite* p = PendingFor(key))
    {
        if (p->erase || p->type != ValueType::String) return false;
        out = p->bytes;
        return true;
    }
    sqlite3_stmt* row = Find(key, ValueType::String);
    StatementScope reset(row);
    if (row)
    {
        // Text before bytes: the length is final only once the value is in text form.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
        // The length comes from the column's byte count rather than from a terminating zero, so a
        // string with a zero byte inside comes back whole.
        out.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(row, 1)));
    }
    return row != nullptr;
}

bool SaveStore::Read(const std::string& key, TimePoint& out)
{
    if (const PendingWrite* p = PendingFor(key))
    {
        if (p->erase || p->type != ValueType::DateTime) return false;
        out =
            TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::nanoseconds(p->integer)));
        return true;
    }
    sqlite3_stmt* row = Find(key, ValueType::DateTime);
    StatementScope reset(row);
    if (row)
    {
        // The file counts nanoseconds whatever the clock's own tick is; the cast drops what a
        // coarser tick cannot hold, so 1500 ns on a microsecond clock becomes 1 microsecond.
        std::chrono::nanoseconds sinceEpoch(sqlite3_column_int64(row, 1));
        out = TimePoint(std::chrono::duration_cast<TimePoint::duration>(sinceEpoch));
    }
    return row != nullptr;
}

bool SaveStore::Read(const std::string& key, Vec3& out)
{
    if (const PendingWrite* p = PendingFor(key))
    {
        if (p->erase || p->type != ValueType::Vec3) return false;
        out = DecodeVec3(reinterpret_cast<const unsigned char*>(p->bytes.data()));
        return true;
    }
    // Find has checked that the blob is exactly kVec3Bytes long, which DecodeVec3 relies on
    // because it reads 12 bytes without knowing the length.
    sqlite3_stmt* row = Find(key, ValueType::Vec3);
    StatementScope reset(row);
    if (row) out = DecodeVec3(static_cast<const unsigned char*>(sqlite3_column_blob(row, 1)));
    return row != nullptr;
}

bool SaveStore::WriteAllowed(const std::string& key)
{
    // Once a batch has failed, its later writes are only counted for the summary. This is tested
    // before the closed store, so a batch that could not begin logs one line instead of one for
    // each write.
    if (m_batchDepth > 0 && m_batchFailed)
    {
        ++m_droppedWrites;
        return false;
    }
    if (!m_file.IsOpen())
    {
        LogError(Str("SAVE: \"", key, "\" not written: the store is closed"));
        return false;
    }
    return true;
}

bool SaveStore::IsBusy(int rc)
{
    // Extended result codes carry the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xff is 5, which is SQLITE_BUSY.
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

// Tells failures that the same write would meet again from those that may pass. A lasting one
// drops the write or fails its batch; others, such as a full disk, leave it waiting for a retry.
bool SaveStore::IsLasting(int rc)
{
    switch (rc & 0xff)
    {
    case SQLITE_TOOBIG:
    case SQLITE_MISUSE:
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
        return true;
    default:
        return false;
    }
}

// Runs one write against the file and returns SQLite's code; whether to queue, drop or roll back
// is left to the caller. A busy file is not logged here, because callers report it through
// LogBusyOnce.
int SaveStore::Apply(const PendingWrite& w)
{
    sqlite3_stmt* statement = m_file.Statement(w.erase ? kDelete : kUpsert);
    // This code counts as lasting, so a write without a prepared statement is dropped rather than
    // queued and retried for ever.
    if (!statement) return SQLITE_MISUSE;
    StatementScope scope(statement);
    BindKey(statement, w.key);
    if (!w.erase)
    {
        sqlite3_bind_int(statement, 2, static_cast<int>(w.type));
        switch (w.type)
        {
        case ValueType::Double:
            // SQLite stores NaN as NULL; a NULL double reads back as NaN.
            sqlite3_bind_double(statement, 3, w.number);
            break;
        case ValueType::String:
            sqlite3_bind_text(statement, 3, w.bytes.data(), static_cast<int>(w.bytes.size()), SQLITE_STATIC);
            break;
        case ValueType::Vec3:
            sqlite3_bind_blob(statement, 3, w.bytes.data(), static_cast<int>(w.bytes.size()), SQLITE_STATIC);
            break;
        default:
            sqlite3_bind_int64(statement, 3, w.integer);
            break;
        }
    }
    int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) rc = SQLITE_DONE;
    if (rc != SQLITE_DONE && !IsBusy(rc))
        m_file.LogFailure(Str(w.erase ? "delete \"" : "save \"", w.key, "\""));
    else if (rc == SQLITE_DONE && sqlite3_get_autocommit(m_file.Db()))
        m_file.NoteLanded(); // outside a batch the write is in the file
    return rc;
}

// Finds the newest waiting write of a key by searching backwards: with x=1 queued and x=2 in a
// busy batch it returns x=2. The pointer holds only until m_batchWrites or m_pending changes next.
const SaveStore::PendingWrite* SaveStore::PendingFor(const std::string& key) const
{
    // While the batch is not busy, its writes are already in the open transaction, where a query
    // on the same connection sees them.
    if (m_batchBusy)
        for (auto it = m_batchWrites.rbegin(); it != m_batchWrites.rend(); ++it)
            if (it->key == key) return &*it;
    for (auto group = m_pending.rbegin(); group != m_pending.rend(); ++group)
        for (auto it = group->rbegin(); it != group->rend(); ++it)
            if (it->key == key) return &*it;
    return nullptr;
}

void SaveStore::LogBusyOnce()
{
    // One warning covers a whole spell of waiting; RetryPending clears the flag once the queue has
    // landed.
    if (!m_busyLogged)
        LogWarning(Str("SAVE: ", Path(),
                       " is locked by another program; writes wait in memory and are "
                       "retried"));
    m_busyLogged = true;
}

void SaveStore::Enqueue(std::vector<PendingWrite> group, bool forFailure)
{
    // The queue commits as one transaction, so an older waiting write of a key written again adds
    // nothing but memory.
    for (auto& waiting : m_pending)
        std::erase_if(waiting,
                      [&](const PendingWrite& old) {
                          return std::any_of(group.begin(), group.end(),
                                             [&](const PendingWrite& w) { return w.key == old.key; });
                      });
    // Groups emptied above are removed. With a=1 and b=2 waiting in one group, a new a=3 leaves
    // two groups: b=2, then a=3.
    std::erase_if(m_pending, [](const std::vector<PendingWrite>& waiting) { return waiting.empty(); });
    m_pending.push_back(std::move(group));
    if (forFailure) m_pendingForFailure = true;
}

void SaveStore::Submit(PendingWrite w)
{
    // Dropped before anything can fail, so the next read asks the queue or the file again whatever
    // becomes of this write.
    if (m_keepReads) m_kept.erase(w.key);
    if (!WriteAllowed(w.key)) return;
    if (m_batchDepth > 0)
    {
        // Recorded before it is applied: if a later write of the batch meets a lock, the earlier
        // ones are rolled back and must be queued from this list.
        m_batchWrites.push_back(w);
        // Behind a busy or refused write, or behind writes already waiting, the batch waits whole.
        if (m_batchBusy) return;
        if (!m_pending.empty())
        {
            // Going straight to the file would overtake the queue, and a later retry would then
            // put an older value over the newer one.
            m_batchBusy = true;
            return;
        }
        int rc = Apply(w);
        if (rc == SQLITE_DONE) return;
        if (IsLasting(rc))
            m_batchFailed = true;
        else
        {
            m_batchBusy = true;
            // A lock gives false and a refusal such as a full disk gives true; Batch passes this
            // on to choose how the queue is logged and retried.
            m_batchRefused = !IsBusy(rc);
        }
        return;
    }
    if (!m_pending.empty())
    {
        // Even if the file has become free, the write lines up behind the older ones to keep their
        // order.
        Enqueue({std::move(w)}, false);
        // Refused writes are tried again with each new one: the first after space is freed lands all.
        if (m_pendingForFailure) RetryPending();
        return;
    }
    int rc = Apply(w);
    if (rc == SQLITE_DONE || IsLasting(rc)) return; // a lasting failure is logged and dropped
    if (IsBusy(rc)) LogBusyOnce();
    Enqueue({std::move(w)}, !IsBusy(rc));
}

// Commits the whole queue in one transaction and returns true only when nothing waits any more. A
// timeout of 0 or more applies to this attempt alone; a negative one leaves the connection's
// setting as it is.
bool SaveStore::RetryPending(int busyTimeoutMs)
{
    if (m_pending.empty()) return true;
    // Inside a batch the savepoint would nest in the batch's transaction, so releasing it would
    // commit nothing.
    if (m_batchDepth > 0 || !m_file.IsOpen()) return false;
    if (busyTimeoutMs >= 0) sqlite3_busy_timeout(m_file.Db(), busyTimeoutMs);
    int rc = SQLITE_DONE;
    bool ok = m_file.Run(m_file.Statement(kSavepoint), "begin retry");
    for (size_t g = 0; ok && g < m_pending.size(); ++g)
        for (const PendingWrite& w : m_pending[g])
        {
            rc = Apply(w);
            // A write that can never land (logged) must not hold back the rest for ever.
            if (rc != SQLITE_DONE && !IsLasting(rc))
            {
                ok = false;
                break;
            }
        }
    if (ok)
    {
        sqlite3_stmt* release = m_file.Statement(kRelease);
        StatementScope scope(release);
        // No other transaction is open, so this release is the commit and can itself meet a lock
        // even though each write was applied.
        rc = sqlite3_step(release);
        ok = rc == SQLITE_DONE;
        if (!ok && !IsBusy(rc)) m_file.LogFailure("commit the waiting writes");
    }
    // SQLite may have rolled back by itself after an error, and a ROLLBACK with no transaction
    // open is an error of its own.
    if (!ok && !sqlite3_get_autocommit(m_file.Db()))
    {
        sqlite3_stmt* rollback = m_file.Statement(kRollback);
        StatementScope scope(rollback);
        sqlite3_step(rollback);
    }
    if (busyTimeoutMs >= 0) sqlite3_busy_timeout(m_file.Db(), m_busyTimeoutMs);
    if (!ok)
    {
        // The queue is kept whole for the next attempt. The flag makes Submit and Batch retry as
        // soon as another write joins it.
        if (!IsBusy(rc)) m_pendingForFailure = true;
        return false;
    }
    m_file.NoteLanded();
    m_pending.clear();
    m_pendingForFailure = false;
    LogDebug("SAVE: the writes that waited are committed");
    m_busyLogged = false;
    return true;
}

void SaveStore::Write(const std::string& key, bool value)
{
    // The fields are key, type, erase flag, integer, number and bytes; the type decides which of
    // the last three carries the value.
    Submit({key, ValueType::Bool, false, value ? 1 : 0, 0.0, {}});
}

void SaveStore::Write(const std::string& key, std::int32_t value)
{
    Submit({key, ValueType::Int32, false, value, 0.0, {}});
}

void SaveStore::Write(const std::string& key, std::int64_t value)
{
    Submit({key, ValueType::Int64, false, value, 0.0, {}});
}

void SaveStore::Write(const std::string& key, double value)
{
    Submit({key, ValueType::Double, false, 0, value, {}});
}

void SaveStore::Write(const std::string& key, const std::string& value)
{
    Submit({key, ValueType::String, false, 0, 0.0, value});
}

void SaveStore::Write(const std::string& key, TimePoint value)
{
    // One second after the clock's epoch is stored as 1000000000, and reading converts it back to
    // the clock's own tick.
    auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(value.time_since_epoch());
    Submit({key, ValueType::DateTime, false, sinceEpoch.count(), 0.0, {}});
}

void SaveStore::Write(const std::string& key, const Vec3& value)
{
    unsigned char bytes[kVec3Bytes];
    EncodeVec3(value, bytes);
    Submit(
        {key, ValueType::Vec3, false, 0, 0.0, std::string(reinterpret_cast<const char*>(bytes), kVec3Bytes)});
}

bool SaveStore::HasKey(const std::string& key)
{
    // The type does not matter here, so a key may exist and still give the default when read as
    // another type. A waiting delete already hides the row in the file.
    if (const PendingWrite* p = PendingFor(key)) return !p->erase;
    sqlite3_stmt* has = m_file.Statement(kHas);
    if (!has) return false;
    StatementScope reset(has);
    BindKey(has, key);
    int rc = sqlite3_step(has);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) m_file.LogFailure(Str("look up \"", key, "\""));
    return rc == SQLITE_ROW;
}

// Lists what the file holds, in key order, with the type number as stored. Values are not checked,
// so a row that Find would turn away is still listed.
std::vector<std::pair<std::string, SaveStore::ValueType>> SaveStore::Keys()
{
    std::vector<std::pair<std::string, ValueType>> keys;
    sqlite3_stmt* list = m_file.Statement(kKeys);
    if (!list) return keys;
    StatementScope reset(list);
    int rc;
    while ((rc = sqlite3_step(list)) == SQLITE_ROW)
    {
        const unsigned char* key = sqlite3_column_text(list, 0);
        if (key)
            keys.emplace_back(reinterpret_cast<const char*>(key),
                              static_cast<ValueType>(sqlite3_column_int(list, 1)));
    }
    if (rc != SQLITE_DONE) m_file.LogFailure("list the keys");
    return keys;
}

void SaveStore::DeleteKey(const std::string& key)
{
    // Int32 only fills the field, as Apply ignores the type of a delete. Going through Submit
    // keeps deletes in order with writes of the same key.
    Submit({key, ValueType::Int32, true, 0, 0.0, {}});
}

void SaveStore::UnwindLevel()
{
    // After some errors (busy, full, I/O) SQLite has already rolled the whole transaction back and
    // the savepoint is gone; the writes that follow are skipped, so nothing commits on its own.
    if (sqlite3_get_autocommit(m_file.Db())) return;
    // ROLLBACK TO undoes the level's changes but leaves its savepoint in place; the RELEASE then
    // removes it and, at the outermost level, ends the transaction.
    m_file.Run(m_file.Statement(kRollbackTo), "roll back batch");
    m_file.Run(m_file.Statement(kRelease), "end batch");
}

void SaveStore::Batch(const std::function<void()>& writes)
{
    // Each level is a savepoint: releasing the outermost one commits, so an inner batch folds into the
    // outer transaction, and an exception unwinds only the levels it passes through.
    const bool outer = m_batchDepth == 0;
    if (outer)
    {
        m_batchFailed = false;
        m_batchBusy = m_batchRefused = false;
        m_droppedWrites = 0;
        m_batchWrites.clear();
    }
    // Marks where this level's writes begin: if the outer level has recorded 3 and an inner one
    // adds 2 and throws, the list is cut back to 3.
    const size_t writesBefore = m_batchWrites.size();
    const bool began = m_file.Run(m_file.Statement(kSavepoint), "begin batch");
    if (!began) m_batchFailed = true; // the writes are skipped rather than committed one by one

    // Raised even when the savepoint failed, because WriteAllowed skips writes only while the
    // depth is above 0 and m_batchFailed is set.
    ++m_batchDepth;
    try
    {
        writes();
    }
    catch (...)
    {
        --m_batchDepth;
        m_batchWrites.resize(writesBefore);
        if (began) UnwindLevel();
        // After an exception nothing of the outermost batch is queued, so its waiting state ends
        // too. An inner level leaves the flags alone, since the outer batch may go on and still
        // has to wait whole.
        if (outer) m_batchBusy = m_batchRefused = false;
        throw;
    }
    --m_batchDepth;

    if (!began)
    {
        if (outer) LogError(Str("SAVE: batch not started; ", m_droppedWrites, " writes dropped"));
        return;
    }
    if (m_batchFailed)
    {
        if (outer)
        {
            UnwindLevel();
            m_batchBusy = m_batchRefused = false;
            std::string line = Str("SAVE: a write in a batch failed; the batch was rolled back and ",
                                   m_droppedWrites, " later writes dropped");
            m_file.FailureStreak() <= 1 ? LogError(line) : LogDebug(line);
        }
        else if (!sqlite3_get_autocommit(m_file.Db()))
        {
            m_file.Run(m_file.Statement(kRelease), "end batch"); // the outer level rolls it all back
        }
        return;
    }
    if (!outer)
    {
        // A refused write may have made SQLite roll the whole transaction back already.
        if (!sqlite3_get_autocommit(m_file.Db())) m_file.Run(m_file.Statement(kRelease), "end batch");
        // The flags and recorded writes stay for the outermost level, which alone commits or
        // queues them.
        return;
    }
    // refused: the file refused this batch's own write or commit; otherwise a lock held it back, or
    // writes waiting before it.
    auto queue = [this](bool refused)
    {
        // The transaction must end before anything is queued: RetryPending needs a savepoint of
        // its own, and a write left applied here would be in both the file and the queue.
        if (!sqlite3_get_autocommit(m_file.Db())) m_file.Run(m_file.Statement(kRollback), "roll back batch");
        const bool behindRefused = !refused && m_pendingForFailure;
        if (!refused && !behindRefused) LogBusyOnce();
        Enqueue(std::move(m_batchWrites), refused);
        m_batchWrites.clear();
        m_batchBusy = m_batchRefused = false;
        // Mirrors Submit: a new arrival behind refused writes sets off another attempt. The depth
        // is back at 0 by now, which RetryPending requires.
        if (behindRefused) RetryPending();
    };
    if (m_batchBusy)
    {
        // Nothing of it is in the file: it waits whole, behind what waited before.
        queue(m_batchRefused);
        return;
    }
    // Releasing the outermost savepoint is the commit; if that fails the transaction is still open.
    sqlite3_stmt* release = m_file.Statement(kRelease);
    int rc = SQLITE_DONE;
    {
        // The inner block resets the release statement before any rollback below runs.
        StatementScope scope(release);
        rc = sqlite3_step(release);
    }
    if (rc == SQLITE_DONE)
    {
        m_file.NoteLanded();
        m_batchWrites.clear();
        return;
    }
    if (IsBusy(rc))
    {
        // The batch's writes were applied but not committed; the rollback takes them out, and the
        // recorded copies wait instead.
        queue(false);
        return;
    }
    m_file.LogFailure("commit batch");
    if (!IsLasting(rc))
    {
        queue(true);
        return;
    }
    // Trying this commit again would fail the same way, so the batch is dropped whole. The first
    // failure of a streak is logged as an error, repeats only as debug lines.
    if (!sqlite3_get_autocommit(m_file.Db())) m_file.Run(m_file.Statement(kRollback), "roll back batch");
    m_batchWrites.clear();
    const char* line = "SAVE: batch not committed; none of its writes were kept";
    m_file.FailureStreak() <= 1 ? LogError(line) : LogDebug(line);
}

} // namespace platform
