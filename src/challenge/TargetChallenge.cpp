/*
 * Fills the target panel of a Challenge jar and plays the jar's bursts. Setup switches on one of
 * four layouts and copies its tiles into targetCurr; an update then walks targetCurr and hands
 * each tile its index, which is also the index into the mode's list of requirements. Setup
 * therefore comes before the update, which reaches just the tiles targetCurr holds. A tile keeps
 * the level it shows, so that a palette change can recolour its disc without asking the mode.
 */
#include "challenge/TargetChallenge.h"

#include "challenge/ChallengeMode.h"
#include "core/DesignData.h"
#include "core/EmojiTypes.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Graphic.h"
#include "shop/DataSkinInfo.h"
#include "state/GlobalConfig.h"
#include "ui/Accessibility.h"

#include <string>

using namespace platform;

void ShowPieceIcon(Image* icon, Image* disc, int level)
{
    if (level < 0 || level >= kLevelCount) return;
    const auto lv = static_cast<size_t>(level);
    if (icon)
    {
        // The equipped skin's sprite comes first. With no skin, a skin whose list is too short for
        // this level, or an empty sprite, the glyph from the design data is drawn instead.
        SpriteRef sprite;
        if (GlobalConfig* config = GlobalConfig::Ins(); config->ManagerSkin)
            if (Skin* skin = config->ManagerSkin->EquippedSkin(); skin && lv < skin->emojiIn.size())
                sprite = skin->emojiIn[lv].emojisSprite;
        if (!sprite)
            sprite = Sprite::Emoji(
                DesignData::Get().skins[static_cast<size_t>(EquippedSkinSet())].pieces[lv].glyph);
        icon->SetSprite(sprite);
    }
    if (disc) disc->SetColor(Accessibility::DiscColour(EquippedSkinSet(), level));
}

void TargetElementUI::UpdateTargetChallenge(ChallengeMode& challengeMode, int id)
{
    const auto& require = challengeMode.RequireChallenge();
    // An id past the requirements leaves the tile as it was, m_level included.
    if (id < 0 || id >= static_cast<int>(require.size())) return;
    const ::RequireChallenge& r = require[static_cast<size_t>(id)];
    m_level = r.typeEmoji;
    ShowPieceIcon(icon.Get(), disc.Get(), r.typeEmoji);
    // Tick and count are switched by the same amount, so they never show together: 1 left shows
    // the count, 0 shows the tick.
    if (GameObject* done = gOdone.Get()) done->SetActive(r.amount <= 0);
    if (Text* text = txtAmount.Get())
    {
        text->SetText(std::to_string(r.amount));
        // A met target shows its tick instead of a 0.
        text->Owner()->SetActive(r.amount > 0);
    }
}

void TargetElementUI::OnEnabled()
{
    // A listener id of 0 means not subscribed; the test keeps one subscription per tile, the one
    // OnDisabled can remove.
    if (m_listener != 0) return;
    m_listener = Accessibility::Subscribe(
        [self = platform::Handle<TargetElementUI>(this)]
        {
            TargetElementUI* tile = self.Get();
            if (tile && tile->m_level >= 0 && tile->disc)
                tile->disc->SetColor(Accessibility::DiscColour(EquippedSkinSet(), tile->m_level));
        });
}

void TargetElementUI::OnDisabled()
{
    Accessibility::Unsubscribe(m_listener);
    m_listener = 0;
}

void TargetChallenge::Setup(int targetAmount)
{
    // All four go off first, so a change from three targets to two leaves just the two-tile layout
    // on.
    for (auto* layout : {&targetOne, &targetTwo, &targetThree, &targetFour})
        if (GameObject* o = layout->Get()) o->SetActive(false);
    switch (targetAmount)
    {
    case 1:
        if (GameObject* o = targetOne.Get()) o->SetActive(true);
        targetCurr = targetElementsOne;
        break;
    case 2:
        if (GameObject* o = targetTwo.Get()) o->SetActive(true);
        targetCurr = targetElementsTwo;
        break;
    case 3:
        if (GameObject* o = targetThree.Get()) o->SetActive(true);
        targetCurr = targetElementsThree;
        break;
    case 4:
        if (GameObject* o = targetFour.Get()) o->SetActive(true);
        targetCurr = targetElementsFour;
        break;
    default:
        break;
    }
}

void TargetChallenge::UpdateTargetChallenge(ChallengeMode& challengeMode)
{
    for (size_t id = 0; id < targetCurr.size(); ++id)
        if (TargetElementUI* e = targetCurr[id].Get())
            e->UpdateTargetChallenge(challengeMode, static_cast<int>(id));
}

TargetElementUI* TargetChallenge::Tile(int id) const
{
    if (id < 0 || id >= static_cast<int>(targetCurr.size())) return nullptr;
    return targetCurr[static_cast<size_t>(id)].Get();
}

void BinhManager::SetPlayEff()
{
    if (ParticleEffect* e = effElosion.Get()) e->Play();
}

void BinhManager::SetPlayStarEff()
{
    if (ParticleEffect* e = effStar.Get()) e->Play();
}
