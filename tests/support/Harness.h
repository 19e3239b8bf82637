// Boots the real app headless for a test: no window, no audio device, a temporary save dir,
// a fixed seed, and a 60 fps manual clock.
#pragma once

#include "platform/app/App.h"
#include "platform/core/Engine.h"
#include "platform/time/Time.h"

#include <memory>
#include <string>
#include <vector>

namespace test
{

// A fresh temporary directory, removed with everything in it when this goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

struct HarnessConfig
{
    std::uint64_t seed = 12345;
    bool game = false;             // register the game's scenes and services
    int startScene = -1;           // with game: the build index to load (-1: none loaded)
    bool normalStart = false;      // with game and no startScene: start as ./play does (splash)
    std::string saveDir;           // empty: a fresh temporary directory
    std::vector<std::string> args; // extra command-line options
    // A run in a window (the dummy video driver's in tests) instead of headless: each frame pumps
    // the window's events first, as the game's loop does, and frames last frameLengths in turn.
    bool window = false;
    std::vector<float> frameLengths; // real seconds; empty: 1/60
};

class Harness
{
public:
    explicit Harness(HarnessConfig config = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    platform::App& App() { return *m_app; }
    platform::Engine& Engine() { return m_app->GetEngine(); }
    const std::string& SaveDir() const { return m_saveDir; }

    // Frames at 1/60 s of real time each, or frameLengths in turn (game time follows the time scale).
    void RunFrames(int frames);
    // Runs frames until this many more seconds of real (unscaled) time have passed.
    void RunSeconds(double seconds);
    // Runs frames until pred() holds or maxSeconds of real time pass; returns pred().
    template <class Pred> bool RunUntil(Pred pred, double maxSeconds = 30.0)
    {
        double end = platform::Time::RealTime() + maxSeconds;
        while (!pred() && platform::Time::RealTime() < end)
            RunFrames(1);
        return pred();
    }

    platform::GameObject* Find(const std::string& nameOrPath, bool includeInactive = true) const;
    template <class T> T* Get(bool includeInactive = true) const
    {
        return m_app->GetEngine().FindObjectOfType<T>(includeInactive);
    }

    void Pause() { Engine().SetAppPaused(true); }
    void Resume() { Engine().SetAppPaused(false); }
    void Quit() { Engine().Shutdown(); }

private:
    void Frame();

    std::vector<float> m_frameLengths;
    size_t m_nextLength = 0;
    std::unique_ptr<TempDir> m_tempDir;
    std::string m_saveDir;
    std::unique_ptr<platform::App> m_app;
};

} // namespace test
