// One piece in the jar: sits on the dropper, falls, grows in, merges with an equal piece into
// the next level, counts combos, scores, and is removed by the laser or the revive offer.
#pragma once

#include "audio/SoundType.h"
#include "core/EmojiTypes.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/object/Component.h"

namespace platform
{
class Canvas;
class CircleCollider2D;
class ParticleEffect;
class RectTransform;
class Rigidbody2D;
} // namespace platform

class ElementSave;

class EmojiControl : public platform::Component
{
public:
    platform::Handle<platform::ParticleEffect> effAppear;
    platform::Handle<platform::ParticleEffect> effBeatenLaser;
    platform::Handle<platform::ParticleEffect> effEmoji;
    platform::Handle<platform::ParticleEffect> effTarget;
    platform::Handle<platform::Rigidbody2D> rb;
    platform::Handle<platform::CircleCollider2D> collLast;
    platform::Vec2 sizeEmoji; // full UI size, canvas units
    // Half its width in world units: the radius its body and the bots reckon with.
    float WorldRadius() const { return sizeEmoji.x * 0.5f / platform::kCanvasUnitsPerWorldUnit; }
    TypeEmoji type;
    platform::Handle<platform::RectTransform> rect;
    int scoreEmoji = 0;
    int coinEmoji = 0;
    int comboMerge = 1;     // ComboMerge units
    float timeCombo = 0.0f; // seconds left in the combo window
    bool isCombo = false;
    bool isFirstAppear = true;
    bool isOnCat = false;
    bool isOnSpawnFromSaved = false;
    bool isColed = false;
    platform::Handle<platform::Canvas> canvas;
    bool isPermitUseFeature = false;
    SoundType soundType = SoundType::None;
    platform::Handle<platform::Rigidbody2D> body;
    platform::Handle<EmojiControl> emoji; // made by this piece's last merge
    bool isFakeEmojiLock = false;
    platform::Handle<ElementSave> save; // writes this piece into the Challenge board save

    platform::Canvas* m_Canvas() const;
    bool IsColed() const { return isColed; }
    int Level() const { return static_cast<int>(type.typeInEmoji); }

    void OnCat();
    // Counts the piece's lives: one more each time the pool hands it out again. A reference taken
    // with its life tells a piece still in play from the same object reused as another piece.
    unsigned Life() const { return m_life; }
    void Drop();
    void ActiveDropCol();
    void Appear(bool isUpgrade);
    void ScaleSize(float timeDuring, float ratioSize);
    void ScaleSizeOnCharecter(float timeDuring);
    void ResetAnchorPos();
    void SetupCombo();
    void CountdownCombo();
    void AddTorqueImpulse(float angularChangeInDegrees);
    void CheckNewEmojiMerge();
    void RemoveEmoji();
    void RemoveA();
    void RemoveEmojiNoAnim();
    void DeActive();
    void Mix();
    void FinishEmoji(platform::Vec3 pos);
    void UpgradeEmoji(platform::Vec3 posSpawn);
    void CheckNextLevel(platform::Vec3 posSpawn);
    void CheckLockDrop(platform::Vec3 posMove);
    platform::Routine MoveToLock(platform::Vec3 posMove);

protected:
    void OnCreated() override;
    void OnEnabled() override;
    void OnStarted() override;
    void OnCollisionEnter(const platform::Collision2D& collision) override;
    void OnDisabled() override;

private:
    void SetSortingOrder(int order);
    platform::Routine RemoveNoAnimRoutine();

    // Game time of the physics step in which the piece became active (-1: outside a step).
    // Contacts reported in that same step belong to its previous life in the pool.
    double m_activatedStep = -1.0;
    unsigned m_life = 0;
};

// The burst that replaces two merged top-level pieces; it scores once and hides.
class EmojiFinish : public platform::Component
{
public:
    int coin = 0;
    int combo = 1;
    int score = 0;
    platform::Handle<platform::ParticleEffect> explose;

    void Explosion();
    void DeActice();
};
