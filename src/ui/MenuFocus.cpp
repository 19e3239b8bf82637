#include "ui/MenuFocus.h"

#include "core/ModeCoreControll.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/ui/FocusSystem.h"
#include "ui/PopupBase.h"

using namespace platform;

namespace menufocus
{

void Install()
{
    FocusSystem* focus = FocusSystem::Current();
    if (!focus) return;
    focus->layerProvider = []
    {
        if (PopupBase* top = PopupBase::Topmost()) return FocusLayer{top->Owner(), false};
        // The game scene holds the game's controller: its keys belong to the game.
        const bool inGame = Singleton<ModeCoreControll>::Find() != nullptr;
        return FocusLayer{nullptr, inGame};
    };
}

bool GameButtonsFocused()
{
    FocusSystem* focus = FocusSystem::Current();
    return focus && focus->Engaged();
}

} // namespace menufocus
