/*
 * Builds the list of piece templates from the equipped skin and draws the level of new pieces from
 * weighted rows. UpdateSkin fills emojisList with inactive copies; SetupRateStart loads the first
 * row, and UpdateRate moves to later rows as higher levels are reached. RandomFollowRate then
 * works on two records: rateSpawnValue holds the fixed increments, and rateSpawnCurr holds running
 * sums that persist between draws. A row must be loaded before the first draw, or the draw finds
 * no positive rate and falls back to ONE.
 */
#include "core/EmojiManager.h"

#include "core/EmojiControl.h"
#include "platform/core/Singleton.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/time/Random.h"
#include "shop/DataSkinInfo.h"
#include "state/GlobalConfig.h"

using namespace platform;

namespace
{
// The row each reached level (ONE..SEVEN) selects.
constexpr int kRowForLevel[RateEmoji::kCount] = {0, 0, 1, 2, 3, 4, 5};
} // namespace

EmojiManager* EmojiManager::Ins()
{
    return Singleton<EmojiManager>::Ins();
}

void EmojiManager::OnCreated()
{
    Singleton<EmojiManager>::Register(this);
}

void EmojiManager::OnDestroyed()
{
    Singleton<EmojiManager>::Unregister(this);
}

GlobalConfig* EmojiManager::Config()
{
    if (!globalConfig) globalConfig = GlobalConfig::Ins();
    return globalConfig.Get();
}

// Appends without clearing, so an index equals a level only if emojisList was empty before the
// call.
void EmojiManager::UpdateSkin()
{
    GlobalConfig* config = Config();
    if (!config || !config->ManagerSkin)
    {
        LogError("EmojiManager: no skin catalogue; the game has no pieces");
        return;
    }
    Skin* skin = config->ManagerSkin->EquippedSkin();
    if (!skin) return;
    GameObject* holder = Owner()->ChildCount() > 0 ? Owner()->Child(0) : Owner();
    for (const ISkin& entry : skin->emojiIn)
    {
        EmojiControl* prefab = entry.emojiPrefab.Get();
        if (!prefab)
        {
            LogError(Str("EmojiManager: skin ", skin->NameSkin, " has a piece without a template"));
            // An empty handle fills the place of the missing template; skipping it would shift the
            // later levels down by one index.
            emojisList.emplace_back();
            continue;
        }
        EmojiControl* copy = Instantiate(*prefab, holder);
        copy->Owner()->SetActive(false);
        emojisList.emplace_back(copy);
    }
}

const RateEmoji& EmojiManager::Row(int index) const
{
    // Only the first rate is set, so drawing from this row can give nothing but ONE.
    static const RateEmoji kFallback{1.0f};
    RateSpawn* spawn = rateSpawn.Get();
    if (!spawn || index < 0 || index >= static_cast<int>(spawn->rate.size()))
    {
        LogError(Str("EmojiManager: no spawn row ", index));
        return kFallback;
    }
    return spawn->rate[static_cast<size_t>(index)];
}

void EmojiManager::SetupRateStart()
{
    // The sums start at the rates themselves, not at zero: a level with rate 0.5 fires the first
    // time it is picked.
    SetupInfoRate(rateSpawnCurr, Row(0));
    SetupInfoRate(rateSpawnValue, Row(0));
}

// Moves forward only. With checkRateCur at 2, level 4 loads row 3, and a later call with 3 is
// ignored. Repeating the current level reloads its row and resets the sums. A level above 6 keeps
// the row but is still recorded, and once checkRateCur passes 5 no call changes anything.
void EmojiManager::UpdateRate(int typeAppear)
{
    if (checkRateCur > typeAppear || checkRateCur > 5) return;
    if (typeAppear >= 0 && typeAppear <= 6)
    {
        const RateEmoji& row = Row(kRowForLevel[typeAppear]);
        SetupInfoRate(rateSpawnCurr, row);
        SetupInfoRate(rateSpawnValue, row);
    }
    checkRateCur = typeAppear;
}

void EmojiManager::SetupInfoRate(RateEmoji& rate, const RateEmoji& rate1)
{
    for (int i = 0; i < RateEmoji::kCount; ++i)
        rate.At(i) = rate1.At(i);
}

int EmojiManager::RandomFollowRate()
{
    isHadRate = false;
    // A row without a positive rate would never fire; the data loader rejects such rows, and
    // this guard keeps a bad table from hanging the game.
    bool any = false;
    for (int i = 0; i < RateEmoji::kCount; ++i)
        any = any || rateSpawnValue.At(i) > 0.0f;
    if (!any)
    {
        LogError("EmojiManager: the spawn row has no positive rate; drawing ONE");
        isHadRate = true;
        return 0;
    }
    // Picks a slot evenly, adds its rate and fires when the sum reaches 1, so over time levels
    // come up in proportion to their rates. The remainder is kept: a sum of 0.75 with rate 0.5
    // reaches 1.25, fires and leaves 0.25.
    for (;;)
    {
        int a = Random::Range(0, RateEmoji::kCount);
        float& acc = rateSpawnCurr.At(a);
        acc += rateSpawnValue.At(a);
        if (acc >= 1.0f)
        {
            acc -= 1.0f;
            isHadRate = true;
            return a;
        }
    }
}

// A bad index or an empty set gives a null sprite.
SpriteRef EmojiManager::GetSkinRandom(int indexList)
{
    if (indexList < 0 || indexList >= static_cast<int>(listIconSkin.size())) return nullptr;
    const auto& sprites = listIconSkin[static_cast<size_t>(indexList)].spritePreview;
    if (sprites.empty()) return nullptr;
    return sprites[static_cast<size_t>(Random::Range(0, static_cast<int>(sprites.size())))];
}
