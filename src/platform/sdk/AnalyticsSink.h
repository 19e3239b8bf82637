// Where the sandbox services put what the game reports: memory for tests, a JSON-lines file for people.
#pragma once

#include "platform/sdk/AnalyticsSdk.h"

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace platform::sdk
{

enum class RecordKind
{
    Event,            // analytics event
    UserProperty,     // analytics user property (params: one text "value")
    AttributionEvent, // attribution in-app event
    AdRevenue,        // attribution ad revenue (params: the revenue data, then the extra parameters)
};

const char* RecordKindName(RecordKind kind);

struct AnalyticsRecord
{
    RecordKind kind = RecordKind::Event;
    std::string name;
    std::vector<AnalyticsParameter> params; // in the order given
    double time = 0.0;                      // real seconds since boot

    // The parameter's value, or null when there is none of that name.
    const AnalyticsValue* Param(const std::string& key) const;
    std::string Text(const std::string& key) const; // "" when absent or not text
    double Number(const std::string& key) const;    // 0 when absent or not a number
};

// Every record is kept in memory (the oldest dropped past kMaxRecords) and appended to the file as one
// JSON line {"kind","name","params":[[key,value],...],"time","wall"}, flushed at once. Secrets given
// by SetSecrets are masked in the file; memory keeps the values the game passed.
class AnalyticsSink
{
public:
    static constexpr size_t kMaxRecords = 50000;

    AnalyticsSink() = default;
    AnalyticsSink(const AnalyticsSink&) = delete;
    AnalyticsSink& operator=(const AnalyticsSink&) = delete;
    ~AnalyticsSink();

    // Empty path: memory only. The file is opened (appending) at the first record.
    void SetFile(const std::string& path) { m_path = path; }
    const std::string& File() const { return m_path; }
    void SetSecrets(std::vector<std::string> secrets) { m_secrets = std::move(secrets); }

    void Add(RecordKind kind, const std::string& name, std::vector<AnalyticsParameter> params, double time);

    const std::deque<AnalyticsRecord>& Records() const { return m_records; }
    // Records of a kind (and a name, when given), oldest first.
    std::vector<const AnalyticsRecord*> Find(RecordKind kind, const std::string& name = {}) const;
    const AnalyticsRecord* Last(RecordKind kind, const std::string& name = {}) const;
    size_t Count(RecordKind kind, const std::string& name = {}) const;
    void Clear() { m_records.clear(); }
    void Close();

    // The JSON line written for a record (without the newline), secrets masked.
    std::string ToJsonLine(const AnalyticsRecord& record) const;

private:
    std::deque<AnalyticsRecord> m_records;
    std::string m_path;
    std::FILE* m_file = nullptr;
    bool m_fileFailed = false;
    std::vector<std::string> m_secrets;
};

} // namespace platform::sdk
