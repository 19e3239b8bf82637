#include "platform/app/App.h"

#include <cstdlib>

#include "platform/app/Systems.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <chrono>
#include <cstdio>
#include <thread>

namespace platform
{

namespace
{
App* g_app = nullptr;

double NowSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

App::App(Options options) : m_options(std::move(options))
{
    assert(!g_app && "App: only one app may exist at a time");
    g_app = this;
    m_wallStart = NowSeconds();
#ifdef __GLIBC__
    // Mesa's software GL frees and takes back a frame-sized buffer on every present. Past glibc's
    // mmap threshold each is a new mapping whose pages fault in again, and heap trimming does
    // the same to buffers at the top of the heap: milliseconds a frame, varying run to run.
    // Fixed thresholds keep such buffers in the heap; the renderer hands free pages back itself.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
    if (m_options.headless && m_options.renderer == "auto")
        m_options.renderer = m_options.screenshot.empty() ? "none" : "software";
    m_paths = Paths::Resolve(m_options.saveDir);
    Paths::EnsureDir(m_paths.dataDir);
    Paths::EnsureDir(m_paths.stateDir);
    LogInit(m_options.logLevel, m_paths.stateDir + "/catjar.log");
    LogDebug(Str("PATHS: installed data in ", m_paths.installDir, "; saves in ", m_paths.dataDir));
    if (!m_options.seedGiven)
        m_options.seed =
            static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    m_engine = std::make_unique<Engine>(m_options.seed);
    m_engine->SetTargetFrameRate(60);
    AddEngineSystems(*this);
}

App::~App()
{
    m_engine->Shutdown();
    m_engine.reset();
    m_host.reset();
    LogShutdown();
    g_app = nullptr;
}

App* App::Current()
{
    return g_app;
}

double App::WallSeconds() const
{
    return NowSeconds() - m_wallStart;
}

void App::LoadStartScene()
{
    int index = m_options.startScene;
    if (index < 0 || !m_engine->HasScene(index))
    {
        if (index >= 0) LogWarning(Str("No scene with build index ", index, "; starting normally"));
        index = -1;
        for (int i = 0; i < 64 && index < 0; ++i)
            if (m_engine->HasScene(i)) index = i;
    }
    if (index < 0)
    {
        LogDebug("No scene is registered: running an empty scene");
        return;
    }
    m_engine->LoadSceneNow(index);
}

void App::Step(float realDelta)
{
    if (!m_started)
    {
        m_started = true;
        for (auto& hook : m_startHooks)
            hook(*this);
    }
    m_engine->Frame(realDelta);
}

bool App::LimitReached() const
{
    if (m_options.frames >= 0 && static_cast<long>(Time::FrameCount()) >= m_options.frames) return true;
    if (m_options.seconds >= 0 && Time::GameTime() >= m_options.seconds - 1e-9) return true;
    return m_engine->QuitRequested();
}

int App::Run()
{
    LoadStartScene();
    if (!m_host)
    {
        // Headless: a manual clock, as fast as the machine goes.
        while (!LimitReached())
            Step(1.0f / 60.0f);
    }
    else
    {
        double last = NowSeconds();
        bool drawnPaused = false; // the frame after the pause is drawn, so what it shows is seen
        while (!LimitReached())
        {
            if (!m_host->PumpEvents(*m_engine)) break;
            if (m_engine->AppPaused() && drawnPaused) m_host->WaitWhileBackground(*m_engine);
            drawnPaused = m_engine->AppPaused();
            double now = NowSeconds();
            float delta = static_cast<float>(now - last);
            last = now;
            Step(delta);
            // Without vsync the loop paces itself to the target frame rate.
            if (!m_engine->VSync() && m_engine->TargetFrameRate() > 0)
            {
                double frameEnd = now + 1.0 / m_engine->TargetFrameRate();
                double wait = frameEnd - NowSeconds();
                if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
            }
        }
    }
    if (m_host && m_exitFast)
    {
        // Closing the window ends the game at once: the stores are flushed and checkpointed, the
        // rest is the operating system's to reclaim.
        m_engine->QuitForExit();
        for (auto& report : m_exitReports)
        {
            std::string line = report();
            if (!line.empty()) std::printf("%s\n", line.c_str());
        }
        std::fflush(stdout);
        LogShutdown();
        std::_Exit(0);
    }
    m_engine->Shutdown();
    for (auto& report : m_exitReports)
    {
        std::string line = report();
        if (!line.empty()) std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
    return 0;
}

} // namespace platform
