// The run's shared state: scene, mode, challenge level, the popup slot, the daily calendar,
// backgrounds, the skin catalogue and developer switches. Lives for the whole run.
#pragma once

#include "daily/DailyData.h"
#include "platform/object/Component.h"
#include "platform/routine/Routine.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"
#include "shop/DataSkinInfo.h"
#include "state/GameEnums.h"

#include <memory>
#include <vector>

struct DataChallange;

class GlobalConfig : public platform::Component
{
public:
    PopupOpening popupOpening = PopupOpening::None;
    SceneGame sceneGame = SceneGame::None;
    std::shared_ptr<DataChallange> dataChallanges; // the challenge ladder, loaded on first use
    ModePlay modeCurr = ModePlay::Core;
    int lvlChallengeCurr = 0;
    std::vector<DailyData> dailyToday;
    std::vector<platform::SpriteRef> spritesBG;
    std::vector<platform::SpriteRef> spritesBGPreview;
    bool isCheatGame = false;
    std::shared_ptr<DataSkinInfo> ManagerSkin;
    bool isShow = true;
    bool isSortEmoji = false;
    bool CheatCoin = false;
    static inline int NumberCallRatingAgain = 0;
    platform::Handle<platform::GameObject> panelLoading;
    int skinGift = 0;
    bool isPhysic = true;

    static GlobalConfig* Ins();

    bool IsCheatGame() const { return isCheatGame; }
    // The backdrop of background `index`, the nearest one for an index out of range; null when
    // there are none.
    platform::SpriteRef SpriteBG(int index) const;
    bool isDayNew() const;
    void isDayNew(bool value);
    bool isClaimedNewSkin() const;
    void isClaimedNewSkin(bool value);
    bool IsFirstOpenGame() const;
    void IsFirstOpenGame(bool value);
    static int TimesCalledShowRateFirst();
    static void TimesCalledShowRateFirst(int value);
    int lastDayLogin() const;
    void lastDayLogin(int value);

    void SetupStatusOpeningPopup(PopupOpening p);
    void CloseStatusOpeningPopup(PopupOpening p);
    void LoadDataRewardDaily();
    void UpdateDataRewardDaily(int day);
    void SetPhysic(bool isActive);

    // Counter animations: routines the caller runs on its own object. rest/step scales and end
    // colours differ by kind; every count takes ten steps of 0.05 s of game time.
    platform::Routine IEShowAnimRunTextCurrencyMulti(int valueStart, int value, platform::Text* txtScore,
                                                     platform::GameObject* obScale);
    platform::Routine IEShowAnimRunTextCurrencyOneTimes(int valueStart, int value, platform::Text* txtScore,
                                                        platform::GameObject* obScale);
    platform::Routine IEShowAnimRunTextCurrencyOneTimes(platform::Color _colOrigin, int valueStart, int value,
                                                        platform::Text* txtScore,
                                                        platform::GameObject* obScale);
    platform::Routine IEShowAnimRunTextCurrencySubtract(int valueStart, int value, platform::Text* txtScore);
    // The values a count shows, one per 0.05 s step (down: the subtract counter).
    static std::vector<int> CounterValues(int valueStart, int value, bool down = false);

    // Day of the month used by the rollover; tests set it to walk through days.
    static inline int (*todayOfMonth)() = nullptr;

protected:
    void OnCreated() override;
    void OnDestroyed() override;
    void OnAppQuit() override;
};
