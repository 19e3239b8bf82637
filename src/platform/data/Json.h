// Reading designer data and outside JSON safely: depth-limited parsing and field checks whose
// errors name the file, the entry and the field.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace platform
{

using Json = nlohmann::json;

// Deeper input is rejected: the library's recursive destructor would overflow the stack.
constexpr int kMaxJsonDepth = 64;

// Parses text; on failure returns nullopt and sets error (with `what` naming the source).
std::optional<Json> ParseJson(const std::string& text, const std::string& what, std::string* error);
std::optional<Json> LoadJsonFile(const std::string& path, std::string* error);

// The whole number v holds, when it fits a signed 64-bit integer. Texts of integers beyond it parse
// as unsigned (up to 2^64-1) or as floating point, and reading those as int64 would wrap, so they
// give nothing here, as does anything that is not a whole number.
std::optional<std::int64_t> JsonInt64(const Json& v);
// The number as written, for messages (an unsigned value above int64 stays itself).
std::string JsonNumberText(const Json& v);

// Collects the first error met while reading fields; later reads still return defaults.
class DataReader
{
public:
    explicit DataReader(std::string file) : m_file(std::move(file)) {}

    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    // Records "file: entry: field 'name': what" unless an error is already recorded; returns false.
    bool Fail(const std::string& entry, const std::string& field, const std::string& what);

    int Int(const Json& obj, const std::string& entry, const char* field, int min, int max);
    int IntOr(const Json& obj, const std::string& entry, const char* field, int min, int max, int fallback);
    double Number(const Json& obj, const std::string& entry, const char* field, double min, double max);
    double NumberOr(const Json& obj, const std::string& entry, const char* field, double min, double max,
                    double fallback);
    bool Bool(const Json& obj, const std::string& entry, const char* field);
    bool BoolOr(const Json& obj, const std::string& entry, const char* field, bool fallback);
    std::string String(const Json& obj, const std::string& entry, const char* field, bool allowEmpty = false);
    std::string StringOr(const Json& obj, const std::string& entry, const char* field,
                         const std::string& fallback);
    // The array or object under field, or null (with an error) when missing or of the wrong kind.
    const Json* Array(const Json& obj, const std::string& entry, const char* field, size_t minSize,
                      size_t maxSize = static_cast<size_t>(-1));
    const Json* Object(const Json& obj, const std::string& entry, const char* field);

private:
    const Json* Field(const Json& obj, const std::string& entry, const char* field);
    std::string m_file;
    std::string m_error;
};

} // namespace platform
