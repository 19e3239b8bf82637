// Replays: a hand-played game recorded through the real input path plays back to the same summary
// and board, the file's damage is reported with its line, and the game writes the last game's
// replay on every game over.
#include "core/CatController.h"
#include "platform/core/Singleton.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "scenes/GameScenes.h"
#include "sim/Replay.h"
#include "state/GameEnums.h"
#include "state/UltillityString.h"
#include "support/Harness.h"
#include "support/InputDriver.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace platform;

namespace
{

std::string Shell(const std::string& command)
{
    std::string text;
    if (std::FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::ofstream out(path);
    for (const auto& line : lines)
        out << line << "\n";
}

int Replay(const std::string& path)
{
    std::vector<const char*> argv = {"catjar", "--headless", "--log-level", "none", "--replay", path.c_str()};
    Options options;
    std::string error;
    EXPECT_TRUE(ParseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error)) << error;
    return replay::Run(options);
}

// Plays a short game by hand: drags that aim, drops, swaps on the cat, a key-aimed drop, and a
// pause in the middle, recorded from the start of the run.
nlohmann::json RecordHandGame(const std::string& path)
{
    test::Harness h(test::HarnessConfig{.seed = 99, .args = {"--scene", std::to_string(kSceneGame)}});
    Saves().Save<bool>(UltillityString::TutDone, true);
    replay::Recorder* recorder = replay::Install(h.App());
    scenes::RegisterGame(h.App());
    h.App().LoadStartScene();
    EXPECT_TRUE(h.RunUntil([] { return Time::Scale() > 0.0f && Singleton<CatController>::Find(); }, 40.0));
    CatController* cat = Singleton<CatController>::Find();
    const Vec2 jar{0.0f, 300.0f};
    for (int i = 0; i < 14; ++i)
    {
        h.RunSeconds(0.4);
        if (i % 4 == 3)
            test::Tap(h, test::CanvasCentre(*cat->Owner())); // swap
        else if (i % 5 == 4)
        {
            test::PressKey(h, i % 2 ? Key::Left : Key::Right, 12);
            test::PressKey(h, Key::Space);
        }
        else
            test::Drag(h, jar, Vec2{-320.0f + 53.0f * static_cast<float>(i), jar.y}, 8);
        if (i == 7)
        {
            h.Pause();
            h.Resume();
        }
    }
    h.RunSeconds(2.0);
    std::string error;
    EXPECT_TRUE(recorder->Write(path, &error)) << error;
    EXPECT_GT(cat->DropCount(), 8);
    std::ifstream in(path);
    replay::Replay parsed;
    EXPECT_TRUE(replay::Parse(in, &parsed, &error)) << error;
    return parsed.summary;
}

// The same kind of game in a window (the dummy video driver's): frames of uneven length as a loop
// paced by the display gives them, the window's events pumped before each frame, the window hidden
// and shown again (the app in the background, then the Paused panel tapped away) and input in the
// window's pixels.
nlohmann::json RecordWindowGame(const std::string& path)
{
    test::Harness h(
        test::HarnessConfig{.seed = 77,
                            .args = {"--scene", std::to_string(kSceneGame)},
                            .window = true,
                            .frameLengths = {0.0167f, 0.0171f, 0.0162f, 0.0166f, 0.0334f, 0.0168f}});
    EXPECT_NE(h.App().Host(), nullptr);
    Saves().Save<bool>(UltillityString::TutDone, true);
    replay::Recorder* recorder = replay::Install(h.App());
    scenes::RegisterGame(h.App());
    h.App().LoadStartScene();
    EXPECT_TRUE(h.RunUntil([] { return Time::Scale() > 0.0f && Singleton<CatController>::Find(); }, 40.0));
    CatController* cat = Singleton<CatController>::Find();
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 64 && !window; ++id)
        window = SDL_GetWindowFromID(id);
    EXPECT_NE(window, nullptr);
    const Vec2 jar{0.0f, 300.0f};
    for (int i = 0; i < 14; ++i)
    {
        h.RunSeconds(0.4);
        if (i % 4 == 3)
            test::Tap(h, test::CanvasCentre(*cat->Owner())); // swap
        else
            test::Drag(h, jar, Vec2{-320.0f + 53.0f * static_cast<float>(i), jar.y}, 8);
        if (i == 6 && window)
        {
            // While the piece just dropped falls: in the window the game holds until the Paused
            // panel is tapped, and that tap drops the next piece onto the one still in the air.
            SDL_HideWindow(window);
            h.RunSeconds(1.0);
            EXPECT_TRUE(h.Engine().AppPaused());
            SDL_ShowWindow(window);
            h.RunSeconds(1.5);
            GameObject* panel = h.Find("PanelPaused/Panel");
            EXPECT_TRUE(panel && panel->ActiveSelf()) << "the window's Paused panel holds the game";
            test::Drag(h, jar, Vec2{-320.0f + 53.0f * 6.0f, jar.y}, 8);
        }
    }
    h.RunSeconds(2.0);
    // The summary's game seconds: a replay without the window's hold would end seconds later.
    EXPECT_LT(Time::GameTime() + 2.0, Time::RealTime());
    std::string error;
    EXPECT_TRUE(recorder->Write(path, &error)) << error;
    EXPECT_GT(cat->DropCount(), 8);
    std::ifstream in(path);
    replay::Replay parsed;
    EXPECT_TRUE(replay::Parse(in, &parsed, &error)) << error;
    return parsed.summary;
}

} // namespace

