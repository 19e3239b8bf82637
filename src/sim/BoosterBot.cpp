/*
 * Runs the boosters through a small state machine on top of another bot's aim. Each call of Act
 * first moves a pending offer along (Asked, Confirmed, Cancelled, then back to Idle through
 * Finish) and only in Idle reads the board and may tap a booster button. Read measures the pile,
 * Pick applies the rule to that reading without touching the game, and UsableButton has the last
 * word. Waits for a tap's effect run on real time, while the cooldown runs on game time.
 */
#include "sim/BoosterBot.h"

#include "boosters/GamePanel.h"
#include "boosters/OptionSp.h"
#include "core/AutoPlayer.h"
#include "core/CatController.h"
#include "core/EmojiControl.h"
#include "core/GameHooks.h"
#include "core/ModeCoreControll.h"
#include "platform/core/Singleton.h"
#include "platform/log/Log.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/sdk/SdkSystem.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "state/GlobalConfig.h"
#include "ui/PopupAutoAnswer.h"

#include <algorithm>

using namespace platform;

namespace
{
constexpr double kNoAnswer = 3.0; // real seconds a tap may take to show its effect before it counts as lost

// Also returns a dialog that is closed, so Act has to check that it is active before using it.
OptionSp* Offer()
{
    GamePanel* panel = Singleton<GamePanel>::Registered();
    GameObject* dialog = panel ? panel->optionSp.Get() : nullptr;
    return dialog ? dialog->GetComponent<OptionSp>() : nullptr;
}

bool AdShowing()
{
    sdk::SdkSystem* s = sdk::SdkSystem::Current();
    return s && s->Presenter().Showing();
}

// The booster's button, when a finger on it would open its offer.
Button* UsableButton(BoosterBot::Kind kind)
{
    GamePanel* panel = Singleton<GamePanel>::Registered();
    if (!panel) return nullptr;
    const bool laser = kind == BoosterBot::Kind::Laser;
    Button* button = (laser ? panel->btnSpRemoveEmojiRandom : panel->btnSpEmojiMix).Get();
    GameObject* hide = (laser ? panel->btnRemoveHide : panel->btnMixHide).Get();
    if (!button || !button->Owner()->ActiveInHierarchy() || !button->IsInteractable()) return nullptr;
    // An active cover object over the button rules it out even when the button itself is
    // interactable.
    if (hide && hide->ActiveInHierarchy()) return nullptr;
    return button;
}
} // namespace

BoosterBot::BoosterBot(std::unique_ptr<SimBot> aim, Rule rule) : m_aim(std::move(aim)), m_rule(rule) {}

std::optional<BoosterBot::Kind> BoosterBot::Pick(const Reading& board, const Rule& rule)
{
    // With the default rule and six pieces: a gap of 1.6 gives nothing, 1.0 the laser, and 1.4 the
    // shuffle, but only if no merge is in reach. A negative gap, with the pile above the line,
    // also gives the laser.
    if (board.pieces < rule.minPieces || board.gap > rule.troubleGap) return std::nullopt;
    if (board.gap <= rule.laserGap) return Kind::Laser;
    if (!board.mergeInReach) return Kind::Shuffle;
    return std::nullopt;
}

BoosterBot::Reading BoosterBot::Read(const AutoPlayer& player)
{
    Reading r;
    CatController* cat = CatController::Ins();
    RectTransform* line = cat->lineRed.Get();
    // Without a line the reading keeps its defaults, no pieces and a huge gap, which Pick does not
    // count as trouble under the default rule.
    if (!line) return r;
    const float lineY = line->Owner()->Position().y;
    for (auto& handle : ModeCoreControll::Ins()->listEmojiActive)
    {
        EmojiControl* piece = handle.Get();
        if (!piece || piece->isOnCat || piece->isColed || !piece->isPermitUseFeature ||
            !piece->Owner()->ActiveInHierarchy())
            continue;
        // A piece still moving fast is not where it will rest.
        if (Rigidbody2D* body = piece->rb.Get(); body && body->Velocity().Length() > 1.0f) continue;
        ++r.pieces;
        // The top edge counts, not the centre, so a large piece comes near the line sooner than a
        // small one at the same height.
        const float top = piece->Owner()->Position().y + piece->WorldRadius();
        r.gap = std::min(r.gap, lineY - top);
    }
    r.mergeInReach = player.TargetPiece() != nullptr;
    return r;
}

