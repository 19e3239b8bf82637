/*
 * Each line goes through Write to stderr, to the log file if one is open, and to the listeners.
 * One mutex guards the level, the file with its byte count, and the listener table; it is released
 * before listeners run. Before LogInit opens a file, and after LogShutdown, the other two outputs
 * still work.
 */
#include "platform/log/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <string>

namespace platform
{

namespace
{
std::mutex g_mutex;
LogLevel g_level = LogLevel::Debug;
std::FILE* g_file = nullptr;
std::string g_path;
long g_maxBytes = kDefaultLogFileBytes;
long g_written = 0; // bytes in the current file
// Ordered by id, so listeners run in the order they were added.
std::map<int, LogListener> g_listeners;
int g_nextListener = 1;

const char* LevelTag(LogLevel level)
{
    switch (level)
    {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    default:
        return "";
    }
}

constexpr int kKeptOldFiles = 2; // beside the current one

// Under g_mutex. Closes the current file, shifts the old ones and starts an empty one.
void Rotate()
{
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
    // Works from the oldest down, so each rename finds its target name free. Files that don't
    // exist yet just make these calls fail, which is ignored.
    std::remove((g_path + "." + std::to_string(kKeptOldFiles)).c_str());
    for (int i = kKeptOldFiles - 1; i >= 1; --i)
        std::rename((g_path + "." + std::to_string(i)).c_str(),
                    (g_path + "." + std::to_string(i + 1)).c_str());
    std::rename(g_path.c_str(), (g_path + ".1").c_str());
    g_file = std::fopen(g_path.c_str(), "a");
    g_written = 0;
}

LogLevel FileLevel()
{
    // A stderr level of Debug gives Debug here; Error or None still gives Warning.
    return g_level < LogLevel::Warning ? g_level : LogLevel::Warning;
}

void Write(LogLevel level, std::string_view line)
{
    // A copy lets listeners run without the lock, so they may log or add and remove listeners
    // without a deadlock. One removed in the meantime may still get this line.
    std::map<int, LogListener> listeners;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (level >= g_level)
            std::fprintf(stderr, "[%s] %.*s\n", LevelTag(level), (int)line.size(), line.data());
        if (g_file && level >= FileLevel())
        {
            // Checked before writing, so a file can pass the limit by its last line.
            if (g_written >= g_maxBytes) Rotate();
        }
        // g_file is tested again because Rotate may have failed to reopen it.
        if (g_file && level >= FileLevel())
        {
            auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
            std::tm tm{};
            localtime_r(&now, &tm);
            char stamp[32];
            std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
            int n =
                std::fprintf(g_file, "%s [%s] %.*s\n", stamp, LevelTag(level), (int)line.size(), line.data());
            if (n > 0) g_written += n;
            // Debug lines stay buffered; warnings and errors are pushed out at once, so they
            // survive a crash of the process.
            if (level >= LogLevel::Warning) std::fflush(g_file);
        }
        listeners = g_listeners;
    }
    for (auto& [id, fn] : listeners)
        fn(level, line);
}
} // namespace

bool ParseLogLevel(std::string_view text, LogLevel* out)
{
    static const std::pair<const char*, LogLevel> kNames[] = {{"debug", LogLevel::Debug},
                                                              {"warning", LogLevel::Warning},
                                                              {"error", LogLevel::Error},
                                                              {"none", LogLevel::None}};
    for (auto& [name, level] : kNames)
        if (text == name)
        {
            *out = level;
            return true;
        }
    // On failure *out keeps its old value.
    return false;
}

void LogInit(LogLevel stderrLevel, const std::string& filePath, long maxFileBytes)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_level = stderrLevel;
    g_path = filePath;
    g_maxBytes = maxFileBytes > 0 ? maxFileBytes : kDefaultLogFileBytes;
    if (g_file)
    {
        std::fclose(g_file);
        g_file = nullptr;
    }
    if (!filePath.empty())
    {
        g_file = std::fopen(filePath.c_str(), "a");
        if (!g_file) std::fprintf(stderr, "[warning] LOG: cannot open log file %s\n", filePath.c_str());
        // Moves to the end so that ftell gives the size left by earlier runs, which counts towards
        // the limit.
        if (g_file) std::fseek(g_file, 0, SEEK_END);
        g_written = g_file ? std::ftell(g_file) : 0;
        // ftell returns -1 on failure.
        if (g_written < 0) g_written = 0;
    }
}

void LogShutdown()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_file)
    {
        std::fclose(g_file);
        g_file = nullptr;
    }
}

void SetLogLevel(LogLevel level)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_level = level;
}

LogLevel GetLogLevel()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_level;
}

void LogDebug(std::string_view line)
{
    Write(LogLevel::Debug, line);
}
void LogWarning(std::string_view line)
{
    Write(LogLevel::Warning, line);
}
void LogError(std::string_view line)
{
    Write(LogLevel::Error, line);
}

int AddLogListener(LogListener listener)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Ids start at 1 and aren't reused after a removal.
    int id = g_nextListener++;
    g_listeners[id] = std::move(listener);
    return id;
}

void RemoveLogListener(int id)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_listeners.erase(id);
}

} // namespace platform
