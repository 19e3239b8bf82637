/*
 * Runs the level list, its buttons and the info popup they share. When the panel starts, it hands
 * each button its list index as the level id, and the button compares that id with the stored
 * progress to show itself cleared, open or locked. A tap switches the info popup on and fills it,
 * which also writes the level into GlobalConfig. Play then sets Challenge mode and loads the game
 * scene, relying on that level having been written first.
 */
#include "challenge/ChangllengeLevel.h"

#include "ads/AdsManager.h"
#include "audio/SoundController.h"
#include "challenge/DataChallange.h"
#include "platform/anim/Animator.h"
#include "platform/core/Engine.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "state/GameEnums.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"

#include <string>

using namespace platform;

namespace
{
void ButtonSound()
{
    SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
}

void Interstitial(std::function<void()> then)
{
    // With no ads manager the continuation runs at once, so Play and Cancel still do their work.
    if (AdsManager* ads = AdsManager::Instance.Get())
        ads->ShowInterstitial(std::move(then), "", false);
    else if (then)
        then();
}
} // namespace

// ---------------------------------------------------------------------------------------------
// InfoLevel

InfoLevel::InfoLevel()
{
    conduct.openSound = SoundType::SFXPopup;
    conduct.carriesMrec = true;
}

void InfoLevel::OnCreated()
{
    PopupBase::OnCreated();
    WireButton(btnCancel, [this] { OnClickedBtnCancel(); });
    WireButton(btnPlay, [this] { OnClickedBtnPlay(); });
    // Dismissing falls back to Cancel, but only when no other dismiss button was assigned.
    if (!btnDismiss) btnDismiss = btnCancel;
}

void InfoLevel::SetUp(int idLvl)
{
    const DataLevel& level = LadderLevel(idLvl);
    if (Text* t = txtLevel.Get()) t->SetText("Level " + std::to_string(idLvl + 1));
    const int targets = static_cast<int>(level.requireChallenges.size());
    for (size_t i = 0; i < elementsChallenges.size(); ++i)
    {
        ElementUITargetChallenge* row = elementsChallenges[i].Get();
        if (!row) continue;
        // The rows are a fixed set: a level with 2 targets shows rows 0 and 1 and switches the
        // others off, so rows left from the level shown before do not stay.
        const bool shown = static_cast<int>(i) < targets;
        row->Owner()->SetActive(shown);
        if (!shown) continue;
        row->Setup(idLvl);
        if (RectTransform* r = row->Owner()->Rect())
            r->SetAnchoredPosition(Vec2{r->AnchoredPosition().x, rows.RowY(static_cast<int>(i))});
    }
    rows.FitCard(targets);
    // This is how the choice reaches the game scene. Play passes no level of its own, so SetUp
    // must have run for the level on show.
    GlobalConfig::Ins()->lvlChallengeCurr = idLvl;
    if (Text* t = txtPrizz.Get()) t->SetText(std::to_string(level.coinBonus));
}

void InfoLevel::OnClickedBtnPlay()
{
    // Once per load of the home scene: Play itself ends it.
    if (isClicked) return;
    ButtonSound();
    // Set before the ad is requested, so a second tap while it runs cannot load the scene twice.
    isClicked = true;
    Interstitial(
        []
        {
            GlobalConfig::Ins()->modeCurr = ModePlay::Challenge;
            Engine::Current().LoadSceneAsync(kSceneGame);
            if (AdsManager* ads = AdsManager::Instance.Get()) ads->HideMRec();
        });
}

void InfoLevel::OnClickedBtnCancel()
{
    ButtonSound();
    // The popup may be gone when the ad ends, so the callback holds a handle and looks it up
    // again.
    Handle<InfoLevel> self(this);
    Interstitial(
        [self]
        {
            if (InfoLevel* popup = self.Get()) popup->BeforeOuttro();
        });
}

// ---------------------------------------------------------------------------------------------
// ButtonLevel

void ButtonLevel::OnCreated()
{
    if (Button* b = btnSelf.Get()) b->onClick.AddListener([this] { OnClickdBtnSelf(); });
}

void ButtonLevel::Setup(int idLv)
{
    idLevel = idLv;
    // The highest cleared id, or -1 when nothing is stored. With 2 stored, ids 0 to 2 are cleared,
    // id 3 is open (2 + 1 < 3 is false) and id 4 is locked. With -1 only id 0 is open.
    const int c = Saves().Load<int>(UltillityString::LevelChallengeComplete, -1);
    const bool cleared = c >= idLevel;
    bool isLocked = !cleared && c + 1 < idLevel;
    // The cheat flag only lifts the lock: such a level is not marked cleared, and it pulses like
    // the open one.
    if (isLocked && GlobalConfig::Ins()->isCheatGame) isLocked = false;
    if (GameObject* o = done.Get()) o->SetActive(cleared);
    if (GameObject* o = locked.Get()) o->SetActive(isLocked);
    if (Animator* a = pulse.Get()) a->SetBool("isOnSelect", !cleared && !isLocked);
    const std::string number = std::to_string(idLevel + 1);
    if (Text* t = txtLevel.Get()) t->SetText(number);
    if (Text* t = txtLevelLocked.Get()) t->SetText(number);
}

void ButtonLevel::OnClickdBtnSelf()
{
    ButtonSound();
    InfoLevel* info = infoLevel.Get();
    if (!info) return;
    info->Owner()->SetActive(true);
    info->SetUp(idLevel);
}

// ---------------------------------------------------------------------------------------------
// ChangllengeLevel

void ChangllengeLevel::OnCreated()
{
    if (Button* b = btnSetting.Get()) b->onClick.AddListener([this] { OnClickedBtnSetting(); });
    if (Animator* a = animator.Get())
    {
        Handle<ChangllengeLevel> self(this);
        a->AddEventListener("AfterIntroPopup",
                            [self]
                            {
                                if (ChangllengeLevel* p = self.Get()) p->AfterIntroPopup();
                            });
        a->AddEventListener("AfterOuttroPopup",
                            [self]
                            {
                                if (ChangllengeLevel* p = self.Get()) p->AfterOuttroPopup();
                            });
    }
}

void ChangllengeLevel::OnStarted()
{
    Setup();
}

void ChangllengeLevel::Setup()
{
    // The position in listLevel is the ladder id, so the list must keep ladder order.
    for (size_t i = 0; i < listLevel.size(); ++i)
        if (ButtonLevel* b = listLevel[i].Get()) b->Setup(static_cast<int>(i));
}

void ChangllengeLevel::Close(std::function<void()> callNext)
{
    BeforeOuttro();
    // Runs right after the closing starts; it does not wait for the outro to finish.
    if (callNext) callNext();
}

void ChangllengeLevel::OnClickedBtnSetting()
{
    ButtonSound();
    if (popupSetting)
        if (GameObject* popup = popupSetting()) popup->SetActive(true);
}

void ChangllengeLevel::BeforeOuttro()
{
    if (!Owner()->ActiveSelf()) return;
    // With an animator, its AfterOuttroPopup event switches the panel off at the end of the outro.
    // Without one no event would come, so the last step is called directly.
    if (Animator* a = animator.Get())
        a->SetBool(PopupBase::kIsOut, true);
    else
        AfterOuttroPopup();
}

void ChangllengeLevel::AfterIntroPopup() {}

void ChangllengeLevel::AfterOuttroPopup()
{
    Owner()->SetActive(false);
    // Cleared so that the next opening does not begin with the closing flag still set.
    if (Animator* a = animator.Get()) a->SetBool(PopupBase::kIsOut, false);
}
