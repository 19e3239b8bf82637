// The Challenge side of --autoplay: the record the headless summary prints, and the end of a
// headless run once its levels are cleared or lost. The popups' answers are theirs
// (AutoplayAnswer: Next Level on a win, give up on an overflow).
#pragma once

#include "platform/object/Component.h"

#include <string>
#include <vector>

// What a Challenge run did; kept across scene loads, reset by Reset().
struct ChallengeRecord
{
    bool active = false; // the run played Challenge
    int startLevel = 0;  // level ids, 0-based
    int currentLevel = 0;
    std::vector<int> cleared;         // level ids in the order cleared
    std::vector<double> clearSeconds; // game seconds each clear took from its level's start
    int targetsLeft = 0;              // pieces still asked for by the level in play
    bool lost = false;                // the failed popup opened

    static ChallengeRecord& Get();
    void Reset();
    // `"challenge":{...}` for the summary, or empty when no Challenge was played.
    std::string Json() const;
};

class ChallengeBot : public platform::Component
{
public:
    int stopAfterClears = 0; // > 0: ask the app to end after this many clears (balance runs)
    bool quitWhenLost = false;

protected:
    void OnFrame() override;
};
