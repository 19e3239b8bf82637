// Command-line options of the game.
#pragma once

#include "platform/log/Log.h"

#include <cstdint>
#include <string>

namespace platform
{

struct Options
{
    bool help = false;
    bool version = false;   // print the version and the source revision, then exit
    bool headless = false;  // no window, no audio device, manual 60 fps clock
    long frames = -1;       // end after this many frames (-1: no limit)
    double seconds = -1.0;  // end after this many game seconds (-1: no limit)
    std::uint64_t seed = 0; // 0: seeded from the clock
    bool seedGiven = false;
    std::string saveDir; // stores, logs and state under this directory instead of XDG
    LogLevel logLevel = LogLevel::Warning;
    std::string renderer = "auto"; // auto, gl, software, none
    std::string screenshot;        // write a PNG of the frame at `at` seconds
    double at = -1.0;
    bool autoplay = false;    // drop pieces by itself
    bool developer = false;   // developer build: cheats and tool panels
    bool offline = false;     // outside services unreachable
    std::string remoteConfig; // JSON file the sandbox remote configuration serves
    std::string ads;          // sandbox ad behaviour, e.g. fill=0.8,latency=1.5
    std::string conversion;   // organic | paid:<media_source>
    std::string openFromNotification;
    bool deliverReminders = false; // the reminder timer's run: show the last hour's due reminders, then exit
    int startScene = -1;           // build index to start in (-1: the normal start)
    int stopAfterClears = 0;       // headless Challenge autoplay: end after this many levels cleared
    int challengeLevel = 0;    // start the game scene in Challenge mode at this level (1 = the first; 0: no)
    bool levelNumbers = false; // print the level number on every piece
    int windowHeight = 0;      // 0: fit the display
    std::string record;        // write a replay of the run to this file when it ends
    std::string replay;        // play this replay back instead of the player's input
    std::string openPopup;     // a game-scene popup opened at the start (layout checks)
    // How the game behaves where a window run and a headless one differ (the pause when the window
    // loses its focus, tours, the consent step's freeze, test ads that wait for their close): -1 as
    // this run is, 0 as headless, 1 as in a window. A replay sets it to the recorded run's.
    int windowPlay = -1;
};

// Parses argv. On a bad option returns false and sets error to a line naming it.
bool ParseOptions(int argc, const char* const* argv, Options* out, std::string* error);
std::string OptionsHelp();

} // namespace platform
