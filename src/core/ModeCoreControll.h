// The game scene's controller of the running game: the piece pools, the game-state flags,
// start, reset, end and revive, the random removals and the shuffle, and the Challenge save.
#pragma once

#include "core/EmojiTypes.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/object/Component.h"

#include <vector>

class BarCheckGame;
class EmojiControl;
class EmojiFinish;
class UIGameManager;

namespace platform
{
class GameObject;
}

class ModeCoreControll : public platform::Component
{
public:
    using EmojiList = std::vector<platform::Handle<EmojiControl>>;

    platform::Handle<UIGameManager> uIManager;
    platform::Handle<BarCheckGame> barCheckGame;
    EmojiList listEmojisPool;  // only inactive pieces
    EmojiList listEmojiActive; // the pieces in play
    EmojiList listRemove;      // chosen by the last random removal
    platform::Handle<platform::GameObject> gameCore;
    // Root of the Challenge scenery; the Challenge controller sits on it once it exists.
    platform::Handle<platform::GameObject> gameChallenge;
    std::vector<platform::Handle<EmojiFinish>> listEmojiFinishs; // first entry: the template
    platform::Handle<platform::GameObject> cointainEmojiFinish;
    bool isGamePrepare = false;
    bool isGameStart = false;
    bool isGameComplete = false;
    bool isGameOver = false;
    platform::Handle<platform::GameObject> pause;

    static ModeCoreControll* Ins();

    // --- game flow
    void GameStart();
    void GameReset();
    void GameComplete();
    void ShowPopupLimitBoxReached();
    void ShowPopupChallengeWinLose(bool isWin);
    void ReviveHalfRemoveEmoji();
    void Revive();
    void SaveChallenge();

    // --- piece creation; list is the catalogue (index = level)
    EmojiControl* SpawnEmojiPooling(const EmojiList& list, EmojiControl* emoji,
                                    platform::GameObject* contain);
    EmojiControl* SpawnEmojiPoolingUpgrade(const EmojiList& list, EmojiControl* emoji,
                                           platform::Vec3 posSpawn);
    EmojiControl* SpawnEmojiSavedPooling(const EmojiList& list, EmojiControl* emoji,
                                         platform::GameObject* contain, platform::Vec3 pos);
    EmojiControl* CreatEmoji(const EmojiList& list, TypeEmoji type, platform::GameObject* contain);
    EmojiControl* CreatEmojiUpgrade(const EmojiList& list, TypeEmoji type, platform::Vec3 posSpawn);
    EmojiControl* CreatEmoji(const EmojiList& list, TypeEmoji type, platform::GameObject* contain,
                             platform::Vec3 pos);
    void EmojiSetUp(EmojiControl* emoji, platform::GameObject* contain, platform::Vec3 posSpawn);
    void EmojiSetUpCreatNew(EmojiControl* emoji, platform::Vec3 posSpawn);
    EmojiFinish* SpawnEmojiFinish(platform::Vec3 pos);

    // --- removal and shuffle
    void RemoveEmojiRandom(int amount);
    void RemoveEmoji();
    void RemoveEmojiRandomNoAnim(int amount);
    void RemoveEmojiNoAnim();
    void MixEmoji();
    void ResetUseItem();
    int AmountItemActive() const;
    bool CheckHadEmoji() const;

    // --- list helpers shared with the pieces and the dropper
    static bool Contains(const EmojiList& list, const EmojiControl* emoji);
    static void AddUnique(EmojiList& list, EmojiControl* emoji);
    static void Remove(EmojiList& list, const EmojiControl* emoji);

    // Pieces made from a template copy since the scene started (the pool reuses the rest).
    int CreatedCount() const { return m_created; }
    // Merges (finishes included) since the scene started.
    int MergeCount() const { return m_merges; }
    void CountMerge() { ++m_merges; }
    // Combo merges since the scene started, and the deepest combo (ComboMerge units, 0: none yet).
    int ComboCount() const { return m_combos; }
    int DeepestCombo() const { return m_deepestCombo; }
    void CountCombo(int depth)
    {
        ++m_combos;
        if (depth > m_deepestCombo) m_deepestCombo = depth;
    }

protected:
    void OnCreated() override;
    void OnDisabled() override;
    void OnDestroyed() override;
    void OnAppPause(bool paused) override;
    void OnAppQuit() override;

private:
    EmojiControl* FindIdle(TYPEEMOJI set, int level) const;
    EmojiControl* CopyTemplate(const EmojiList& list, int level, platform::GameObject* parent,
                               platform::Vec3 pos);
    void ChooseRandom(int amount);

    int m_created = 0;
    int m_merges = 0;
    int m_combos = 0;
    int m_deepestCombo = 0;
};
