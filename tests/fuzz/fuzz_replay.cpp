// A replay file (--replay FILE, and the last game's replay beside the log): the reader must accept
// it or say which line is wrong, never throw or crash, and what it accepts must be playable: entries
// in frame order within the recorded frames, one length per frame.
#include "FuzzSupport.h"

#include "sim/Replay.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Setup();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    replay::Replay parsed;
    std::string error;
    if (!replay::Parse(in, &parsed, &error))
    {
        if (error.empty()) std::abort(); // refused without a reason
        return 0;
    }
    if (static_cast<long>(parsed.deltas.size()) != parsed.frames) std::abort();
    long last = 0;
    for (const replay::Entry& e : parsed.entries)
    {
        if (e.frame < last || e.frame < 1 || e.frame > parsed.frames) std::abort();
        last = e.frame;
    }
    for (float d : parsed.deltas)
        if (!std::isfinite(d) || d < 0.0f) std::abort();
    return 0;
}
