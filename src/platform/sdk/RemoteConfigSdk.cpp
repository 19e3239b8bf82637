/*
 * Turns a configuration value's stored text into a boolean, a whole number or a double. Each Try
 * conversion returns nothing when the text does not fit; the plain conversions call their Try
 * counterpart and fall back to false or 0 with a warning. Results are not cached, so a bad text
 * warns again on every such read.
 */
#include "platform/sdk/RemoteConfigSdk.h"

#include "platform/log/Log.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>

namespace platform::sdk
{

namespace
{
std::string Lower(std::string s)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can be.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Values may be unit ids: only short texts are quoted in warnings.
std::string Quoted(const std::string& s)
{
    return s.size() <= 12 ? "\"" + s + "\"" : "a text of " + std::to_string(s.size()) + " characters";
}

std::string Trim(const std::string& s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}
} // namespace

std::optional<bool> ConfigValue::TryBooleanValue() const
{
    // Case is folded but blanks are kept, so "TRUE" converts while " true" gives nothing.
    const std::string t = Lower(m_text);
    for (const char* yes : {"1", "true", "t", "yes", "y", "on"})
        if (t == yes) return true;
    for (const char* no : {"0", "false", "f", "no", "n", "off", ""})
        if (t == no) return false;
    return std::nullopt;
}

std::optional<std::int64_t> ConfigValue::TryLongValue() const
{
    std::string t = Trim(m_text);
    // std::from_chars takes a minus but no plus, so one leading plus is removed first.
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The whole text must be consumed: "12.5" stops at the dot and is refused. Overflow arrives
    // through ec.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return value;
}

std::optional<double> ConfigValue::TryDoubleValue() const
{
    std::string t = Trim(m_text);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    double value = 0.0;
    // from_chars reads the "C" locale whatever the process locale is.
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // std::from_chars itself accepts "inf" and "nan", hence the finite check.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool ConfigValue::BooleanValue() const
{
    if (auto v = TryBooleanValue()) return *v;
    LogWarning(Str("REMOTE CONFIG: ", Quoted(m_text), " is not a boolean; read as false"));
    return false;
}

std::int64_t ConfigValue::LongValue() const
{
    if (auto v = TryLongValue()) return *v;
    LogWarning(Str("REMOTE CONFIG: ", Quoted(m_text), " is not a whole number; read as 0"));
    return 0;
}

double ConfigValue::DoubleValue() const
{
    if (auto v = TryDoubleValue()) return *v;
    LogWarning(Str("REMOTE CONFIG: ", Quoted(m_text), " is not a number; read as 0"));
    return 0.0;
}

std::string FormatUtc(SystemTime time)
{
    std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm tm{};
    // gmtime_r fills the local tm, so no static buffer is shared between threads.
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

} // namespace platform::sdk
