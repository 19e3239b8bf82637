/*
 * Holds the reduced-motion flag as one process-wide value, off until SetReduced changes it.
 */
#include "platform/anim/Motion.h"

namespace platform::motion
{

namespace
{
bool g_reduced = false;
}

bool Reduced()
{
    return g_reduced;
}

void SetReduced(bool reduced)
{
    g_reduced = reduced;
}

} // namespace platform::motion
