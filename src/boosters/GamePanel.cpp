/*
 * Sets up the game scene, then answers calls from the game and taps from the player. OnCreated
 * puts global state and button wiring in place before OnStarted starts the game and dresses the
 * icons from the equipped skin. A booster tap passes CanUseScreenButtons, opens the offer dialog
 * and leaves a callback there; the callback runs the matching Use method, which drives the cat and
 * ModeCoreControll. The cat's usingSpItem flag shuts out both boosters while it is set, and
 * UpdateUISp turns it into covers over the buttons, so it has to be called again whenever that
 * state changes.
 */
#include "boosters/GamePanel.h"

#include "boosters/ManagerLasser.h"
#include "boosters/OptionSp.h"
#include "services/AnalyticsManager.h"

#include "shop/PopupGiveSkin.h"

#include "audio/SoundController.h"
#include "core/CatController.h"
#include "core/GameHooks.h"
#include "core/ModeCoreControll.h"
#include "core/UIGameManager.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "shop/DataSkinInfo.h"
#include "state/GlobalConfig.h"
#include "state/UltillityString.h"

using namespace platform;

namespace
{
// A save without the key counts as not done, which keeps the boosters covered and the screen
// buttons dead.
bool TutDone()
{
    return Saves().Load<bool>(UltillityString::TutDone, false);
}

// A handle that yields null is skipped, so callers need no check for a widget the scene lacks.
void SetActive(const Handle<GameObject>& o, bool on)
{
    if (GameObject* g = o.Get()) g->SetActive(on);
}

// Switches the object that owns the text, not just the text component.
void SetActive(const Handle<Text>& t, bool on)
{
    if (Text* text = t.Get()) text->Owner()->SetActive(on);
}
} // namespace

GamePanel* GamePanel::Ins()
{
    return Singleton<GamePanel>::Ins();
}

void GamePanel::OnCreated()
{
    Singleton<GamePanel>::Register(this);
    GlobalConfig* config = GlobalConfig::Ins();
    config->sceneGame = SceneGame::Game;
    Engine::Current().SetTargetFrameRate(60);
    // Physics and time scale are global, so a pause left over from before would otherwise carry
    // into this game.
    config->SetPhysic(true);
    Time::SetScale(1.0f);

    // The index comes from the save and the list may be shorter: with 5 backgrounds, a saved 7
    // leaves the image as it is.
    int bg = Saves().Load<int>(UltillityString::BGEquiped, 0);
    if (Image* image = gameBG.Get(); image && bg >= 0 && bg < static_cast<int>(config->spritesBG.size()))
        image->SetSprite(config->spritesBG[static_cast<size_t>(bg)]);

    // The listener keeps a bare this pointer, so a wired button must not outlive the panel.
    auto wire = [this](const Handle<Button>& button, void (GamePanel::*handler)())
    {
        if (Button* b = button.Get()) b->onClick.AddListener([this, handler] { (this->*handler)(); });
    };
    wire(btnSpEmojiMix, &GamePanel::OnClickedBtnSpEmojiMix);
    wire(btnSpRemoveEmojiRandom, &GamePanel::OnClickedBtnSpRemoveEmoji);
    wire(btnSetting, &GamePanel::OnClickedBtnSetting);
    wire(btnDoc, &GamePanel::OnClickedBtnDoc);
    wire(btnRanking, &GamePanel::OnClickedBtnRanking);

    bool core = config->modeCurr == ModePlay::Core;
    SetActive(goScore, core);

    TYPEEMOJI skin = EquippedSkinSet();
    // A skin set other than animals or fruits falls through to the emoji track.
    SoundType music = skin == TYPEEMOJI::Animals  ? SoundType::BGAnimal
                      : skin == TYPEEMOJI::Fruits ? SoundType::BGFruit
                                                  : SoundType::BGEmoji;
    SoundController::Ins()->PlayMusic(music, 0.3f, [] {});

    if (!core)
    {
        SetActive(goScore, false);
        SetActive(gOLevel, true);
        UpdateLevelChalleng();
    }
    UpdateUISp();
}

