#include "platform/app/Systems.h"

#include "platform/app/App.h"

namespace platform
{

void AddEngineSystems(App& app)
{
    Engine& engine = app.GetEngine();
    (void)engine;
}

} // namespace platform
