// The game screen's overlay: starts the game scene, shows score or level, lights the twelve
// level icons, celebrates a new best score, and carries the booster, settings, help and ranking
// buttons. Also picks the game background and music.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/routine/Routine.h"
#include "platform/ui/Graphic.h"

#include <functional>
#include <string>
#include <vector>

namespace platform
{
class Button;
class ParticleEffect;
class GameObject;
} // namespace platform

class GamePanel : public platform::Component
{
public:
    platform::Handle<platform::Button> btnSpRemoveEmojiRandom; // laser
    platform::Handle<platform::Button> btnSpEmojiMix;          // shuffle
    platform::Handle<platform::GameObject> optionSp;           // booster offer dialog
    platform::Handle<platform::GameObject> btnMixHide;
    platform::Handle<platform::GameObject> btnRemoveHide;
    platform::Handle<platform::GameObject> goScore;
    platform::Handle<platform::Button> btnSetting;
    platform::Handle<platform::Button> btnDoc;
    platform::Handle<platform::Button> btnRanking;
    platform::Handle<platform::Text> txtScore;
    platform::Handle<platform::ParticleEffect> effectTopScore;
    platform::Handle<platform::GameObject> imageTop;
    platform::Handle<platform::Image> gameBG;
    platform::Handle<platform::Text> txtAmountLaser;
    platform::Handle<platform::Text> txtAmountShuflle;
    platform::Handle<platform::Text> txtAmountLaserHide;
    platform::Handle<platform::Text> txtAmountShuflleHide;
    platform::Handle<platform::GameObject> gOLevel;
    platform::Handle<platform::Text> txtLevel;
    platform::Handle<platform::GameObject> popupGiveSkin;
    std::vector<platform::Handle<platform::Image>> listsEmoji; // index = level
    platform::Handle<platform::GameObject> fxOpenNewChar;      // burst template
    std::vector<platform::Handle<platform::GameObject>> poolFx;
    platform::RoutineId AnimScore = 0;

    static GamePanel* Ins();

    void Setup();
    void UpdateLevelChalleng();
    void UpdateScore(int valueStart, int scoree);
    void ActiveImageTopScore();
    void UpdateObjectHadMerged(int id);
    platform::GameObject* SpawnFxOpenNewChar(platform::GameObject* pr, platform::Vec3 pos);
    void BackPool(platform::GameObject* fx);
    void SetActivePopupGiveSkin(bool isActice, std::function<void()> actionNext);
    void UpdateUISp();

    void OnClickedBtnSpRemoveEmoji();
    void OnClickedBtnSpEmojiMix();
    void UseSpEmojiLaser();
    void UseSpEmojiShuffle();
    void MixItem();
    void OnClickedBtnSetting();
    void OnClickedBtnDoc();
    void OnClickedBtnRanking();

    // The ad layer's interstitial, set when the services start (the panel may run without them).
    static inline std::function<void(std::function<void()> done, const std::string& placement,
                                     bool ignoreCapping)>
        showInterstitial;

protected:
    void OnCreated() override;
    void OnStarted() override;
    void OnDestroyed() override;
    // The count waits in game time; while game time is held (a popup, a tour) its label rests.
    void OnLateFrame() override;

private:
    bool CanUseScreenButtons() const;
    // Opens the booster offer dialog for one booster.
    void OpenBoosterOffer(std::function<void()> use, const std::string& text, bool laser);
    void ActivatePopup(platform::GameObject* popup, const char* what);
    bool m_topShown = false;
};
