// Registers the engine systems (stores, input, physics, tweens, UI, audio, rendering) on an app.
#pragma once

namespace platform
{

class App;

// One place that decides which systems run and in which order; each backend adds itself here.
void AddEngineSystems(App& app);

} // namespace platform
