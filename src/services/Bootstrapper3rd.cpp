/*
 * Creates the game's services object from its prefab template, unless the persistent scene already
 * holds one.
 */
#include "services/Bootstrapper3rd.h"

#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"

using namespace platform;

GameObject* Bootstrapper3rd::Execute()
{
    Engine& engine = Engine::Current();
    if (GameObject* alive = engine.PersistentScene().Find(kServicesResource)) return alive;
    const GameObject* resource = engine.PrefabScene().Find(kServicesResource);
    if (!resource)
    {
        LogError("Bootstrapper3rd: no \"Services\" template; the game runs without ads, analytics or remote "
                 "values");
        return nullptr;
    }
    GameObject* services = Instantiate(*resource);
    // Without this the object would go away with the next scene load, and the lookup at the top
    // could not find it on a later call.
    DontDestroyOnLoad(services);
    return services;
}
