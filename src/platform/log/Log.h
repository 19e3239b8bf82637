// Engine log: debug, warning and error lines to stderr and to a log file. Main thread or any thread.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace platform
{

enum class LogLevel
{
    Debug = 0,
    Warning = 1,
    Error = 2,
    None = 3,
};

// Parses "debug", "warning", "error", "none"; returns false on anything else.
bool ParseLogLevel(std::string_view text, LogLevel* out);

// Opens the log file (appending) and sets the level shown on stderr. The file takes the same lines
// as stderr, and warnings and errors always. When the file passes maxFileBytes it is rotated:
// "x.log" becomes "x.log.1", "x.log.1" becomes "x.log.2", and the oldest goes, so at most three
// files are kept. Safe to call again.
constexpr long kDefaultLogFileBytes = 1L << 20;
void LogInit(LogLevel stderrLevel, const std::string& filePath, long maxFileBytes = kDefaultLogFileBytes);
void LogShutdown();
void SetLogLevel(LogLevel level);
LogLevel GetLogLevel();

void LogDebug(std::string_view line);
void LogWarning(std::string_view line);
void LogError(std::string_view line);

// Listeners see every line at every level (tests read the game's log texts through this).
using LogListener = std::function<void(LogLevel, std::string_view)>;
int AddLogListener(LogListener listener);
void RemoveLogListener(int id);

// Concatenates any streamable values: Str("score ", 12) == "score 12".
template <class... Args> std::string Str(const Args&... args)
{
    std::ostringstream out;
    (out << ... << args);
    return out.str();
}

} // namespace platform
