// The engine: owns scenes, systems, the clock, routines and timed calls, and runs the frame.
#pragma once

#include "platform/core/EngineSystem.h"
#include "platform/object/GameObject.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Scene.h"

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace platform
{

class Engine
{
public:
    explicit Engine(std::uint64_t seed = 0);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    ~Engine();

    // The engine of this process; exactly one exists at a time.
    static Engine& Current();
    static bool HasCurrent();

    // --- systems (owned, called in registration order)
    template <class T, class... Args> T& AddSystem(Args&&... args);
    template <class T> T* GetSystem() const;

    // --- the frame. realDelta is the real time since the previous frame, in seconds.
    void Frame(float realDelta);
    std::uint64_t FrameCount() const;

    // --- app lifecycle: the window going to the background and back, and the end of the run.
    void SetAppPaused(bool paused);
    // True while Frame runs (systems use it to tell the host's calls from the frame's own).
    bool InFrame() const { return m_inFrame; }
    bool AppPaused() const { return m_appPaused; }
    // Asks the loop to end; OnAppQuit runs once, in Shutdown.
    void RequestQuit() { m_quitRequested = true; }
    bool QuitRequested() const { return m_quitRequested; }
    // Sends OnAppQuit to components and systems (once), then unloads everything.
    void Shutdown();
    // For a process about to end: OnAppQuit to components and systems, then OnExit to the systems,
    // and nothing torn down. The engine must not run frames afterwards.
    void QuitForExit();

    // --- holds on game time: while any hold is set, scaled game time, fixed steps (physics), timed
    // calls, game-time waits and scaled tweens stand still; real time, real-time waits, unscaled
    // tweens and audio fades go on. Independent of the time scale the game sets. The app's pause
    // (the window in the background, a full-screen ad on screen) is one such hold, "app paused".
    void SetGameTimeHold(const std::string& reason, bool held);
    bool GameTimeHeld() const { return !m_timeHolds.empty(); }
    bool GameTimeHeldBy(const std::string& reason) const;

    void SetTargetFrameRate(int fps) { m_targetFrameRate = fps; }
    int TargetFrameRate() const { return m_targetFrameRate; }
    void SetVSync(bool on) { m_vsync = on; }
    bool VSync() const { return m_vsync; }

    // --- scenes
    void RegisterScene(int buildIndex, const std::string& name, SceneBuilder builder);
    bool HasScene(int buildIndex) const;
    std::shared_ptr<SceneLoad> LoadSceneAsync(int buildIndex);
    std::shared_ptr<SceneLoad> LoadSceneAsync(const std::string& name);
    // Loads now (outside a frame: at boot or in tests); returns false when unknown.
    bool LoadSceneNow(int buildIndex);
    Scene& ActiveScene() { return *m_activeScene; }
    Scene& PersistentScene() { return *m_persistentScene; }
    // Objects here never go live: templates copied with Instantiate.
    Scene& PrefabScene() { return *m_prefabScene; }

    // --- finding objects in the loaded scenes (active scene, then the persistent one)
    GameObject* FindObject(const std::string& nameOrPath, bool includeInactive = false) const;
    template <class T> T* FindObjectOfType(bool includeInactive = false) const;
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;

    // --- internals used by GameObject, Component and the awaitables
    void UpdateActive(GameObject* object);
    void ActivateComponent(Component* c);
    void DeactivateComponent(Component* c);
    void QueueDestroy(GameObject* object, float delay);
    void QueueDestroy(Component* component);
    void MoveToPersistent(GameObject* root);

    void AddInvoke(Component* owner, const std::string& name, float delay, float interval,
                   std::function<void()> fn);
    void CancelInvokes(const Component* owner, const std::string* name);
    bool HasInvoke(const Component* owner, const std::string* name) const;

    RoutineId StartRoutine(Component* owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutines(const Component* owner);

    size_t LiveComponentCount() const;

private:
    void NotifyAppQuit(); // every enabled component, then every system
    struct SceneEntry
    {
        int buildIndex;
        std::string name;
        SceneBuilder builder;
    };
    struct InvokeEntry
    {
        std::uint64_t id;
        Component* owner;
        std::string name;
        double due;
        float interval; // <= 0: once
        std::function<void()> fn;
        std::uint64_t scheduledFrame;
        bool cancelled = false;
    };
    struct RoutineEntry
    {
        RoutineId id;
        Routine::Handle root;
        Component* owner; // null: detached
        bool stopped = false;
        bool running = false;
    };
    struct DelayedDestroy
    {
        Handle<GameObject> object;
        double due;
    };

    void RunStarts();
    void FixedSteps();
    void RunRoutines(bool endOfFrame);
    bool StepRoutine(RoutineEntry& entry, bool endOfFrame);
    void SweepRoutines();
    void RunInvokes();
    void ProcessDestroys();
    void FreeObject(GameObject* object);
    void FreeComponent(Component* component);
    GameObject* FindIn(const Scene& scene, const std::string& nameOrPath, bool includeInactive) const;
    void CallDestroyed(GameObject* object);
    void NotifyFreed(GameObject* object);
    void SwitchScene();
    void UnloadScene(Scene& scene);
    void BuildScene(const SceneEntry& entry);
    void RegisterComponent(Component* c);
    void UnregisterComponent(Component* c);
    void CompactComponents();
    template <class Fn> void ForEachLiveComponent(Fn&& fn);
    // Calls one per-frame callback (list 0 OnFrame, 1 OnLateFrame, 2 OnStep) on the started, enabled
    // components of that list, in registration order.
    template <int List> void RunCallbacks();
    static std::uint8_t WithoutBit(int list);
    static constexpr size_t kNotListed = static_cast<size_t>(-1);

    std::vector<std::unique_ptr<EngineSystem>> m_systems;
    std::unordered_map<std::type_index, EngineSystem*> m_systemByType;

    std::vector<SceneEntry> m_sceneEntries;
    std::unique_ptr<Scene> m_activeScene;
    std::unique_ptr<Scene> m_persistentScene;
    std::unique_ptr<Scene> m_prefabScene;
    std::shared_ptr<SceneLoad> m_pendingLoad;
    std::uint64_t m_pendingLoadFrame = 0;

    std::vector<Component*> m_components; // created components in live scenes; null = removed
    bool m_componentsDirty = false;
    // The created components that may override OnFrame, OnLateFrame, OnStep: the same order as
    // m_components; one is dropped from a list once its call reaches the base (it has none).
    std::vector<Component*> m_callLists[3];
    std::vector<Handle<Component>> m_pendingStarts;

    std::vector<InvokeEntry> m_invokes;
    std::vector<std::pair<double, std::uint64_t>> m_dueInvokes; // RunInvokes' list, kept for its buffer
    std::uint64_t m_nextInvokeId = 1;

    std::vector<std::unique_ptr<RoutineEntry>> m_routines;
    RoutineId m_nextRoutineId = 1;

    std::vector<Handle<GameObject>> m_destroyQueue;
    std::vector<Handle<Component>> m_componentDestroyQueue;
    std::vector<DelayedDestroy> m_delayedDestroys;

    std::vector<std::string> m_timeHolds;
    double m_fixedAccumulator = 0.0;
    int m_targetFrameRate = 60;
    bool m_vsync = true;
    bool m_appPaused = false;
    bool m_quitRequested = false;
    bool m_shutDown = false;
    bool m_inFrame = false;
};

template <class T, class... Args> T& Engine::AddSystem(Args&&... args)
{
    auto system = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *system;
    m_systemByType[std::type_index(typeid(T))] = system.get();
    m_systems.push_back(std::move(system));
    return ref;
}

template <class T> T* Engine::GetSystem() const
{
    auto it = m_systemByType.find(std::type_index(typeid(T)));
    return it == m_systemByType.end() ? nullptr : static_cast<T*>(it->second);
}

namespace detail
{
template <class T> void CollectOfType(GameObject* o, bool includeInactive, std::vector<T*>& out)
{
    if (!includeInactive && !o->ActiveInHierarchy()) return;
    for (size_t i = 0; i < o->ComponentCount(); ++i)
    {
        Component* c = o->ComponentAt(i);
        if (c->IsDestroyPending()) continue;
        if (T* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    for (size_t i = 0; i < o->ChildCount(); ++i)
        CollectOfType(o->Child(i), includeInactive, out);
}

// The first match in depth-first order, without the list (singletons look things up per frame).
template <class T> T* FirstOfType(GameObject* o, bool includeInactive)
{
    if (!includeInactive && !o->ActiveInHierarchy()) return nullptr;
    for (size_t i = 0; i < o->ComponentCount(); ++i)
    {
        Component* c = o->ComponentAt(i);
        if (c->IsDestroyPending()) continue;
        if (T* t = dynamic_cast<T*>(c)) return t;
    }
    for (size_t i = 0; i < o->ChildCount(); ++i)
        if (T* t = FirstOfType<T>(o->Child(i), includeInactive)) return t;
    return nullptr;
}
} // namespace detail

template <class T> std::vector<T*> Engine::FindObjectsOfType(bool includeInactive) const
{
    std::vector<T*> out;
    for (Scene* scene : {m_activeScene.get(), m_persistentScene.get()})
        for (size_t i = 0; i < scene->RootCount(); ++i)
            detail::CollectOfType<T>(scene->RootAt(i), includeInactive, out);
    return out;
}

template <class T> T* Engine::FindObjectOfType(bool includeInactive) const
{
    for (Scene* scene : {m_activeScene.get(), m_persistentScene.get()})
        for (size_t i = 0; i < scene->RootCount(); ++i)
            if (T* t = detail::FirstOfType<T>(scene->RootAt(i), includeInactive)) return t;
    return nullptr;
}

} // namespace platform
