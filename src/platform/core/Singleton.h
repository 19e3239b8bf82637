// The one instance of a component type: registered, else found in the loaded scenes, else made.
#pragma once

#include "platform/core/CountedInstances.h"
#include "platform/core/Engine.h"
#include "platform/log/Log.h"

#include <string>
#include <type_traits>
#include <typeinfo>

namespace platform
{

// Readable type name without namespaces: "CatController" for game::CatController.
std::string TypeName(const std::type_info& type);

template <class T> class Singleton
{
public:
    // Never null: creates "<Type> (Singleton)" in the active scene when nothing else is found.
    static T* Ins()
    {
        if (T* t = s_instance.Get(); t && !t->IsDestroyPending()) return t;
        if (T* found = Engine::Current().FindObjectOfType<T>())
        {
            s_instance = found;
            return found;
        }
        GameObject* object = GameObject::Create(TypeName(typeid(T)) + " (Singleton)");
        T* made = object->AddComponent<T>();
        s_instance = made;
        return made;
    }
    // Null when no instance is registered or found; never creates one.
    static T* Find()
    {
        if (T* t = s_instance.Get(); t && !t->IsDestroyPending()) return t;
        if constexpr (std::is_base_of_v<CountedInstances<T>, T>)
            if (CountedInstances<T>::Live() == 0) return nullptr;
        return Engine::Current().FindObjectOfType<T>();
    }
    // The registered instance, never a search: for a type that registers itself when created
    // and is looked for every frame.
    static T* Registered()
    {
        T* t = s_instance.Get();
        return t && !t->IsDestroyPending() ? t : nullptr;
    }
    static void Register(T* instance) { s_instance = instance; }
    static void Unregister(T* instance)
    {
        if (s_instance.Get() == instance) s_instance.Reset();
    }

private:
    static inline Handle<T> s_instance;
};

} // namespace platform
