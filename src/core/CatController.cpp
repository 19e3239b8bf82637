/*
 * Turns pointer, key and pad input into aiming, dropping and swapping, and keeps the score and
 * merge tallies. Setup fills the ready and next slots; a drop empties the ready one, and
 * InvertedEmoji, invoked a moment later, moves the next piece up and spawns another. OnFrame reads
 * presses and keys, while OnStep moves the cat after a held pointer. A player's drop needs a piece
 * in emojiReady and isDoingChangeEmoji down, so none comes before the refill or during a swap's
 * turn. AdInAppeared takes a newly appeared piece on to the sounds, the rating prompt and the new
 * piece popup.
 */
#include "core/CatController.h"

#include "state/Cheat.h"
#include "ui/PopupNewEmoji.h"

#include "audio/SoundController.h"
#include "boosters/GamePanel.h"
#include "core/EmojiControl.h"
#include "core/EmojiManager.h"
#include "core/GameHooks.h"
#include "core/ModeCoreControll.h"
#include "core/SystemSave.h"
#include "core/UIGameManager.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/core/Engine.h"
#include "platform/core/Singleton.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/store/Stores.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/FocusSystem.h"
#include "state/GlobalConfig.h"
#include "state/KeyBindings.h"
#include "state/UltillityString.h"
#include "ui/MenuFocus.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace
{
GamePanel* Panel()
{
    return Singleton<GamePanel>::Find();
}

bool IsChallenge()
{
    return GlobalConfig::Ins()->modeCurr == ModePlay::Challenge;
}

Vec2 PointerWorld()
{
    return Input::ScreenToWorld(Input::MousePosition());
}
} // namespace

CatController* CatController::Ins()
{
    return Singleton<CatController>::Ins();
}

RectTransform* CatController::rect() const
{
    return Owner()->Rect();
}

void CatController::OnCreated()
{
    Singleton<CatController>::Register(this);
    TutHook::ResetForScene();
}

void CatController::OnDestroyed()
{
    Singleton<CatController>::Unregister(this);
}

void CatController::OnDisabled()
{
    if (GameObject* r = rotate.Get()) Tweens::Kill(r);
}

// ---------------------------------------------------------------------------------------------
// Set-up

void CatController::Setup()
{
    EmojiManager* manager = EmojiManager::Ins();
    // Comes before EmojiSetup, which draws its levels with RandomFollowRate.
    manager->SetupRateStart();
    // Pieces still on the cat are let go and switched off, and both slots emptied, before
    // EmojiSetup puts new ones there.
    for (Handle<EmojiControl>* slot : {&emojiReady, &emojiNext})
    {
        if (EmojiControl* piece = slot->Get())
        {
            piece->Drop();
            piece->Owner()->SetActive(false);
        }
        slot->Reset();
    }
    if (GameObject* contain = containEmoji.Get())
        for (size_t i = 0; i < contain->ChildCount(); ++i)
            contain->Child(i)->SetActive(false);
    manager->UpdateSkin();
    SetAmountEmojiMerged();
    typeAppear.clear();
    EmojiSetup();
    scoreControl = 0;
    if (GamePanel* panel = Panel()) panel->UpdateScore(0, 0);
    // The press flags and IsOnUI follow a single touch, so a second finger is kept out.
    Input::SetMultiTouchEnabled(false);
    if (GlobalConfig::Ins()->sceneGame == SceneGame::Game && IsChallenge())
    {
        // Has to follow the loop above, which switches off the children of containEmoji: the saved
        // pieces are spawned with that same object as their container.
        LoadEmojiChallenge();
        if (GamePanel* panel = Panel()) panel->UpdateUISp();
    }
}

void CatController::CheckListEmojiCurrent()
{
    // A piece's level is its index in this list, so SpawnEmoji with 3 takes listEmojiCurr[3].
    listEmojiCurr = EmojiManager::Ins()->emojisList;
}

