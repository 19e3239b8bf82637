// Lets engine systems (physics, UI) raise component callbacks that are protected to game code.
#pragma once

#include "platform/object/Component.h"

namespace platform
{

struct ComponentCalls
{
    static void CollisionEnter(Component& c, const Collision2D& collision) { c.OnCollisionEnter(collision); }
    static void CollisionExit(Component& c, const Collision2D& collision) { c.OnCollisionExit(collision); }
    static void TriggerEnter(Component& c, Collider2D& other) { c.OnTriggerEnter(other); }
    static void TriggerExit(Component& c, Collider2D& other) { c.OnTriggerExit(other); }
};

} // namespace platform
