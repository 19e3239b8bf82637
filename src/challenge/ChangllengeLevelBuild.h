// Builds the Challenge level list as a panel any screen can host (the home screen's Challenge
// tab), with its level-info popup.
#pragma once

#include "platform/ui/UiBuild.h"

#include <functional>

class ChangllengeLevel;

namespace platform
{
class GameObject;
class RectTransform;
} // namespace platform

namespace challengeui
{

struct LevelListDef
{
    platform::ui::RectDef rect = platform::ui::Stretch(); // the panel in its parent
    int columns = 4;
    int infoSortingOrder = 60; // the info popup's canvas order
    // The host screen's settings popup, opened by the panel's settings button (none: hidden).
    std::function<platform::GameObject*()> popupSetting;
};

struct LevelListParts
{
    ChangllengeLevel* panel = nullptr;          // on an INACTIVE object: the host shows it as a tab
    platform::RectTransform* content = nullptr; // the scrolled list of level buttons
    platform::GameObject* infoLevel = nullptr;  // the level-info popup (inactive)
};

// The panel goes under parent; the info popup under popupParent (a root canvas), so it draws
// over the host's bars.
LevelListParts BuildChangllengeLevel(platform::GameObject* parent, platform::GameObject* popupParent,
                                     const LevelListDef& def = {});

} // namespace challengeui
