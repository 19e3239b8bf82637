// Deterministic replays: a run's seed, the options that change play, the save it started from,
// every input event with the frame it reaches the game in, and each frame's length; played back,
// the same frames give the same game, the same summary and the same board hash.
//
// The file is JSON lines, version 1:
//   {"replay":"catjar","version":1,"build":...,"seed":...,"headless":...,"options":{...},"save":{...}}
//   {"f":F,"dt":D,"n":N}                frames F..F+N-1 last D real seconds each
//   {"f":F,"e":KIND,...}                an input event that reaches the game in frame F; KIND is
//                                       finger_down|finger_move|finger_up|finger_cancel (finger,x,y),
//                                       mouse_move (x,y), mouse_button (button,down,x,y),
//                                       mouse_wheel (x,y), mouse_leave, key_down|key_up (key,repeat),
//                                       text (text), viewport (w,h,rect), pause (on)
//   {"end":true,"frames":F,"summary":{...}}   the last frame and the headless summary there
// Positions are window pixels as the device reported them; frames count from 1.
#pragma once

#include "platform/core/EngineSystem.h"
#include "platform/input/InputSystem.h"

#include <nlohmann/json.hpp>

#include <istream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform
{
class App;
struct Options;
} // namespace platform

namespace replay
{

constexpr int kVersion = 1;
constexpr long kMaxFrames = 1L << 24; // about 77 hours at 60 fps: a longer file is refused
constexpr const char* kLastGameFile = "last_game.replay.jsonl"; // beside the log

// This build's id ("0.1.0-<revision>").
const char* BuildId();

struct Entry
{
    long frame = 0;
    enum class Kind
    {
        Input,
        Viewport,
        Pause,
    } kind = Kind::Input;
    platform::InputSystem::Event event; // Input
    float windowW = 0, windowH = 0;     // Viewport
    platform::Rect rect;                // Viewport
    bool on = false;                    // Pause
};

struct Replay
{
    nlohmann::json header;
    std::vector<Entry> entries; // in frame order, as recorded within a frame
    std::vector<float> deltas;  // deltas[f - 1]: the length of frame f
    long frames = 0;
    nlohmann::json summary; // the recorded run's summary at its last frame
};

// Reads a replay; false with "line N: what is wrong" (nothing is thrown).
bool Parse(std::istream& in, Replay* out, std::string* error);

// Records the run it is installed in. Install it right after the App is made, before the game's
// scenes and services are registered, so the save it snapshots is the one the run starts from.
class Recorder : public platform::EngineSystem
{
public:
    explicit Recorder(platform::App& app);
    ~Recorder() override;

    // Longest run a replay holds: six hours at 60 fps, and as many input events.
    static constexpr size_t kMaxFrames = 6 * 3600 * 60;
    static constexpr size_t kMaxEntries = 3'000'000;

    // Writes the replay of the frames so far, ending on the current summary. False (and nothing
    // written) once the run outgrew a replay.
    bool Write(const std::string& path, std::string* error) const;
    // The same from a copy on another thread, so a game over never waits for the disk; a failure is
    // logged at the next write or when the recorder goes.
    void WriteInBackground(const std::string& path);
    long Frames() const { return static_cast<long>(m_deltas.size()); }

    void OnInput() override;
    void OnUpdate() override;
    void OnAppPause(bool paused) override;

private:
    platform::App& m_app;
    nlohmann::ordered_json m_header;
    std::vector<Entry> m_entries;
    std::vector<float> m_deltas;
    float m_windowW = 1080.0f, m_windowH = 1920.0f;
    platform::Rect m_viewport{0.0f, 0.0f, 1080.0f, 1920.0f};
    bool m_wasGameOver = false;
    bool m_full = false; // past kMaxFrames or kMaxEntries: recording stopped
    std::thread m_writer;
    std::shared_ptr<std::string> m_writeFailure = std::make_shared<std::string>();

    void JoinWriter();
};

// Adds a Recorder to the app: it writes --record FILE when the run ends and the last game's replay
// beside the log on every game over.
Recorder* Install(platform::App& app);

// --replay FILE: plays the file back (headless, or in a window at the recorded pace), prints the
// summary line, and returns 0 when the summary and board hash match the recorded ones, 1 when they
// differ, 2 when the file cannot be read.
int Run(const platform::Options& options);

} // namespace replay
