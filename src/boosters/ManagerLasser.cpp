/*
 * Fires the laser volley and watches the danger line. Marked pieces go into listTarget with their
 * life numbers in m_lives, index for index; ShootLaser then schedules the shot and the release of
 * the booster. A beam flies to where its piece was at the shot and, on arrival, removes it only if
 * StillInPlay agrees. Apart from that, CheckLaser casts a ray across the line every frame and runs
 * separate timers for the red bar and the suggestion.
 */
#include "boosters/ManagerLasser.h"

#include "audio/SoundController.h"
#include "boosters/GamePanel.h"
#include "core/CatController.h"
#include "core/EmojiControl.h"
#include "core/GameHooks.h"
#include "core/ModeCoreControll.h"
#include "core/UIGameManager.h"
#include "platform/core/Singleton.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Collider2D.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"
#include "state/GlobalConfig.h"
#include "ui/PopupSuggest.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace
{
// In play and in the life it was marked in: not merged away, not back in the pool, not on the cat.
bool StillInPlay(EmojiControl* piece, unsigned life)
{
    // A piece marked in life 3 that now reports 4 has been reused and is refused.
    if (!piece || piece->Life() != life || !piece->Owner()->ActiveInHierarchy() || piece->isOnCat ||
        piece->isColed)
        return false;
    ModeCoreControll* game = Singleton<ModeCoreControll>::Find();
    return game && ModeCoreControll::Contains(game->listEmojiActive, piece);
}
} // namespace

void LaserLine::ShootLasser(EmojiControl* taget, unsigned life)
{
    GameObject* beam = Owner();
    if (GameObject* from = posAppear.Get()) beam->SetPosition(from->Position());
    target = taget;
    m_life = life;
    // The caller has already switched the beam on, so without a target it must be hidden again.
    if (!taget)
    {
        beam->SetActive(false);
        return;
    }
    Vec3 to = taget->Owner()->Position();
    Vec2 d = (to - beam->Position()).XY();
    const float len = d.Length();
    // A target on top of the beam would divide by zero; the zero vector gives angle 0 instead.
    d = len <= 1e-5f ? Vec2{} : d / len;
    // Radians to degrees: a piece straight above gives (0, 1) and so 90.
    beam->SetLocalEuler(Vec3{0.0f, 0.0f, std::atan2(d.y, d.x) * 57.29578f});
    Handle<LaserLine> self(this);
    // Keeps the beam's own z, so the flight does not change its depth.
    DoMove(beam, Vec3{to.x, to.y, beam->Position().z}, kFlight)
        .OnComplete(
            [self]
            {
                LaserLine* line = self.Get();
                if (!line) return;
                line->Owner()->SetActive(false);
                EmojiControl* piece = line->target.Get();
                // A piece that merged meanwhile (and maybe came back as another piece) is left alone.
                if (StillInPlay(piece, line->m_life)) piece->RemoveA();
                line->target.Reset();
            });
}

// ---------------------------------------------------------------------------------------------

ManagerLasser* ManagerLasser::Ins()
{
    return Singleton<ManagerLasser>::Find();
}

void ManagerLasser::OnCreated()
{
    Singleton<ManagerLasser>::Register(this);
}

void ManagerLasser::OnDestroyed()
{
    Singleton<ManagerLasser>::Unregister(this);
}

// Both lists grow together; DelayShoot relies on equal indexes.
void ManagerLasser::AddListAimLaser(EmojiControl& target)
{
    listTarget.emplace_back(&target);
    m_lives.push_back(target.Life());
}

// Needed before a new volley is marked, or old targets at the front would take the beams.
void ManagerLasser::ClearListTargetLaser()
{
    listTarget.clear();
    m_lives.clear();
}