void CatController::EmojiSetup()
{
    CheckListEmojiCurrent();
    // Until the tutorial is done the first pair is fixed, ONE ready and TWO next; afterwards both
    // are drawn at random.
    int nextLevel = ToInt(TYPEEINMOJI::TWO);
    if (TutHook::IsTutDone())
    {
        EmojiManager* manager = EmojiManager::Ins();
        emojiReady = SpawnEmoji(manager->RandomFollowRate(), emojiReadyParent.Get());
        nextLevel = manager->RandomFollowRate();
    }
    else
        emojiReady = SpawnEmoji(ToInt(TYPEEINMOJI::ONE), emojiReadyParent.Get());
    emojiNext = SpawnEmoji(nextLevel, emojiNextParent.Get());
    if (EmojiControl* ready = emojiReady.Get(); ready && emojiReadyParent)
        ready->Owner()->SetPosition(emojiReadyParent->Position());
    ShowGuide(true);
    if (EmojiControl* next = emojiNext.Get()) next->OnCat();
    if (EmojiControl* ready = emojiReady.Get()) ready->OnCat();
    // Cleared again after the spawns, so that the two pieces on the cat leave no level marked as
    // already announced.
    typeAppear.clear();
}

EmojiControl* CatController::SpawnEmoji(int type, GameObject* posSpawn)
{
    // An unknown level or a missing slot object gives null, which leaves the caller's slot empty;
    // with emojiReady empty, nothing can be dropped.
    if (type < 0 || type >= static_cast<int>(listEmojiCurr.size()) || !posSpawn) return nullptr;
    EmojiControl* piece = ModeCoreControll::Ins()->SpawnEmojiPooling(
        listEmojiCurr, listEmojiCurr[static_cast<size_t>(type)].Get(), posSpawn);
    if (piece) piece->Appear(false);
    emojiSpawn = piece;
    return piece;
}

void CatController::ShowGuide(bool on)
{
    if (GameObject* guide = lineTut.Get()) guide->SetActive(on);
}

// ---------------------------------------------------------------------------------------------
// Drop, refill, swap

bool CatController::CanDrop() const
{
    return emojiReady && !isDoingChangeEmoji;
}

// The caller must have checked that a piece is ready, since it is used here without a test.
// PointerUp and ReadKeys both do so.
void CatController::DropReady()
{
    EmojiControl* ready = emojiReady.Get();
    ready->Drop();
    // Emptied at once, so a second press within the 0.2 seconds before the refill finds nothing to
    // drop.
    emojiReady.Reset();
    ++m_drops;
    ShowGuide(false);
    Invoke("InvertedEmoji", 0.2f, [this] { InvertedEmoji(); });
    if (!TutHook::IsTutDone())
    {
        TutHook::DeActiveTut1();
        TutHook::ActionTut2();
    }
    if (GamePanel* panel = Panel()) panel->UpdateUISp();
}

// Unlike DropReady, this tests the slot itself, refills after 0.3 seconds instead of 0.2, and
// leaves the tutorial and the panel alone.
void CatController::DropEmoji()
{
    if (!emojiReady) return;
    emojiReady->Drop();
    emojiReady.Reset();
    ++m_drops;
    ShowGuide(false);
    Invoke("InvertedEmoji", 0.3f, [this] { InvertedEmoji(); });
}

void CatController::InvertedEmoji()
{
    // The waiting piece moves up before emojiNext is given a new one; the other way round, its
    // handle would be overwritten and the piece lost to the cat.
    if (EmojiControl* next = emojiNext.Get(); next && emojiReadyParent)
    {
        next->Owner()->SetParent(emojiReadyParent.Get(), true);
        next->Owner()->SetPosition(emojiReadyParent->Position());
        next->ScaleSizeOnCharecter(0.4f);
        emojiReady = next;
    }
    // The tutorial's fixed ONE goes before the cheat's choice, and the cheat's choice before the
    // random draw.
    int level = 0;
    if (!TutHook::IsTutDone())
        level = ToInt(TYPEEINMOJI::ONE);
    else if (GlobalConfig::Ins()->isCheatGame && Cheat::IsOnCheatSelectObject)
        level = Cheat::ObjectSelectedNext;
    else
        level = EmojiManager::Ins()->RandomFollowRate();
    emojiNext = SpawnEmoji(level, emojiNextParent.Get());
    if (EmojiControl* next = emojiNext.Get()) next->OnCat();
    ShowGuide(true);
}

