/*
 * Keeps one process-wide record of a challenge run, writes it out as a JSON fragment, and asks the
 * engine to quit once the record meets a stop condition. ChallengeMode enters the clears and the
 * targets; OnFrame only polls, so clears add up across levels until Reset.
 */
#include "challenge/ChallengeBot.h"

#include "platform/core/Engine.h"
#include "platform/log/Log.h"

#include <sstream>

using namespace platform;

ChallengeRecord& ChallengeRecord::Get()
{
    static ChallengeRecord record;
    return record;
}

void ChallengeRecord::Reset()
{
    *this = ChallengeRecord{};
}

std::string ChallengeRecord::Json() const
{
    if (!active) return {};
    std::ostringstream out;
    // Level ids are 0-based, so id 0 prints as 1.
    out << "\"challenge\":{\"startLevel\":" << startLevel + 1 << ",\"currentLevel\":" << currentLevel + 1
        << ",\"cleared\":" << cleared.size() << ",\"clearSeconds\":[";
    for (size_t i = 0; i < clearSeconds.size(); ++i)
        out << (i ? "," : "") << Str(clearSeconds[i]);
    out << "],\"targetsLeft\":" << targetsLeft << ",\"lost\":" << (lost ? "true" : "false") << "}";
    return out.str();
}

void ChallengeBot::OnFrame()
{
    ChallengeRecord& record = ChallengeRecord::Get();
    if (stopAfterClears > 0 && static_cast<int>(record.cleared.size()) >= stopAfterClears)
    {
        Engine::Current().RequestQuit();
        return;
    }
    if (record.lost && quitWhenLost)
    {
        Engine::Current().RequestQuit();
        return;
    }
}
