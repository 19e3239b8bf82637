// The game started on damaged or unusable store files: each case damages one store (or its
// directory), then a child process starts the real game on that save directory and plays for a
// while. Nothing may crash; the log must say what happened to that file in one clear line (not a
// line per write); the other store keeps what it held.
#include "support/Harness.h"
#include "support/LogCapture.h"

#include "platform/store/SaveStore.h"
#include "platform/store/SettingsStore.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/ui/Toast.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::LogLevel;

namespace
{

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Both stores as a player's earlier game left them, each with a marker to find again.
void MakeStores(const std::string& dir)
{
    platform::SaveStore saves(dir + "/save.db");
    saves.Save<int>("Coin", 777);
    platform::SettingsStore settings(dir + "/settings.db");
    settings.SetInt("Marker", 4242);
    settings.Flush();
}

// What the child saw, sent back through a pipe: the warning and error lines about the store file,
// and each notice the player was shown.
struct ChildResult
{
    int status = 0;
    std::vector<std::string> storeLines;
    std::vector<std::string> notices;
};

// Runs the game for `seconds` of autoplay on dir in a child process (as `uid` when not -1), so a
// crash shows as a signal and a lowered privilege or file-size limit stays in the child.
ChildResult PlayInChild(const std::string& dir, const std::string& file, double seconds, uid_t uid,
                        rlim_t fileSizeLimit, bool limitAfterStart)
{
    int fds[2];
    if (::pipe(fds) != 0) return {-1, {}};
    pid_t child = ::fork();
    if (child == 0)
    {
        ::close(fds[0]);
        auto limitFileSize = [fileSizeLimit]
        {
            std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG instead
            rlimit limit{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        };
        if (fileSizeLimit != RLIM_INFINITY && !limitAfterStart) limitFileSize();
        if (uid != static_cast<uid_t>(-1) && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(4);
        std::string lines;
        {
            test::LogCapture log;
            test::Harness harness({.game = true, .startScene = 2, .saveDir = dir, .args = {"--autoplay"}});
            std::string shown;
            auto play = [&](int frames)
            {
                for (int f = 0; f < frames; ++f)
                {
                    harness.RunFrames(1);
                    std::string now = platform::Toast::Current();
                    if (!now.empty() && now != shown) lines += "NOTICE:" + now + "\n";
                    shown = now;
                }
            };
            if (limitAfterStart)
            {
                play(120);
                limitFileSize();
                // Progress made once the disk is full: a coin won, a setting changed, many times.
                for (int i = 0; i < 50; ++i)
                {
                    platform::Saves().Save<int>("Coin", 800 + i);
                    platform::Settings().SetInt("Marker", 5000 + i);
                    platform::Settings().Flush();
                    play(10);
                }
            }
            for (double end = platform::Time::RealTime() + seconds; platform::Time::RealTime() < end;)
                play(1);
            harness.Quit();
            for (const auto& line : log.All())
                if (line.level != LogLevel::Debug && line.text.find(file) != std::string::npos)
                    lines += line.text + "\n";
        }
        ssize_t ignored = ::write(fds[1], lines.data(), lines.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    ChildResult result;
    ::waitpid(child, &result.status, 0);
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    {
        std::string line = text.substr(start, end - start);
        if (line.rfind("NOTICE:", 0) == 0)
            result.notices.push_back(line.substr(7));
        else
            result.storeLines.push_back(line);
    }
    return result;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& l : lines)
        out += "\n  " + l;
    return out;
}

} // namespace

TEST(BadStore, GameStartsOnEveryDamagedStoreAndSaysSoOnce)
{
    constexpr uid_t kNobody = 65534;
    const bool root = ::geteuid() == 0;
    struct Case
    {
        const char* name;
        std::function<void(const std::string& path, const std::string& dir)> damage;
        bool dropPrivilege = false;           // as root, permissions only bind an unprivileged user
        rlim_t fileSizeLimit = RLIM_INFINITY; // a full disk: no file may grow
        bool keepsContent = false;            // the store's own values survive (nothing was damaged)
        bool limitAfterStart = false;         // the disk fills while the game runs
    };
    const std::vector<Case> cases = {
        {"garbage",
         [](const std::string& path, const std::string&) { WriteBytes(path, std::string(9000, '\x5a')); }},
        {"truncated", [](const std::string& path, const std::string&)
         { WriteBytes(path, ReadBytes(path).substr(0, 1000)); }},
        {"zero bytes", [](const std::string& path, const std::string&) { WriteBytes(path, ""); }},
        {"a directory in its place",
         [](const std::string& path, const std::string&)
         {
             fs::remove(path);
             fs::create_directory(path);
         }},
        {"read-only file",
         [](const std::string& path, const std::string& dir)
         {
             fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             fs::permissions(dir, fs::perms::all);
         },
         true, RLIM_INFINITY, true},
        {"read-only directory",
         [](const std::string&, const std::string& dir)
         {
             // The files themselves stay writable: only new files (the write-ahead log) cannot be made.
             for (const char* name : {"/save.db", "/settings.db"})
                 fs::permissions(dir + name, fs::perms::owner_read | fs::perms::owner_write |
                                                 fs::perms::group_read | fs::perms::group_write |
                                                 fs::perms::others_read | fs::perms::others_write);
             fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
         },
         true, RLIM_INFINITY, true},
        {"full disk", [](const std::string&, const std::string&) {}, false, 0, true},
        {"disk fills during the game", [](const std::string&, const std::string&) {}, false, 0, true, true},
    };
    struct Store
    {
        const char* file;
        const char* other;
    };
    for (const Store store : {Store{"save.db", "settings.db"}, Store{"settings.db", "save.db"}})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(store.file) + ": " + c.name);
            test::TempDir temp;
            const std::string dir = temp.Path() + "/profile";
            fs::create_directory(dir);
            MakeStores(dir);
            // The log and state files stay writable: only the stores are under test.
            fs::create_directory(dir + "/state");
            fs::permissions(dir + "/state", fs::perms::all);
            fs::permissions(temp.Path(), fs::perms::all);
            const std::string path = dir + "/" + store.file;
            c.damage(path, dir);

            ChildResult result =
                PlayInChild(dir, store.file, 20.0, c.dropPrivilege && root ? kNobody : static_cast<uid_t>(-1),
                            c.fileSizeLimit, c.limitAfterStart);
            fs::permissions(dir, fs::perms::all);
            ASSERT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0)
                << "the game did not run to the end: status " << result.status;
            EXPECT_GE(result.storeLines.size(), 1u) << "nothing in the log about " << store.file;
            EXPECT_LE(result.storeLines.size(), 2u) << "the log repeats itself:" << Joined(result.storeLines);
            // The player is told once: at the start, or when the disk fills.
            EXPECT_EQ(result.notices.size(), 1u) << "notices shown:" << Joined(result.notices);
            if (c.limitAfterStart && !result.notices.empty())
            {
                // A file-size limit is no full disk to SQLite: the line names no cause, only the loss.
                EXPECT_NE(result.notices[0].find("cannot be saved"), std::string::npos) << result.notices[0];
            }

            // The other store keeps what it held (and the damaged one too when only its place is bad).
            platform::SaveStore saves(dir + "/save.db");
            platform::SettingsStore settings(dir + "/settings.db");
            const bool saveKept = std::string(store.other) == "save.db" || c.keepsContent;
            const bool settingsKept = std::string(store.other) == "settings.db" || c.keepsContent;
            if (saveKept)
            {
                EXPECT_EQ(saves.Load<int>("Coin", 0), 777) << "save.db lost its coins";
            }
            if (settingsKept)
            {
                EXPECT_EQ(settings.GetInt("Marker"), 4242) << "settings.db lost its marker";
            }
        }
}
