// The engine log: the file's level and its rotation.
#include "platform/log/Log.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace platform;

namespace
{
// Sends lines through the engine log into a temporary directory, shuts the log down and reads the
// files back. One test varies the level, the other sets a small size limit to force rotation. Both
// save the global log level first and restore it at the end for the tests that follow.
std::string Read(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
} // namespace

TEST(Log, TheFileTakesTheLevelAskedForAndAlwaysWarnings)
{
    struct Case
    {
        LogLevel level;
        bool debugKept;
        bool warningKept;
    };
    const Case kCases[] = {
        {LogLevel::Debug, true, true},
        {LogLevel::Warning, false, true},
        {LogLevel::None, false, true},
    };
    const LogLevel before = GetLogLevel();
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(static_cast<int>(c.level));
        test::TempDir dir;
        const std::string path = dir.Path() + "/catjar.log";
        LogInit(c.level, path);
        LogDebug("a debug line");
        LogWarning("a warning line");
        LogShutdown();
        const std::string text = Read(path);
        EXPECT_EQ(text.find("a debug line") != std::string::npos, c.debugKept) << text;
        EXPECT_EQ(text.find("a warning line") != std::string::npos, c.warningKept) << text;
    }
    SetLogLevel(before);
}

TEST(Log, TheFileRotatesAtItsSizeAndThreeFilesAreKept)
{
    const LogLevel before = GetLogLevel();
    test::TempDir dir;
    const std::string path = dir.Path() + "/catjar.log";
    constexpr long kMax = 4096;
    // 4107 bytes with the newline, against a limit of 4096.
    std::ofstream(path) << std::string(kMax + 10, 'x') << "\n"; // already over the size at start
    LogInit(LogLevel::None, path, kMax);
    // Each message has at least 47 characters, so 400 of them exceed 18,800 bytes, more than four
    // full files; the oldest must be dropped.
    for (int i = 0; i < 400; ++i)
        LogWarning("line " + std::to_string(i) + " " + std::string(40, 'w'));
    LogShutdown();
    SetLogLevel(before);
    namespace fs = std::filesystem;
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(fs::exists(path + ".1"));
    EXPECT_TRUE(fs::exists(path + ".2"));
    EXPECT_FALSE(fs::exists(path + ".3"));
    // The 200 spare bytes leave room for a line that crosses the limit.
    for (const char* suffix : {"", ".1", ".2"})
        EXPECT_LE(fs::file_size(path + suffix), static_cast<std::uintmax_t>(kMax + 200)) << suffix;
    EXPECT_NE(Read(path).find("line 399 "), std::string::npos) << "the newest lines are in the current file";
}