// Beams land at about 1.3 seconds (1.0 delay plus 0.3 flight), well before the booster is released
// at 3.0.
void ManagerLasser::ShootLaser()
{
    Invoke("DelayShoot", kShootDelay, [this] { DelayShoot(); });
    Invoke("ResetUseItem", kUseTime, [this] { ResetUseItem(); });
}

void ManagerLasser::DelayShoot()
{
    SoundController::Ins()->PlayOneShot(SoundType::Laser);
    // With three targets and four beams, the fourth is not fired.
    const size_t n = std::min(listTarget.size(), lasers.size());
    for (size_t i = 0; i < n; ++i)
    {
        LaserLine* line = lasers[i].Get();
        if (!line) continue;
        line->Owner()->SetActive(true);
        line->ShootLasser(listTarget[i].Get(), m_lives[i]);
    }
}

void ManagerLasser::ResetUseItem()
{
    // The flag must drop before UpdateUISp, which reads it to lift the covers.
    if (CatController* cat = Singleton<CatController>::Find()) cat->usingSpItem = false;
    if (GamePanel* panel = Singleton<GamePanel>::Find()) panel->UpdateUISp();
}

// ---------------------------------------------------------------------------------------------

void CheckLaser::OnFrame()
{
    GlobalConfig* config = GlobalConfig::Ins();
    if (config->isCheatGame || !Physics2D::AutoSimulation() || config->isSortEmoji) return;
    ModeCoreControll* game = ModeCoreControll::Ins();
    GameObject* bar = barRed.Get();
    // Must come before the return below, or a finished game would keep the bar lit.
    if (game->isGameComplete && bar) bar->SetActive(false);
    if (CatController::Ins()->usingSpItem || ChallengeHook::IsNextingChallenge() || game->isGameComplete ||
        config->popupOpening != PopupOpening::None)
        return;

    GameObject* origin = posCheck ? posCheck.Get() : Owner();
    hit = Physics2D::Raycast(origin->Position().XY(), Vec2{2000.0f, 0.0f}, static_cast<float>(emojiLayer));
    GameObject* other = hit ? hit.Object() : nullptr;
    const bool onLine = other && other->tag == "Emoji";
    const float dt = Time::Delta();

    if (onLine)
    {
        if (bar && !bar->ActiveSelf())
        {
            // Counts only while the bar is off, and one frame with a free line starts it over, so
            // a piece falling past does not light it.
            timeCalBar += dt;
            if (timeCalBar > timeNextBar)
            {
                bar->SetActive(true);
                timeCalBar = 0.0f;
            }
        }
    }
    else
    {
        timeCalBar = 0.0f;
        if (bar) bar->SetActive(false);
    }

    if (!isEnoughNext)
    {
        timeCal += dt;
        if (timeCal > timeNext)
        {
            isEnoughNext = true;
            timeCal = 0.0f;
        }
    }

    if (onLine && indexPosCheck == 0)
    {
        // Armed only by a frame that reached the end of this method, such as one with the line
        // free.
        if (!isCheck) return;
        EmojiControl* piece = other->GetComponent<EmojiControl>();
        // A piece not yet permitted refills the countdown each frame, so only settled time counts.
        if (piece && !piece->isPermitUseFeature) SetUp();
        timeCal -= dt;
        PopupSuggest* suggest = PopupSuggest::Find();
        UIGameManager* ui = game->uIManager.Get();
        if (timeCal <= 0.0f && !(suggest && suggest->Owner()->ActiveInHierarchy()) && ui && ui->popupSuggest)
        {
            // Leaving zero closes this branch for good, which keeps the suggestion to one.
            ++indexPosCheck;
            if (PopupSuggest* popup = ui->popupSuggest->GetComponent<PopupSuggest>())
                popup->ShowSuggest([popup] { popup->ShowPanelLaser(); });
            ui->popupSuggest->SetActive(true);
            isCheck = false;
            isEnoughNext = false;
            SetUp();
        }
        return;
    }
    // A free line refills the countdown and arms the next one.
    SetUp();
    isCheck = true;
}
