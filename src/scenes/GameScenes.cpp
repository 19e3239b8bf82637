#include "scenes/GameScenes.h"

#include "platform/app/App.h"

namespace scenes
{

void RegisterGame(platform::App& app)
{
    // The game's scenes register here as they are built.
    (void)app;
}

} // namespace scenes
