/*
 * Runs a merge piece through its pooled life: enabling resets it and takes it off the pool list,
 * OnCat holds it static, Drop releases it, and contact with a piece of equal level ends it. The
 * contact handler marks both pieces with isColed, then either spawns a burst or asks
 * ModeCoreControll for the upgraded piece, which CheckNextLevel animates, scores and gives a fresh
 * combo window. comboMerge carries the chain from piece to piece, while listEmojiActive and
 * listEmojisPool record which objects are in play. Delayed steps run through Invoke, tweens and
 * routines, so OnDisabled has to cancel what is pending.
 */
#include "core/EmojiControl.h"

#include "boosters/ManagerLasser.h"

#include "audio/SoundController.h"
#include "core/CatController.h"
#include "core/DesignData.h"
#include "core/EmojiManager.h"
#include "core/GameHooks.h"
#include "core/ModeCoreControll.h"
#include "core/TextPooling.h"
#include "core/TextScore.h"
#include "platform/anim/ParticleEffect.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/time/Random.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "state/GlobalConfig.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace
{
float ForceScale()
{
    return DesignData::Get().physics.forceScale;
}

void PlayEffect(const Handle<ParticleEffect>& effect)
{
    if (ParticleEffect* e = effect.Get()) e->Play();
}

void StopEffect(const Handle<ParticleEffect>& effect)
{
    if (ParticleEffect* e = effect.Get()) e->Stop();
}

bool IsChallenge()
{
    return GlobalConfig::Ins()->modeCurr == ModePlay::Challenge;
}

void LightHaptic()
{
    SoundController::Ins()->PlayHaptic();
}
} // namespace

