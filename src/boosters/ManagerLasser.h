// The laser booster: the cat's eyes glow, up to four random pieces are marked, a second later a
// beam flies from the cat's eye to each and the hit pieces burst and go. Also the danger line,
// which shows the red bar while pieces sit near the top and suggests the laser once per game.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/physics/Physics.h"

#include <cstdint>
#include <vector>

class EmojiControl;

// One beam: shot from posAppear to a piece, it hits that piece only if the piece is still in the
// same life in play as when it was marked (the pool reuses merged pieces).
class LaserLine : public platform::Component
{
public:
    static constexpr float kFlight = 0.3f; // game seconds to the target

    platform::Handle<platform::GameObject> posAppear;
    platform::Handle<EmojiControl> target;

    void ShootLasser(EmojiControl* taget, unsigned life);
    void DeActiveLine() {}

private:
    unsigned m_life = 0;
};

class ManagerLasser : public platform::Component
{
public:
    static constexpr float kShootDelay = 1.0f; // game seconds from the use to the shot
    static constexpr float kUseTime = 3.0f;    // game seconds the booster runs

    std::vector<platform::Handle<LaserLine>> lasers; // at least four
    std::vector<platform::Handle<EmojiControl>> listTarget;

    static ManagerLasser* Ins();

    void AddListAimLaser(EmojiControl& target);
    void ClearListTargetLaser();
    void ShootLaser();
    void DelayShoot();
    void ResetUseItem();

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    std::vector<unsigned> m_lives; // the life of each target when it was marked
};

// The danger line: the red bar after a piece has been on it for timeNextBar seconds, and the
// laser suggestion once per game after a settled piece has held it for timeCheck seconds.
class CheckLaser : public platform::Component
{
public:
    platform::Handle<platform::GameObject> barRed;
    platform::Handle<platform::GameObject> posCheck;
    platform::Handle<platform::GameObject> posCheck1;
    platform::Handle<platform::GameObject> posCheck2;
    platform::RaycastHit2D hit;
    std::uint32_t emojiLayer = 0;
    bool isCheck = false;
    bool isEnoughNext = true;
    float timeNext = 10.0f;
    float timeCal = 1.0f;
    float timeCheck = 1.0f;
    float timeCalBar = 0.0f;
    float timeNextBar = 1.0f;
    std::int32_t indexPosCheck = 0;

    virtual void SetUp() { timeCal = timeCheck; }

protected:
    void OnCreated() override { SetUp(); }
    void OnFrame() override;
};
