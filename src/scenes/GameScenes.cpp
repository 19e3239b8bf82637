#include "scenes/GameScenes.h"

#include "platform/app/App.h"
#include "scenes/GameScene.h"
#include "scenes/ServicesTemplate.h"

namespace scenes
{

void RegisterGame(platform::App& app)
{
    // The game scene is the only one so far, so the app starts in it (Core mode).
    RegisterGameScene(app);
    RegisterServices(app);
}

} // namespace scenes
