// The animated preview of a shop item: a few piece pictures, a sparkle and a bounce when chosen.
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/ui/Graphic.h"

#include <vector>

namespace platform
{
class Animator;
class ParticleEffect;
} // namespace platform

class SkinPreview : public platform::Component
{
public:
    std::vector<platform::Handle<platform::Image>> iconsPreview;
    platform::Handle<platform::ParticleEffect> effect;
    platform::Handle<platform::Animator> anim; // bool "isOnSelect"
    bool isRunAnim = false;
    bool isUseAnimOnStart = false;

    void OnRunAnim();
    void OnSelect();
    void OffSelect();

protected:
    void OnEnabled() override;
};
