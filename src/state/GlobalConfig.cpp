#include "state/GlobalConfig.h"

#include "platform/anim/Motion.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/store/Stores.h"
#include "platform/time/WallClock.h"

#include "platform/tween/Tween.h"
#include "state/DataManager.h"
#include "state/UltillityString.h"
#include <algorithm>

#include <ctime>

using namespace platform;

namespace
{
int LocalDayOfMonth()
{
    return WallClock::LocalDayOfMonth();
}
} // namespace

platform::SpriteRef GlobalConfig::SpriteBG(int index) const
{
    if (spritesBG.empty()) return {};
    return spritesBG[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(spritesBG.size()) - 1))];
}

GlobalConfig* GlobalConfig::Ins()
{
    return Singleton<GlobalConfig>::Ins();
}

bool GlobalConfig::isDayNew() const
{
    return Saves().Load<bool>("isDayNew", false);
}
void GlobalConfig::isDayNew(bool value)
{
    Saves().Save<bool>("isDayNew", value);
}
bool GlobalConfig::isClaimedNewSkin() const
{
    return Saves().Load<bool>("isClaimedNewSkin", false);
}
void GlobalConfig::isClaimedNewSkin(bool value)
{
    Saves().Save<bool>("isClaimedNewSkin", value);
}
bool GlobalConfig::IsFirstOpenGame() const
{
    return Saves().Load<bool>("IsFirstOpenGame", true);
}
void GlobalConfig::IsFirstOpenGame(bool value)
{
    Saves().Save<bool>("IsFirstOpenGame", value);
}
int GlobalConfig::TimesCalledShowRateFirst()
{
    static const std::string key = "TimesCalledShowRateFirst"; // read every frame by the ad break
    return Saves().Load<int>(key, 0);
}
void GlobalConfig::TimesCalledShowRateFirst(int value)
{
    Saves().Save<int>("TimesCalledShowRateFirst", value);
}
// Kept in the save store beside "Login" and the day gifts it guards, so losing the settings file
// can never count a day again.
int GlobalConfig::lastDayLogin() const
{
    return Saves().Load<int>("LastDayLog", 0);
}
void GlobalConfig::lastDayLogin(int value)
{
    Saves().Save<int>("LastDayLog", value);
}

void GlobalConfig::OnCreated()
{
    Singleton<GlobalConfig>::Register(this);
    if (!Owner()->Parent()) DontDestroyOnLoad(Owner());
    // A new run: the rating prompt's per-run counter starts again (several runs share a process
    // in the simulator and the tests).
    NumberCallRatingAgain = 0;

    // 1. Frame rate and single touch.
    Input::SetMultiTouchEnabled(false);
    Engine::Current().SetTargetFrameRate(60);

    // 2. Developer build: everything owned, at every start.
    if (isCheatGame)
    {
        Saves().Batch(
            [&]
            {
                for (int i = 0; i < 20; ++i)
                    Saves().Save<bool>(std::string(UltillityString::BGOwner) + std::to_string(i), true);
                if (ManagerSkin)
                    for (const Skin& skin : ManagerSkin->skinList)
                        Saves().Save<bool>(
                            std::string(UltillityString::SkinOwner) + TypeEmojiName(skin.TypeEmoji), true);
                Saves().Save<bool>(UltillityString::TutDone, true);
            });
        DataManager::Ins()->user.coinUser(99999);
    }

    // 3. Day rollover.
    LoadDataRewardDaily();

    // 4. First run.
    if (IsFirstOpenGame())
    {
        Saves().Batch(
            [&]
            {
                Saves().Save<bool>(
                    std::string(UltillityString::SkinOwner) + TypeEmojiName(TYPEEMOJI::Brainrot), true);
                Saves().Save<bool>(std::string(UltillityString::SkinOwner) + TypeEmojiName(TYPEEMOJI::Emojis),
                                   true);
                Saves().Save<TYPEEMOJI>(UltillityString::SkinEquiped, TYPEEMOJI::Brainrot);
                IsFirstOpenGame(false);
            });
        if (CheatCoin) DataManager::Ins()->user.coinUser(99999);
    }

    // 5. Ownership flags of the catalogue.
    if (ManagerSkin) ManagerSkin->LoadDatas();
}

void GlobalConfig::OnDestroyed()
{
    Singleton<GlobalConfig>::Unregister(this);
}

void GlobalConfig::OnAppQuit()
{
    Saves().Save<bool>("FirstLoading", false);
}

void GlobalConfig::SetupStatusOpeningPopup(PopupOpening p)
{
    if (popupOpening == PopupOpening::None) popupOpening = p;
}

void GlobalConfig::CloseStatusOpeningPopup(PopupOpening p)
{
    if (popupOpening == p) popupOpening = PopupOpening::None;
}

void GlobalConfig::LoadDataRewardDaily()
{
    // An older save kept the marker in the settings store: carried over once, the first time.
    if (!Saves().HasKey("LastDayLog") && Settings().HasKey("LastDayLog"))
    {
        lastDayLogin(Settings().GetInt("LastDayLog", 0));
        LogDebug(Str("LastDayLog moved from the settings store to the save store"));
    }
    int d = todayOfMonth ? todayOfMonth() : LocalDayOfMonth();
    if (d != lastDayLogin())
    {
        UserData& user = DataManager::Ins()->user;
        int n = user.TotalLoginDays();
        // One transaction: the day marker lands with the count and the unlock, or none does.
        Saves().Batch(
            [&]
            {
                user.TotalLoginDays(n + 1);
                Saves().Save<StatsGiftDailyDay>(std::string(StringDailyReward::DayReward) + std::to_string(n),
                                                StatsGiftDailyDay::Unlock);
                isDayNew(true);
                lastDayLogin(d);
            });
    }
    for (int i = 0; i < static_cast<int>(dailyToday.size()); ++i)
        UpdateDataRewardDaily(i);
}