void CatController::PlacePiecesOnRotate()
{
    EmojiControl* ready = emojiReady.Get();
    EmojiControl* next = emojiNext.Get();
    // Moves both pieces or neither: with a piece or a mark missing, the other piece stays put as
    // well.
    if (!ready || !next || !posReady || !posNext) return;
    next->Owner()->SetPosition(posNext->Position());
    ready->Owner()->SetPosition(posReady->Position());
}

void CatController::Rotate()
{
    if (!TutHook::IsTutDone()) TutHook::ActionTut3();
    GameObject* turner = rotate.Get();
    // Returns before isDoingChangeEmoji goes up, because without a turner there is no OnComplete
    // to take it down again.
    if (!turner) return;
    Tweens::Kill(turner);
    // Up for the whole turn. It holds off the player's drops, aiming and further swaps until the
    // slots have changed hands.
    isDoingChangeEmoji = true;
    Handle<CatController> self(this);
    DoLocalRotate(turner, Vec3{0.0f, 0.0f, 180.0f}, 0.3f)
        .SetUpdate(true)
        .OnUpdate(
            [self]
            {
                if (CatController* cat = self.Get()) cat->PlacePiecesOnRotate();
            })
        .OnComplete(
            [self]
            {
                CatController* cat = self.Get();
                if (!cat) return;
                // The pieces get their new slots first, then the turner goes back to 0 so that the
                // next swap has its 180 degrees to turn, and the flag is lowered last.
                cat->ChangePosEmoji();
                if (GameObject* r = cat->rotate.Get()) r->SetLocalEuler(Vec3{});
                cat->isDoingChangeEmoji = false;
            });
}

void CatController::ChangePosEmoji()
{
    SoundController::Ins()->PlayOneShot(SoundType::SwitchEmoji);
    EmojiControl* ready = emojiReady.Get();
    EmojiControl* next = emojiNext.Get();
    // An exchange needs both pieces; with one slot empty, the other piece stays where it is.
    if (!ready || !next) return;
    if (GameObject* slot = emojiNextParent.Get()) ready->Owner()->SetParent(slot, true);
    if (GameObject* slot = emojiReadyParent.Get()) next->Owner()->SetParent(slot, true);
    emojiReady = next;
    emojiNext = ready;
}

// Replaces the waiting piece. The old one is switched off and moved from the active list to the
// pool before the spawn; left in the active list, it would still be met by code that walks it,
// such as the autoplayer's search for a target.
void CatController::GetNewEmoji(int typeInEmoji)
{
    ModeCoreControll* controller = ModeCoreControll::Ins();
    if (EmojiControl* next = emojiNext.Get())
    {
        next->Owner()->SetActive(false);
        ModeCoreControll::Remove(controller->listEmojiActive, next);
        ModeCoreControll::AddUnique(controller->listEmojisPool, next);
    }
    emojiNext = SpawnEmoji(typeInEmoji, emojiNextParent.Get());
    if (EmojiControl* next = emojiNext.Get()) next->OnCat();
}

// ---------------------------------------------------------------------------------------------
// Announcements and tallies

