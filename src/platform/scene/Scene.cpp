/*
 * Looks objects up by name or slash-separated path, starting from the scene's roots.
 */
#include "platform/scene/Scene.h"

#include "platform/object/GameObject.h"

namespace platform
{

Scene::~Scene() = default;

GameObject* Scene::Find(const std::string& nameOrPath) const
{
    if (auto slash = nameOrPath.find('/'); slash != std::string::npos)
    {
        // "a/b/c" gives head "a" and passes "b/c" to FindChild; if one root named "a" lacks it,
        // the next is tried.
        std::string head = nameOrPath.substr(0, slash);
        for (auto& root : m_roots)
            if (root->name == head)
                if (GameObject* found = root->FindChild(nameOrPath.substr(slash + 1))) return found;
        return nullptr;
    }
    // All roots are compared before any descent, so a later root beats a nested match.
    for (auto& root : m_roots)
        if (root->name == nameOrPath && !root->IsDestroyPending()) return root.get();
    for (auto& root : m_roots)
        if (GameObject* found = root->FindChild(nameOrPath)) return found;
    return nullptr;
}

} // namespace platform