// Runs after OnCreated, so mode, time scale and physics are already set when GameStart is called.
void GamePanel::OnStarted()
{
    GlobalConfig* config = GlobalConfig::Ins();
    if (GameObject* loading = config->panelLoading.Get()) loading->SetActive(false);
    ModeCoreControll::Ins()->GameStart();
    Setup();
}

// ManagerLasser looks the panel up through the singleton, so the entry must go when the panel
// does.
void GamePanel::OnDestroyed()
{
    Singleton<GamePanel>::Unregister(this);
}

// Returns at once while game time runs. With the scale at zero or game time held, it puts label
// and pill back to rest, and on later held frames it finds nothing left to change.
void GamePanel::OnLateFrame()
{
    if (Time::Scale() != 0.0f && !Engine::Current().GameTimeHeld()) return;
    Text* text = txtScore.Get();
    GameObject* pill = goScore.Get();
    if (!text || !pill) return;
    // A count caught mid-step would hang there green and oversized, out of its pill, until game
    // time runs again. Its steps' tweens go (a resumed one would swell the label back up); the
    // count itself resumes with game time and ends on the score.
    constexpr Vec3 kRest{0.5f, 0.5f, 0.5f};
    GameObject* label = text->Owner();
    // The scale alone is not enough: a tween caught exactly at rest would still move the label
    // later.
    if (label->LocalScale() != kRest || Tweens::IsTweening(label))
    {
        Tweens::Kill(label);
        label->SetLocalScale(kRest);
    }
    if (pill->LocalScale() != Vec3{1.0f, 1.0f, 1.0f} || Tweens::IsTweening(pill))
    {
        Tweens::Kill(pill);
        pill->SetLocalScale(Vec3{1.0f, 1.0f, 1.0f});
    }
    if (text->GetColor() != Color::White()) text->SetColor(Color::White());
}

void GamePanel::Setup()
{
    DataSkinInfo* skins = GlobalConfig::Ins()->ManagerSkin.get();
    Skin* skin = skins ? skins->EquippedSkin() : nullptr;
    if (!skin) return;
    // Stops at the shorter list: with 12 icons and 10 skin entries, the last two keep the
    // builder's plain circle.
    for (size_t i = 0; i < listsEmoji.size() && i < skin->emojiIn.size(); ++i)
        if (Image* icon = listsEmoji[i].Get()) icon->SetSprite(skin->emojiIn[i].emojisSprite);
    // ONE and TWO are in play from the first drop and are never announced as new: lit from the start.
    for (TYPEEINMOJI level : {TYPEEINMOJI::ONE, TYPEEINMOJI::TWO})
        if (size_t i = static_cast<size_t>(level); i < listsEmoji.size())
            if (Image* icon = listsEmoji[i].Get()) icon->SetColor(Color::White());
}

// The stored level counts from 0, so 0 reads "Level 1".
void GamePanel::UpdateLevelChalleng()
{
    if (Text* t = txtLevel.Get())
        t->SetText("Level " + std::to_string(GlobalConfig::Ins()->lvlChallengeCurr + 1));
}

void GamePanel::UpdateScore(int valueStart, int scoree)
{
    // The running count must stop first, or two routines would write different numbers to the same
    // text. On an inactive panel no new count starts and AnimScore stays 0.
    StopRoutine(AnimScore);
    AnimScore = 0;
    if (IsActiveAndEnabled())
        AnimScore = StartRoutine(GlobalConfig::Ins()->IEShowAnimRunTextCurrencyMulti(
            valueStart, scoree, txtScore.Get(), goScore.Get()));
    // m_topShown covers the half second between the burst and the badge, when imageTop is still
    // off; without it, a score change in that gap would play the burst again.
    bool badgeShown = m_topShown || (imageTop && imageTop->ActiveSelf());
    // A missing record reads 0. The score must pass the best, not equal it: with a best of 500,
    // 500 does nothing and 501 celebrates.
    int best = Saves().Load<int>(std::string(UltillityString::RankPlayer) + "0", 0);
    if (!badgeShown && best < scoree)
    {
        m_topShown = true;
        if (ParticleEffect* fx = effectTopScore.Get()) fx->Play();
        // The name matters: UseSpEmojiShuffle asks for this pending call by the same string.
        Invoke("ActiveImageTopScore", 0.5f, [this] { ActiveImageTopScore(); });
    }
}

