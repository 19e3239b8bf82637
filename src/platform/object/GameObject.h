// A node of the scene tree: name, tag, layer, active flag, transform, children and components.
#pragma once

#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/object/Component.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace platform
{

class Scene;
class RectTransform;

class GameObject : public Object
{
public:
    std::string name;
    std::string tag = "Untagged";
    int layer = 0; // physics layer 0..31

    // Creates an active object under parent (or as a root of the active scene when parent is null).
    static GameObject* Create(const std::string& name, GameObject* parent = nullptr);
    // Creates a root object in the given scene.
    static GameObject* CreateIn(Scene& scene, const std::string& name);

    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject() override;

    // --- activation
    bool ActiveSelf() const { return m_activeSelf; }
    // Active itself, every parent active, and part of a live scene.
    bool ActiveInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);

    // --- hierarchy
    GameObject* Parent() const { return m_parent; }
    Scene* GetScene() const { return m_scene; }
    size_t ChildCount() const { return m_children.size(); }
    GameObject* Child(size_t i) const { return m_children[i].get(); }
    // Index among its siblings (or among the scene's roots).
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    // Re-parents keeping the world transform (worldPositionStays) or the local one.
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    bool IsChildOf(const GameObject* ancestor) const;
    GameObject* Root();
    // First descendant (depth first, self excluded) with that name; "a/b" walks a path.
    GameObject* FindChild(const std::string& nameOrPath) const;

    // --- transform (2D: rotation is about z; x/y angles are kept for flips)
    Vec3 LocalPosition() const { return m_localPosition; }
    void SetLocalPosition(Vec3 p);
    Vec3 LocalEuler() const { return m_localEuler; }
    void SetLocalEuler(Vec3 e);
    Vec3 LocalScale() const { return m_localScale; }
    void SetLocalScale(Vec3 s);
    Vec3 Position() const;
    void SetPosition(Vec3 p);
    float RotationZ() const; // world angle, degrees
    void SetRotationZ(float degrees);
    // Both at once: the same as SetPosition then SetRotationZ, the subtree marked moved once.
    void SetPositionAndRotationZ(Vec3 p, float degrees);
    Vec3 LossyScale() const;
    // Maps a point between this object's local space and the world.
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    // Bumped on every transform change of this object (not its parents); physics reads it.
    unsigned TransformVersion() const { return m_transformVersion; }
    // Moves whenever any object's transform changes: while it stays, no TransformVersion has.
    static std::uint64_t TransformEpoch() { return s_transformEpoch; }

    // --- components
    template <class T, class... Args> T* AddComponent(Args&&... args);
    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    size_t ComponentCount() const { return m_components.size(); }
    Component* ComponentAt(size_t i) const { return m_components[i].get(); }

    // Set by the UI layer when the object has a rect transform.
    RectTransform* Rect() const { return m_rect; }

private:
    friend class Engine;
    friend class Scene;
    friend class Component;
    friend class RectTransform;
    friend class ObjectCloner;

    GameObject() = default;
    Component* AttachComponent(std::unique_ptr<Component> component, const std::type_info& type);
    void MarkTransformChanged();
    void MarkTransformChangedRecursive();
    void SetSceneRecursive(Scene* scene);

    Vec3 m_localPosition{};
    Vec3 m_localEuler{};
    Vec3 m_localScale{1.0f, 1.0f, 1.0f};
    unsigned m_transformVersion = 0;
    static inline std::uint64_t s_transformEpoch = 0;

    bool m_activeSelf = true;
    bool m_activeInHierarchy = false;
    GameObject* m_parent = nullptr;
    Scene* m_scene = nullptr;
    RectTransform* m_rect = nullptr;
    std::vector<std::unique_ptr<GameObject>> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
};

// Copies an object tree (inactive originals and prefabs too). Handles inside the copied tree
// that pointed into the original tree point at the copies; others keep their targets. The copy
// goes under parent, or becomes a root of the active scene, and is activated as its flags say.
GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
GameObject* Instantiate(const GameObject& original, Vec3 position, GameObject* parent);
template <class T> T* Instantiate(const T& originalComponent, GameObject* parent = nullptr);

// Deferred to the end of the frame (or after delay game seconds).
void Destroy(GameObject* object, float delay = 0.0f);
void Destroy(Component* component);

// Keeps a root object (and its subtree) alive across scene loads.
void DontDestroyOnLoad(GameObject* object);

// --- template implementations

template <class T, class... Args> T* GameObject::AddComponent(Args&&... args)
{
    static_assert(std::is_base_of_v<Component, T>, "AddComponent: T must derive from Component");
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    if constexpr (std::is_copy_constructible_v<T>)
        component->m_cloner = [](const Component& c) -> std::unique_ptr<Component>
        { return std::make_unique<T>(static_cast<const T&>(c)); };
    return static_cast<T*>(AttachComponent(std::move(component), typeid(T)));
}

template <class T> T* GameObject::GetComponent() const
{
    for (auto& c : m_components)
        if (!c->IsDestroyPending())
            if (T* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T> T* GameObject::GetComponentInChildren(bool includeInactive) const
{
    if (!includeInactive && !m_activeInHierarchy) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (auto& child : m_children)
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T> T* GameObject::GetComponentInParent() const
{
    for (const GameObject* o = this; o; o = o->m_parent)
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <class T> std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const
{
    std::vector<T*> out;
    if (!includeInactive && !m_activeInHierarchy) return out;
    for (auto& c : m_components)
        if (!c->IsDestroyPending())
            if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& child : m_children)
    {
        auto more = child->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

template <class T> T* Instantiate(const T& originalComponent, GameObject* parent)
{
    const GameObject* source = originalComponent.Owner();
    // The copy of the component sits at the same index on the copied object.
    size_t index = 0;
    for (; index < source->ComponentCount(); ++index)
        if (source->ComponentAt(index) == &originalComponent) break;
    GameObject* copy = Instantiate(*source, parent);
    return copy ? static_cast<T*>(copy->ComponentAt(index)) : nullptr;
}

} // namespace platform
