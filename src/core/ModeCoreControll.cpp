/*
 * Runs one game: it holds the state flags and the lists of idle and active pieces, and the
 * dropper, the pieces and the popups work through them. A spawn first looks for an inactive piece
 * of the same set and level in the pool and copies a catalogue template only when there is none;
 * both ways end in a set-up step that places the piece and then activates it. Random removals go
 * through listRemove, filled by ChooseRandom and then worked off. End states set the flags before
 * the popup or the revive acts on them, and a running Challenge board is saved on pause and quit.
 */
#include "core/ModeCoreControll.h"

#include "boosters/ManagerLasser.h"

#include "audio/SoundController.h"
#include "boosters/GamePanel.h"
#include "core/BarCheckGame.h"
#include "core/CatController.h"
#include "core/EmojiControl.h"
#include "core/GameHooks.h"
#include "core/UIGameManager.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/time/Random.h"
#include "platform/tween/Tween.h"
#include "platform/ui/RectTransform.h"
#include "state/GlobalConfig.h"

#include <algorithm>

using namespace platform;

ModeCoreControll* ModeCoreControll::Ins()
{
    return Singleton<ModeCoreControll>::Ins();
}

// ---------------------------------------------------------------------------------------------
// List helpers

bool ModeCoreControll::Contains(const EmojiList& list, const EmojiControl* emoji)
{
    // An empty handle yields null, so asking for null finds an empty entry. AddUnique therefore
    // rejects null before it asks.
    return std::any_of(list.begin(), list.end(),
                       [emoji](const Handle<EmojiControl>& h) { return h.Get() == emoji; });
}

void ModeCoreControll::AddUnique(EmojiList& list, EmojiControl* emoji)
{
    if (emoji && !Contains(list, emoji)) list.emplace_back(emoji);
}

