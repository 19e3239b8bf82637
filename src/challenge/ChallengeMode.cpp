/*
 * Counts merges against a working copy of the level's targets and, between levels, drops the board
 * from one jar into the other. PerformMission lowers a target and calls CheckWin, which either
 * records the clear and opens the win popup or sends out a copy of the piece. The switch runs
 * NextChallenge, SetLockDrop, SetupDrop and EndSwitch in that order, mostly chained by tweens and
 * a wait. Tween callbacks that use the controller find it again through a handle, and yBinh holds
 * the total scroll on which later positions depend.
 */
#include "challenge/ChallengeMode.h"

#include "audio/SoundController.h"
#include "challenge/ChallengeBot.h"
#include "challenge/TargetChallenge.h"
#include "core/CatController.h"
#include "core/EmojiControl.h"
#include "core/EmojiTypes.h"
#include "core/ModeCoreControll.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/routine/Routine.h"
#include "platform/time/Random.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "services/AnalyticsManager.h"
#include "state/GlobalConfig.h"

#include <string>

using namespace platform;

namespace
{
void SetSorting(EmojiControl* piece, int order)
{
    if (Canvas* c = piece ? piece->m_Canvas() : nullptr) c->SetSortingOrder(order);
}

// A locked piece is static and has collLast off, so a tween can carry it without gravity or
// contacts through that collider disturbing the path. Null is ignored, so callers can pass a
// handle's result unchecked.
void LockBody(EmojiControl* piece, bool locked)
{
    if (!piece) return;
    if (Rigidbody2D* b = piece->rb.Get()) b->SetType(locked ? BodyType::Static : BodyType::Dynamic);
    if (CircleCollider2D* c = piece->collLast.Get()) c->SetEnabled(!locked);
}

// Stage 2 waits in real time, so it runs on while the game is paused; it checks the controller
// is still there after the wait (a scene load may have freed it).
Routine LockDropAfterWait(Handle<ChallengeMode> self)
{
    co_await DelayMs(1000);
    ChallengeMode* mode = self.Get();
    if (!mode) co_return;
    EmojiControl* lock = mode->emojiOpenLock.Get();
    GameObject* target = mode->targetLock.Get();
    if (!lock || !target)
    {
        // Nothing to fly: go straight on so the switch still ends.
        mode->SetupDrop();
        ModeCoreControll::Ins()->Revive();
        co_return;
    }
    // The move and the resize below start together. The move ends after 0.3 s and starts
    // SetupDrop, while the resize takes 1.0 s to reach the panel's size and another 0.5 s to
    // return, so it is still running during the 0.5 s shake.
    DoMove(lock->Owner(), target->Position(), 0.3f)
        .SetEase(Ease::Linear)
        .OnComplete(
            [self]
            {
                ChallengeMode* m = self.Get();
                if (!m) return;
                m->SetupDrop();
                if (ModeCoreControll* game = Singleton<ModeCoreControll>::Find()) game->Revive();
            });
    if (RectTransform* r = lock->rect.Get())
    {
        // A square as tall as the panel: the piece is a disc.
        Vec2 size = r->SizeDelta();
        if (RectTransform* panel = mode->emojiOpenLockTarget.Get())
            size = Vec2{panel->SizeDelta().y, panel->SizeDelta().y};
        Vec2 own = lock->sizeEmoji;
        Handle<RectTransform> rect(r);
        DoSizeDelta(r, size, 1.0f)
            .OnComplete(
                [rect, own]
                {
                    if (RectTransform* rr = rect.Get()) DoSizeDelta(rr, own, 0.5f);
                });
    }
}
} // namespace