TEST(Replay, AHandPlayedGameReplaysToTheSameSummaryAndBoard)
{
    test::TempDir dir;
    const std::string path = dir.Path() + "/hand.jsonl";
    nlohmann::json recorded = RecordHandGame(path);
    EXPECT_GT(recorded.value("drops", 0), 8);
    EXPECT_EQ(recorded.value("boardHash", "").size(), 16u);
    EXPECT_EQ(Replay(path), 0);

    // Another process, and a file that says another build made it: it says so and still plays.
    std::vector<std::string> lines = ReadLines(path);
    nlohmann::json header = nlohmann::json::parse(lines[0]);
    header["build"] = "0.0.1-elsewhere";
    lines[0] = header.dump();
    WriteLines(path, lines);
    std::string out =
        Shell(std::string(CATJAR_EXE) + " --headless --log-level none --replay " + path + " 2>&1");
    EXPECT_NE(out.find("made by build 0.0.1-elsewhere"), std::string::npos) << out;
    EXPECT_NE(out.find("matches the recording"), std::string::npos) << out;

    // A changed input is a different game, and the replay says where it differs.
    for (auto& line : lines)
        if (line.find("\"finger_up\"") != std::string::npos)
        {
            nlohmann::json e = nlohmann::json::parse(line);
            e["x"] = e["x"].get<double>() + 150.0;
            line = e.dump();
        }
    WriteLines(path, lines);
    EXPECT_EQ(Replay(path), 1);
}

