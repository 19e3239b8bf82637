// The cat at the top of the jar: holds the ready and the next piece, follows the pointer within
// two limits, drops on release, refills, swaps when tapped, and keeps the game's tallies.
#pragma once

#include "core/EmojiTypes.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/object/Component.h"

#include <cstdint>
#include <vector>

class EmojiControl;

namespace platform
{
class GameObject;
class ParticleEffect;
class RectTransform;
} // namespace platform

class CatController : public platform::Component
{
public:
    using EmojiList = std::vector<platform::Handle<EmojiControl>>;

    // Challenge controller (its root object until the controller exists).
    platform::Handle<platform::GameObject> challengeMode;
    platform::Handle<platform::RectTransform> lineRed;
    platform::Handle<platform::RectTransform> canvasMain;
    platform::Handle<platform::GameObject> emojiReadyParent;
    platform::Handle<platform::GameObject> emojiNextParent;
    platform::Handle<platform::GameObject> managerLasser;
    platform::Handle<EmojiControl> emojiReady;
    platform::Handle<EmojiControl> emojiNext;
    platform::Handle<platform::GameObject> containEmoji;
    platform::Handle<platform::GameObject> lineTut;
    platform::Handle<platform::GameObject> rangeLeft;
    platform::Handle<platform::GameObject> rangeRight;
    platform::Handle<platform::GameObject> rotate;
    platform::Handle<platform::GameObject> posReady;
    platform::Handle<platform::GameObject> posNext;
    std::uint32_t catLayer = 0;
    std::uint32_t uilayer = 0;
    int typeEmojiCurrent = 0;
    platform::Handle<platform::ParticleEffect> effectShuffle;
    platform::Handle<platform::ParticleEffect> eyeLaserCat;
    platform::Handle<platform::ParticleEffect> eyeLaserCat1;
    std::vector<int> amountEmoji = std::vector<int>(kLevelCount, 0);
    int coinEarned = 0;
    bool usingSpItem = false;
    bool isDoingChangeEmoji = false;
    int scoreControl = 0;
    std::vector<TYPEEINMOJI> typeAppear;
    bool isTaped = false;
    bool isShowedRate = false;
    bool isCheckRated = false;
    int emojiMaxCurr = 0;
    bool isTouchCat = false;
    bool isTouchUI = false;
    platform::Handle<EmojiControl> emojiSpawn;
    EmojiList listEmojiCurr;

    // Desktop aiming: how fast the arrow keys move the cat.
    float keyAimSpeed = 9.0f; // world units per second
    float padAimBoost = 1.4f; // a stick pushed all the way aims this many times keyAimSpeed

    static CatController* Ins();

    platform::RectTransform* rect() const;

    void Setup();
    void EmojiSetup();
    EmojiControl* SpawnEmoji(int type, platform::GameObject* posSpawn);
    void DropEmoji();
    void InvertedEmoji();
    void Rotate();
    void ChangePosEmoji();
    void GetNewEmoji(int typeInEmoji);
    void AdInAppeared(EmojiControl* emoji, bool isSpawnFromSaved);
    void CheckNewObject(int type, bool isSpawnFromSaved);
    void AddAppearSaved(TYPEEINMOJI type);
    void AddScore(int value);
    void AddCoinInGame(int coin);
    void AddAmountEmojiMerge(int amount, int type);
    void SetAmountEmojiMerged();
    void PlayVFXShuffle();
    void PlayVFXLaser();
    EmojiControl* SpawnEmojiSaved(int type, platform::Vec3 pos, bool useCollider);
    void LoadEmojiChallenge();
    void CheckListEmojiCurrent();
    bool IsOnUI() const;

    // --- the pointer paths, also driven by the keyboard and the autoplayer.
    // A press at a world point: starts a swap when it is on the cat.
    void PointerDown(platform::Vec2 world, bool overUI);
    // The release: drops the ready piece unless the press began on the cat or over the UI.
    void PointerUp(bool overUI);
    // Moves the cat to a world x, clamped to the limits.
    void AimAt(float worldX);
    float LimitLeft() const;
    float LimitRight() const;
    // The ready piece can be dropped now (not in the refill delay, not during a swap).
    bool CanDrop() const;

    // Drops made in this scene (the headless summary reads it).
    int DropCount() const { return m_drops; }

protected:
    void OnCreated() override;
    void OnFrame() override;
    void OnStep() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    void ReadPointer();
    void ReadKeys();
    void DropReady();
    void PlacePiecesOnRotate();
    void ShowGuide(bool on);

    int m_drops = 0;
};
