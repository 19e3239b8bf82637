#include "platform/app/Systems.h"

#include "platform/anim/Animator.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/app/App.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/store/StoreSystem.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/FocusSystem.h"

namespace platform
{

void AddEngineSystems(App& app)
{
    Engine& engine = app.GetEngine();
    // The stores first: every other system and the game may read them from the first frame.
    engine.AddSystem<StoreSystem>(app.GetPaths().dataDir);
    engine.AddSystem<InputSystem>(); // first in the input step, then the UI's hit testing
    engine.AddSystem<EventSystem>();
    engine.AddSystem<PhysicsSystem>();
    engine.AddSystem<TweenSystem>();
    // The device opens after the first frame is shown.
    engine.AddSystem<AudioSystem>(
        AudioSystemDef{.allowDevice = !app.GetOptions().headless, .deferDevice = true});
    engine.AddSystem<AnimatorSystem>();
    engine.AddSystem<ParticleEffectSystem>();
    engine.AddSystem<FocusSystem>(); // input after the EventSystem, the ring after tweens and animators
    engine.AddSystem<sdk::SdkSystem>(app);
    RenderSystem::Install(app); // the window host too, when there is a window
}

} // namespace platform