ChallengeMode* ChallengeMode::Find()
{
    return Singleton<ChallengeMode>::Find();
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void ChallengeMode::OnCreated()
{
    Singleton<ChallengeMode>::Register(this);
    SetupBGChallenge();
    SetupRequire();
    // SetupRequire has to come first, because the panel is set up with the number of entries in
    // requireCurr. Play starts with binhManager; NextChallenge alternates between the two
    // managers.
    if (BinhManager* m = binhManager.Get()) SetTargetChallenge(*m);
    UpdateTargetChallenge();
    if (RectTransform* c = cat.Get()) yCat = c->AnchoredPosition().y;
    m_levelStart = Time::GameTime();
}

void ChallengeMode::OnEnabled()
{
    // Simulation is a global setting that NextChallenge turns off, so a controller enabled after
    // an interrupted switch has to turn it on again.
    Physics2D::SetAutoSimulation(true);
    Physics2D::IgnoreLayerCollision(layerEmoji, layerEmoji, false);
    // The level id is 0-based: id 0 is logged as Level_1_Challenge.
    if (AnalyticsManager* analytics = AnalyticsManager::Instance.Get())
        analytics->LogEvent("Level_" + std::to_string(GlobalConfig::Ins()->lvlChallengeCurr + 1) +
                            "_Challenge");
}

void ChallengeMode::OnDestroyed()
{
    Singleton<ChallengeMode>::Unregister(this);
}

// ---------------------------------------------------------------------------------------------
// Set-up and the panel

void ChallengeMode::SetupBGChallenge()
{
    if (listBGChallenge.empty()) return;
    SpriteRef sprite =
        listBGChallenge[static_cast<size_t>(Random::Range(0, static_cast<int>(listBGChallenge.size())))];
    if (Image* i = bgImageBinh1.Get()) i->SetSprite(sprite);
    if (Image* i = bgImageBinh2.Get()) i->SetSprite(sprite);
}

// Copies the ladder's targets so that PerformMission can count the amounts down without changing
// the ladder. Targets of 3 and 5 pieces give a targetsLeft of 8.
void ChallengeMode::SetupRequire()
{
    requireCurr.clear();
    const int lvl = GlobalConfig::Ins()->lvlChallengeCurr;
    int left = 0;
    for (const ::RequireChallenge& r : LadderLevel(lvl).requireChallenges)
    {
        requireCurr.emplace_back(r.typeEmoji, r.amount);
        left += r.amount;
    }
    ChallengeRecord& record = ChallengeRecord::Get();
    // Only the first set-up of a run writes startLevel; later levels and scene loads change
    // currentLevel until the record is reset.
    if (!record.active)
    {
        record.active = true;
        record.startLevel = lvl;
    }
    record.currentLevel = lvl;
    record.targetsLeft = left;
}

void ChallengeMode::SetTargetChallenge(BinhManager& binhManagerIn)
{
    binhManagerCurrFxStar = &binhManagerIn;
    targetChallenge = binhManagerIn.targetChallenge;
    if (TargetChallenge* panel = targetChallenge.Get())
    {
        panel->Setup(static_cast<int>(requireCurr.size()));
        emojiOpenLockTarget = panel->Owner()->Rect();
    }
}

void ChallengeMode::UpdateTargetChallenge()
{
    if (TargetChallenge* panel = targetChallenge.Get()) panel->UpdateTargetChallenge(*this);
}

void ChallengeMode::NextLevelChallengeUI()
{
    SetupRequire();
    UpdateTargetChallenge();
}

// Removes the sideways offset a shake can leave. The vertical position is kept because it carries
// the scroll between the jars.
void ChallengeMode::ResetBinh()
{
    RectTransform* big = binhBIG.Get();
    if (!big) return;
    Vec2 p = big->AnchoredPosition();
    big->SetAnchoredPosition(Vec2{0.0f, p.y});
    Vec2 size = big->SizeDelta();
    big->SetSizeDelta(Vec2{0.0f, size.y});
}

RectTransform* ChallengeMode::LockTargetRect() const
{
    if (TargetChallenge* panel = targetChallenge.Get())
        if (TargetElementUI* tile = panel->Tile(m_lastTile))
            if (Image* icon = tile->icon.Get()) return icon->Owner()->Rect();
    return emojiOpenLockTarget.Get();
}

// ---------------------------------------------------------------------------------------------
// Targets

void ChallengeMode::PerformMission(EmojiControl& emoji)
{
    for (size_t i = 0; i < requireCurr.size(); ++i)
    {
        ::RequireChallenge& r = requireCurr[i];
        // A finished target is skipped, so a second entry of the same type starts counting once
        // the first reaches 0. A merge advances at most one entry, because the loop returns after
        // the first match.
        if (r.typeEmoji != emoji.Level() || r.amount <= 0) continue;
        r.amount -= 1;
        ChallengeRecord::Get().targetsLeft -= 1;
        // Has to be set before CheckWin, which calls LockTargetRect to find the tile that the copy
        // flies to.
        m_lastTile = static_cast<int>(i);
        CheckWin(emoji);
        return;
    }
}

// Expects the target to be counted down already. On a clear the merged piece itself becomes
// emojiOpenLock, for NextChallenge to carry; otherwise a locked copy flies to the panel and the
// merged piece stays on the board.
void ChallengeMode::CheckWin(EmojiControl& emoji)
{
    RectTransform* target = LockTargetRect();
    Vec3 panelPos = target ? target->Owner()->Position() : Vec3{};
    bool cleared = true;
    for (const ::RequireChallenge& r : requireCurr)
        if (r.amount > 0) cleared = false;
    if (cleared)
    {
        ChallengeRecord& record = ChallengeRecord::Get();
        record.cleared.push_back(GlobalConfig::Ins()->lvlChallengeCurr);
        record.clearSeconds.push_back(Time::GameTime() - m_levelStart);
        record.targetsLeft = 0;
        UpdateTargetChallenge();
        emojiOpenLock = &emoji;
        ModeCoreControll::Ins()->ShowPopupChallengeWinLose(true);
        return;
    }
    EmojiControl* copy =
        CatController::Ins()->SpawnEmojiSaved(emoji.Level(), emoji.Owner()->Position(), false);
    if (!copy) return;
    emojiOpenLock = copy;
    copy->Appear(false);
    LockBody(copy, true);
    copy->CheckLockDrop(panelPos);
}

// ---------------------------------------------------------------------------------------------
// The jar switch

void ChallengeMode::NextChallenge()
{
    // colTarget still names the floor that the previous switch opened. It has to be closed here,
    // before colTarget moves to the jar being left now; on the first switch it may be unset.
    if (GameObject* floor = colTarget.Get()) floor->SetActive(true);
    isNextingChallenge = true;
    BinhManager* next = nullptr;
    GameObject* nextLid = nullptr;
    // typeBinh names the jar being left, not the one being entered. The first switch goes from
    // None to Binh and makes binhManager1 next; the second goes from Binh to Binh1 and makes
    // binhManager next again.
    if (typeBinh == TypeBinh::None || typeBinh == TypeBinh::Binh1)
    {
        colTarget = colBinh;
        binhCur = binh;
        binhManagerCur = binhManager;
        typeBinh = TypeBinh::Binh;
        if (BinhManager* m = binhManager.Get(); m && m->targetChallenge)
            targetLock = m->targetChallenge->Owner();
        next = binhManager1.Get();
        nextLid = lidBinh1.Get();
    }
    else
    {
        colTarget = colBinh1;
        binhCur = binh1;
        binhManagerCur = binhManager1;
        typeBinh = TypeBinh::Binh1;
        if (BinhManager* m = binhManager1.Get(); m && m->targetChallenge)
            targetLock = m->targetChallenge->Owner();
        next = binhManager.Get();
        nextLid = lidBinh.Get();
    }
    bgBinhCur = bgBinh;
    bgBinh1Next = bgBinh1;
    // The jar below is the chute the board falls down: its lid must not stop the fall.
    if (nextLid) nextLid->SetActive(false);
    // The index belongs to the old level's targets, so it is dropped before the new ones are
    // loaded.
    m_lastTile = -1;
    // lvlChallengeCurr must already hold the new level when NextChallenge is called, since
    // SetupRequire reads it and nothing here advances it.
    SetupRequire();
    if (next) SetTargetChallenge(*next);
    UpdateTargetChallenge();
    // Freezes the pieces while the lock piece flies and the jar shakes; SetupDrop turns simulation
    // on again when the shake ends.
    Physics2D::SetAutoSimulation(false);

    EmojiControl* lock = emojiOpenLock.Get();
    LockBody(lock, true);
    DoScale(Owner(), 0.9f, 0.5f);
    SetSorting(lock, 5);
    Handle<ChallengeMode> self(this);
    // Without a piece to move there is no tween to wait for, so the next stage starts at once.
    if (!lock)
    {
        SetLockDrop();
        return;
    }
    DoMove(lock->Owner(), Vec3{0.0f, 2.0f, 0.0f}, 0.6f)
        .SetEase(Ease::Flash)
        .OnComplete(
            [self]
            {
                if (ChallengeMode* m = self.Get()) m->SetLockDrop();
            });
}

void ChallengeMode::SetLockDrop()
{
    RunDetached(LockDropAfterWait(Handle<ChallengeMode>(this)));
}

void ChallengeMode::SetupDrop()
{
    if (BinhManager* m = binhManagerCur.Get()) m->SetPlayEff();
    ResetBinh();
    SoundController::Ins()->PlayHaptic();
    RectTransform* big = binhBIG.Get();
    if (!big)
    {
        EndSwitch();
        return;
    }
    Handle<ChallengeMode> self(this);
    // The floor stays closed until the shake is over. Only then does simulation resume and the
    // floor open, so the pieces fall while the container scrolls.
    DoShakePosition(big->Owner(), 0.5f, Vec3{32.0f, 0.0f, 0.0f}, ShakeOptions{10, 0.0f, true, true})
        .OnComplete(
            [self]
            {
                ChallengeMode* m = self.Get();
                if (!m) return;
                Physics2D::SetAutoSimulation(true);
                if (GameObject* floor = m->colTarget.Get()) floor->SetActive(false);
                m->isNextChallenge = true;
                // The scroll accumulates and never wraps: 2110 after the first switch, 4220 after
                // the second.
                m->yBinh += kJarStep;
                EmojiControl* lock = m->emojiOpenLock.Get();
                LockBody(lock, false);
                SetSorting(lock, 1);
                m->ResetBinh();
                RectTransform* container = m->binhBIG.Get();
                if (!container) return;
                DoAnchorPos(container, Vec2{0.0f, m->yBinh}, 2.0f)
                    .OnComplete(
                        [self]
                        {
                            ChallengeMode* mm = self.Get();
                            if (!mm) return;
                            if (ModeCoreControll* game = Singleton<ModeCoreControll>::Find()) game->Revive();
                            DoScale(mm->Owner(), Vec3{1.0f, 1.0f, 1.0f}, 3.0f)
                                .OnComplete(
                                    [self]
                                    {
                                        if (ChallengeMode* m3 = self.Get()) m3->EndSwitch();
                                    });
                            // Moves the jar just left to one step below the one in view, ready for
                            // the next switch. With yBinh at 2110 the jar in view sits at -2110
                            // and the left one goes to -2110 - 2110 = -4220.
                            if (RectTransform* left = mm->binhCur.Get())
                                left->SetAnchoredPosition(Vec2{0.0f, -kJarStep - mm->yBinh});
                            // The cat comes back over the new jar as soon as it stands still.
                            if (RectTransform* c = mm->cat.Get())
                                c->SetAnchoredPosition(Vec2{c->AnchoredPosition().x, mm->yCat - mm->yBinh});
                            if (Canvas* c = mm->bgBinhCur.Get()) c->SetSortingOrder(-2);
                            if (Canvas* c = mm->bgBinh1Next.Get()) c->SetSortingOrder(-1);
                        });
            });
}

// Runs when the board is back at full scale, or straight from SetupDrop when there is no container
// to shake and scroll.
void ChallengeMode::EndSwitch()
{
    isNextingChallenge = false;
    // Subtracting yBinh cancels the container's scroll, so the cat keeps its starting height on
    // screen: a yCat of 500 with yBinh at 2110 gives -1610.
    if (RectTransform* c = cat.Get()) c->SetAnchoredPosition(Vec2{c->AnchoredPosition().x, yCat - yBinh});
    isNextChallenge = false;
    // The jar now in play gets its lid back.
    GameObject* lid = typeBinh == TypeBinh::Binh ? lidBinh1.Get() : lidBinh.Get();
    if (lid) lid->SetActive(true);
    // Restarts the level clock here so that the time spent switching is not counted in the next
    // entry of clearSeconds.
    m_levelStart = Time::GameTime();
    Tweens::DelayedCall(0.5f,
                        []
                        {
                            if (ModeCoreControll* game = Singleton<ModeCoreControll>::Find())
                                game->SaveChallenge();
                        })
        .SetUpdate(true)
        .SetTarget(this);
    // Cleared after the call, so the callback serves this switch only.
    if (callLaterWin) callLaterWin();
    callLaterWin = nullptr;
}