void CatController::AdInAppeared(EmojiControl* emoji, bool isSpawnFromSaved)
{
    if (!emoji) return;
    const int level = emoji->Level();
    // emojiMaxCurr climbs with the highest level seen and stops at SEVEN. After a SIX, a FOUR
    // changes nothing, while a second SIX passes the test and calls UpdateRate again.
    if (level <= ToInt(TYPEEINMOJI::SEVEN) && level >= emojiMaxCurr)
    {
        EmojiManager::Ins()->UpdateRate(level);
        emojiMaxCurr = level;
    }
    if (emoji->soundType != SoundType::None)
        SoundController::Ins()->PlayOneShotInGame(emoji->soundType, 1.0f);
    if (!GlobalConfig::Ins()->isCheatGame && !isShowedRate && !isCheckRated &&
        RateHook::ShouldConsider(level))
    {
        // The prompt comes at every third count: 0 shows it, 1 and 2 go straight to
        // CheckNewObject, 3 shows it again. isCheckRated goes up in both cases, so later pieces
        // skip this block while it is set.
        if (GlobalConfig::NumberCallRatingAgain % 3 == 0)
        {
            if (UIGameManager* ui = ModeCoreControll::Ins()->uIManager.Get())
                UIGameManager::Show(ui->panelRating, "panelRating");
            isShowedRate = true;
            // The check for a new piece is handed to the prompt as a callback, and the return
            // below keeps it from also running now, while the prompt is up.
            Handle<CatController> self(this);
            RateHook::ShowPopup(
                [self, level, isSpawnFromSaved]
                {
                    if (CatController* cat = self.Get()) cat->CheckNewObject(level, isSpawnFromSaved);
                });
        }
        else
            CheckNewObject(level, isSpawnFromSaved);
        GlobalConfig::NumberCallRatingAgain += 1;
        isCheckRated = true;
        return;
    }
    CheckNewObject(level, isSpawnFromSaved);
}

void CatController::CheckNewObject(int type, bool isSpawnFromSaved)
{
    if (type <= ToInt(TYPEEINMOJI::TWO)) return;
    const auto level = static_cast<TYPEEINMOJI>(type);
    if (std::find(typeAppear.begin(), typeAppear.end(), level) != typeAppear.end()) return;
    // Entered before the popup is considered, so the level counts as seen even without one. A SIX
    // loaded from a save shows no popup, and neither does the next SIX merged in that run.
    typeAppear.push_back(level);
    if (GamePanel* panel = Panel()) panel->UpdateObjectHadMerged(type);
    if (type >= ToInt(TYPEEINMOJI::SIX) && !GlobalConfig::Ins()->isCheatGame && !isSpawnFromSaved)
    {
        UIGameManager* ui = ModeCoreControll::Ins()->uIManager.Get();
        // Only a popup that is there resumes the voices when it closes.
        if (ui && ui->popupNewEmoji) SoundController::Ins()->PauseAllSoundInGameFx();
        if (ui) UIGameManager::Show(ui->popupNewEmoji, "popupNewEmoji");
        if (PopupNewEmoji* popup =
                ui && ui->popupNewEmoji ? ui->popupNewEmoji->GetComponent<PopupNewEmoji>() : nullptr)
            popup->SetUp(ToInt(EquippedSkinSet()), type);
    }
}

void CatController::AddAppearSaved(TYPEEINMOJI type)
{
    // Marks a level as seen without announcing it; CheckNewObject then returns early for that
    // level.
    if (std::find(typeAppear.begin(), typeAppear.end(), type) == typeAppear.end()) typeAppear.push_back(type);
}

void CatController::AddScore(int value)
{
    int old = scoreControl;
    // The sum stops at the limit instead of wrapping round to a negative score.
    scoreControl = math::SaturatingAdd(scoreControl, value);
    if (GamePanel* panel = Panel()) panel->UpdateScore(old, scoreControl);
}

void CatController::AddCoinInGame(int coin)
{
    coinEarned = math::SaturatingAdd(coinEarned, coin);
}

void CatController::AddAmountEmojiMerge(int amount, int type)
{
    // The level is the index into the tally; one outside the table is not counted.
    if (type >= 0 && type < static_cast<int>(amountEmoji.size()))
        amountEmoji[static_cast<size_t>(type)] += amount;
}

void CatController::SetAmountEmojiMerged()
{
    amountEmoji = std::vector<int>(kLevelCount, 0);
}

void CatController::PlayVFXShuffle()
{
    // BarCheckGame skips its countdown while this is up. It is set even when there is no effect to
    // play, and nothing here lowers it again.
    usingSpItem = true;
    if (ParticleEffect* e = effectShuffle.Get()) e->Play();
}

