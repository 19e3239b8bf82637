// After a Core game: one skin set offered for a rewarded ad, at most once. The offer is used up
// the moment the popup is created; a claim owns and equips the set at once.
#pragma once

#include "core/EmojiTypes.h"
#include "platform/core/Object.h"
#include "platform/ui/Graphic.h"
#include "ui/PopupBase.h"

#include <functional>
#include <string>
#include <vector>

class PopupGiveSkin : public PopupBase
{
public:
    platform::Handle<platform::Button> btnClose;
    platform::Handle<platform::Button> btnClaim;
    platform::Handle<platform::Image> skinPreview;
    TYPEEMOJI typeSkin = TYPEEMOJI::Emojis;
    std::function<void()> call; // run once when the player is done with the popup

    PopupGiveSkin();

    TYPEEMOJI TypeSkinReward() const { return typeSkin; }
    void Setup(std::function<void()> actionNext);
    void OnClickedBtnClose();
    void OnClickedBtnClaim();
    // Grants the offered set: owned, equipped, the shop's glow armed; then the follow-up.
    void Claim();

    // Pictures and titles of the sets, TYPEEMOJI order, shown in skinPreview and txtName.
    std::vector<platform::SpriteRef> setPictures;
    std::vector<std::string> setNames;
    platform::Handle<platform::Text> txtName;

protected:
    void OnCreated() override;

private:
    void RunCall();
    bool m_called = false;
};