TEST(Replay, DamagedFilesAreRefusedNamingTheLine)
{
    const std::string header =
        R"({"replay":"catjar","version":1,"build":"x","seed":4,"headless":true,"options":{},"save":{}})";
    const std::string frames = R"({"f":1,"dt":0.016666668,"n":100})";
    const std::string tap = R"({"f":40,"e":"finger_down","finger":[-1000,0],"x":500,"y":900})";
    const std::string end = R"({"end":true,"frames":100,"summary":{}})";
    struct Case
    {
        const char* name;
        std::vector<std::string> lines;
        const char* error; // part of the message
    };
    const std::vector<Case> cases = {
        {"empty", {}, "line 1: the file is empty"},
        {"cut short", {header, frames, tap}, "line 3: the file ends here without its end line"},
        {"cut mid-line", {header, frames, R"({"f":40,"e":"finger_d)"}, "line 3: not JSON"},
        {"garbage", {header, frames, "\x01\x02garbage", end}, "line 3: not JSON"},
        {"not an object", {header, "[1,2]", end}, "line 2: not a JSON object"},
        {"bad version",
         {R"({"replay":"catjar","version":7,"seed":4})", frames, end},
         "line 1: replay version 7"},
        {"not a replay", {R"({"score":3})", end}, "line 1: not a CatJar replay"},
        {"unknown event", {header, frames, R"({"f":5,"e":"teleport"})", end}, "line 3: unknown event kind"},
        {"missing field",
         {header, frames, R"({"f":5,"e":"finger_down","x":1,"y":2})", end},
         "line 3: field 'finger'"},
        {"unknown key",
         {header, frames, R"({"f":5,"e":"key_down","key":"Hyper","repeat":false})", end},
         "line 3: unknown key 'Hyper'"},
        {"frames go back",
         {header, frames, tap, R"({"f":12,"e":"mouse_leave"})", end},
         "line 4: frame 12 comes after"},
        {"frame lengths skip", {header, R"({"f":3,"dt":0.016,"n":10})", end}, "line 2: frame lengths jump"},
        {"end disagrees",
         {header, frames, R"({"end":true,"frames":90,"summary":{}})"},
         "line 3: the end names frame 90"},
        {"event after the end frame",
         {header, R"({"f":1,"dt":0.016,"n":10})", tap, R"({"end":true,"frames":10,"summary":{}})"},
         "line 4: an event at frame 40"},
        {"after the end", {header, frames, end, tap}, "line 4: text after the end line"},
        {"tag of the wrong type",
         {R"({"replay":86132813,"version":1,"seed":4})", frames, end},
         "line 1: not a CatJar replay"},
        {"header field of the wrong type",
         {R"({"replay":"catjar","version":1,"seed":4,"headless":"yes"})", frames, end},
         "line 1: field 'headless' is not true/false"},
        {"play option of the wrong type",
         {R"({"replay":"catjar","version":1,"seed":4,"options":{"ads":0.5}})", frames, end},
         "line 1: field 'options.ads' is not text"},
        {"billions of frames",
         {header, R"({"f":1,"dt":0.016,"n":4294967296})", end},
         "line 2: the frame lengths run past"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::stringstream text;
        for (const auto& line : c.lines)
            text << line << "\n";
        replay::Replay parsed;
        std::string error;
        EXPECT_FALSE(replay::Parse(text, &parsed, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // The whole path, on a real file: a clear line on stderr and exit code 2.
    test::TempDir dir;
    WriteLines(dir.Path() + "/bad.jsonl", {header, frames, tap});
    std::string out =
        Shell(std::string(CATJAR_EXE) + " --headless --replay " + dir.Path() + "/bad.jsonl 2>&1; echo rc=$?");
    EXPECT_NE(out.find("line 3: the file ends here"), std::string::npos) << out;
    EXPECT_NE(out.find("rc=2"), std::string::npos) << out;
}

TEST(Replay, EveryGameOverLeavesTheLastGamesReplayBesideTheLog)
{
    test::TempDir dir;
    // The autoplayer plays until the jar overflows; the run goes on past it.
    Shell(std::string(CATJAR_EXE) +
          " --headless --autoplay --log-level none --seed 3 --seconds 900 --save-dir " + dir.Path() +
          " >/dev/null 2>&1");
    const std::string path = dir.Path() + "/state/" + replay::kLastGameFile;
    ASSERT_TRUE(std::filesystem::exists(path));
    std::ifstream in(path);
    replay::Replay parsed;
    std::string error;
    ASSERT_TRUE(replay::Parse(in, &parsed, &error)) << error;
    EXPECT_TRUE(parsed.summary.value("gameOver", false));
    EXPECT_LT(parsed.frames, 900 * 60);
    EXPECT_EQ(Replay(path), 0);
}

TEST(Replay, AWindowRecordingReplaysHeadlessToTheSameSummaryAndBoard)
{
    test::TempDir dir;
    const std::string path = dir.Path() + "/window.jsonl";
    nlohmann::json recorded = RecordWindowGame(path);
    EXPECT_GT(recorded.value("drops", 0), 8);
    EXPECT_TRUE(recorded.contains("gameSeconds"));
    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_FALSE(lines.empty());
    EXPECT_FALSE(nlohmann::json::parse(lines[0]).value("headless", true));
    const std::string out =
        Shell(std::string(CATJAR_EXE) + " --headless --log-level none --replay " + path + " 2>&1");
    EXPECT_NE(out.find("matches the recording"), std::string::npos) << out;
    EXPECT_EQ(out.find("may not end the same"), std::string::npos) << out;
}
