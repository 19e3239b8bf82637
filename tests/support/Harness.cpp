/*
 * Turns a HarnessConfig into a command line, runs it through the platform's own option parser and
 * builds the app from the result. After that the test drives time: RunFrames and RunSeconds both
 * go through Frame, which pumps window events if there is a host and then steps the app by a
 * chosen length.
 */
#include "support/Harness.h"

#include "scenes/GameScenes.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace test
{

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "catjar-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real path afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

Harness::Harness(HarnessConfig config)
{
    if (config.saveDir.empty())
    {
        m_tempDir = std::make_unique<TempDir>();
        m_saveDir = m_tempDir->Path();
    }
    else
        m_saveDir = config.saveDir;

    std::vector<std::string> args = {
        "catjar", "--save-dir", m_saveDir, "--seed", std::to_string(config.seed), "--log-level", "error"};
    if (config.window)
    {
        args.push_back("--window-height");
        args.push_back("640");
    }
    else
        args.push_back("--headless");
    m_frameLengths = config.frameLengths;
    if (config.startScene >= 0)
    {
        args.push_back("--scene");
        args.push_back(std::to_string(config.startScene));
    }
    args.insert(args.end(), config.args.begin(), config.args.end());
    // Filled only once args is complete: the pointers refer to its strings, and a later push_back
    // could move them.
    std::vector<const char*> argv;
    for (auto& a : args)
        argv.push_back(a.c_str());
    platform::Options options;
    std::string error;
    if (!platform::ParseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error))
        throw std::runtime_error("Harness: " + error);
    m_app = std::make_unique<platform::App>(options);
    if (config.game)
    {
        scenes::RegisterGame(*m_app);
        if (config.startScene >= 0 || config.normalStart) m_app->LoadStartScene();
    }
}

Harness::~Harness()
{
    // The app goes before the directory it was told to save in.
    m_app.reset();
    m_tempDir.reset();
}

void Harness::Frame()
{
    if (platform::AppHost* host = m_app->Host()) host->PumpEvents(m_app->GetEngine());
    float length = 1.0f / 60.0f;
    // The position carries over between calls: lengths {0.01, 0.03} give 0.01, 0.03, 0.01 however
    // the frames are grouped.
    if (!m_frameLengths.empty()) length = m_frameLengths[m_nextLength++ % m_frameLengths.size()];
    m_app->Step(length);
}

void Harness::RunFrames(int frames)
{
    for (int i = 0; i < frames; ++i)
        Frame();
}

void Harness::RunSeconds(double seconds)
{
    // The small slack absorbs rounding, so sixty frames of 1/60 s that sum to just under a second
    // do not cause a sixty-first.
    double end = platform::Time::RealTime() + seconds - 1e-6;
    while (platform::Time::RealTime() < end)
        Frame();
}

platform::GameObject* Harness::Find(const std::string& nameOrPath, bool includeInactive) const
{
    return m_app->GetEngine().FindObject(nameOrPath, includeInactive);
}

} // namespace test
