#include "platform/data/Json.h"

#include <fstream>
#include <sstream>

namespace platform
{

namespace
{
// Carries no data and does not derive from Json::exception, so the depth limit gets its own catch
// and its own message.
struct TooDeep
{
};
} // namespace

std::optional<Json> ParseJson(const std::string& text, const std::string& what, std::string* error)
{
    // Containers open at this moment, not the total seen: siblings bring it back down, so a long
    // flat list never nears the limit.
    int depth = 0;
    auto limit = [&depth](int, Json::parse_event_t event, Json&)
    {
        if (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)
        {
            // With a limit of 64, the 64th nested container passes and the 65th throws. Throwing
            // stops the parse at once; returning false would only discard that value and read on.
            if (++depth > kMaxJsonDepth) throw TooDeep{};
        }
        else if (event == Json::parse_event_t::object_end || event == Json::parse_event_t::array_end)
            --depth;
        // True tells the library to keep the value.
        return true;
    };
    // The JSON library stops at a NUL byte as if the text ended there: a file zeroed from there on
    // by a crash, or anything after it, would pass unseen.
    if (size_t nul = text.find('\0'); nul != std::string::npos)
    {
        *error = what + ": a NUL byte at offset " + std::to_string(nul) + " (a damaged file?)";
        return std::nullopt;
    }
    try
    {
        return Json::parse(text, limit);
    }
    catch (const TooDeep&)
    {
        *error = what + ": nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    }
    catch (const Json::exception& e)
    {
        *error = what + ": " + e.what();
    }
    return std::nullopt;
}

std::optional<Json> LoadJsonFile(const std::string& path, std::string* error)
{
    // Binary mode keeps the bytes as they are on disk, so offsets in error messages match the
    // file.
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        *error = path + ": cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file arrives here as empty text, which the parser refuses as a syntax error.
    return ParseJson(text.str(), path, error);
}

std::optional<std::int64_t> JsonInt64(const Json& v)
{
    // Must come before the signed test: is_number_integer() is also true for unsigned values, and
    // the library stores parsed non-negative integers as unsigned.
    if (v.is_number_unsigned())
    {
        auto u = v.get<std::uint64_t>();
        // 9223372036854775807 passes; 9223372036854775808 gives nothing instead of wrapping to a
        // negative number.
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    return std::nullopt;
}

std::string JsonNumberText(const Json& v)
{
    return v.dump();
}

// Keeps the first error only, since later ones often follow from it. Empty entry or field parts
// are left out of the message.
bool DataReader::Fail(const std::string& entry, const std::string& field, const std::string& what)
{
    if (m_error.empty())
    {
        m_error = m_file;
        if (!entry.empty()) m_error += ": " + entry;
        if (!field.empty()) m_error += ": field '" + field + "'";
        m_error += ": " + what;
    }
    return false;
}

// The pointer refers into obj, so it holds only while obj lives and is not changed. A field that
// is present but null is returned, and the caller's type check then rejects it.
const Json* DataReader::Field(const Json& obj, const std::string& entry, const char* field)
{
    if (!obj.is_object())
    {
        Fail(entry, "", "expected an object");
        return nullptr;
    }
    auto it = obj.find(field);
    if (it == obj.end())
    {
        Fail(entry, field, "missing");
        return nullptr;
    }
    return &*it;
}

// Every failure returns min, so the result stays within range even after an error is recorded.
int DataReader::Int(const Json& obj, const std::string& entry, const char* field, int min, int max)
{
    const Json* v = Field(obj, entry, field);
    if (!v) return min;
    // 3.0 is refused too: the library holds it as floating point.
    if (!v->is_number_integer())
    {
        Fail(entry, field, "expected an integer");
        return min;
    }
    // Compared as 64-bit before narrowing, so a value too big for int is reported as out of range,
    // not cut down.
    std::optional<std::int64_t> n = JsonInt64(*v);
    if (!n || *n < min || *n > max)
    {
        Fail(entry, field,
             "must be between " + std::to_string(min) + " and " + std::to_string(max) + ", is " +
                 JsonNumberText(*v));
        return min;
    }
    return static_cast<int>(*n);
}

// The fallback is used only when the field is absent and is not checked against min and max. A
// present field with a wrong type or range is still an error.
int DataReader::IntOr(const Json& obj, const std::string& entry, const char* field, int min, int max,
                      int fallback)
{
    return obj.is_object() && obj.contains(field) ? Int(obj, entry, field, min, max) : fallback;
}

double DataReader::Number(const Json& obj, const std::string& entry, const char* field, double min,
                          double max)
{
    const Json* v = Field(obj, entry, field);
    if (!v) return min;
    if (!v->is_number())
    {
        Fail(entry, field, "expected a number");
        return min;
    }
    double n = v->get<double>();
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
    // rejected.
    if (!(n >= min && n <= max))
    {
        std::ostringstream what;
        what << "must be between " << min << " and " << max << ", is " << n;
        Fail(entry, field, what.str());
        return min;
    }
    return n;
}

double DataReader::NumberOr(const Json& obj, const std::string& entry, const char* field, double min,
                            double max, double fallback)
{
    return obj.is_object() && obj.contains(field) ? Number(obj, entry, field, min, max) : fallback;
}

bool DataReader::Bool(const Json& obj, const std::string& entry, const char* field)
{
    const Json* v = Field(obj, entry, field);
    if (!v) return false;
    if (!v->is_boolean())
    {
        Fail(entry, field, "expected true or false");
        return false;
    }
    return v->get<bool>();
}

bool DataReader::BoolOr(const Json& obj, const std::string& entry, const char* field, bool fallback)
{
    return obj.is_object() && obj.contains(field) ? Bool(obj, entry, field) : fallback;
}

std::string DataReader::String(const Json& obj, const std::string& entry, const char* field, bool allowEmpty)
{
    const Json* v = Field(obj, entry, field);
    if (!v) return {};
    if (!v->is_string())
    {
        Fail(entry, field, "expected a string");
        return {};
    }
    std::string s = v->get<std::string>();
    // Records the error but still falls through, returning the empty string.
    if (s.empty() && !allowEmpty) Fail(entry, field, "must not be empty");
    return s;
}

std::string DataReader::StringOr(const Json& obj, const std::string& entry, const char* field,
                                 const std::string& fallback)
{
    // Empty text is allowed here, so a present "" is returned as it is and does not turn into the
    // fallback.
    return obj.is_object() && obj.contains(field) ? String(obj, entry, field, true) : fallback;
}

// Both size bounds are inclusive. Only the count is checked; the elements' types are left to the
// caller.
const Json* DataReader::Array(const Json& obj, const std::string& entry, const char* field, size_t minSize,
                              size_t maxSize)
{
    const Json* v = Field(obj, entry, field);
    if (!v) return nullptr;
    if (!v->is_array())
    {
        Fail(entry, field, "expected a list");
        return nullptr;
    }
    if (v->size() < minSize || v->size() > maxSize)
    {
        // 3 and 3 read "3", 2 and 5 read "at least 2 and at most 5", and 1 with the default
        // maximum reads "at least 1".
        std::string range = minSize == maxSize ? std::to_string(minSize)
                                               : "at least " + std::to_string(minSize) +
                                                     (maxSize == static_cast<size_t>(-1)
                                                          ? std::string()
                                                          : " and at most " + std::to_string(maxSize));
        Fail(entry, field, "expected " + range + " entries, has " + std::to_string(v->size()));
        return nullptr;
    }
    return v;
}

const Json* DataReader::Object(const Json& obj, const std::string& entry, const char* field)
{
    const Json* v = Field(obj, entry, field);
    // A null v already has its error from Field and is passed on as null.
    if (v && !v->is_object())
    {
        Fail(entry, field, "expected an object");
        return nullptr;
    }
    return v;
}

} // namespace platform
