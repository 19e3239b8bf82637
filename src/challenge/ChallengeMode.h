// The Challenge controller of the game scene: the level's working targets, the target panel of
// the jar in play, the count of every merge against the targets, the win, and the three-stage
// switch that drops the board into the other jar and scrolls to it. Active only in Challenge mode.
#pragma once

#include "challenge/DataChallange.h"
#include "platform/core/CountedInstances.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/object/Component.h"
#include "platform/ui/Sprite.h"

#include <functional>
#include <vector>

class BinhManager;
class EmojiControl;
class TargetChallenge;

namespace platform
{
class Canvas;
class GameObject;
class Image;
class RectTransform;
class Routine;
class Transform;
} // namespace platform

class ChallengeMode : public platform::Component, public platform::CountedInstances<ChallengeMode>
{
public:
    enum class TypeBinh
    {
        None = 0,
        Binh = 1,
        Binh1 = 2,
    };

    static constexpr float kJarStep = 2110.0f; // canvas units between the two jars

    std::vector<::RequireChallenge> requireCurr;
    platform::Handle<platform::Image> bgImageBinh1;
    platform::Handle<platform::Image> bgImageBinh2;
    std::vector<platform::SpriteRef> listBGChallenge;
    platform::Handle<TargetChallenge> targetChallenge;
    platform::Handle<BinhManager> binhManagerCurrFxStar;
    platform::Handle<BinhManager> binhManagerCur;
    platform::Handle<BinhManager> binhManager;
    platform::Handle<BinhManager> binhManager1;
    platform::Handle<platform::RectTransform> binhBIG;
    platform::Handle<platform::RectTransform> binh;
    platform::Handle<platform::RectTransform> binh1;
    platform::Handle<platform::Canvas> bgBinh;
    platform::Handle<platform::Canvas> bgBinh1;
    platform::Handle<platform::RectTransform> cat;
    float yCat = 0.0f;
    platform::Handle<platform::RectTransform> binhCur;
    platform::Handle<platform::Canvas> bgBinhCur;
    platform::Handle<platform::Canvas> bgBinh1Next;
    platform::Handle<platform::GameObject> colTarget;
    platform::Handle<platform::GameObject> colBinh;
    platform::Handle<platform::GameObject> colBinh1;
    bool isNextChallenge = false;
    bool isNextingChallenge = false;
    platform::Handle<EmojiControl> emojiOpenLock;
    platform::Handle<platform::RectTransform> emojiOpenLockTarget;
    platform::Handle<platform::GameObject> targetLock;
    float yBinh = 0.0f;
    TypeBinh typeBinh = TypeBinh::None;
    std::function<void()> callLaterWin;
    // The lid over each jar: on only for the jar in play, so the jar below is an open chute.
    platform::Handle<platform::GameObject> lidBinh;
    platform::Handle<platform::GameObject> lidBinh1;
    int layerEmoji = 0; // the physics layer of the pieces, whose collisions enabling turns on

    static ChallengeMode* Find(); // the scene's controller, or null

    const std::vector<::RequireChallenge>& RequireChallenge() const { return requireCurr; }

    void SetupBGChallenge();
    void SetupRequire();
    void SetTargetChallenge(BinhManager& binhManagerIn);
    void UpdateTargetChallenge();
    void NextLevelChallengeUI();
    void ResetBinh();

    void PerformMission(EmojiControl& emoji);
    void CheckWin(EmojiControl& emoji);
    void NextChallenge();
    void SetLockDrop();
    void SetupDrop();

    // The tile a flying copy heads for (the one of the target it advanced), else the panel.
    platform::RectTransform* LockTargetRect() const;
    // Game seconds since the level in play began (the bot's summary reads it).
    double LevelStartTime() const { return m_levelStart; }

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDestroyed() override;

private:
    void EndSwitch();

    int m_lastTile = -1;
    double m_levelStart = 0.0;
};
