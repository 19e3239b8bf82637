// The game core's calls into other subsystems: the first tutorial, the rating prompt, the
// Challenge controller, the Challenge board save, the developer cheats and the remote variables. A
// hook of a subsystem not built yet does what the game needs while it is absent (the safe default
// named on it); once the subsystem lands, the hook body forwards to it and the call sites stay as
// they are.
#pragma once

#include "platform/math/Math.h"

#include <functional>
#include <optional>

class EmojiControl;

// TutController (first tutorial): the calls forward to the scene's controller; a scene without one
// keeps the little state the dropper reads so a first game can still be finished.
struct TutHook
{
    static bool IsTutDone(); // stored "TutDone"
    static bool StatusIsNone();
    static bool IsHand2On(); // absent: no hand is ever shown
    // TutController.isPlayingTut. Absent: the first game, until "TutDone", is the tutorial.
    static bool IsPlayingTut();
    static void DeActiveTut1();
    static void ActionTut2();
    // Absent: stores "TutDone" and shows the pause button again, as the tutorial's last step does.
    static void ActionTut3();
    static void ResetForScene();
};

// RateManager (rating prompt). Absent: never showing, never considered.
struct RateHook
{
    static bool IsShowing();
    // Whether the once-per-game rating check applies to this level at all (absent: never).
    static bool ShouldConsider(int level);
    // Shows the prompt and runs onHide when it hides (absent: never called).
    static void ShowPopup(std::function<void()> onHide);
    static void AddCallBackHide(std::function<void()> fn);
};

// The Challenge controller: forwards to ChallengeMode (none in Core mode: never switching jars,
// no targets, no jar top).
struct ChallengeHook
{
    static bool IsNextingChallenge();
    static bool IsNextChallenge();
    static std::optional<float> PosTopBinhY(); // world y of the current jar's top marker
    static void PerformMission(EmojiControl& emoji);
    // Stores the win callback while moving to the next jar; false when no move is running.
    static bool DeferWin(std::function<void()> showWin);
};

// The Challenge board save: forwards to SystemSave.
struct BoardSaveHook
{
    static void ClearSave();
    static void AddSave(EmojiControl& emoji);
    static void SaveStats();
    static void DeleteAllSave();
};

// The Challenge side of the lock flight: forwards to ChallengeMode.
struct ChallengeLockHook
{
    static std::optional<platform::Vec2> TargetSize(); // size of emojiOpenLockTarget
    // Star effect, target update and jar reset after the lock piece arrived.
    static void Arrived();
};
