// The game scene's registry of popups and panels, through which other components reach them.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/object/GameObject.h"

class UIGameManager : public platform::Component
{
public:
    platform::Handle<platform::GameObject> gamePanel;
    platform::Handle<platform::GameObject> popupWarning;
    platform::Handle<platform::GameObject> popupComplete;
    platform::Handle<platform::GameObject> popupSetting;
    platform::Handle<platform::GameObject> popupDocs;
    platform::Handle<platform::GameObject> rank;
    platform::Handle<platform::GameObject> popupNewEmoji;
    platform::Handle<platform::GameObject> popupSuggest;
    platform::Handle<platform::GameObject> panelRating;
    platform::Handle<platform::GameObject> popupConfirmChallange;
    platform::Handle<platform::GameObject> levelChallengeComplete;
    platform::Handle<platform::GameObject> levelChallengeFail;

    // Activates a registered popup; a missing one (not built yet) is logged and skipped.
    static void Show(const platform::Handle<platform::GameObject>& popup, const char* name);
};
