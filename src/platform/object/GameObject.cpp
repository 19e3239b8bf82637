/*
 * Keeps the scene tree and its transforms. Each placed object is owned by a unique_ptr in its
 * parent's child list or, for a root, in its scene's root list; the other links are plain
 * pointers. Creating, reparenting and copying first put that owner in its list and set the parent
 * and scene, and only then let the engine update the active state, which may run callbacks.
 * Transforms are stored relative to the parent, and world values are computed on demand by walking
 * up the chain. A copy is built as a detached tree, has its handles redirected, and is then placed
 * and activated.
 */
#include "platform/object/GameObject.h"

#include "platform/core/CloneScope.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace platform
{

GameObject* GameObject::Create(const std::string& name, GameObject* parent)
{
    // The constructor is private, so std::make_unique cannot call it.
    auto object = std::unique_ptr<GameObject>(new GameObject());
    object->name = name;
    GameObject* raw = object.get();
    if (parent)
    {
        raw->m_parent = parent;
        raw->m_scene = parent->m_scene;
        parent->m_children.push_back(std::move(object));
    }
    else
    {
        Scene& scene = Engine::Current().ActiveScene();
        raw->m_scene = &scene;
        scene.m_roots.push_back(std::move(object));
    }
    // Comes last because the active state depends on the parent and scene set above. The returned
    // pointer does not own the object; the list does.
    Engine::Current().UpdateActive(raw);
    return raw;
}

GameObject* GameObject::CreateIn(Scene& scene, const std::string& name)
{
    auto object = std::unique_ptr<GameObject>(new GameObject());
    object->name = name;
    GameObject* raw = object.get();
    raw->m_scene = &scene;
    scene.m_roots.push_back(std::move(object));
    Engine::Current().UpdateActive(raw);
    return raw;
}

// The clearing is explicit because members are otherwise destroyed in reverse order of
// declaration, which would drop the components before the children.
GameObject::~GameObject()
{
    // Children first, then components, so a component never outlives its object.
    m_children.clear();
    m_components.clear();
}

void GameObject::SetActive(bool active)
{
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    Engine::Current().UpdateActive(this);
}

// A linear search through the siblings. A root needs its scene set, since that is where the list
// is.
int GameObject::SiblingIndex() const
{
    const auto& list = m_parent ? m_parent->m_children : m_scene->m_roots;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void GameObject::SetSiblingIndex(int index)
{
    auto& list = m_parent ? m_parent->m_children : m_scene->m_roots;
    int current = SiblingIndex();
    if (current < 0) return;
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (index == current) return;
    // The owner is taken out before the slot is erased, or erase would delete the object. index is
    // the final position: moving A to 2 in A B C D leaves B C D, then gives B C A D.
    auto self = std::move(list[current]);
    list.erase(list.begin() + current);
    list.insert(list.begin() + index, std::move(self));
}

void GameObject::SetAsLastSibling()
{
    const auto& list = m_parent ? m_parent->m_children : m_scene->m_roots;
    SetSiblingIndex(static_cast<int>(list.size()) - 1);
}

void GameObject::SetAsFirstSibling()
{
    SetSiblingIndex(0);
}

// An object counts as a child of itself, and SetParent relies on that to refuse an object as its
// own parent. A null ancestor gives false.
bool GameObject::IsChildOf(const GameObject* ancestor) const
{
    for (const GameObject* o = this; o; o = o->m_parent)
        if (o == ancestor) return true;
    return false;
}

GameObject* GameObject::Root()
{
    GameObject* o = this;
    while (o->m_parent)
        o = o->m_parent;
    return o;
}

void GameObject::SetSceneRecursive(Scene* scene)
{
    m_scene = scene;
    for (auto& child : m_children)
        child->SetSceneRecursive(scene);
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays)
{
    if (parent == m_parent) return;
    // Such a link would make a cycle: the subtree would own itself and the walks up the parents
    // would never end. The return leaves the tree untouched where asserts are disabled.
    if (parent && parent->IsChildOf(this))
    {
        assert(false && "SetParent: cannot parent an object under its own subtree");
        return;
    }
    // World values are worked out through the parent chain, so they must be read before m_parent
    // changes.
    Vec3 worldPos = Position();
    float worldRot = RotationZ();
    Vec3 worldScale = LossyScale();

    auto& oldList = m_parent ? m_parent->m_children : m_scene->m_roots;
    auto it = std::find_if(oldList.begin(), oldList.end(), [this](auto& p) { return p.get() == this; });
    assert(it != oldList.end());
    // Holds ownership while the object is in neither list; without it, erasing the slot would
    // destroy the object.
    std::unique_ptr<GameObject> self = std::move(*it);
    oldList.erase(it);

    m_parent = parent;
    RectTransform::HierarchyChanged();
    if (parent)
    {
        parent->m_children.push_back(std::move(self));
        SetSceneRecursive(parent->m_scene);
    }
    else
    {
        // An object that loses its parent stays in its own scene; the active scene is used only
        // when it has none.
        Scene* scene = m_scene ? m_scene : &Engine::Current().ActiveScene();
        scene->m_roots.push_back(std::move(self));
        SetSceneRecursive(scene);
    }

    if (worldPositionStays)
    {
        // m_parent is already the new parent, so both setters convert the saved world values into
        // its space.
        SetPosition(worldPos);
        SetRotationZ(worldRot);
        Vec3 parentScale = parent ? parent->LossyScale() : Vec3::One();
        // World scale 2 under a parent scaled by 4 gives a local scale of 0.5. When the parent's
        // scale is almost zero, the world scale is used as the local one instead of dividing.
        auto safeDiv = [](float a, float b) { return std::fabs(b) > 1e-9f ? a / b : a; };
        m_localScale = {safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                        safeDiv(worldScale.z, parentScale.z)};
    }
    else if (m_rect)
    {
        m_rect->Apply();
    }
    // Needed in both cases: the scale above is written without its setter, and keeping the local
    // values under another parent still moves the subtree in the world.
    MarkTransformChangedRecursive();
    Engine::Current().UpdateActive(this);
}

GameObject* GameObject::FindChild(const std::string& nameOrPath) const
{
    // The part before the slash must name a direct child, and the rest is looked up from there.
    // When several children share that name, the next one is tried if the first has no match. The
    // last part is searched for at any depth.
    if (auto slash = nameOrPath.find('/'); slash != std::string::npos)
    {
        std::string head = nameOrPath.substr(0, slash);
        for (auto& child : m_children)
            if (child->name == head)
                if (GameObject* found = child->FindChild(nameOrPath.substr(slash + 1))) return found;
        return nullptr;
    }
    // The direct children are all checked before any of them is searched, so a direct child wins
    // over a deeper match under an earlier sibling.
    for (auto& child : m_children)
        if (child->name == nameOrPath && !child->IsDestroyPending()) return child.get();
    for (auto& child : m_children)
        if (GameObject* found = child->FindChild(nameOrPath)) return found;
    return nullptr;
}

// --- transform

void GameObject::MarkTransformChanged()
{
    ++m_transformVersion;
    ++s_transformEpoch;
}

// The children's world transforms depend on this object, so their versions move too although their
// local values stay the same. The cost grows with the size of the subtree.
void GameObject::MarkTransformChangedRecursive()
{
    ++m_transformVersion;
    ++s_transformEpoch;
    for (auto& child : m_children)
        child->MarkTransformChangedRecursive();
}

void GameObject::SetLocalPosition(Vec3 p)
{
    m_localPosition = p;
    // Must follow the assignment, since the rect takes its values from the local position.
    if (m_rect) m_rect->SyncFromLocalPosition();
    MarkTransformChangedRecursive();
}

void GameObject::SetLocalEuler(Vec3 e)
{
    m_localEuler = e;
    MarkTransformChangedRecursive();
}

void GameObject::SetLocalScale(Vec3 s)
{
    m_localScale = s;
    MarkTransformChangedRecursive();
}

// Scales, rotates, then moves the point into the parent's space, and repeats this up to the root.
// With scale 2, rotation 90 and position (5, 0), local (1, 0) becomes (2, 0), then (0, 2), then
// (5, 2). z is only scaled and shifted.
Vec3 GameObject::TransformPoint(Vec3 local) const
{
    Vec2 scaled{local.x * m_localScale.x, local.y * m_localScale.y};
    Vec2 rotated = scaled.Rotated(m_localEuler.z);
    Vec3 inParent{m_localPosition.x + rotated.x, m_localPosition.y + rotated.y,
                  m_localPosition.z + local.z * m_localScale.z};
    return m_parent ? m_parent->TransformPoint(inParent) : inParent;
}

// Undoes TransformPoint in the opposite order, starting from the root: the parents first, then
// position, rotation and scale. With the same numbers, (5, 2) goes to (0, 2), (2, 0) and back to
// (1, 0). An axis whose scale is almost zero cannot be undone and gives 0.
Vec3 GameObject::InverseTransformPoint(Vec3 world) const
{
    Vec3 inParent = m_parent ? m_parent->InverseTransformPoint(world) : world;
    Vec2 d{inParent.x - m_localPosition.x, inParent.y - m_localPosition.y};
    Vec2 unrotated = d.Rotated(-m_localEuler.z);
    // Most levels are unscaled: a / 1 is a, without the division's latency.
    auto safeDiv = [](float a, float b) { return b == 1.0f ? a : std::fabs(b) > 1e-9f ? a / b : 0.0f; };
    return {safeDiv(unrotated.x, m_localScale.x), safeDiv(unrotated.y, m_localScale.y),
            safeDiv(inParent.z - m_localPosition.z, m_localScale.z)};
}

// The local position is already a point in the parent's space, so the object's own rotation and
// scale play no part.
Vec3 GameObject::Position() const
{
    return m_parent ? m_parent->TransformPoint(m_localPosition) : m_localPosition;
}

void GameObject::SetPosition(Vec3 p)
{
    SetLocalPosition(m_parent ? m_parent->InverseTransformPoint(p) : p);
}

// Adds the z angles up the chain without wrapping: 270 under a parent at 180 gives 450.
float GameObject::RotationZ() const
{
    return (m_parent ? m_parent->RotationZ() : 0.0f) + m_localEuler.z;
}

void GameObject::SetRotationZ(float degrees)
{
    Vec3 e = m_localEuler;
    // Only z is replaced, so the x and y angles used for flips survive. A world angle of 90 under
    // a parent at 30 is stored as 60.
    e.z = degrees - (m_parent ? m_parent->RotationZ() : 0.0f);
    SetLocalEuler(e);
}

void GameObject::SetPositionAndRotationZ(Vec3 p, float degrees)
{
    // Neither depends on the other: each is relative to the parent only.
    m_localPosition = m_parent ? m_parent->InverseTransformPoint(p) : p;
    if (m_rect) m_rect->SyncFromLocalPosition();
    m_localEuler.z = degrees - (m_parent ? m_parent->RotationZ() : 0.0f);
    MarkTransformChangedRecursive();
}

// Multiplies the scales axis by axis and ignores rotation. A turned child under an unevenly scaled
// parent is really skewed, which three factors cannot express.
Vec3 GameObject::LossyScale() const
{
    return m_parent ? Vec3::Scale(m_parent->LossyScale(), m_localScale) : m_localScale;
}

// --- components

Component* GameObject::AttachComponent(std::unique_ptr<Component> component, const std::type_info& type)
{
    Component* raw = component.get();
    // Set before the engine hears of the component, so that its callbacks can already use Owner().
    raw->m_owner = this;
    if (auto* rect = dynamic_cast<RectTransform*>(raw))
    {
        if (m_rect)
        {
            assert(false && "AddComponent: the object already has a RectTransform");
            return m_rect;
        }
        m_rect = rect;
        RectTransform::HierarchyChanged();
    }
    m_components.push_back(std::move(component));
    // By now the component is in the list, so callbacks run from here can find it with
    // GetComponent. On an inactive object nothing is activated yet.
    if (m_activeInHierarchy) Engine::Current().ActivateComponent(raw);
    return raw;
}

// --- Instantiate

// Friend-level access is needed for the clone, so it lives in a helper class.
class ObjectCloner
{
public:
    // Builds the copy with no scene and not active in the hierarchy, so no component is activated
    // while the tree is incomplete. The one scope is handed down the recursion and collects
    // original-to-copy pairs for the whole tree.
    static std::unique_ptr<GameObject> Clone(const GameObject& source, detail::CloneScope& scope)
    {
        auto copy = std::unique_ptr<GameObject>(new GameObject());
        copy->name = source.name;
        copy->tag = source.tag;
        copy->layer = source.layer;
        copy->m_localPosition = source.m_localPosition;
        copy->m_localEuler = source.m_localEuler;
        copy->m_localScale = source.m_localScale;
        copy->m_activeSelf = source.m_activeSelf;
        scope.remap[&source] = copy.get();
        for (auto& c : source.m_components)
        {
            if (c->IsDestroyPending()) continue;
            if (!c->m_cloner)
            {
                LogWarning(Str("Instantiate: component ", TypeNameOf(*c), " on '", source.name,
                               "' cannot be copied; the copy goes without it"));
                continue;
            }
            std::unique_ptr<Component> cc = c->m_cloner(*c);
            // Component's copy constructor does not carry the cloner over; without this line a
            // copy could not be instantiated in turn.
            cc->m_cloner = c->m_cloner;
            cc->m_owner = copy.get();
            // AttachComponent is bypassed here, so the shortcut to the rect has to be set by hand.
            if (auto* rect = dynamic_cast<RectTransform*>(cc.get())) copy->m_rect = rect;
            scope.remap[c.get()] = cc.get();
            copy->m_components.push_back(std::move(cc));
        }
        for (auto& child : source.m_children)
        {
            if (child->IsDestroyPending()) continue;
            auto cc = Clone(*child, scope);
            cc->m_parent = copy.get();
            copy->m_children.push_back(std::move(cc));
        }
        return copy;
    }

    // Links the finished tree in and sets the scene on every node, but does not activate it. The
    // caller must call UpdateActive afterwards.
    static GameObject* Place(std::unique_ptr<GameObject> copy, GameObject* parent)
    {
        GameObject* raw = copy.get();
        RectTransform::HierarchyChanged();
        if (parent)
        {
            copy->m_parent = parent;
            parent->m_children.push_back(std::move(copy));
            raw->SetSceneRecursive(parent->m_scene);
        }
        else
        {
            Scene& scene = Engine::Current().ActiveScene();
            scene.m_roots.push_back(std::move(copy));
            raw->SetSceneRecursive(&scene);
        }
        return raw;
    }

    static std::string TypeNameOf(const Component& c);
};

} // namespace platform

#include "platform/core/Singleton.h"

namespace platform
{

std::string ObjectCloner::TypeNameOf(const Component& c)
{
    // Component has virtual functions, so typeid gives the actual derived type and not Component.
    return TypeName(typeid(c));
}

namespace
{
// The copy under its parent (or a root of the active scene), not yet activated, so the caller
// can place it before any of its callbacks run.
GameObject* PlaceCopy(const GameObject& original, GameObject* parent)
{
    std::unique_ptr<GameObject> copy;
    {
        detail::CloneScope scope;
        copy = ObjectCloner::Clone(original, scope);
        // Handles are redirected only after the whole tree is cloned, because one may refer to an
        // object that is copied later than its holder.
        scope.Close();
        scope.Apply();
    }
    return ObjectCloner::Place(std::move(copy), parent);
}
} // namespace

GameObject* Instantiate(const GameObject& original, GameObject* parent)
{
    GameObject* raw = PlaceCopy(original, parent);
    // Same local values under a new parent: the rect's anchored position and the transform
    // version follow from them.
    raw->SetLocalPosition(raw->LocalPosition());
    Engine::Current().UpdateActive(raw);
    return raw;
}

GameObject* Instantiate(const GameObject& original, Vec3 position, GameObject* parent)
{
    GameObject* raw = PlaceCopy(original, parent);
    // position is in world space and is converted for the parent, while rotation and scale keep
    // the original's local values. It is set before activation, so the callbacks see the final
    // place.
    raw->SetPosition(position);
    Engine::Current().UpdateActive(raw);
    return raw;
}

void Destroy(GameObject* object, float delay)
{
    if (object) Engine::Current().QueueDestroy(object, delay);
}

void Destroy(Component* component)
{
    if (component) Engine::Current().QueueDestroy(component);
}

void DontDestroyOnLoad(GameObject* object)
{
    // The root is moved, so the whole tree that contains the object is kept, not just the object
    // passed in.
    if (object) Engine::Current().MoveToPersistent(object->Root());
}

} // namespace platform