Canvas* EmojiControl::m_Canvas() const
{
    return canvas.Get();
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void EmojiControl::OnCreated()
{
    canvas = Owner()->GetComponent<Canvas>();
    // The full size has to be read here, before Appear sets the rect to zero; both scale methods
    // compute their targets from sizeEmoji.
    if (RectTransform* r = rect.Get()) sizeEmoji = r->SizeDelta();
}

void EmojiControl::OnEnabled()
{
    ++m_life;
    // A game time never equals -1, so a piece enabled outside a physics step has none of its
    // contacts filtered.
    m_activatedStep = Time::InFixedStep() ? Time::GameTime() : -1.0;
    // Found, not made: a piece shown outside a game scene has no game to count it.
    if (ModeCoreControll* controller = Singleton<ModeCoreControll>::Find())
        ModeCoreControll::Remove(controller->listEmojisPool, this);
    isFakeEmojiLock = false;
    isFirstAppear = true;
    isPermitUseFeature = false;
    if (CatController* cat = Singleton<CatController>::Find())
    {
        // Counting happens on activation, so a pooled object handed out again is counted, and its
        // coins earned, once more for the new life.
        cat->AddAmountEmojiMerge(1, Level());
        cat->coinEarned += coinEmoji;
    }
    // A reused object must lose its old chain and merge mark: with isColed left true,
    // OnCollisionEnter would refuse every merge.
    comboMerge = 1;
    isColed = false;
    SetSortingOrder(2);
    ResetAnchorPos();
}

void EmojiControl::OnStarted()
{
    body = rb;
}

// Leaves nothing pending on an object that may be reused: a late ActiveDropCol or size tween would
// otherwise act on its next life.
void EmojiControl::OnDisabled()
{
    StopEffect(effTarget);
    if (Collider2D* c = collLast.Get()) c->SetEnabled(false);
    isCombo = false;
    StopEffect(effAppear);
    StopEffect(effEmoji);
    CancelInvoke();
    StopAllRoutines();
    if (RectTransform* r = rect.Get()) Tweens::Kill(r);
}

// ---------------------------------------------------------------------------------------------
// On the dropper, falling, growing

void EmojiControl::SetSortingOrder(int order)
{
    if (Canvas* c = canvas.Get()) c->SetSortingOrder(order);
}

// Holds the piece still, with its collider off, while it waits. Drop makes the body dynamic again
// and ActiveDropCol restores the collider.
void EmojiControl::OnCat()
{
    isOnCat = true;
    if (Rigidbody2D* b = rb.Get()) b->SetType(BodyType::Static);
    if (Collider2D* c = collLast.Get()) c->SetEnabled(false);
}

void EmojiControl::Drop()
{
    SoundController::Ins()->PlayOneShot(SoundType::Drop);
    LightHaptic();
    ModeCoreControll::AddUnique(ModeCoreControll::Ins()->listEmojiActive, this);
    isOnCat = false;
    if (Rigidbody2D* b = rb.Get())
    {
        // OnCat left the body static, so the type changes before the velocity is set.
        b->SetType(BodyType::Dynamic);
        b->SetVelocity(Vec2{0.0f, -DesignData::Get().physics.dropSpeed});
        // Continuous collision only for the fall: in a resting pile it costs most of the
        // step and nothing moves fast enough to need it.
        b->SetBullet(Level() <= DesignData::Get().physics.bulletUpToLevel);
    }
    if (GameObject* contain = CatController::Ins()->containEmoji.Get()) Owner()->SetParent(contain, true);
    // The collider that OnCat switched off comes back 0.3 seconds into the fall.
    Invoke("ActiveDropCol", 0.3f, [this] { ActiveDropCol(); });
    ScaleSize(0.5f, 1.0f);
}

void EmojiControl::ActiveDropCol()
{
    if (Collider2D* c = collLast.Get()) c->SetEnabled(true);
    if (Rigidbody2D* b = rb.Get()) b->SetType(BodyType::Dynamic);
}

// Grows the piece from zero size. Both scale methods begin by stopping effAppear and effEmoji, so
// the matching effect is played after them; the other order would silence it.
void EmojiControl::Appear(bool isUpgrade)
{
    if (RectTransform* r = rect.Get()) r->SetSizeDelta(Vec2{0.0f, 0.0f});
    if (ParticleEffect* e = effAppear.Get()) e->Owner()->SetActive(true);
    if (isUpgrade)
    {
        ScaleSize(0.4f, 1.0f);
        PlayEffect(effAppear);
        if (Rigidbody2D* b = rb.Get()) b->AddForce(Vec2{0.0f, 200.0f * ForceScale()}, ForceMode::Force);
    }
    else
    {
        ScaleSizeOnCharecter(0.4f);
        PlayEffect(effEmoji);
    }
}

// Overshoots, then settles. timeDuring is the length of each of the two phases, not of the whole:
// with a width of 200, ratioSize 1 and 0.5 seconds, the width reaches 220 after 0.5 seconds and
// returns to 200 after 1. Killing earlier tweens keeps two animations from fighting over the size.
void EmojiControl::ScaleSize(float timeDuring, float ratioSize)
{
    StopEffect(effAppear);
    StopEffect(effEmoji);
    RectTransform* r = rect.Get();
    if (!r) return;
    Tweens::Kill(r);
    Vec2 full = sizeEmoji * ratioSize;
    Sequence seq = Tweens::NewSequence();
    seq.Append(DoSizeDelta(r, full * 1.1f, timeDuring).SetEase(Ease::InOutQuad));
    seq.Append(DoSizeDelta(r, full, timeDuring).SetEase(Ease::OutQuad));
    seq.SetTarget(r).OnComplete([this] { ResetAnchorPos(); });
}

// Caps the size of a piece that did not come from a merge: a width of 160 gives 100 by 100, a
// width of 80 keeps sizeEmoji. Only the width is tested. Drop later grows the piece to its full
// size.
void EmojiControl::ScaleSizeOnCharecter(float timeDuring)
{
    StopEffect(effAppear);
    StopEffect(effEmoji);
    RectTransform* r = rect.Get();
    if (!r) return;
    Tweens::Kill(r);
    Vec2 to = sizeEmoji.x > 100.0f ? Vec2{100.0f, 100.0f} : sizeEmoji;
    DoSizeDelta(r, to, timeDuring).SetEase(Ease::Linear).OnComplete([this] { ResetAnchorPos(); });
}

// Puts the piece back on the local z = 0 plane and keeps x and y; the transform is written only if
// z has moved.
void EmojiControl::ResetAnchorPos()
{
    Vec3 p = Owner()->LocalPosition();
    if (p.z != 0.0f) Owner()->SetLocalPosition(Vec3{p.x, p.y, 0.0f});
}

// ---------------------------------------------------------------------------------------------
// Combo

void EmojiControl::SetupCombo()
{
    // The window is two ticks long: 2 goes to 1 after one second and to 0 after two, where
    // CountdownCombo closes it.
    timeCombo = 2.0f;
    isCombo = true;
    InvokeRepeating("CountdownCombo", 1.0f, 1.0f, [this] { CountdownCombo(); });
}

void EmojiControl::CountdownCombo()
{
    timeCombo -= 1.0f;
    if (timeCombo <= 0.0f)
    {
        isCombo = false;
        CancelInvoke();
    }
}

// An impulse of angle times inertia changes the spin by that angle per second whatever the
// inertia, so large and small pieces turn alike. 90 degrees adds about 1.57 radians per second.
void EmojiControl::AddTorqueImpulse(float angularChangeInDegrees)
{
    body = rb;
    if (Rigidbody2D* b = body.Get())
        b->AddTorque(angularChangeInDegrees * kDeg2Rad * b->Inertia(), ForceMode::Impulse);
}

// ---------------------------------------------------------------------------------------------
// Contact and merge

void EmojiControl::OnCollisionEnter(const Collision2D& collision)
{
    // A piece reused from the pool in this very step may still be sent the contacts of its
    // previous life; none of them is its own.
    if (m_activatedStep >= 0.0 && Time::GameTime() == m_activatedStep) return;
    // Any contact past the stale check counts here, walls included, because the tag is tested only
    // further down.
    isPermitUseFeature = true;
    if (Rigidbody2D* b = rb.Get(); b && b->IsBullet()) b->SetBullet(false);
    // While the next-challenge flag is set, a piece below the jar's top neither spins nor merges.
    // If no top is known, the contact is handled as usual.
    if (GlobalConfig::Ins()->modeCurr == ModePlay::Challenge && ChallengeHook::IsNextChallenge())
        if (auto top = ChallengeHook::PosTopBinhY(); top && Owner()->Position().y < *top) return;
    GameObject* otherObject = collision.gameObject;
    if (ModeCoreControll::Ins()->isGameComplete || isColed || !otherObject || otherObject->tag != "Emoji")
        return;
    EmojiControl* other = otherObject->GetComponent<EmojiControl>();
    if (!other) return;
    // The first touch of another piece, equal or not, gives one spin taken from the direction
    // between the centres. For a piece straight above the other, dir is (0, 1) and the angle 90
    // degrees. Coinciding centres give a zero dir and no spin instead of a division by zero.
    if (isFirstAppear)
    {
        Vec2 d = (Owner()->Position() - otherObject->Position()).XY();
        float len = d.Length();
        Vec2 dir = len > 1e-5f ? d / len : Vec2{};
        AddTorqueImpulse(std::atan2(dir.y, dir.x) * kRad2Deg);
        isFirstAppear = false;
    }
    // Only the level is compared, not the skin set. Both marks are set before anything is spawned,
    // so the same contact reported to the other piece, or a third equal piece touching either,
    // can't start a second merge.
    if (other->type.typeInEmoji != type.typeInEmoji || isColed || other->isColed) return;
    isColed = true;
    other->isColed = true;
    // Without a contact point, the midpoint between the two centres is used.
    Vec2 contact = collision.contactCount > 0
                       ? collision.GetContact(0).point
                       : (Owner()->Position().XY() + otherObject->Position().XY()) * 0.5f;
    Vec3 point{contact.x, contact.y, 0.0f};
    // The longer chain survives, whichever of the two pieces handles the contact.
    comboMerge = std::max(comboMerge, other->comboMerge);
    ModeCoreControll::Ins()->CountMerge();
    // Levels run from 0 to 11: a pair at 10 is upgraded to 11, while a pair at 11 has no next
    // level and bursts.
    if (Level() + 1 > kLevelCount - 1)
        FinishEmoji(point);
    else
        UpgradeEmoji(point);
    // The two sources are switched off last, because OnDisabled clears isCombo, which
    // CheckNextLevel reads when UpgradeEmoji calls it directly.
    ModeCoreControll* controller = ModeCoreControll::Ins();
    for (EmojiControl* piece : {this, other})
    {
        piece->Owner()->SetActive(false);
        ModeCoreControll::Remove(controller->listEmojiActive, piece);
        ModeCoreControll::AddUnique(controller->listEmojisPool, piece);
    }
}

// Makes the new piece at once but may hold back its appearance and scoring: in Challenge, with the
// rating popup up, CheckNextLevel waits for the popup to hide. The emoji field keeps the new piece
// so that the later call can find it.
void EmojiControl::UpgradeEmoji(Vec3 posSpawn)
{
    emoji =
        ModeCoreControll::Ins()->SpawnEmojiPoolingUpgrade(EmojiManager::Ins()->emojisList, this, posSpawn);
    EmojiControl* made = emoji.Get();
    if (!made) return;
    made->CheckNewEmojiMerge();
    if (!RateHook::IsShowing() || !IsChallenge())
    {
        CheckNextLevel(posSpawn);
        return;
    }
    Handle<EmojiControl> self(this);
    RateHook::AddCallBackHide(
        [self, posSpawn]
        {
            if (EmojiControl* piece = self.Get()) piece->CheckNextLevel(posSpawn);
        });
}

void EmojiControl::CheckNextLevel(Vec3 posSpawn)
{
    EmojiControl* made = emoji.Get();
    if (!made) return;
    made->ActiveDropCol();
    made->Appear(true);
    SoundController::Ins()->PlayOneShot(SoundType::Merge);
    LightHaptic();

    CatController* cat = CatController::Ins();
    const bool challenge = IsChallenge();
    // In a combo the scores of the new piece and of this one both count, times the raised depth:
    // with comboMerge at 1 and scores of 6 and 3, (6 + 3) * 2 = 18 is added. Outside a combo only
    // the new piece's 6 is.
    if (isCombo)
    {
        comboMerge += 1;
        // Replaces the 1 that OnEnabled set, so the chain goes on with the new piece.
        made->comboMerge = comboMerge;
        ModeCoreControll::Ins()->CountCombo(comboMerge);
        cat->AddScore((made->scoreEmoji + scoreEmoji) * comboMerge);
        if (TextScore* text = TextPooling::Ins()->SpawnText(posSpawn))
        {
            if (challenge)
                text->SetUp(comboMerge);
            else
                text->SetUpScore(scoreEmoji * comboMerge, comboMerge);
        }
        LightHaptic();
    }
    else
    {
        cat->AddScore(made->scoreEmoji);
        if (!challenge)
            if (TextScore* text = TextPooling::Ins()->SpawnText(posSpawn))
                text->SetUpScore(made->scoreEmoji, 1);
    }
    if (challenge) ChallengeHook::PerformMission(*made);
    // The window belongs to the new piece: a merge it handles within two seconds deepens the
    // chain.
    made->SetupCombo();
    ModeCoreControll::AddUnique(ModeCoreControll::Ins()->listEmojiActive, made);
    made->ResetAnchorPos();
}

void EmojiControl::CheckNewEmojiMerge()
{
    CatController::Ins()->AdInAppeared(this, isOnSpawnFromSaved);
}

void EmojiControl::FinishEmoji(Vec3 pos)
{
    ModeCoreControll::Ins()->SpawnEmojiFinish(pos);
}

// ---------------------------------------------------------------------------------------------
// Removal and shuffle

void EmojiControl::RemoveEmoji()
{
    // Only marks the piece and queues it for the laser; nothing here deactivates it.
    PlayEffect(effTarget);
    if (ManagerLasser* laser = ManagerLasser::Ins()) laser->AddListAimLaser(*this);
}

// Gives effBeatenLaser one second to play before DeActive hides the piece.
void EmojiControl::RemoveA()
{
    Invoke("DeActive", 1.0f, [this] { DeActive(); });
    PlayEffect(effBeatenLaser);
    StopEffect(effTarget);
}

void EmojiControl::RemoveEmojiNoAnim()
{
    PlayEffect(effTarget);
    StartRoutine(RemoveNoAnimRoutine());
}

// Takes 1.5 seconds in all: one with the target effect showing, then half a second with
// effBeatenLaser before DeActive.
Routine EmojiControl::RemoveNoAnimRoutine()
{
    co_await WaitSeconds(1.0f);
    Invoke("DeActive", 0.5f, [this] { DeActive(); });
    PlayEffect(effBeatenLaser);
    SoundController::Ins()->PlayOneShot(SoundType::Merge);
    StopEffect(effTarget);
}

void EmojiControl::DeActive()
{
    ModeCoreControll::Remove(ModeCoreControll::Ins()->listEmojiActive, this);
    Owner()->SetActive(false);
}

void EmojiControl::Mix()
{
    // The random vector is at most 1 long, so the kick varies in direction and strength but stays
    // within 200 * ForceScale().
    if (Rigidbody2D* b = rb.Get())
        b->AddForce(Random::InsideUnitCircle() * (200.0f * ForceScale()), ForceMode::Impulse);
}

// ---------------------------------------------------------------------------------------------
// Lock flight (Challenge)

void EmojiControl::CheckLockDrop(Vec3 posMove)
{
    // First leg of the flight: 0.6 seconds to (0, 2, 0). MoveToLock then waits 0.2 and flies for
    // 0.3, so ChallengeLockHook::Arrived comes about 1.1 seconds after the start. The size tween
    // is killed and the full size set at once, so an unfinished growth does not carry on in
    // flight.
    isFakeEmojiLock = true;
    SetSortingOrder(5);
    if (RectTransform* r = rect.Get())
    {
        Tweens::Kill(r);
        r->SetSizeDelta(sizeEmoji);
    }
    Handle<EmojiControl> self(this);
    DoMove(Owner(), Vec3{0.0f, 2.0f, 0.0f}, 0.6f)
        .SetEase(Ease::Flash)
        .OnUpdate(
            [self]
            {
                if (EmojiControl* e = self.Get()) e->SetSortingOrder(5);
            })
        .OnComplete(
            [self, posMove]
            {
                if (EmojiControl* e = self.Get()) RunDetached(e->MoveToLock(posMove));
            });
}

// Runs detached, so the piece may be gone after the wait; from there on it is reached through the
// handle, not through this.
Routine EmojiControl::MoveToLock(Vec3 posMove)
{
    Handle<EmojiControl> self(this);
    co_await DelayMs(200);
    EmojiControl* e = self.Get();
    if (!e) co_return;
    DoMove(e->Owner(), posMove, 0.3f)
        .SetEase(Ease::Linear)
        .OnComplete(
            [self]
            {
                EmojiControl* piece = self.Get();
                if (!piece) return;
                ModeCoreControll::Remove(ModeCoreControll::Ins()->listEmojiActive, piece);
                piece->Owner()->SetActive(false);
                ChallengeLockHook::Arrived();
            });
    if (RectTransform* r = e->rect.Get())
    {
        // With no target tile, the tween ends at the size the piece already has.
        Vec2 size = ChallengeLockHook::TargetSize().value_or(r->SizeDelta());
        DoSizeDelta(r, size, 1.0f)
            .OnComplete(
                [self]
                {
                    if (EmojiControl* piece = self.Get()) piece->SetSortingOrder(2);
                });
    }
}

// ---------------------------------------------------------------------------------------------
// EmojiFinish

void EmojiFinish::Explosion()
{
    CatController::Ins()->AddScore(score);
    if (TextScore* text = TextPooling::Ins()->SpawnText(Owner()->Position()))
    {
        if (IsChallenge())
            text->SetUp(combo);
        else
            text->SetUpScore(combo * score, combo);
    }
    PlayEffect(explose);
    // Leaves the burst three seconds to play before its object is hidden.
    Invoke("DeActice", 3.0f, [this] { DeActice(); });
}

void EmojiFinish::DeActice()
{
    Owner()->SetActive(false);
}