bool BoosterBot::Answers(const PopupBase& popup) const
{
    // Claims the offer dialog only while an offer this bot asked for is pending; other popups, and
    // this dialog in Idle, are not claimed.
    return m_step != Step::Idle && &popup == Offer();
}

void BoosterBot::Finish()
{
    m_step = Step::Idle;
    m_readyAt = Time::GameTime() + m_rule.cooldown;
}

bool BoosterBot::Act(AutoPlayer& player)
{
    const double now = Time::RealTime();
    OptionSp* offer = Offer();
    const bool open = offer && offer->Owner()->ActiveInHierarchy();
    switch (m_step)
    {
    case Step::Idle:
        break;
    case Step::Asked:
        if (open)
        {
            // An open dialog that does not take taps yet is simply waited for; the time limit
            // below counts only while it is closed.
            if (offer->isCanClick && offer->AcceptsTaps() && offer->btnConfirm)
            {
                LogDebug("Autoplay: booster offer -> btnConfirm");
                player.Tap(PopupAutoAnswer::ButtonCentre(*offer->btnConfirm));
                m_step = Step::Confirmed;
                m_stepSince = now;
                // Cleared for each offer, or an ad seen during an earlier one would shorten the
                // wait here.
                m_adSeen = false;
            }
        }
        else if (now - m_stepSince > kNoAnswer)
            Finish(); // the tap opened nothing
        return true;
    case Step::Confirmed:
        // The dialog closing ends the offer, whatever the outcome, and starts the cooldown.
        if (!open)
        {
            Finish();
            return true;
        }
        // No ad came (none loaded), or it closed without its reward: the offer is cancelled.
        if (AdShowing())
            m_adSeen = true;
        else if (offer->AcceptsTaps() && now - m_stepSince > (m_adSeen ? 0.5 : kNoAnswer) && offer->btnCancel)
        {
            LogDebug(m_adSeen ? "Autoplay: booster offer, ad without reward -> btnCancel"
                              : "Autoplay: booster offer, no ad -> btnCancel");
            player.Tap(PopupAutoAnswer::ButtonCentre(*offer->btnCancel));
            m_step = Step::Cancelled;
            m_stepSince = now;
        }
        return true;
    case Step::Cancelled:
        if (!open)
            Finish();
        else if (now - m_stepSince > kNoAnswer && offer->AcceptsTaps() && offer->btnCancel)
        {
            player.Tap(PopupAutoAnswer::ButtonCentre(*offer->btnCancel));
            // Restarting the wait repeats the cancel tap about every three seconds until the
            // dialog closes.
            m_stepSince = now;
        }
        return true;
    }

    CatController* cat = CatController::Ins();
    // The cooldown is set again on each call while the booster runs, so it counts from the end:
    // last seen running at game second 100, the next booster may come at 108.
    if (cat->usingSpItem)
    {
        // Drops wait for the booster to end; the next one for the board to settle after it.
        m_readyAt = Time::GameTime() + m_rule.cooldown;
        return true;
    }
    if (Time::GameTime() < m_readyAt || !cat->CanDrop() || ModeCoreControll::Ins()->isGameComplete ||
        GlobalConfig::Ins()->popupOpening != PopupOpening::None || !Physics2D::AutoSimulation() ||
        Time::Scale() <= 0.0f || !TutHook::IsTutDone())
        return false;
    std::optional<Kind> kind = Pick(Read(player), m_rule);
    if (!kind) return false;
    Button* button = UsableButton(*kind);
    // No cooldown starts here, so the rule is tried again on the next call.
    if (!button) return false;
    LogDebug(
        Str("Autoplay: booster ", *kind == Kind::Laser ? "laser" : "shuffle", " -> ", button->Owner()->name));
    player.Tap(PopupAutoAnswer::ButtonCentre(*button));
    m_step = Step::Asked;
    m_stepSince = now;
    return true;
}
