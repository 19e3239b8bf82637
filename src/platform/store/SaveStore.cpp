#include "platform/store/SaveStore.h"

#include "platform/log/Log.h"

#include <sqlite3.h>

#include <bit>
#include <cassert>
#include <limits>

namespace platform
{

namespace
{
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

constexpr int kVec3Bytes = 12;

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
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

// Little-endian float bits, so a save file means the same on every machine.
void EncodeVec3(const Vec3& v, unsigned char* out)
{
    const float parts[3] = {v.x, v.y, v.z};
    for (int i = 0; i < 3; ++i)
    {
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
    m_file.Open(def);
}

SaveStore::~SaveStore()
{
    Close();
}

void SaveStore::Close()
{
    assert(m_batchDepth == 0 && "SaveStore::Close inside a batch");
    m_file.Close();
}

void SaveStore::Checkpoint(CheckpointMode mode)
{
    if (m_batchDepth == 0) m_file.Checkpoint(mode);
}

sqlite3_stmt* SaveStore::Find(const std::string& key, ValueType wanted)
{
    sqlite3_stmt* select = m_file.Statement(kSelect);
    if (!select) return nullptr;
    BindKey(select, key);
    int rc = sqlite3_step(select);
    if (rc == SQLITE_ROW)
    {
        auto stored = static_cast<ValueType>(sqlite3_column_int(select, 0));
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
    StatementScope reset(select);
    return nullptr;
}

bool SaveStore::Read(const std::string& key, bool& out)
{
    sqlite3_stmt* row = Find(key, ValueType::Bool);
    StatementScope reset(row);
    if (row) out = sqlite3_column_int64(row, 1) != 0;
    return row != nullptr;
}

bool SaveStore::Read(const std::string& key, std::int32_t& out)
{
    sqlite3_stmt* row = Find(key, ValueType::Int32);
    StatementScope reset(row);
    if (row) out = sqlite3_column_int(row, 1);
    return row != nullptr;
}

bool SaveStore::Read(const std::string& key, std::int64_t& out)
{
    sqlite3_stmt* row = Find(key, ValueType::Int64);
    StatementScope reset(row);
    if (row) out = sqlite3_column_int64(row, 1);
    return row != nullptr;
}

bool SaveStore::Read(const std::string& key, double& out)
{
    sqlite3_stmt* row = Find(key, ValueType::Double);
    StatementScope reset(row);
    if (row)
        out = sqlite3_column_type(row, 1) == SQLITE_NULL ? std::numeric_limits<double>::quiet_NaN()
                                                         : sqlite3_column_double(row, 1);
    return row != nullptr;
}

bool SaveStore::Read(const std::string& key, std::string& out)
{
    sqlite3_stmt* row = Find(key, ValueType::String);
    StatementScope reset(row);
    if (row)
    {
        // Text before bytes: the length is final only once the value is in text form.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
        out.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(row, 1)));
    }
    return row != nullptr;
}

bool SaveStore::Read(const std::string& key, TimePoint& out)
{
    sqlite3_stmt* row = Find(key, ValueType::DateTime);
    StatementScope reset(row);
    if (row)
    {
        std::chrono::nanoseconds sinceEpoch(sqlite3_column_int64(row, 1));
        out = TimePoint(std::chrono::duration_cast<TimePoint::duration>(sinceEpoch));
    }
    return row != nullptr;
}

bool SaveStore::Read(const std::string& key, Vec3& out)
{
    sqlite3_stmt* row = Find(key, ValueType::Vec3);
    StatementScope reset(row);
    if (row) out = DecodeVec3(static_cast<const unsigned char*>(sqlite3_column_blob(row, 1)));
    return row != nullptr;
}

bool SaveStore::WriteAllowed(const std::string& key)
{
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

sqlite3_stmt* SaveStore::BeginWrite(const std::string& key, ValueType type)
{
    if (!WriteAllowed(key)) return nullptr;
    sqlite3_stmt* upsert = m_file.Statement(kUpsert);
    BindKey(upsert, key);
    sqlite3_bind_int(upsert, 2, static_cast<int>(type));
    return upsert;
}

void SaveStore::EndWrite(sqlite3_stmt* upsert, const std::string& key)
{
    if (!m_file.Run(upsert, Str("save \"", key, "\"")) && m_batchDepth > 0) m_batchFailed = true;
}

void SaveStore::Write(const std::string& key, bool value)
{
    if (sqlite3_stmt* upsert = BeginWrite(key, ValueType::Bool))
    {
        sqlite3_bind_int(upsert, 3, value ? 1 : 0);
        EndWrite(upsert, key);
    }
}

void SaveStore::Write(const std::string& key, std::int32_t value)
{
    if (sqlite3_stmt* upsert = BeginWrite(key, ValueType::Int32))
    {
        sqlite3_bind_int(upsert, 3, value);
        EndWrite(upsert, key);
    }
}

void SaveStore::Write(const std::string& key, std::int64_t value)
{
    if (sqlite3_stmt* upsert = BeginWrite(key, ValueType::Int64))
    {
        sqlite3_bind_int64(upsert, 3, value);
        EndWrite(upsert, key);
    }
}

void SaveStore::Write(const std::string& key, double value)
{
    if (sqlite3_stmt* upsert = BeginWrite(key, ValueType::Double))
    {
        // SQLite stores NaN as NULL; a NULL double reads back as NaN.
        sqlite3_bind_double(upsert, 3, value);
        EndWrite(upsert, key);
    }
}

void SaveStore::Write(const std::string& key, const std::string& value)
{
    if (sqlite3_stmt* upsert = BeginWrite(key, ValueType::String))
    {
        sqlite3_bind_text(upsert, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
        EndWrite(upsert, key);
    }
}

void SaveStore::Write(const std::string& key, TimePoint value)
{
    if (sqlite3_stmt* upsert = BeginWrite(key, ValueType::DateTime))
    {
        auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(value.time_since_epoch());
        sqlite3_bind_int64(upsert, 3, sinceEpoch.count());
        EndWrite(upsert, key);
    }
}

void SaveStore::Write(const std::string& key, const Vec3& value)
{
    if (sqlite3_stmt* upsert = BeginWrite(key, ValueType::Vec3))
    {
        unsigned char bytes[kVec3Bytes];
        EncodeVec3(value, bytes);
        sqlite3_bind_blob(upsert, 3, bytes, kVec3Bytes, SQLITE_STATIC);
        EndWrite(upsert, key);
    }
}

bool SaveStore::HasKey(const std::string& key)
{
    sqlite3_stmt* has = m_file.Statement(kHas);
    if (!has) return false;
    StatementScope reset(has);
    BindKey(has, key);
    int rc = sqlite3_step(has);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) m_file.LogFailure(Str("look up \"", key, "\""));
    return rc == SQLITE_ROW;
}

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
    if (!WriteAllowed(key)) return;
    sqlite3_stmt* erase = m_file.Statement(kDelete);
    BindKey(erase, key);
    if (!m_file.Run(erase, Str("delete \"", key, "\"")) && m_batchDepth > 0) m_batchFailed = true;
}

void SaveStore::UnwindLevel()
{
    // After some errors (busy, full, I/O) SQLite has already rolled the whole transaction back and
    // the savepoint is gone; the writes that follow are skipped, so nothing commits on its own.
    if (sqlite3_get_autocommit(m_file.Db())) return;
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
        m_droppedWrites = 0;
    }
    const bool began = m_file.Run(m_file.Statement(kSavepoint), "begin batch");
    if (!began) m_batchFailed = true; // the writes are skipped rather than committed one by one

    ++m_batchDepth;
    try
    {
        writes();
    }
    catch (...)
    {
        --m_batchDepth;
        if (began) UnwindLevel();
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
            LogError(Str("SAVE: a write in a batch failed; the batch was rolled back and ", m_droppedWrites,
                         " later writes dropped"));
        }
        else if (!sqlite3_get_autocommit(m_file.Db()))
        {
            m_file.Run(m_file.Statement(kRelease), "end batch"); // the outer level rolls it all back
        }
        return;
    }
    // Releasing the outermost savepoint is the commit; if that fails the transaction is still open.
    if (!m_file.Run(m_file.Statement(kRelease), outer ? "commit batch" : "end batch") && outer)
    {
        if (!sqlite3_get_autocommit(m_file.Db())) m_file.Run(m_file.Statement(kRollback), "roll back batch");
        LogError("SAVE: batch not committed; none of its writes were kept");
    }
}

} // namespace platform
