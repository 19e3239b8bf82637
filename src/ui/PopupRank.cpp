/*
 * Fills the ranking rows from the store and closes the popup once the interstitial request calls
 * back. Each row reads its own score when it is enabled, so PopupRank itself handles no scores.
 */
#include "ui/PopupRank.h"

#include "audio/SoundController.h"
#include "platform/store/Stores.h"
#include "platform/ui/Button.h"
#include "state/UltillityString.h"

#include <string>

using namespace platform;

// The key is the RankPlayer prefix with the rank appended, so the best score's key ends in 0. A
// slot not stored yet shows 0.
void ItemRankPlayer::SetupInfoRank()
{
    if (Text* t = txtScore.Get())
        t->SetText(std::to_string(
            Saves().Load<int>(std::string(UltillityString::RankPlayer) + std::to_string(rank), 0)));
}

PopupRank::PopupRank()
{
    animate = PopUpAnimate::NONE;
    destroyOnClose = false;
    conduct.slot = PopupOpening::Rank;
    conduct.stopsTime = true;
    conduct.pausesGameSfx = true;
    conduct.openSound = SoundType::SFXPopup;
}

void PopupRank::OnCreated()
{
    PopupUI::OnCreated();
    if (!IsEnabled()) return; // a duplicate
    WireButton(btnOkay, [this] { OnClickedBtnOkay(); });
    if (!btnDismiss) btnDismiss = btnOkay;
}

void PopupRank::OnClickedBtnOkay()
{
    RequestInterstitial(
        [this]
        {
            SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
            BeforeOuttro();
        });
}