void CatController::PlayVFXLaser()
{
    usingSpItem = true;
    for (auto* eye : {&eyeLaserCat, &eyeLaserCat1})
        if (ParticleEffect* e = eye->Get()) e->Play();
}

EmojiControl* CatController::SpawnEmojiSaved(int type, Vec3 pos, bool useCollider)
{
    // Saved pieces may be asked for before Setup has copied the list.
    if (listEmojiCurr.empty()) CheckListEmojiCurrent();
    if (type < 0 || type >= static_cast<int>(listEmojiCurr.size())) return nullptr;
    ModeCoreControll* controller = ModeCoreControll::Ins();
    EmojiControl* piece = controller->SpawnEmojiSavedPooling(
        listEmojiCurr, listEmojiCurr[static_cast<size_t>(type)].Get(), containEmoji.Get(), pos);
    if (!piece) return nullptr;
    if (useCollider) piece->ActiveDropCol();
    piece->isOnSpawnFromSaved = true;
    // AddUnique keeps a piece that is already in the active list from being entered twice.
    ModeCoreControll::AddUnique(controller->listEmojiActive, piece);
    return piece;
}

void CatController::LoadEmojiChallenge()
{
    // A record whose level is not in the list spawns nothing and is passed over; the others still
    // load.
    for (const SavedEmoji& saved : SystemSave::Ins()->ReadBoard())
        if (EmojiControl* piece = SpawnEmojiSaved(saved.type, saved.pos, true)) piece->CheckNewEmojiMerge();
}

// ---------------------------------------------------------------------------------------------
// Input

bool CatController::IsOnUI() const
{
    // With a finger down, the question is asked for that finger's own id; the mouse's id serves
    // when there is no touch.
    if (Input::TouchCount() > 0) return EventSystem::IsPointerOverUI(Input::GetTouch(0).fingerId);
    return EventSystem::IsPointerOverUI(kMousePointerId);
}

float CatController::LimitLeft() const
{
    // A missing marker means no limit on that side, so the clamp in AimAt lets any x through
    // there.
    return rangeLeft ? rangeLeft->Position().x : -Physics2D::kInfinity;
}

float CatController::LimitRight() const
{
    return rangeRight ? rangeRight->Position().x : Physics2D::kInfinity;
}

void CatController::AimAt(float worldX)
{
    Vec3 p = Owner()->Position();
    float x = std::clamp(worldX, LimitLeft(), LimitRight());
    if (x != p.x) Owner()->SetPosition(Vec3{x, p.y, p.z});
}

void CatController::PointerDown(Vec2 world, bool overUI)
{
    // The flag belongs to one touch: a touch-up that returned early must not carry it over.
    isTouchCat = false;
    if (overUI)
    {
        // A press that starts on the UI never counts as a tap, so neither OnStep nor PointerUp
        // acts on the rest of it.
        isTaped = false;
        return;
    }
    isTaped = true;
    // A cast of length 0 tests just the spot: a circle of radius 0.01 around the press, against
    // the cat's layer.
    RaycastHit2D hit = Physics2D::CircleCast(world, 0.01f, Vec2{}, 0.0f, catLayer);
    if (!hit) return;
    // Set before the tests below, so that a press on the cat does not drop a piece on release even
    // when the swap is refused.
    isTouchCat = true;
    // With the tutorial unfinished and its status none, the swap is not open yet. ReadKeys applies
    // the same rule to its swap.
    if (!TutHook::IsTutDone() && TutHook::StatusIsNone()) return;
    if (isDoingChangeEmoji) return;
    Rotate();
    LogDebug("Thay doi vi tri 2 qua");
}

void CatController::PointerUp(bool overUI)
{
    if (TutHook::IsHand2On() || !isTaped) return;
    isTaped = false;
    // Letting go over the UI calls the drop off, even if the press began on the board.
    if (overUI || !emojiReady) return;
    if (isTouchCat)
    {
        isTouchCat = false;
        return;
    }
    if (isDoingChangeEmoji) return;
    DropReady();
}

