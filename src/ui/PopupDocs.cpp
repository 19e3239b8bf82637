/*
 * Shows the equipped skin's piece pictures in the help popup and closes it from either of two
 * buttons. The popup object is kept between openings, so the buttons are wired once in OnCreated
 * while the pictures are filled in again by Setup each time it is enabled.
 */
#include "ui/PopupDocs.h"

#include "audio/SoundController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "shop/DataSkinInfo.h"
#include "state/GlobalConfig.h"

using namespace platform;

PopupDocs::PopupDocs()
{
    animate = PopUpAnimate::NONE;
    destroyOnClose = false;
    conduct.slot = PopupOpening::Docs;
    conduct.stopsTime = true;
    conduct.openSound = SoundType::SFXPopup;
}

void PopupDocs::OnCreated()
{
    PopupUI::OnCreated();
    if (!IsEnabled()) return; // a duplicate
    WireButton(btnOkay, [this] { OnClickedBtnOkay(); });
    WireButton(btnClose, [this] { OnClickedBtnClose(); });
    if (!btnDismiss) btnDismiss = btnClose;
}

void PopupDocs::OnEnabled()
{
    PopupUI::OnEnabled();
    Setup();
}

// Without a skin manager or an equipped skin the pictures stay as they are. Otherwise the shorter
// of the two lists sets the limit, and image i gets the sprite of level i.
void PopupDocs::Setup()
{
    DataSkinInfo* skins = GlobalConfig::Ins()->ManagerSkin.get();
    Skin* skin = skins ? skins->EquippedSkin() : nullptr;
    if (!skin) return;
    for (size_t i = 0; i < listsEmoji.size() && i < skin->emojiIn.size(); ++i)
        if (Image* image = listsEmoji[i].Get()) image->SetSprite(skin->emojiIn[i].emojisSprite);
}

void PopupDocs::OnClickedBtnClose()
{
    SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
    BeforeOuttro();
}

void PopupDocs::OnClickedBtnOkay()
{
    // Unlike the close button, this one asks for an interstitial first; the click sound and the
    // closing wait for its callback.
    RequestInterstitial(
        [this]
        {
            SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
            BeforeOuttro();
        });
}
