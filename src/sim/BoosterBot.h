// A bot that drops as another bot does and, when the jar is in trouble, uses the boosters as a
// player would: it taps the booster's button on the game panel, takes the offer with the offer
// dialog's button and watches the rewarded ad the game asks for (cancelling when none comes),
// and holds its drops while the booster runs. The free suggestions stay the autoplayer's.
#pragma once

#include "sim/SimBot.h"

#include <memory>
#include <optional>

class BoosterBot : public SimBot
{
public:
    enum class Kind
    {
        Laser,
        Shuffle,
    };
    // The board as the rule sees it: settled pieces only.
    struct Reading
    {
        int pieces = 0;            // settled pieces in play
        float gap = 1e9f;          // world units from the highest settled top to the overflow line
        bool mergeInReach = false; // a piece of the ready piece's level open from above
    };
    // The rule: in trouble when at least minPieces are in play and the pile's top is within
    // troubleGap of the overflow line. Within laserGap the laser, which takes four pieces out;
    // further up the shuffle, and only when no merge is in reach for the ready piece (a push may
    // bring equal pieces together). After a booster has run, none for cooldown game seconds, so
    // the board settles and is read again.
    struct Rule
    {
        int minPieces = 6;
        float troubleGap = 1.5f;
        float laserGap = 1.2f;
        float cooldown = 8.0f;
    };

    explicit BoosterBot(std::unique_ptr<SimBot> aim) : BoosterBot(std::move(aim), Rule()) {}
    BoosterBot(std::unique_ptr<SimBot> aim, Rule rule);

    float ChooseX(AutoPlayer& player) override { return m_aim->ChooseX(player); }
    bool Act(AutoPlayer& player) override;
    bool Answers(const PopupBase& popup) const override;

    static std::optional<Kind> Pick(const Reading& board, const Rule& rule);
    // The board of the running game, for the rule.
    static Reading Read(const AutoPlayer& player);

private:
    enum class Step
    {
        Idle,
        Asked,     // the booster's button tapped: waiting for the offer dialog
        Confirmed, // the offer taken: waiting for the ad, its reward and the dialog's close
        Cancelled, // no reward came: waiting for the dialog to close
    };
    void Finish();

    std::unique_ptr<SimBot> m_aim;
    Rule m_rule;
    Step m_step = Step::Idle;
    double m_stepSince = 0.0; // real seconds
    bool m_adSeen = false;
    double m_readyAt = 0.0; // game seconds: no booster before
};
