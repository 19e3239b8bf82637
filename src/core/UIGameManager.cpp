/*
 * Switches on the object behind the given handle; the name serves only the debug message.
 */
#include "core/UIGameManager.h"

#include "platform/log/Log.h"

using namespace platform;

void UIGameManager::Show(const Handle<GameObject>& popup, const char* name)
{
    if (GameObject* o = popup.Get())
        o->SetActive(true);
    else
        LogDebug(Str("UIGameManager: no ", name, " in this scene"));
}
