// The catalogue of the equipped skin's twelve piece templates and the spawn-rate accumulator
// that picks the level of every new piece the dropper receives.
#pragma once

#include "core/EmojiTypes.h"
#include "platform/core/Object.h"
#include "platform/object/Component.h"
#include "platform/ui/Sprite.h"

#include <vector>

class EmojiControl;
class GlobalConfig;

// The designer's spawn rows; rows 0..5 are used, each with at least one positive rate.
class RateSpawn : public platform::Component
{
public:
    std::vector<RateEmoji> rate;
};

// Preview pictures of one skin set for the home screen's idle animation.
struct IconPreviewHome
{
    std::vector<platform::SpriteRef> spritePreview;
};

class EmojiManager : public platform::Component
{
public:
    std::vector<platform::Handle<EmojiControl>> emojisList; // index = level
    platform::Handle<RateSpawn> rateSpawn;
    RateEmoji rateSpawnCurr;  // the seven accumulators
    RateEmoji rateSpawnValue; // the seven increments: a copy of the current row
    std::vector<IconPreviewHome> listIconSkin;
    int checkRateCur = 0; // level the current row was last chosen for
    platform::Handle<GlobalConfig> globalConfig;
    bool isHadRate = false;

    static EmojiManager* Ins();

    // Appends a copy of every piece template of the equipped skin under the first child.
    void UpdateSkin();
    void SetupRateStart();
    void UpdateRate(int typeAppear);
    static void SetupInfoRate(RateEmoji& rate, const RateEmoji& rate1);
    // Level 0..6 of the next piece.
    int RandomFollowRate();
    platform::SpriteRef GetSkinRandom(int indexList);

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    const RateEmoji& Row(int index) const;
    GlobalConfig* Config();
};
