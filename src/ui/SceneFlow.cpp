#include "ui/SceneFlow.h"

#include "platform/app/App.h"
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
    // The bot plays game after game: the home screen would wait for a tap on Play.
    if (App* app = App::Current();
        app && app->GetOptions().autoplay && GlobalConfig::Ins()->sceneGame == SceneGame::Game)
    {
        LogDebug("SceneFlow: autoplay goes on with the next game instead of the home screen");
        engine.LoadSceneAsync(kSceneGame);
        return;
    }
    if (engine.HasScene(kSceneHome))
    {
        engine.LoadSceneAsync(kSceneHome);
        return;
    }
    LogDebug("SceneFlow: no home scene in this build; starting a new Core game instead");
    GlobalConfig::Ins()->modeCurr = ModePlay::Core;
    engine.LoadSceneAsync(kSceneGame);
}

void LoadGame()
{
    Engine::Current().LoadSceneAsync(kSceneGame);
}

} // namespace SceneFlow
