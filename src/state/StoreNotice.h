// What the player is told when the stores could not keep his progress.
#pragma once

#include "platform/object/Component.h"

#include <limits>
#include <string>

// The one notice for the stores of this run, worst case first (nothing kept, progress reset,
// settings reset); empty when both opened sound.
std::string StoreLossNotice();

// The line for stores that refuse writes now (a full disk first); empty while writes land.
std::string StoreWriteFailureNotice();

// The stores log a disk that fills during play; this tells the player, once when writes start to
// fail and not again until they have worked since (and at most every kQuietSeconds), so a disk
// hovering at full does not fill the screen with toasts.
class StoreWriteWatch : public platform::Component
{
public:
    static constexpr double kQuietSeconds = 300.0; // real time between two notices

protected:
    void OnFrame() override;

private:
    bool m_failing = false;
    double m_lastShown = -std::numeric_limits<double>::infinity();
};
