// The shuffle line: once per game, when settled pieces have kept it occupied for timeCheck
// seconds with six pieces or more in play, it suggests the shuffle; then it switches itself off.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/physics/Physics.h"

#include <cstdint>

class CheckShuffle : public platform::Component
{
public:
    static constexpr int kMinPieces = 6;

    platform::Handle<platform::GameObject> posCheck;
    platform::Handle<platform::GameObject> posCheck1;
    platform::Handle<platform::GameObject> posCheck2;
    platform::Handle<platform::GameObject> posCheck3;
    bool isCheck = false;
    bool isEnoughNext = true;
    float timeNext = 10.0f;
    float timeCal = 3.0f;
    float timeCheck = 3.0f; // designer value (data/physics.json)
    platform::RaycastHit2D hit;
    std::uint32_t emojiLayer = 0;
    std::int32_t indexPosCheck = 0;

    virtual void SetUp() { timeCal = timeCheck; }

protected:
    void OnCreated() override { SetUp(); }
    void OnFrame() override;
};
