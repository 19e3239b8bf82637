// One Challenge jar's effects and target panel: BinhManager holds the jar's bursts and its top
// marker, TargetChallenge the four layouts of one to four target tiles, TargetElementUI a tile
// (the piece asked for, the count left, a tick once met).
#pragma once

#include "platform/core/Object.h"
#include "platform/object/Component.h"

#include <vector>

class ChallengeMode;

namespace platform
{
class GameObject;
class Image;
class ParticleEffect;
class RectTransform;
class Text;
} // namespace platform

class TargetElementUI : public platform::Component
{
public:
    platform::Handle<platform::Image> icon;
    platform::Handle<platform::Text> txtAmount;
    platform::Handle<platform::GameObject> gOdone;
    platform::Handle<platform::Image> disc; // the level's coloured disc behind the icon

    void UpdateTargetChallenge(ChallengeMode& challengeMode, int id);

protected:
    // The disc follows the colour-blind palette setting while the tile shows.
    void OnEnabled() override;
    void OnDisabled() override;

private:
    int m_level = -1; // the level shown, -1 before the first update
    int m_listener = 0;
};

class TargetChallenge : public platform::Component
{
public:
    std::vector<platform::Handle<TargetElementUI>> targetElementsOne;
    std::vector<platform::Handle<TargetElementUI>> targetElementsTwo;
    std::vector<platform::Handle<TargetElementUI>> targetElementsThree;
    std::vector<platform::Handle<TargetElementUI>> targetElementsFour;
    platform::Handle<platform::GameObject> targetOne;
    platform::Handle<platform::GameObject> targetTwo;
    platform::Handle<platform::GameObject> targetThree;
    platform::Handle<platform::GameObject> targetFour;
    std::vector<platform::Handle<TargetElementUI>> targetCurr;

    // Shows the layout for that many targets; other counts change nothing.
    void Setup(int targetAmount);
    void UpdateTargetChallenge(ChallengeMode& challengeMode);
    // The tile showing target id, or null.
    TargetElementUI* Tile(int id) const;
};

class BinhManager : public platform::Component
{
public:
    platform::Handle<TargetChallenge> targetChallenge;
    platform::Handle<platform::ParticleEffect> effElosion;
    platform::Handle<platform::ParticleEffect> effStar;
    platform::Handle<platform::GameObject> posTopBinh;

    void SetPlayEff();
    void SetPlayStarEff();
};

// Shows a piece level of the equipped skin on an icon (and its disc colour on disc, if given).
void ShowPieceIcon(platform::Image* icon, platform::Image* disc, int level);
