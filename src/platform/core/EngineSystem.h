// A part of the engine that takes part in the frame (physics, tweens, rendering, audio, stores...).
#pragma once

namespace platform
{

class GameObject;
class Scene;

// Systems are owned by the Engine and called in registration order at fixed points of the frame:
//   input -> fixed steps (components' OnStep, then OnFixedStep of systems) -> starts, frames
//   -> routines -> timed calls -> OnUpdate (tweens, animators, particles) -> OnRender
//   -> end-of-frame routines -> OnEndFrame -> deferred destroys and scene switches.
class EngineSystem
{
public:
    virtual ~EngineSystem() = default;

    virtual void OnInput() {}
    virtual void OnFixedStep(float dt) {}
    virtual void OnUpdate() {}
    virtual void OnRender() {}
    virtual void OnEndFrame() {}

    // Called just before the object's memory is freed (its components already got OnDestroyed).
    virtual void OnObjectFreed(GameObject& object) {}
    virtual void OnSceneUnloading(Scene& scene) {}
    virtual void OnSceneLoaded(Scene& scene) {}
    virtual void OnAppPause(bool paused) {}
    virtual void OnAppQuit() {}
    // Before the engine is torn down, in reverse registration order.
    virtual void OnShutdown() {}
    // At a fast exit (the process ends without tearing anything down): only what must reach the
    // disk is done here, after OnAppQuit.
    virtual void OnExit() {}
};

} // namespace platform
