// A loaded scene: the root objects it owns. Built by code registered with the engine.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

class GameObject;

class Scene
{
public:
    Scene(std::string name, int buildIndex) : m_name(std::move(name)), m_buildIndex(buildIndex) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    const std::string& Name() const { return m_name; }
    int BuildIndex() const { return m_buildIndex; }
    // Objects of a scene run callbacks only once it is live (after its builder has finished).
    bool IsLive() const { return m_live; }

    size_t RootCount() const { return m_roots.size(); }
    GameObject* RootAt(size_t i) const { return m_roots[i].get(); }
    // First object with that name at any depth, active or not; "a/b" walks a path from a root.
    GameObject* Find(const std::string& nameOrPath) const;

private:
    friend class Engine;
    friend class GameObject;
    friend class ObjectCloner;

    std::string m_name;
    int m_buildIndex;
    bool m_live = false;
    std::vector<std::unique_ptr<GameObject>> m_roots;
};

using SceneBuilder = std::function<void(Scene&)>;

// Progress of an asynchronous scene load; the switch happens at the end of a frame.
struct SceneLoad
{
    int buildIndex = -1;
    std::string name;
    float progress = 0.0f; // 0..1; 0.9 while waiting for the switch, 1 once done
    bool isDone = false;
};

} // namespace platform