void GlobalConfig::UpdateDataRewardDaily(int day)
{
    if (day < 0 || day >= static_cast<int>(dailyToday.size())) return;
    DailyData& entry = dailyToday[static_cast<size_t>(day)];
    std::string key = std::string(StringDailyReward::DayReward) + std::to_string(entry.idDay);
    entry.statsGiftDailyDay = Saves().Load<StatsGiftDailyDay>(key, StatsGiftDailyDay::Locked);
    int stored = static_cast<int>(entry.statsGiftDailyDay);
    if (stored < static_cast<int>(StatsGiftDailyDay::Locked) ||
        stored > static_cast<int>(StatsGiftDailyDay::Claimed))
    {
        LogWarning(Str("Stored ", key, " ", stored, " is not a gift state; using Locked and storing it"));
        entry.statsGiftDailyDay = StatsGiftDailyDay::Locked;
        Saves().Save<StatsGiftDailyDay>(key, entry.statsGiftDailyDay);
    }
}

void GlobalConfig::SetPhysic(bool isActive)
{
    Physics2D::SetAutoSimulation(isActive);
    isPhysic = isActive;
}

// ---------------------------------------------------------------------------------------------
// Counter animations

namespace
{
struct CounterStyle
{
    bool down = false;
    Color stepColor = Color::Green();
    bool scaleRelative = false; // step and rest scales are relative to the text's own scale
    float stepScale = 0.65f;
    float restScale = 0.5f;
    bool keepColor = false; // end on the remembered colour instead of endColor
    Color endColor = Color::White();
};

Routine RunCounter(CounterStyle style, int valueStart, int value, Text* txtScore, GameObject* obScale)
{
    if (!txtScore) co_return;
    Handle<Text> text(txtScore);
    Handle<GameObject> pulse(obScale);
    GameObject* textObject = txtScore->Owner();
    Vec3 baseScale = textObject->LocalScale();
    Color endColor = style.keepColor ? txtScore->GetColor() : style.endColor;
    Vec3 stepScale = style.scaleRelative ? baseScale * style.stepScale
                                         : Vec3{style.stepScale, style.stepScale, style.stepScale};
    Vec3 restScale =
        style.scaleRelative ? baseScale : Vec3{style.restScale, style.restScale, style.restScale};

    // Reduced motion: the count lands on its value at once, with no steps and no pulse.
    const bool instant = motion::Reduced();
    for (int shown :
         instant ? std::vector<int>{} : GlobalConfig::CounterValues(valueStart, value, style.down))
    {
        co_await WaitSeconds(0.05f);
        if (!text) co_return;
        DoScale(textObject, stepScale, 0.05f);
        if (GameObject* p = pulse.Get()) DoScale(p, 1.3f, 0.05f);
        text->SetColor(style.stepColor);
        text->SetText(std::to_string(shown));
    }
    if (!text) co_return;
    text->SetText(std::to_string(value));
    if (instant)
    {
        textObject->SetLocalScale(restScale);
        if (GameObject* p = pulse.Get()) p->SetLocalScale(Vec3{1.0f, 1.0f, 1.0f});
    }
    else
    {
        DoScale(textObject, restScale, 1.0f);
        if (GameObject* p = pulse.Get()) DoScale(p, 1.0f, 1.0f);
    }
    text->SetColor(endColor);
    co_await NextFrame();
}
} // namespace

std::vector<int> GlobalConfig::CounterValues(int valueStart, int value, bool down)
{
    // Ten steps of a tenth of the difference; an eleventh when rounding leaves the total just short.
    // Counted in double, exact for every int, and never more than eleven: a step too small to move
    // the value still ends on the target.
    constexpr int kMaxSteps = 11;
    std::vector<int> shown;
    double cur = valueStart;
    const double target = value;
    const double step = (down ? cur - target : target - cur) * 0.1;
    while ((down ? cur > target : cur < target) && static_cast<int>(shown.size()) < kMaxSteps - 1)
    {
        cur = down ? std::max(cur - step, target) : std::min(cur + step, target);
        shown.push_back(static_cast<int>(cur));
    }
    if (down ? cur > target : cur < target) shown.push_back(value);
    return shown;
}

Routine GlobalConfig::IEShowAnimRunTextCurrencyMulti(int valueStart, int value, Text* txtScore,
                                                     GameObject* obScale)
{
    return RunCounter(CounterStyle{}, valueStart, value, txtScore, obScale);
}

Routine GlobalConfig::IEShowAnimRunTextCurrencyOneTimes(int valueStart, int value, Text* txtScore,
                                                        GameObject* obScale)
{
    CounterStyle style;
    style.scaleRelative = true;
    style.stepScale = 1.3f;
    style.keepColor = true;
    return RunCounter(style, valueStart, value, txtScore, obScale);
}

Routine GlobalConfig::IEShowAnimRunTextCurrencyOneTimes(Color _colOrigin, int valueStart, int value,
                                                        Text* txtScore, GameObject* obScale)
{
    CounterStyle style;
    style.scaleRelative = true;
    style.stepScale = 1.3f;
    style.endColor = _colOrigin;
    return RunCounter(style, valueStart, value, txtScore, obScale);
}

Routine GlobalConfig::IEShowAnimRunTextCurrencySubtract(int valueStart, int value, Text* txtScore)
{
    CounterStyle style;
    style.down = true;
    style.stepColor = Color::Red();
    // The shop's counter is drawn at scale 1: it must come back to it (at 0.5 each purchase left
    // the balance half its size).
    style.stepScale = 1.3f;
    style.restScale = 1.0f;
    return RunCounter(style, valueStart, value, txtScore, nullptr);
}