void GamePanel::ActiveImageTopScore()
{
    SetActive(imageTop, true);
}

void GamePanel::UpdateObjectHadMerged(int id)
{
    if (id < 0 || id >= static_cast<int>(listsEmoji.size())) return;
    Image* icon = listsEmoji[static_cast<size_t>(id)].Get();
    if (!icon) return;
    // White removes the dim tint the builder gave the icon.
    icon->SetColor(Color::White());
    GameObject* fx = SpawnFxOpenNewChar(icon->Owner()->Parent(), icon->Owner()->Position());
    if (fx)
    {
        // The template is kept inactive and does not play by itself, so the effect needs both
        // switching on and an explicit Play.
        fx->SetActive(true);
        if (auto* particles = fx->GetComponent<ParticleEffect>()) particles->Play();
    }
}

// Takes the oldest pooled effect, or copies the template when the pool is empty. A pooled one is
// only moved and keeps its old parent. The result can be null, so callers must check it.
GameObject* GamePanel::SpawnFxOpenNewChar(GameObject* pr, Vec3 pos)
{
    if (poolFx.empty())
    {
        GameObject* templ = fxOpenNewChar.Get();
        if (!templ) return nullptr;
        GameObject* copy = Instantiate(*templ, pr);
        copy->SetPosition(pos);
        copy->SetLocalEuler({});
        return copy;
    }
    GameObject* fx = poolFx.front().Get();
    poolFx.erase(poolFx.begin());
    if (fx) fx->SetPosition(pos);
    return fx;
}

// Nothing here looks for duplicates: an effect handed in twice would also be given out twice.
void GamePanel::BackPool(GameObject* fx)
{
    poolFx.emplace_back(fx);
}

void GamePanel::SetActivePopupGiveSkin(bool isActice, std::function<void()> actionNext)
{
    GameObject* popup = popupGiveSkin.Get();
    PopupGiveSkin* gift = popup ? popup->GetComponent<PopupGiveSkin>() : nullptr;
    if (!gift)
    {
        // No gift popup in this scene: the caller goes on.
        if (actionNext) actionNext();
        return;
    }
    // From here the popup holds actionNext, and this method does not run it.
    popup->SetActive(isActice);
    gift->Setup(std::move(actionNext));
}

// Nothing in the panel polls this state. Call it after a change to the pieces in play, the
// tutorial save or usingSpItem, or the covers go stale.
void GamePanel::UpdateUISp()
{
    SetActive(txtAmountShuflle, false);
    SetActive(txtAmountLaser, false);
    // Find, because OnCreated calls this before the game has started; a missing game counts as
    // unusable, a missing cat as idle.
    ModeCoreControll* game = Singleton<ModeCoreControll>::Find();
    CatController* cat = Singleton<CatController>::Find();
    bool usable = game && game->CheckHadEmoji() && !(cat && cat->usingSpItem) && TutDone();
    SetActive(btnMixHide, !usable);
    SetActive(btnRemoveHide, !usable);
    if (!usable)
    {
        SetActive(txtAmountShuflleHide, false);
        SetActive(txtAmountLaserHide, false);
    }
}

bool GamePanel::CanUseScreenButtons() const
{
    return !ChallengeHook::IsNextingChallenge() && TutDone();
}

void GamePanel::ActivatePopup(GameObject* popup, const char* what)
{
    if (popup)
        popup->SetActive(true);
    else
        LogDebug(Str("GamePanel: the ", what, " popup is not in this build yet"));
}

// Only hands the booster over: use runs when the dialog calls it, and without a dialog the booster
// is not spent.
void GamePanel::OpenBoosterOffer(std::function<void()> use, const std::string& text, bool laser)
{
    GameObject* dialog = optionSp.Get();
    if (!dialog)
    {
        LogDebug("GamePanel: no booster offer in this scene");
        return;
    }
    dialog->SetActive(true);
    if (OptionSp* offer = dialog->GetComponent<OptionSp>()) offer->Setup(std::move(use), text, laser, true);
}

