#include "scenes/GameScenes.h"

#include "platform/app/App.h"
#include "scenes/GameScene.h"
#include "scenes/HomeScene.h"
#include "scenes/ServicesTemplate.h"
#include "scenes/SplashScene.h"
#include "scenes/StartUp.h"

namespace scenes
{

void RegisterGame(platform::App& app)
{
    // The run's objects come first: every scene reads GlobalConfig from its first frame.
    CreateRunObjects(app);
    RegisterSplashScene(app);
    RegisterHomeScene(app);
    RegisterGameScene(app);
    RegisterServices(app);
}

} // namespace scenes
