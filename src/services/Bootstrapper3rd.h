// The static start-up step: brings the "Services" template to life before the first scene and
// keeps it across scene loads.
#pragma once

namespace platform
{
class GameObject;
}

class Bootstrapper3rd
{
public:
    static constexpr const char* kServicesResource = "Services";

    // Runs once per app, when it starts; a second call finds the services alive and returns
    // them. Null (logged) when the prefab scene holds no "Services" template.
    static platform::GameObject* Execute();
};