void GamePanel::OnClickedBtnSpRemoveEmoji()
{
    // Cheat mode skips both the button check and the offer.
    if (GlobalConfig::Ins()->isCheatGame)
    {
        UseSpEmojiLaser();
        return;
    }
    if (!CanUseScreenButtons()) return;
    SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
    // The dialog may answer after the panel is gone, so the callback holds a handle and checks it.
    Handle<GamePanel> self(this);
    OpenBoosterOffer(
        [self]
        {
            if (GamePanel* panel = self.Get()) panel->UseSpEmojiLaser();
        },
        "Randomly destroy 4 objects", true);
}

void GamePanel::OnClickedBtnSpEmojiMix()
{
    if (GlobalConfig::Ins()->isCheatGame)
    {
        UseSpEmojiShuffle();
        return;
    }
    if (!CanUseScreenButtons()) return;
    SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
    Handle<GamePanel> self(this);
    OpenBoosterOffer(
        [self]
        {
            if (GamePanel* panel = self.Get()) panel->UseSpEmojiShuffle();
        },
        "Shuffle all objects", false);
}

void GamePanel::UseSpEmojiLaser()
{
    CatController* cat = CatController::Ins();
    // Checked again here because the offer can be accepted later than the tap, and cheat mode
    // never passes the button check.
    if (cat->usingSpItem) return;
    SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
    cat->PlayVFXLaser();
    // Four matches the promise in the offer text and the least number of beams ManagerLasser
    // expects.
    ModeCoreControll::Ins()->RemoveEmojiRandom(4);
    UpdateUISp();
    if (AnalyticsManager* analytics = AnalyticsManager::Instance.Get())
        analytics->LogEvent("Click_Clear_item");
}

void GamePanel::UseSpEmojiShuffle()
{
    CatController* cat = CatController::Ins();
    if (cat->usingSpItem || ModeCoreControll::Ins()->isGameComplete) return;
    SoundController* sound = SoundController::Ins();
    sound->PlayOneShot(SoundType::SFXButton);
    cat->PlayVFXShuffle();
    sound->PlayOneShot(SoundType::SFXCatShuffle);
    // The pending calls go, the best-score badge's among them: the next score change shows it.
    if (IsInvoking("ActiveImageTopScore")) m_topShown = false;
    // Drops every pending call on this panel, so it must come before the Invoke below; the other
    // way round it would cancel MixItem too.
    CancelInvoke();
    Invoke("MixItem", 0.5f, [this] { MixItem(); });
    UpdateUISp();
    if (AnalyticsManager* analytics = AnalyticsManager::Instance.Get()) analytics->LogEvent("Click_Suffle");
}

void GamePanel::MixItem()
{
    ModeCoreControll::Ins()->MixEmoji();
}

void GamePanel::OnClickedBtnSetting()
{
    if (!CanUseScreenButtons()) return;
    SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
    // A missing UI manager becomes a null popup, which ActivatePopup logs instead of opening.
    UIGameManager* ui = ModeCoreControll::Ins()->uIManager.Get();
    ActivatePopup(ui ? ui->popupSetting.Get() : nullptr, "settings");
}

void GamePanel::OnClickedBtnDoc()
{
    if (!CanUseScreenButtons()) return;
    SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
    Handle<GamePanel> self(this);
    // May run only after an advertisement closes, so the panel and the UI manager are looked up at
    // that moment, not at the tap.
    auto open = [self]
    {
        if (GamePanel* panel = self.Get())
        {
            UIGameManager* ui = ModeCoreControll::Ins()->uIManager.Get();
            panel->ActivatePopup(ui ? ui->popupDocs.Get() : nullptr, "help");
        }
    };
    // An interstitial request always continues, shown or not.
    if (showInterstitial)
        showInterstitial(open, "Click_btn_doc", false);
    else
        open();
}

void GamePanel::OnClickedBtnRanking()
{
    if (!CanUseScreenButtons()) return;
    SoundController::Ins()->PlayOneShot(SoundType::SFXButton);
    UIGameManager* ui = ModeCoreControll::Ins()->uIManager.Get();
    ActivatePopup(ui ? ui->rank.Get() : nullptr, "ranking");
}
