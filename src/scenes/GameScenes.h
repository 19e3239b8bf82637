// Registers the game's scenes and start-up services on the app.
#pragma once

namespace platform
{
class App;
}

namespace scenes
{

void RegisterGame(platform::App& app);

} // namespace scenes
