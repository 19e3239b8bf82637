// The whole game killed at random moments: a child process plays a headless autoplay game on one
// save directory and is SIGKILLed at a random frame, some rounds soon after the game is over (while
// its end is being recorded). After every kill both stores must open as they are, pass SQLite's
// integrity check, and the best scores, the coins and the days played must never go back.
//
// CATJAR_KILL_ROUNDS sets the number of rounds (tools/kill_loop.sh N runs many); CATJAR_KILL_SEED
// varies the kill frames between loops.
#include "support/Harness.h"

#include "platform/store/SaveStore.h"
#include "platform/store/SettingsStore.h"
#include "state/UltillityString.h"
#include "state/UserData.h"

#include "core/ModeCoreControll.h"
#include "platform/core/Singleton.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

struct FrameReport
{
    std::int64_t frame = 0;
    std::int64_t gameOver = 0;
};

int EnvInt(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

std::string IntegrityCheck(const std::string& path)
{
    sqlite3* db = nullptr;
    std::string result = "<cannot open>";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        else
            result = std::string("<error: ") + sqlite3_errmsg(db) + ">";
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

// Plays until killed, reporting each frame (and whether the game is over) on fd.
[[noreturn]] void PlayAndReport(const std::string& saveDir, std::uint64_t seed, int fd)
{
    {
        test::Harness harness(
            {.seed = seed, .game = true, .startScene = 2, .saveDir = saveDir, .args = {"--autoplay"}});
        for (std::int64_t frame = 1;; ++frame)
        {
            harness.RunFrames(1);
            ModeCoreControll* mode = platform::Singleton<ModeCoreControll>::Find();
            FrameReport report{frame, mode && mode->isGameOver ? 1 : 0};
            if (::write(fd, &report, sizeof report) != sizeof report) break;
        }
    }
    ::_exit(3); // the parent stopped listening: not a kill
}

bool ReadReport(int fd, FrameReport* report)
{
    size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(report);
    while (got < sizeof *report)
    {
        ssize_t n = ::read(fd, bytes + got, sizeof *report - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// The values that only ever grow while a game is played.
std::map<std::string, int> Progress(platform::SaveStore& saves)
{
    std::map<std::string, int> values;
    values["Coin"] = saves.Load<int>("Coin", 0);
    values["days_played"] = saves.Load<int>("days_played", 0);
    for (int slot = 0; slot < UserData::kRankSlots; ++slot)
    {
        std::string key = std::string(UltillityString::RankPlayer) + std::to_string(slot);
        values[key] = saves.Load<int>(key, 0);
    }
    return values;
}

} // namespace

TEST(KillGame, StoresSurviveKillsAtRandomFramesAndProgressNeverGoesBack)
{
    const int rounds = EnvInt("CATJAR_KILL_ROUNDS", 6);
    std::mt19937 random(static_cast<unsigned>(EnvInt("CATJAR_KILL_SEED", 1)));
    test::TempDir dir;
    const std::string save = dir.Path() + "/save.db";
    const std::string settings = dir.Path() + "/settings.db";
    std::map<std::string, int> best;
    std::int64_t gameOverFrame = 40000; // a first estimate; learned from the rounds that get there
    int killedAfterGameOver = 0;

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        // A third of the rounds end shortly after the game is over; the others anywhere in the game.
        const bool afterGameOver = round % 3 == 2;
        const std::int64_t killFrame =
            afterGameOver ? std::uniform_int_distribution<std::int64_t>(0, 240)(random)
                          : std::uniform_int_distribution<std::int64_t>(1, gameOverFrame + 600)(random);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            ::close(fds[0]);
            PlayAndReport(dir.Path(), 1000 + static_cast<std::uint64_t>(round), fds[1]);
        }
        ::close(fds[1]);
        FrameReport report;
        std::int64_t overAt = -1;
        while (ReadReport(fds[0], &report))
        {
            if (report.gameOver && overAt < 0)
            {
                overAt = report.frame;
                gameOverFrame = report.frame;
            }
            const bool due =
                afterGameOver ? overAt >= 0 && report.frame >= overAt + killFrame : report.frame >= killFrame;
            // A game that never ends is killed anyway, well after the longest one seen.
            if (due || report.frame > gameOverFrame * 3 + 6000) break;
        }
        ::kill(child, SIGKILL); // the child is a few frames further on by now: anywhere in a frame
        ::close(fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the game ended by itself with status " << status;
        if (afterGameOver && overAt >= 0) ++killedAfterGameOver;

        EXPECT_EQ(IntegrityCheck(save), "ok");
        EXPECT_EQ(IntegrityCheck(settings), "ok");
        platform::SaveStore saves(save);
        platform::SettingsStore settingsStore(settings);
        EXPECT_FALSE(saves.WasReset()) << "the save store was damaged by the kill";
        EXPECT_FALSE(settingsStore.WasReset()) << "the settings store was damaged by the kill";
        for (auto& [key, value] : Progress(saves))
        {
            EXPECT_GE(value, best[key]) << key << " went back";
            best[key] = std::max(best[key], value);
        }
        if (testing::Test::HasFailure()) break;
    }
    if (rounds >= 3)
    {
        EXPECT_GT(killedAfterGameOver, 0) << "no round reached the end of a game";
    }
    std::string kept;
    for (auto& [key, value] : best)
        kept += " " + key + "=" + std::to_string(value);
    std::printf("kill rounds: %d, of them after game over: %d, last game over at frame %lld; kept:%s\n",
                rounds, killedAfterGameOver, static_cast<long long>(gameOverFrame), kept.c_str());
}