void ModeCoreControll::Remove(EmojiList& list, const EmojiControl* emoji)
{
    auto it = std::find_if(list.begin(), list.end(),
                           [emoji](const Handle<EmojiControl>& h) { return h.Get() == emoji; });
    // Erases the first match only, which is enough for lists filled through AddUnique. The erase
    // shifts the later entries, so do not call this on a list while a range loop runs over it.
    if (it != list.end()) list.erase(it);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void ModeCoreControll::OnCreated()
{
    Singleton<ModeCoreControll>::Register(this);
    // GlobalConfig has to exist before this component, as the mode is read without a null check.
    // Exactly one of the two scenery roots is switched on.
    const bool core = GlobalConfig::Ins()->modeCurr == ModePlay::Core;
    if (GameObject* o = gameCore.Get()) o->SetActive(core);
    if (GameObject* o = gameChallenge.Get()) o->SetActive(!core);
}

void ModeCoreControll::OnDisabled()
{
    // Stops all tweens, not just those started here, so none goes on working on the scene's
    // objects.
    Tweens::KillAll();
    if (SoundController* sound = Singleton<SoundController>::Find()) sound->StopAllSoundFx();
}

void ModeCoreControll::OnDestroyed()
{
    Singleton<ModeCoreControll>::Unregister(this);
}

void ModeCoreControll::OnAppQuit()
{
    const bool challenge = GlobalConfig::Ins()->modeCurr == ModePlay::Challenge;
    if (isGameOver && challenge) BoardSaveHook::DeleteAllSave();
    // Only a Challenge game still being played is stored at quit: not a finished one, nor one in
    // the middle of a jar change, when the board is in transition.
    if (!isGameComplete && !ChallengeHook::IsNextingChallenge() && challenge && !isGameOver) SaveChallenge();
}

void ModeCoreControll::OnAppPause(bool paused)
{
    if (!paused) return;
    if (!ChallengeHook::IsNextingChallenge() && GlobalConfig::Ins()->modeCurr == ModePlay::Challenge)
        SaveChallenge();
}

// ---------------------------------------------------------------------------------------------
// Game flow

void ModeCoreControll::GameStart()
{
    if (!TutHook::IsTutDone())
        if (GameObject* p = pause.Get()) p->SetActive(false);
    GameReset();
}

void ModeCoreControll::GameReset()
{
    // The dropper is set up while the flags still hold the previous game's values; they are reset
    // right after it.
    CatController::Ins()->Setup();
    isGamePrepare = true;
    isGameStart = false;
    isGameComplete = false;
    isGameOver = false;
}

void ModeCoreControll::GameComplete()
{
    isGameComplete = true;
    isGamePrepare = false;
    isGameStart = false;
}

void ModeCoreControll::ShowPopupLimitBoxReached()
{
    if (UIGameManager* ui = uIManager.Get()) UIGameManager::Show(ui->popupWarning, "popupWarning");
    isGamePrepare = false;
    isGameStart = false;
    isGameComplete = true;
    // Sets isGameOver as well as isGameComplete, unlike GameComplete. In Challenge mode OnAppQuit
    // reads it to delete the saved board instead of storing it.
    isGameOver = true;
}

void ModeCoreControll::ShowPopupChallengeWinLose(bool isWin)
{
    isGameComplete = true;
    isGamePrepare = false;
    isGameStart = false;
    // The win callback may run later, after a jar change, so it holds a handle and shows nothing
    // if the UI is gone by then.
    Handle<UIGameManager> ui = uIManager;
    auto showWin = [ui]
    {
        if (UIGameManager* u = ui.Get())
            UIGameManager::Show(u->levelChallengeComplete, "levelChallengeComplete");
    };
    // True means the hook has kept the callback and will show the popup after the move; showing it
    // here too would open it twice. A loss is never deferred.
    if (isWin && ChallengeHook::DeferWin(showWin)) return;
    if (isWin)
        showWin();
    else if (UIGameManager* u = ui.Get())
        UIGameManager::Show(u->levelChallengeFail, "levelChallengeFail");
}

void ModeCoreControll::ReviveHalfRemoveEmoji()
{
    // Integer division rounds down: 7 pieces lose 3, and a single piece loses none.
    RemoveEmojiRandomNoAnim(static_cast<int>(listEmojiActive.size()) / 2);
    // Play resumes 1.5 s after the removal; until then the end-of-game flags stay as they were.
    Invoke("Revive", 1.5f, [this] { Revive(); });
}

void ModeCoreControll::Revive()
{
    if (BarCheckGame* bar = barCheckGame.Get()) bar->SetUp();
    isGamePrepare = false;
    isGameStart = true;
    isGameComplete = false;
    isGameOver = false;
}

// Written at once: at quit the engine drops pending routines, so a save that waited would never
// land.
void ModeCoreControll::SaveChallenge()
{
    // The board is emptied, refilled piece by piece, then written out by SaveStats, so the order
    // of the three steps matters.
    BoardSaveHook::ClearSave();
    for (auto& handle : listEmojiActive)
    {
        EmojiControl* piece = handle.Get();
        // The piece still held by the cat and the fake lock pieces are left out, as is anything
        // inactive, since they are not part of the board lying in the jar.
        if (piece && piece->Owner()->ActiveInHierarchy() && !piece->isOnCat && !piece->isFakeEmojiLock)
            BoardSaveHook::AddSave(*piece);
    }
    BoardSaveHook::SaveStats();
}

// ---------------------------------------------------------------------------------------------
// Piece creation

EmojiControl* ModeCoreControll::FindIdle(TYPEEMOJI set, int level) const
{
    // Matches on set and level. The piece is not taken out of the pool here: activating it is what
    // keeps the next search from returning it again, so activate it before searching once more.
    for (auto& handle : listEmojisPool)
    {
        EmojiControl* piece = handle.Get();
        if (piece && !piece->Owner()->ActiveSelf() && piece->type.typeEmoji == set &&
            static_cast<int>(piece->type.typeInEmoji) == level)
            return piece;
    }
    return nullptr;
}

void ModeCoreControll::EmojiSetUp(EmojiControl* emoji, GameObject* contain, Vec3 posSpawn)
{
    GameObject* object = emoji->Owner();
    // A pooled piece may still hang under its former parent, so it is moved first. The position is
    // then set in world space with z forced to 0, and activation comes last so the piece never
    // shows at its old place.
    object->SetParent(contain, true);
    object->SetPosition(Vec3{posSpawn.x, posSpawn.y, 0.0f});
    object->SetLocalEuler(Vec3{});
    emoji->ResetAnchorPos();
    object->SetActive(true);
}

void ModeCoreControll::EmojiSetUpCreatNew(EmojiControl* emoji, Vec3 posSpawn)
{
    GameObject* object = emoji->Owner();
    object->SetPosition(Vec3{posSpawn.x, posSpawn.y, 0.0f});
    object->SetLocalEuler(Vec3{});
    emoji->ResetAnchorPos();
    object->SetActive(true);
}

EmojiControl* ModeCoreControll::CopyTemplate(const EmojiList& list, int level, GameObject* parent, Vec3 pos)
{
    // The level is the index into the catalogue. An index out of range or an empty entry gives
    // null, and the callers pass that on, so a failed spawn has to be handled by whoever asked for
    // it.
    if (level < 0 || level >= static_cast<int>(list.size()) || !list[static_cast<size_t>(level)])
        return nullptr;
    const EmojiControl& prefab = *list[static_cast<size_t>(level)];
    GameObject* copy = Instantiate(*prefab.Owner(), Vec3{pos.x, pos.y, 0.0f}, parent);
    ++m_created;
    // The catalogue templates are inactive; the copy stays so until it is placed.
    copy->SetActive(false);
    return copy->GetComponent<EmojiControl>();
}

EmojiControl* ModeCoreControll::CreatEmoji(const EmojiList& list, TypeEmoji type, GameObject* contain)
{
    Vec3 pos = contain->Position();
    EmojiControl* made = CopyTemplate(list, static_cast<int>(type.typeInEmoji), contain, pos);
    if (made) EmojiSetUpCreatNew(made, pos);
    return made;
}

EmojiControl* ModeCoreControll::CreatEmojiUpgrade(const EmojiList& list, TypeEmoji type, Vec3 posSpawn)
{
    GameObject* contain = CatController::Ins()->containEmoji.Get();
    // One level up: a level 3 piece asks for entry 4. With a catalogue of 11 entries, level 10
    // asks for entry 11 and gets null.
    EmojiControl* made = CopyTemplate(list, static_cast<int>(type.typeInEmoji) + 1, contain, posSpawn);
    if (made) EmojiSetUpCreatNew(made, posSpawn);
    return made;
}

EmojiControl* ModeCoreControll::CreatEmoji(const EmojiList& list, TypeEmoji type, GameObject* contain,
                                           Vec3 pos)
{
    EmojiControl* made = CopyTemplate(list, static_cast<int>(type.typeInEmoji), contain, pos);
    if (!made) return nullptr;
    // Set before EmojiSetUpCreatNew activates the piece, so whatever runs on activation already
    // sees a restored piece.
    made->isFirstAppear = true;
    made->ActiveDropCol();
    EmojiSetUpCreatNew(made, pos);
    return made;
}

EmojiControl* ModeCoreControll::SpawnEmojiPooling(const EmojiList& list, EmojiControl* emoji,
                                                  GameObject* contain)
{
    if (!emoji || !contain) return nullptr;
    if (EmojiControl* idle = FindIdle(emoji->type.typeEmoji, static_cast<int>(emoji->type.typeInEmoji)))
    {
        EmojiSetUp(idle, contain, contain->Position());
        return idle;
    }
    return CreatEmoji(list, emoji->type, contain);
}

EmojiControl* ModeCoreControll::SpawnEmojiPoolingUpgrade(const EmojiList& list, EmojiControl* emoji,
                                                         Vec3 posSpawn)
{
    if (!emoji) return nullptr;
    // Same search as SpawnEmojiPooling but one level higher; the merged piece goes to the
    // dropper's container, at the position given.
    if (EmojiControl* idle = FindIdle(emoji->type.typeEmoji, static_cast<int>(emoji->type.typeInEmoji) + 1))
    {
        EmojiSetUp(idle, CatController::Ins()->containEmoji.Get(), posSpawn);
        return idle;
    }
    return CreatEmojiUpgrade(list, emoji->type, posSpawn);
}

EmojiControl* ModeCoreControll::SpawnEmojiSavedPooling(const EmojiList& list, EmojiControl* emoji,
                                                       GameObject* contain, Vec3 pos)
{
    if (!emoji) return nullptr;
    if (EmojiControl* idle = FindIdle(emoji->type.typeEmoji, static_cast<int>(emoji->type.typeInEmoji)))
    {
        idle->isFirstAppear = true;
        EmojiSetUp(idle, contain, pos);
        return idle;
    }
    return CreatEmoji(list, emoji->type, contain, pos);
}

EmojiFinish* ModeCoreControll::SpawnEmojiFinish(Vec3 pos)
{
    // The template is the first entry and takes part in the reuse, so it can be played itself. A
    // copy is made only when no entry is inactive, and joins the list for later reuse.
    for (auto& handle : listEmojiFinishs)
    {
        EmojiFinish* finish = handle.Get();
        if (finish && !finish->Owner()->ActiveSelf())
        {
            finish->Owner()->SetActive(true);
            finish->Owner()->SetPosition(Vec3{pos.x, pos.y, 0.0f});
            finish->Explosion();
            return finish;
        }
    }
    if (listEmojiFinishs.empty() || !listEmojiFinishs.front()) return nullptr;
    GameObject* copy =
        Instantiate(*listEmojiFinishs.front()->Owner(), Vec3{pos.x, pos.y, 0.0f}, cointainEmojiFinish.Get());
    copy->SetLocalEuler(Vec3{});
    EmojiFinish* finish = copy->GetComponent<EmojiFinish>();
    listEmojiFinishs.emplace_back(finish);
    copy->SetActive(true);
    finish->Explosion();
    return finish;
}

// ---------------------------------------------------------------------------------------------
// Removal and shuffle

void ModeCoreControll::ChooseRandom(int amount)
{
    listRemove.clear();
    if (listEmojiActive.empty()) return;
    std::vector<std::pair<float, Handle<EmojiControl>>> keyed;
    keyed.reserve(listEmojiActive.size());
    // Each piece gets a random key and the lowest keys win: keys 0.7, 0.1 and 0.4 with amount 2
    // pick the second and third piece. No piece can be picked twice.
    for (auto& handle : listEmojiActive)
        keyed.emplace_back(Random::Value(), handle);
    std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // A negative amount counts as 0 and one above the number of pieces takes them all.
    size_t n = std::min(keyed.size(), static_cast<size_t>(std::max(amount, 0)));
    for (size_t i = 0; i < n; ++i)
        listRemove.push_back(keyed[i].second);
}

void ModeCoreControll::RemoveEmojiRandom(int amount)
{
    ChooseRandom(amount);
    RemoveEmoji();
}

void ModeCoreControll::RemoveEmoji()
{
    ManagerLasser* laser = ManagerLasser::Ins();
    // Old targets are cleared before the pieces are worked through, and the shot comes after the
    // last one, so it never uses the targets of an earlier removal.
    if (laser) laser->ClearListTargetLaser();
    for (auto& handle : listRemove)
        if (EmojiControl* piece = handle.Get()) piece->RemoveEmoji();
    if (laser) laser->ShootLaser();
}

void ModeCoreControll::RemoveEmojiRandomNoAnim(int amount)
{
    ChooseRandom(amount);
    RemoveEmojiNoAnim();
}

void ModeCoreControll::RemoveEmojiNoAnim()
{
    if (ManagerLasser* laser = ManagerLasser::Ins()) laser->ClearListTargetLaser();
    // Walks the copied handles in listRemove, not listEmojiActive, so the loop does not depend on
    // what a removal does to the active list.
    for (auto& handle : listRemove)
        if (EmojiControl* piece = handle.Get()) piece->RemoveEmojiNoAnim();
}

void ModeCoreControll::MixEmoji()
{
    for (auto& handle : listEmojiActive)
        if (EmojiControl* piece = handle.Get()) piece->Mix();
    // The item counts as in use for 3 s after the shuffle; only then does ResetUseItem release it
    // and refresh the panel.
    Invoke("ResetUseItem", 3.0f, [this] { ResetUseItem(); });
}

void ModeCoreControll::ResetUseItem()
{
    CatController::Ins()->usingSpItem = false;
    if (GamePanel* panel = Singleton<GamePanel>::Find()) panel->UpdateUISp();
}

int ModeCoreControll::AmountItemActive() const
{
    return static_cast<int>(listEmojiActive.size());
}

bool ModeCoreControll::CheckHadEmoji() const
{
    return AmountItemActive() > 0;
}
