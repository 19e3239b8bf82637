// The player's reduced-motion choice, read by the tweens, particles and idle animations: shakes keep
// their time (and their completion) but do not move, particle effects emit a share of their
// particles, and idle loops (pulses, bobbing) hold still. Main thread only.
#pragma once

namespace platform::motion
{

constexpr float kReducedParticleShare = 0.3f; // of every emission, at least one particle per burst

bool Reduced();
void SetReduced(bool reduced);

} // namespace platform::motion
