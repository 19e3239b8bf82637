// With --autoplay: answers the popup on top 1 s (real time) after it opened, as its
// AutoplayAnswer() says (free offers taken, paid ones declined, give up, claim when free or
// skip), and logs each answer with its real time. It taps the button with a finger, as a player
// would, so a recorded run replays the same. On the home screen with nothing open it taps Play
// after the same delay, so the bot plays game after game. Lives for the whole run.
#pragma once

#include "platform/math/Math.h"
#include "platform/object/Component.h"

#include <functional>

class PopupBase;
namespace platform
{
class Button;
}

class PopupAutoAnswer : public platform::Component
{
public:
    static constexpr double kAnswerDelay = 1.0; // real seconds
    static constexpr double kRetryDelay = 4.0;  // real seconds before a lost answer is tapped again

    int Answers() const { return m_answers; }

    // World centre of the button's rect, whatever its pivot: where a finger taps it.
    static platform::Vec2 ButtonCentre(const platform::Button& button);

    // Popups another player answers (the simulator's booster bot takes the offers it asked for):
    // true leaves this one alone.
    static inline std::function<bool(const PopupBase&)> answeredElsewhere;

protected:
    void OnFrame() override;

private:
    void Tap(platform::Vec2 world);

    const PopupBase* m_answered = nullptr; // the popup opening already answered
    double m_answeredOpening = -1.0;
    double m_answeredAt = 0.0;
    int m_answers = 0;
    int m_holdFrames = -1; // frames the finger has been down; -1: up
    platform::Vec2 m_screen;
    const void* m_scene = nullptr; // the active scene last seen, and since when
    double m_sceneSince = 0.0;
    bool m_playTapped = false;
    double m_rateSince = -1.0; // real time the rating prompt was first seen showing
    double m_rateTapped = -100.0;
};
