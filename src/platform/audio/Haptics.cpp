#include "platform/audio/Haptics.h"

#include "platform/log/Log.h"

#include <SDL.h>

namespace platform
{

namespace
{
constexpr Uint16 kLightLow = 0x3000;  // low-frequency motor strength
constexpr Uint16 kLightHigh = 0x6000; // high-frequency motor strength
constexpr Uint32 kLightMs = 40;

// The controller in use; reopened after it is unplugged.
class Controller
{
public:
    Controller() = default;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;
    // At exit SDL may be gone already; its quit closed the controller.
    ~Controller() = default;

    SDL_GameController* Get()
    {
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0)
        {
            m_pad = nullptr; // the subsystem's quit closed it
            return nullptr;
        }
        if (m_pad && !SDL_GameControllerGetAttached(m_pad)) Close();
        if (!m_pad) Open();
        return m_pad;
    }

    void Close()
    {
        if (m_pad && SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_GameControllerClose(m_pad);
        m_pad = nullptr;
    }

private:
    // Looks for a controller only when the input layer has SDL's controller support running:
    // haptics alone never starts an SDL subsystem.
    void Open()
    {
        for (int i = 0; i < SDL_NumJoysticks() && !m_pad; ++i)
            if (SDL_IsGameController(i)) m_pad = SDL_GameControllerOpen(i);
    }

    SDL_GameController* m_pad = nullptr;
};

Controller& TheController()
{
    static Controller controller;
    return controller;
}

int g_impacts = 0;
} // namespace

void Haptics::LightImpact()
{
    ++g_impacts;
    SDL_GameController* pad = TheController().Get();
    if (pad && SDL_GameControllerRumble(pad, kLightLow, kLightHigh, kLightMs) == 0) return;
    LogDebug("Haptics: light impact");
}

int Haptics::ImpactCount()
{
    return g_impacts;
}

void Haptics::Shutdown()
{
    TheController().Close();
}

} // namespace platform