void CatController::ReadPointer()
{
    // The arrange tool owns the pointer: a press that drags a piece must not also drop one.
    if (GlobalConfig::Ins()->isSortEmoji)
    {
        // Cleared so that a press begun before the tool came on cannot drop a piece when it ends
        // after the tool has gone.
        isTaped = false;
        return;
    }
    // Down is read before up, so a click that begins and ends within one frame still counts.
    if (Input::GetMouseButtonDown(kMouseLeft)) PointerDown(PointerWorld(), IsOnUI());
    if (Input::GetMouseButtonUp(kMouseLeft)) PointerUp(IsOnUI());
}

void CatController::ReadKeys()
{
    GlobalConfig* config = GlobalConfig::Ins();
    // Keys have no UI to be blocked by: they hold whenever a popup or a pause holds the game (the
    // Paused panel holds game time: its key continues and does nothing more).
    if (config->popupOpening != PopupOpening::None || ModeCoreControll::Ins()->isGameComplete ||
        Time::Scale() == 0.0f || !Physics2D::AutoSimulation() || Engine::Current().GameTimeHeld())
        return;
    // The focus is on the game's buttons: the keys and the pad move it, not the cat.
    if (menufocus::GameButtonsFocused()) return;
    KeyBindings* keys = KeyBindings::Ins();
    const bool swap = keys->Pressed(ControlAction::Swap) || Input::GetPadButtonDown(PadButton::X) ||
                      Input::GetPadButtonDown(PadButton::Y);
    // The first game's swap lesson takes only a swap, as a tap there takes only the cat: the keys
    // and the pad finish it too, or a player without a mouse would be stuck on it.
    if (TutHook::IsHand2On())
    {
        if (swap && !isDoingChangeEmoji) Rotate();
        return;
    }
    if (keys->Pressed(ControlAction::Buttons) || Input::GetPadButtonDown(PadButton::DpadUp))
    {
        // The frame's reading ends here, so the same press cannot also aim, drop or swap.
        if (FocusSystem* focus = FocusSystem::Current()) focus->Engage();
        return;
    }
    // Left and right held together cancel out to 0, and the stick is then read as if no key were
    // down.
    float dir = 0.0f;
    if (keys->Held(ControlAction::AimLeft) || Input::GetPadButton(PadButton::DpadLeft)) dir -= 1.0f;
    if (keys->Held(ControlAction::AimRight) || Input::GetPadButton(PadButton::DpadRight)) dir += 1.0f;
    // The stick: gentle near the centre for fine aiming, faster than the keys when pushed fully.
    const float stick = Input::GetPadAxis(PadAxis::LeftX);
    // The stick's value is squared with its sign kept: 0.5 gives 0.25 and -0.5 gives -0.25, before
    // padAimBoost is applied.
    if (dir == 0.0f && stick != 0.0f) dir = stick * std::fabs(stick) * padAimBoost;
    if (dir != 0.0f && !isDoingChangeEmoji) AimAt(Owner()->Position().x + dir * keyAimSpeed * Time::Delta());
    // Read after the aim, so a piece dropped in this frame leaves from the cat's new x.
    const bool drop = keys->Pressed(ControlAction::Drop) || Input::GetPadButtonDown(PadButton::A);
    if (drop && CanDrop()) DropReady();
    if (swap && !isDoingChangeEmoji && !(!TutHook::IsTutDone() && TutHook::StatusIsNone()))
    {
        Rotate();
        LogDebug("Thay doi vi tri 2 qua");
    }
}

void CatController::OnFrame()
{
    if (IsChallenge() && ChallengeHook::IsNextingChallenge()) return;
    ReadPointer();
    ReadKeys();
}

// The aim follows the pointer on the physics step and not on the frame, so a press that falls
// between two steps drops from where the cat already stood.
void CatController::OnStep()
{
    if (TutHook::IsHand2On() || !isTaped || isDoingChangeEmoji) return;
    if (IsOnUI())
    {
        // Sliding onto the UI gives the press up for good: coming back to the board does not
        // resume the aim, and the release drops nothing.
        isTaped = false;
        return;
    }
    AimAt(PointerWorld().x);
}
