/*
 * Starts asynchronous scene loads, falling back to the game scene when the engine has no home
 * scene.
 */
#include "ui/SceneFlow.h"

#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"

using namespace platform;

namespace SceneFlow
{

void LoadHome()
{
    Engine& engine = Engine::Current();
    if (engine.HasScene(kSceneHome))
    {
        engine.LoadSceneAsync(kSceneHome);
        return;
    }
    LogDebug("SceneFlow: no home scene in this build; starting a new Core game instead");
    // Without this the mode of the game being left, such as Challenge, would stay set.
    GlobalConfig::Ins()->modeCurr = ModePlay::Core;
    engine.LoadSceneAsync(kSceneGame);
}

void LoadGame()
{
    Engine::Current().LoadSceneAsync(kSceneGame);
}

} // namespace SceneFlow
