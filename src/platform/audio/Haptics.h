// The haptics stand-in: a short light rumble on a game controller, or a debug line without one.
#pragma once

namespace platform
{

class Haptics
{
public:
    // Rumbles the first attached game controller for about 40 ms. Controllers are opened here
    // when SDL's game controller subsystem is running (the input layer starts it); with none,
    // writes the debug line "Haptics: light impact". Main thread.
    static void LightImpact();
    // Light impacts asked for since start (tests read it).
    static int ImpactCount();
    // Closes the controller; the audio system calls it when it shuts down.
    static void Shutdown();
};

} // namespace platform
